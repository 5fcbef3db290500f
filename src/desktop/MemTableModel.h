#pragma once
// A table model over an in-memory table: chosen fields as read-only columns with their titles,
// and optionally one integer field (0/1) shown as an editable check box. Typed values (numbers,
// dates) for a spreadsheet through the edit role; a row background from a function of the row.
// Date-time values show their time always ("16/01/2020 00:00", never a bare day beside
// "15/01/2020 23:30"), unless the column holds days.

#include "core/MemTable.h"

#include <QAbstractTableModel>
#include <QColor>
#include <functional>

class MemTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString field;
        QString title;
        bool check = false; // a 0/1 field shown as a check box the user may change
        bool dayOnly = false; // a date-time field that holds days: shown "dd/mm/yyyy"
    };

    MemTableModel(MemTable &table, std::vector<Column> columns, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    // Background of a row (invalid colour: none).
    void setRowColor(std::function<QColor(const MemTable &rows, int row)> f) { m_rowColor = std::move(f); }

    // After the table changed underneath.
    void reload();
    MemTable &table() { return m_table; }

private:
    MemTable &m_table;
    std::vector<Column> m_columns;
    std::vector<int> m_fields;
    std::function<QColor(const MemTable &, int)> m_rowColor;
};
