/*
 * Draws the months as one widget of fixed size and turns mouse positions back into days. Painting
 * and cellAt both rely on scrolled(), which derives from the widget's own position how far a
 * scroll area has moved it, so the title row and month column are drawn and hit where they are
 * seen. The grid and the pictures are held by reference and must outlive the widget. When the
 * number of months changes, setMonthsShown has to run again to fit the size.
 */
#include "desktop/TCalendarGrid.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
const QColor Silver(192, 192, 192);
}

TCalendarGrid::TCalendarGrid(const CalendarGrid &grid, const CalendarPictures &pictures, QWidget *parent)
    : QWidget(parent), m_grid(grid), m_pictures(pictures)
{
    setObjectName(QStringLiteral("gridAtt"));
    // Without tracking, move events would arrive only while a button is held, and hovering would
    // tell nothing.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(sizeHint());
}

void TCalendarGrid::setMonthsShown(bool on)
{
    m_shown = on;
    setFixedSize(sizeHint());
    update();
}

void TCalendarGrid::setHint(const QString &hint)
{
    m_hint = hint;
    setFixedSize(sizeHint());
    update();
}

// Without months, room under the title row for the hint.
QSize TCalendarGrid::sizeHint() const
{
    const int rows = rowCount() + (!m_shown && !m_hint.isEmpty() ? 2 : 0);
    // The width is 120 + 31 * 20 + 1 = 741. Twelve months give 13 rows and a height of 261; a hint
    // without months gives 3 rows and 61.
    return {MonthColumnWidth + 31 * DayColumnWidth + 1, rows * RowHeight + 1};
}

QRect TCalendarGrid::cellRect(int row, int column) const
{
    // Day 3 starts at 120 + 2 * 20 = 160.
    const int x = column == 0 ? 0 : MonthColumnWidth + (column - 1) * DayColumnWidth;
    return QRect(x, row * RowHeight, column == 0 ? MonthColumnWidth : DayColumnWidth, RowHeight);
}

QPoint TCalendarGrid::scrolled() const
{
    // A scroll area moves its widget up and left: what lies above and left of its viewport.
    return {std::max(0, -pos().x()), std::max(0, -pos().y())};
}

QRect TCalendarGrid::shownCellRect(int row, int column) const
{
    // Row 0 is held at the top of the view and column 0 at its left; the corner cell gets both
    // moves, a day cell neither.
    QRect r = cellRect(row, column);
    const QPoint off = scrolled();
    if (row == 0)
        r.moveTop(off.y());
    if (column == 0)
        r.moveLeft(off.x());
    return r;
}

QPoint TCalendarGrid::cellAt(const QPoint &pos) const
{
    if (pos.x() < 0 || pos.y() < 0)
        return {-1, -1};
    const QPoint off = scrolled();
    // The fixed cells are tested first, as days lie hidden under them. Scrolled down by 40, y = 50
    // is 10 below the view's top and so row 0, though 50 / 20 would give row 2; y = 70 gives row
    // 3.
    const int row = pos.y() - off.y() < RowHeight ? 0 : pos.y() / RowHeight;
    const int column = pos.x() - off.x() < MonthColumnWidth ? 0 : 1 + (pos.x() - MonthColumnWidth) / DayColumnWidth;
    if (row >= rowCount() || column > 31 || (column > 0 && pos.x() < MonthColumnWidth))
        return {-1, -1};
    // The column is in x and the row in y, the reverse of cellRect's argument order.
    return {column, row};
}

void TCalendarGrid::moveEvent(QMoveEvent *e)
{
    QWidget::moveEvent(e);
    update(); // the fixed title row and month column are drawn where the view now is
}

void TCalendarGrid::paintCell(QPainter &p, int row, int column, const QRect &r) const
{
    // drawRect with a one-pixel pen reaches one pixel past the rectangle's width and height, so
    // the outline is drawn on a smaller one.
    const QRect cell = r.adjusted(0, 0, -1, -1);
    if (row == 0) {
        p.fillRect(r, Silver);
        p.setPen(palette().color(QPalette::Text));
        if (column == 0)
            p.drawText(r.adjusted(4, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Mese \\ Giorno"));
        else
            p.drawText(r.adjusted(2, 2, -2, -2), Qt::AlignCenter, QString::number(column));
    } else {
        // A month's entry holds the year, the month, then the days' statuses, with day d at index
        // d + 1. Without a valid year and month the row stays blank.
        const auto &m = m_grid.stDays[size_t(row - 1)];
        if (m[1] < 1 || m[1] > 12 || m[0] <= 0)
            return;
        if (column == 0) {
            p.fillRect(r, Silver);
            QFont bold = font();
            bold.setBold(true);
            p.setFont(bold);
            p.setPen(palette().color(QPalette::Text));
            p.drawText(r.adjusted(4, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft, CalendarGrid::monthTitle(m[0], m[1]));
            p.setFont(font());
        } else if (column <= TDateTime::daysInMonth(m[0], m[1])) {
            p.drawImage(r, m_pictures.picture(m[size_t(column + 1)], m_grid.dateOf(row - 1, column).dayOfWeek()));
        }
    }
    // A day past the month's end, such as 30 February, gets this outline but no picture.
    p.setPen(QColor(160, 160, 160));
    p.drawRect(cell);
}

void TCalendarGrid::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    const int months = m_shown ? m_grid.stMonths() : 0;
    // The days first, then the month column over them, then the title row over both.
    for (int row = 1; row <= months; ++row)
        for (int d = 1; d <= 31; ++d)
            paintCell(p, row, d, cellRect(row, d));
    for (int row = 1; row <= months; ++row)
        paintCell(p, row, 0, shownCellRect(row, 0));
    for (int d = 1; d <= 31; ++d)
        paintCell(p, 0, d, shownCellRect(0, d));
    paintCell(p, 0, 0, shownCellRect(0, 0));
    if (!m_shown && !m_hint.isEmpty()) {
        p.setPen(palette().color(QPalette::PlaceholderText));
        QFont f = font();
        f.setItalic(true);
        p.setFont(f);
        const QPoint off = scrolled();
        p.drawText(QRect(off.x() + 8, RowHeight + 4, width() - 16, 2 * RowHeight - 4), Qt::AlignLeft | Qt::AlignVCenter,
                   m_hint);
    }
}

void TCalendarGrid::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint c = cellAt(e->position().toPoint());
    // The title row, the month column and the -1 of cellAt are ruled out before the grid is asked,
    // which would otherwise get a negative row. The empty text clears the last status told.
    if (!m_shown || c.y() < 1 || c.x() < 1 || m_grid.dateOf(c.y() - 1, c.x()).isZero()) {
        emit hoverTextChanged(QString());
        return;
    }
    emit hoverTextChanged(CalendarGrid::hoverText(m_grid.status(c.y() - 1, c.x())));
}

void TCalendarGrid::mouseDoubleClickEvent(QMouseEvent *e)
{
    // Only a day with data opens its detail: not the month column, the title row or an empty day.
    const QPoint c = cellAt(e->position().toPoint());
    if (!m_shown || c.y() < 1 || c.x() < 1 || m_grid.status(c.y() - 1, c.x()) < DAY_REST)
        return;
    const TDateTime d = m_grid.dateOf(c.y() - 1, c.x());
    if (!d.isZero())
        emit dayActivated(d.toQDate());
}
