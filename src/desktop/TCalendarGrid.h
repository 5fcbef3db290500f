#pragma once
// The calendar grid of the registers (gridAtt): a title row with the day numbers, then one row
// per month with the month's name and a picture per day showing its status. Hovering a day
// tells its status; a double click on a day with data asks for its detail.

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

    // Shows the calendar's months; false shows the title row alone.
    void setMonthsShown(bool on);
    bool monthsShown() const { return m_shown; }
    // Row (0 the title row) and column (0 the month column) at a point; -1 outside.
    QPoint cellAt(const QPoint &pos) const;
    QRect cellRect(int row, int column) const;
    int rowCount() const { return 1 + (m_shown ? m_grid.stMonths() : 0); }

    QSize sizeHint() const override;

signals:
    void hoverTextChanged(const QString &text);
    void dayActivated(const QDate &date);

protected:
    void paintEvent(QPaintEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;

private:
    const CalendarGrid &m_grid;
    const CalendarPictures &m_pictures;
    bool m_shown = false;
};
