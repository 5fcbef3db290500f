#include "reports/XlsxExport.h"

#include <QAbstractItemModel>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QMap>
#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// One workbook with one sheet; formats made once per number format and weight.
class SheetWriter {
public:
    explicit SheetWriter(const QString &path) : m_path(path.toUtf8())
    {
        lxw_workbook_options options{};
        options.constant_memory = LXW_FALSE;
        m_book = workbook_new_opt(m_path.constData(), &options);
        if (m_book) {
            m_sheet = workbook_add_worksheet(m_book, "Rapporto");
            static char title[] = "Cronarca Export", author[] = "Cronarca";
            lxw_doc_properties props{};
            props.title = title;
            props.author = author;
            workbook_set_properties(m_book, &props);
        }
    }
    ~SheetWriter()
    {
        if (m_book)
            workbook_close(m_book);
    }

    bool ok() const { return m_sheet != nullptr; }

    void text(int row, int col, const QString &s, bool bold)
    {
        worksheet_write_string(m_sheet, lxw_row_t(row), lxw_col_t(col), s.toUtf8().constData(), format(QString(), bold));
        widen(col, int(s.size()));
    }

    void number(int row, int col, double v, const QString &fmt, bool bold)
    {
        worksheet_write_number(m_sheet, lxw_row_t(row), lxw_col_t(col), v, format(fmt, bold));
        widen(col, std::max(8, int(fmt.size())));
    }

    void date(int row, int col, const QDateTime &t, QString fmt, bool bold)
    {
        if (fmt.isEmpty())
            fmt = t.time() == QTime(0, 0) ? QStringLiteral("dd/mm/yyyy") : QStringLiteral("dd/mm/yyyy hh:mm");
        lxw_datetime d{t.date().year(), t.date().month(), t.date().day(), t.time().hour(), t.time().minute(),
                       double(t.time().second())};
        worksheet_write_datetime(m_sheet, lxw_row_t(row), lxw_col_t(col), &d, format(fmt, bold));
        widen(col, int(fmt.size()));
    }

    // Closes the workbook; false with the reason when it could not be written.
    bool close(QString *error)
    {
        for (const auto &[col, width] : m_widths)
            worksheet_set_column(m_sheet, lxw_col_t(col), lxw_col_t(col), std::min(60, width + 2), nullptr);
        const lxw_error e = workbook_close(m_book);
        m_book = nullptr;
        if (e != LXW_NO_ERROR && error)
            *error = QString::fromUtf8(lxw_strerror(e));
        return e == LXW_NO_ERROR;
    }

private:
    lxw_format *format(const QString &fmt, bool bold)
    {
        if (fmt.isEmpty() && !bold)
            return nullptr;
        const QString key = fmt + (bold ? u'\1' : u'\0');
        auto it = m_formats.find(key);
        if (it == m_formats.end()) {
            lxw_format *f = workbook_add_format(m_book);
            if (!fmt.isEmpty())
                format_set_num_format(f, fmt.toUtf8().constData());
            if (bold)
                format_set_bold(f);
            it = m_formats.insert(key, f);
        }
        return *it;
    }

    void widen(int col, int chars) { m_widths[col] = std::max(m_widths[col], chars); }

    QByteArray m_path;
    lxw_workbook *m_book = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    QHash<QString, lxw_format *> m_formats;
    std::map<int, int> m_widths;
};

// Our date patterns use "nn" for minutes; the spreadsheet's use "mm" after hours.
QString spreadsheetDateFormat(const QString &fmt) { return QString(fmt).replace(QStringLiteral("nn"), QStringLiteral("mm")); }

QDateTime toQDateTime(TDateTime t) { return t.toQDateTimeUtc().toTimeSpec(Qt::UTC); }

int columnKey(double x) { return int(std::lround(x * 2)); } // half millimetres

} // namespace

bool writeReportXlsx(const PreparedReport &report, const QString &path, QString *error)
{
    // Columns: every left edge a text has anywhere in the report, in page order.
    std::map<int, int> columns;
    for (const ExportRow &r : report.rows)
        for (const ExportCell &c : r.cells)
            columns[columnKey(c.x)] = 0;
    int next = 0;
    for (auto &entry : columns)
        entry.second = next++;

    SheetWriter sheet(path);
    if (!sheet.ok()) {
        if (error)
            *error = QStringLiteral("impossibile creare %1").arg(path);
        return false;
    }
    int row = 0;
    for (const ExportRow &r : report.rows) {
        std::vector<bool> used(columns.size());
        for (const ExportCell &c : r.cells) {
            int col = columns[columnKey(c.x)];
            while (size_t(col) < used.size() && used[size_t(col)])
                ++col;
            if (size_t(col) >= used.size())
                used.resize(size_t(col) + 1);
            used[size_t(col)] = true;
            if (c.value.index() == 5) {
                const TDateTime t = std::get<TDateTime>(c.value);
                if (!t.isZero())
                    sheet.date(row, col, toQDateTime(t), spreadsheetDateFormat(c.format), c.bold);
            } else if (fieldValueIsNumber(c.value)) {
                sheet.number(row, col, fieldValueNumber(c.value), c.format, c.bold);
            } else {
                sheet.text(row, col, report.cellText(c.value), c.bold);
            }
        }
        ++row;
    }
    return sheet.close(error);
}

bool writeReportXlsx(ReportEngine &rep, const QString &path, QString *error)
{
    if (rep.hasPendingReport())
        rep.layOut(rep.prepared(), [](const PreparedReport &, const PreparedPage &) {}, true);
    return writeReportXlsx(rep.prepared(), path, error);
}

bool writeModelXlsx(const QAbstractItemModel &model, const QList<int> &wanted, const QString &path, QString *error)
{
    QList<int> columns = wanted;
    if (columns.isEmpty())
        for (int c = 0; c < model.columnCount(); ++c)
            columns << c;
    SheetWriter sheet(path);
    if (!sheet.ok()) {
        if (error)
            *error = QStringLiteral("impossibile creare %1").arg(path);
        return false;
    }
    for (int i = 0; i < columns.size(); ++i)
        sheet.text(0, i, model.headerData(columns[i], Qt::Horizontal, Qt::DisplayRole).toString(), true);
    for (int r = 0; r < model.rowCount(); ++r) {
        for (int i = 0; i < columns.size(); ++i) {
            const QModelIndex idx = model.index(r, columns[i]);
            const QVariant v = model.data(idx, Qt::EditRole);
            switch (v.metaType().id()) {
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Double:
            case QMetaType::Float: sheet.number(r + 1, i, v.toDouble(), QString(), false); break;
            case QMetaType::QDate: sheet.date(r + 1, i, QDateTime(v.toDate(), QTime(0, 0), Qt::UTC), QString(), false); break;
            case QMetaType::QDateTime: sheet.date(r + 1, i, v.toDateTime(), QString(), false); break;
            default: {
                const QString s = model.data(idx, Qt::DisplayRole).toString();
                if (!s.isEmpty())
                    sheet.text(r + 1, i, s, false);
            }
            }
        }
    }
    return sheet.close(error);
}
