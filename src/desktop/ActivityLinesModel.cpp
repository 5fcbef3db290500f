/*
 * Presents activity lines from a memory table in a grid, overriding the base model only for row
 * colours, times and the day text. The constructor looks up the fields it needs once, and data
 * uses them on each request. The grid helpers find columns by field name, and the delegate alters
 * only the font of the selected row.
 */
#include "desktop/ActivityLinesModel.h"

#include "core/Codec.h"

#include <QHeaderView>
#include <QTableView>

ActivityLinesModel::ActivityLinesModel(MemTable &table, std::vector<Column> columns, QObject *parent)
    : MemTableModel(table, columns, parent), m_typeField(table.fieldIndex(QStringLiteral("act_type"))),
      m_beginField(table.fieldIndex(QStringLiteral("act_begin")))
{
    // Kept in the order of the columns, so that a column number of the model indexes straight into
    // m_names.
    for (const Column &c : columns)
        m_names.push_back(c.field);
}

QVariant ActivityLinesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const MemTable &t = const_cast<ActivityLinesModel *>(this)->table();
    // The colour depends on the row alone, so every column gets the same. A negative field index
    // leaves the background to the base model.
    if (role == Qt::BackgroundRole && m_typeField >= 0) {
        QColor c;
        switch (t.asInt(index.row(), m_typeField)) {
        case 0: c = activityColor.riposo; break;
        case 1: c = activityColor.disponibilita; break;
        case 2: c = activityColor.lavoro; break;
        case 3: c = activityColor.guida; break;
        case -1: c = activityColor.altro; break;
        // An unlisted activity leaves the colour invalid, and an empty QVariant lets the view
        // paint its usual background.
        default: break;
        }
        return c.isValid() ? QVariant(c) : QVariant();
    }
    const QString &name = m_names[size_t(index.column())];
    // Only the displayed text is replaced; requests for other roles still reach the base model. A
    // start at 08:05:30 shows as 08:05.
    if (role == Qt::DisplayRole && (name == u"act_begin" || name == u"act_end")) {
        const TDateTime v = t.asDateTime(index.row(), name);
        return QString::asprintf("%.2d:%.2d", v.hour(), v.minute());
    }
    // The day is worked out from act_begin, not read from the act_day column itself.
    if (role == Qt::DisplayRole && name == u"act_day" && m_beginField >= 0)
        return t.asDateTime(index.row(), m_beginField).toItalianDate();
    return MemTableModel::data(index, role);
}

void ActivityLinesModel::setUpGrid(QTableView *grid, ActivityLinesModel *model)
{
    // The model goes in first, because the columns hidden below are the ones it brings.
    grid->setModel(model);
    // A view does not take ownership of its delegate; the grid as parent deletes it.
    grid->setItemDelegate(new SelectedRowDelegate(grid));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->setStyleSheet(QStringLiteral("QTableView { selection-background-color: navy; selection-color: white; }"));
    for (int c = 0; c < model->columnCount(); ++c) {
        if (model->m_names[size_t(c)] == u"act_type" || model->m_names[size_t(c)] == u"act_day")
            grid->hideColumn(c);
    }
}

void ActivityLinesModel::showSeveralDays(QTableView *grid, bool several)
{
    // The grid may hold no model or one of another class; then nothing is changed.
    auto *model = qobject_cast<ActivityLinesModel *>(grid->model());
    if (!model)
        return;
    for (int c = 0; c < model->columnCount(); ++c) {
        if (model->m_names[size_t(c)] == u"act_day")
            grid->setColumnHidden(c, !several);
    }
}

void SelectedRowDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    // The base call fills in the option, font included, so the bold must be set after it or it
    // would be overwritten.
    QStyledItemDelegate::initStyleOption(option, index);
    if (option->state & (QStyle::State_Selected | QStyle::State_HasFocus))
        option->font.setBold(true);
}

QString incompleteText()
{
    return QStringLiteral("Non è stato possibile leggere dall'archivio tutte le attività dei giorni scelti: "
                          "l'elenco mostrato può essere incompleto.");
}

QString nothingToPrintText()
{
    return QStringLiteral("Nessuna attività registrata nei giorni scelti: non c'è nulla da stampare.");
}
