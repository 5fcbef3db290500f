#pragma once
// The grid of every register and list: a table view over a GridModel (registers/GridModel.h)
// with titles on one or two levels ("Carta" over "Numero"), sort markers set by clicking the
// titles (Ctrl+click adds a column to the order, a second click turns the direction; each marked
// title shows its arrow, with its place in the order when several are marked), a filter row
// under the titles (applied as the user types, after a short pause, or at once on Enter), row
// colours and check boxes from the model, a line in the empty grid that says why it is empty,
// and the export of the rows shown to a spreadsheet.
//
//   auto *grid = new TDataGrid(model, this);
//   connect(grid, &TDataGrid::currentRowChanged, this, [](int row) { ... });
//   grid->rebuild();                 // after filters or markers changed; keeps the current row
//   grid->exportToXls();             // every row of the list as it is filtered and sorted
//   grid->setEmptyTexts("Nessun conducente nell'archivio", "Nessun conducente corrisponde al filtro");

#include "registers/GridModel.h"

#include <QHeaderView>
#include <QTableView>
#include <vector>

class QAbstractItemView;
class QLineEdit;
class QMenu;
class QTimer;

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
    // Where a column's sort marker is drawn (empty when the column is not sorted).
    QRect sortMarkerRect(int logicalIndex) const;
    // Widens the sorted columns whose title would not fit beside its marker.
    void fitSortedTitles();
    // The pause after the last key typed in a filter cell before the filter applies.
    static constexpr int TypingPauseMs = 400;

signals:
    // A pause in typing, Enter in a filter cell, or leaving a changed one.
    void filterApplied();

protected:
    QSize sizeHint() const override;
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void updateGeometries() override;
    bool viewportEvent(QEvent *e) override;

private:
    void rebuildEditors();
    void placeEditors();
    void applyFilter();
    int sortedColumns() const;
    QRect titleRectOf(const QRect &section, int logicalIndex) const;
    std::vector<QLineEdit *> m_edits;
    QTimer *m_typing;
};

class TDataGrid : public QTableView {
    Q_OBJECT
public:
    explicit TDataGrid(GridModel *model, QWidget *parent = nullptr);

    GridModel *gridModel() const { return m_model; }
    TGridHeader *gridHeader() const { return m_header; }
    QLineEdit *filterEdit(int column) const { return m_header->filterEdit(column); }

    // Reads the filter cells into the model and rebuilds the list, keeping the current row
    // when it is still listed among the first 10,000 rows (else the first row is current).
    // False (after telling the user) when the archive refused it.
    bool rebuild();
    // The title click: Ctrl adds the column to the order, otherwise it becomes the only one;
    // a marked column turns its direction.
    void toggleSort(int column, bool add);

    int currentDataRow() const;
    int64_t currentKey() const;
    void setCurrentDataRow(int row);
    // Exports every row (all read first) and the data columns through saveToXls.
    bool exportToXls();
    // What the grid says when it holds no row: the list is empty, or no row matches the filter.
    void setEmptyTexts(const QString &noRows, const QString &noMatch);
    // The line shown now ("" while rows are listed).
    QString emptyText() const;

signals:
    void currentRowChanged(int row);
    void rebuilt();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    QString m_noRows, m_noMatch;
    GridModel *m_model;
    TGridHeader *m_header;
    int m_lastRow = -2;
};
