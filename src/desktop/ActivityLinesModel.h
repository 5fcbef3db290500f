#pragma once
// The activity lines of a day detail in a grid: each row takes the colour of its activity
// (act_type), times show as hours and minutes, the column "act_day" ("Giorno", shown only when
// several days are listed) gives the day of the line's start, and the selected row is drawn
// navy with bold white text.

#include "desktop/MemTableModel.h"

#include <QStyledItemDelegate>

class QTableView;

class ActivityLinesModel : public MemTableModel {
    Q_OBJECT
public:
    ActivityLinesModel(MemTable &table, std::vector<Column> columns, QObject *parent = nullptr);
    QVariant data(const QModelIndex &index, int role) const override;
    // Sets up a grid for the lines: the model, the drawing of the selected row, whole rows
    // selected one at a time; act_type hidden, act_day hidden until several days are shown.
    static void setUpGrid(QTableView *grid, ActivityLinesModel *model);
    // One day or several: the day column of the grid shows only for several.
    static void showSeveralDays(QTableView *grid, bool several);

private:
    std::vector<QString> m_names;
    int m_typeField;
    int m_beginField;
};

class SelectedRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

// The warning of a day detail whose lines could not all be read from the archive.
QString incompleteText();
// What a day detail says to "Stampa" when its days hold no line.
QString nothingToPrintText();
