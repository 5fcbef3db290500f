#pragma once
// The grid of every register and list: a table view over a GridModel (registers/GridModel.h)
// with titles on one or two levels ("Carta" over "Numero"), sort markers set by clicking the
// titles (Ctrl+click adds a column to the order, a second click turns the direction), a filter
// row under the titles (Enter applies it), row colours and check boxes from the model, and the
// export of the rows shown to a spreadsheet.
//
//   auto *grid = new TDataGrid(model, this);
//   connect(grid, &TDataGrid::currentRowChanged, this, [](int row) { ... });
//   grid->rebuild();                 // after filters or markers changed; keeps the current row
//   grid->exportToXls();             // every row of the list as it is filtered and sorted

#include "registers/GridModel.h"

#include <QHeaderView>
#include <QTableView>
#include <vector>

class QAbstractItemView;
class QLineEdit;
class QMenu;

// A context menu that pops up over a view's viewport where it is asked for.
void popupOn(QAbstractItemView *view, QMenu *menu);

class TGridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TGridHeader(QWidget *parent = nullptr);
    void setModel(QAbstractItemModel *model) override;
    // The filter cell of a column (nullptr when the column has none).
    QLineEdit *filterEdit(int column) const;
    // Puts the model's filter texts into the cells.
    void syncFilters();
    int titleHeight() const;

signals:
    // Enter in a filter cell, or leaving a changed one.
    void filterApplied();

protected:
    QSize sizeHint() const override;
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void updateGeometries() override;
    bool viewportEvent(QEvent *e) override;

private:
    void rebuildEditors();
    void placeEditors();
    std::vector<QLineEdit *> m_edits;
};

class TDataGrid : public QTableView {
    Q_OBJECT
public:
    explicit TDataGrid(GridModel *model, QWidget *parent = nullptr);

    GridModel *gridModel() const { return m_model; }
    TGridHeader *gridHeader() const { return m_header; }
    QLineEdit *filterEdit(int column) const { return m_header->filterEdit(column); }

    // Reads the filter cells into the model and rebuilds the list, keeping the current row
    // when it is still listed. False (after telling the user) when the archive refused it.
    bool rebuild();
    // The title click: Ctrl adds the column to the order, otherwise it becomes the only one;
    // a marked column turns its direction.
    void toggleSort(int column, bool add);

    int currentDataRow() const;
    int64_t currentKey() const;
    void setCurrentDataRow(int row);
    // Exports every row (all read first) and the data columns through saveToXls.
    bool exportToXls();

signals:
    void currentRowChanged(int row);
    void rebuilt();

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    GridModel *m_model;
    TGridHeader *m_header;
    int m_lastRow = -2;
};
