/*
 * Turns a prepared report or a Qt item model into ExportTable values and hands them to
 * writeXlsxTables, which makes the workbook. A report already carries its tables and only gains a
 * summary sheet, while a model is read cell by cell and its values typed by their QVariant type.
 */
#include "reports/XlsxExport.h"

#include "reports/XlsxBook.h"

#include <QAbstractItemModel>
#include <QDate>
#include <QDateTime>

bool writeReportXlsx(const PreparedReport &report, const QString &path, QString *error)
{
    const ExportBook &book = report.book;
    std::vector<const ExportTable *> tables;
    // tables holds pointers, so this local must live until writeXlsxTables returns.
    ExportTable summary;
    summary.name = QStringLiteral("Riepilogo");
    summary.title = book.title;
    // A report without tables still gets this sheet, even with no pairs to list, so the workbook
    // has at least one.
    if (!book.summary.empty() || book.tables.empty()) {
        summary.columns = {QStringLiteral("Voce"), QStringLiteral("Valore")};
        for (const ExportPair &p : book.summary)
            summary.rows.push_back({ExportCell::text(p.label), p.value});
        tables.push_back(&summary);
    }
    for (const ExportTable &t : book.tables)
        tables.push_back(&t);
    return writeXlsxTables(tables, path, [&](const FieldValue &v) { return report.cellText(v); }, error);
}

bool writeReportXlsx(ReportEngine &rep, const QString &path, QString *error)
{
    // A report still pending is laid out before its book is read; the pages themselves are not
    // needed, so the callback ignores them.
    if (rep.hasPendingReport())
        rep.layOut(rep.prepared(), [](const PreparedReport &, const PreparedPage &) {}, true);
    return writeReportXlsx(rep.prepared(), path, error);
}

bool writeModelXlsx(const QAbstractItemModel &model, const QList<int> &wanted, const QString &path, const QString &title,
                    QString *error, int headerRole)
{
    QList<int> columns = wanted;
    // An empty selection means all columns, in model order.
    if (columns.isEmpty())
        for (int c = 0; c < model.columnCount(); ++c)
            columns << c;
    ExportTable t;
    // Without a title the sheet is called "Dati" and the title row stays blank.
    t.name = title.isEmpty() ? QStringLiteral("Dati") : title;
    t.title = title;
    for (int c : columns)
        t.columns << model.headerData(c, Qt::Horizontal, headerRole).toString();
    for (int r = 0; r < model.rowCount(); ++r) {
        std::vector<ExportCell> row;
        for (int c : columns) {
            const QModelIndex idx = model.index(r, c);
            // The edit role gives the typed value, so numbers and dates arrive as such and not as
            // formatted text.
            const QVariant v = model.data(idx, Qt::EditRole);
            ExportCell cell;
            switch (v.metaType().id()) {
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong: cell.value = int64_t(v.toLongLong()); break;
            case QMetaType::Double:
            case QMetaType::Float: cell.value = v.toDouble(); break;
            case QMetaType::QDate:
                cell.value = TDateTime::fromQDate(v.toDate());
                cell.format = QStringLiteral("dd/mm/yyyy");
                break;
            case QMetaType::QDateTime:
                cell.value = TDateTime::fromQDateTime(v.toDateTime());
                cell.format = QStringLiteral("dd/mm/yyyy hh:nn");
                break;
            // Other types, an invalid value included, are written as the text the view displays.
            default: cell.value = model.data(idx, Qt::DisplayRole).toString();
            }
            row.push_back(std::move(cell));
        }
        t.rows.push_back(std::move(row));
    }
    return writeXlsxTables({&t}, path, [](const FieldValue &v) { return fieldValueText(v); }, error);
}
