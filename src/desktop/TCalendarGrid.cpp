/*
 * Draws a month-by-day table of pictures and turns mouse positions over it into status texts and
 * day requests. Grid and pictures are held by reference and read at each paint, so both must
 * outlive the widget. Row 0 and column 0 are titles: row r stands for month r - 1 of the grid,
 * column d for day d. After the grid is refilled, setMonthsShown must run again, since the fixed
 * height follows the number of months.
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
    // Without tracking, Qt sends move events only while a button is down, and hovering would tell
    // nothing.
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

// With 12 months shown this is 120 + 31 * 20 + 1 = 741 wide and 13 * 20 + 1 = 261 high; the extra
// pixel leaves room for the last grid line.
QSize TCalendarGrid::sizeHint() const { return {MonthColumnWidth + 31 * DayColumnWidth + 1, rowCount() * RowHeight + 1}; }

QRect TCalendarGrid::cellRect(int row, int column) const
{
    const int x = column == 0 ? 0 : MonthColumnWidth + (column - 1) * DayColumnWidth;
    return QRect(x, row * RowHeight, column == 0 ? MonthColumnWidth : DayColumnWidth, RowHeight);
}

QPoint TCalendarGrid::cellAt(const QPoint &pos) const
{
    // Negative positions are sorted out first because integer division rounds toward zero: y = -5
    // would give row 0.
    if (pos.x() < 0 || pos.y() < 0)
        return {-1, -1};
    const int row = pos.y() / RowHeight;
    const int column = pos.x() < MonthColumnWidth ? 0 : 1 + (pos.x() - MonthColumnWidth) / DayColumnWidth;
    if (row >= rowCount() || column > 31)
        return {-1, -1};
    return {column, row};
}

void TCalendarGrid::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    p.setPen(palette().color(QPalette::Text));
    // Title row.
    p.fillRect(cellRect(0, 0), Silver);
    p.drawText(cellRect(0, 0).adjusted(4, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Mese \\ Giorno"));
    for (int d = 1; d <= 31; ++d) {
        p.fillRect(cellRect(0, d), Silver);
        p.drawText(cellRect(0, d).adjusted(2, 2, -2, -2), Qt::AlignCenter, QString::number(d));
    }
    if (m_shown) {
        QFont bold = font();
        bold.setBold(true);
        for (int m = 0; m < m_grid.stMonths(); ++m) {
            const auto &r = m_grid.stDays[size_t(m)];
            const int row = m + 1;
            // A month's record starts with year and month, and the status of day d is at index d +
            // 1. A record without a valid year and month leaves its row blank.
            if (r[1] >= 1 && r[1] <= 12 && r[0] > 0) {
                p.fillRect(cellRect(row, 0), Silver);
                p.setFont(bold);
                p.drawText(cellRect(row, 0).adjusted(4, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft,
                           CalendarGrid::monthTitle(r[0], r[1]));
                p.setFont(font());
                const int days = TDateTime::daysInMonth(r[0], r[1]);
                for (int d = 1; d <= days; ++d)
                    p.drawImage(cellRect(row, d), m_pictures.picture(r[size_t(d + 1)], m_grid.dateOf(m, d).dayOfWeek()));
            }
        }
    }
    // Grid lines.
    p.setPen(QColor(160, 160, 160));
    // The lines come last, since the pictures fill whole cells and would cover them.
    for (int row = 0; row <= rowCount(); ++row)
        p.drawLine(0, row * RowHeight, width(), row * RowHeight);
    for (int c = 0; c <= 32; ++c) {
        const int x = c == 0 ? 0 : MonthColumnWidth + (c - 1) * DayColumnWidth;
        p.drawLine(x, 0, x, rowCount() * RowHeight);
    }
}

void TCalendarGrid::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint c = cellAt(e->position().toPoint());
    // A cell that is no day sends an empty text, so that the previous day's status does not
    // linger.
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
