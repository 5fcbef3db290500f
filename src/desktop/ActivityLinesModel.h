#pragma once
// The activity lines of a day detail in a grid: each row takes the colour of its activity
// (act_type), times show as hours and minutes (with the day when several days are shown), and
// the selected row is drawn navy with bold white text.

#include "desktop/MemTableModel.h"

#include <QStyledItemDelegate>

class QTableView;

class ActivityLinesModel : public MemTableModel {
    Q_OBJECT
public:
    ActivityLinesModel(MemTable &table, std::vector<Column> columns, QObject *parent = nullptr);
    QVariant data(const QModelIndex &index, int role) const override;
    // Several days shown: the times carry their day.
    void setSeveralDays(bool on) { m_severalDays = on; }

    // Sets up a grid for the lines: the model, the drawing of the selected row, whole rows
    // selected one at a time; act_type (when among the columns) hidden.
    static void setUpGrid(QTableView *grid, ActivityLinesModel *model);

private:
    std::vector<QString> m_names;
    int m_typeField;
    bool m_severalDays = false;
};

class SelectedRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

// The warning of a day detail whose lines could not all be read from the archive.
QString incompleteText();
