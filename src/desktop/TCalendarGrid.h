#pragma once
// The calendar grid of the registers (gridAtt): a title row with the day numbers, then one row
// per month with the month's name and a picture per day showing its status. Hovering a day
// tells its status; a double click on a day with data asks for its detail. Inside a scroll area
// the title row and the month column stay in place while the days scroll under them; before a
// calendar is built the grid shows a hint of what to do.

#include "registers/CalendarGrid.h"

#include <QDate>
#include <QWidget>

class TCalendarGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int MonthColumnWidth = 120;
    static constexpr int DayColumnWidth = 20;
    static constexpr int RowHeight = 20;

    TCalendarGrid(const CalendarGrid &grid, const CalendarPictures &pictures, QWidget *parent = nullptr);

    // Shows the calendar's months; false shows the title row alone, with the hint under it.
    void setMonthsShown(bool on);
    bool monthsShown() const { return m_shown; }
    void setHint(const QString &hint);
    QString hint() const { return m_hint; }
    // Row (0 the title row) and column (0 the month column) at a point of the widget, where the
    // cells are seen: the fixed title row and month column count first; -1 outside.
    QPoint cellAt(const QPoint &pos) const;
    // A cell where it would lie without scrolling, and where it is seen now.
    QRect cellRect(int row, int column) const;
    QRect shownCellRect(int row, int column) const;
    int rowCount() const { return 1 + (m_shown ? m_grid.stMonths() : 0); }

    QSize sizeHint() const override;

signals:
    void hoverTextChanged(const QString &text);
    void dayActivated(const QDate &date);

protected:
    void paintEvent(QPaintEvent *e) override;
    void moveEvent(QMoveEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;

private:
    // The part of the grid scrolled out of sight at the top left (0, 0 outside a scroll area).
    QPoint scrolled() const;
    void paintCell(QPainter &p, int row, int column, const QRect &r) const;

    const CalendarGrid &m_grid;
    QString m_hint;
    const CalendarPictures &m_pictures;
    bool m_shown = false;
};
