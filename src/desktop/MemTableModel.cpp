/*
 * Presents a MemTable to Qt views without copying its rows: what a view asks for is read from the
 * table at that moment. The constructor turns the field names into indexes once, and data and
 * setData look a column up through them. A tick in a check column is written straight into the
 * table, whereas changes made to the table elsewhere need reload to reach the views.
 */
#include "desktop/MemTableModel.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

MemTableModel::MemTableModel(MemTable &table, std::vector<Column> columns, QObject *parent)
    : QAbstractTableModel(parent), m_table(table), m_columns(std::move(columns))
{
    // m_fields runs parallel to m_columns, so a column number indexes both; a negative entry gives
    // cells without content.
    for (const Column &c : m_columns)
        m_fields.push_back(m_table.fieldIndex(c.field));
}

// Cells have no children, so a valid parent counts zero rows, as Qt expects of a table model.
int MemTableModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_table.rowCount(); }

int MemTableModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

QVariant MemTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_table.rowCount() || index.column() >= columnCount())
        return {};
    // Answered before the field is looked up, so the row colour also covers a column whose field
    // has no index.
    if (role == Qt::BackgroundRole && m_rowColor) {
        const QColor c = m_rowColor(m_table, index.row());
        return c.isValid() ? QVariant(c) : QVariant();
    }
    const int field = m_fields[size_t(index.column())];
    if (field < 0)
        return {};
    const bool check = m_columns[size_t(index.column())].check;
    // Just the value 1 shows a tick; 0 or another number shows an empty box.
    if (check && role == Qt::CheckStateRole)
        return m_table.asInt(index.row(), field) == 1 ? Qt::Checked : Qt::Unchecked;
    // The whole text also as a tip, for cells narrower than it.
    if ((role == Qt::DisplayRole || role == Qt::ToolTipRole) && !check) {
        const FieldValue &v = m_table.value(index.row(), field);
        // 12345.5 is shown as "12.345,50".
        if (v.index() == 3) // amounts in euro
            return QLocale(QLocale::Italian).toString(std::get<double>(v), 'f', 2);
        if (const TDateTime *t = std::get_if<TDateTime>(&v)) {
            if (t->isZero())
                return QString();
            return m_columns[size_t(index.column())].dayOnly ? t->toItalianDate() : t->toItalianDateTime();
        }
        return m_table.asText(index.row(), field);
    }
    if (role == Qt::EditRole && !check) {
        const FieldValue &v = m_table.value(index.row(), field);
        // The case numbers are positions in the FieldValue variant: reordering its alternatives
        // would break this switch and the test for 3 above.
        switch (v.index()) {
        case 1: return std::get<int>(v);
        case 2: return qlonglong(std::get<int64_t>(v));
        case 3: return std::get<double>(v);
        case 5: {
            const TDateTime t = std::get<TDateTime>(v);
            // A zero date gives an invalid variant, not a false day.
            if (t.isZero())
                return {};
            return m_columns[size_t(index.column())].dayOnly ? QVariant(t.toQDate()) : QVariant(t.toQDateTimeUtc());
        }
        default: return m_table.asText(index.row(), field);
        }
    }
    if (role == Qt::TextAlignmentRole && fieldValueIsNumber(m_table.value(index.row(), field)))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant MemTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columnCount())
        return m_columns[size_t(section)].title;
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags MemTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && m_columns[size_t(index.column())].check)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool MemTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole || !m_columns[size_t(index.column())].check)
        return false;
    const int field = m_fields[size_t(index.column())];
    if (field < 0)
        return false;
    // Anything but a full check is stored as 0, so a tick by the user leaves 0 or 1 in the field.
    m_table.setValue(index.row(), field, value.toInt() == Qt::Checked ? 1 : 0);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

void MemTableModel::reload()
{
    // A full reset makes the views forget their rows and read again, since the number of rows may
    // have changed too.
    beginResetModel();
    endResetModel();
}
