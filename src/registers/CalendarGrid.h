#pragma once
// The month-by-day calendar of the registers: which months are shown, the status of each day,
// its picture and hover text, and the printed calendar (template "GrigliaAttivita"). The
// driver register fills it from the card's activity, the vehicle register from the VU's.

#include "core/MemTable.h"
#include "core/TDateTime.h"

#include <QImage>
#include <QString>
#include <array>
#include <vector>

class ReportEngine;

// Status of a day, as the calendar shows it.
enum DayStatus {
    DAY_NO_DATA = 0,           // nothing recorded
    DAY_REST = 1,              // activity records, all break/rest
    DAY_ACTIVITY = 2,          // availability, work or driving
    DAY_DOWNLOAD_REST = 3,     // a download that day, the day was rest only when it was seen
    DAY_DOWNLOAD_ACTIVITY = 4, // a download that day otherwise
};

// One row of the day summary (mtDriverDailyAct): a day that has data.
struct DaySummaryRow {
    int yy = 0, mm = 0, dd = 0;
    int status = DAY_NO_DATA;
};

// First and last month shown.
struct TDatiAtt {
    int annoI = 0, meseI = 0, annoF = 0, meseF = 0;
};

// The period the user chose: the dates (zero when not given) count only "In base a Filtro".
struct CalendarPeriod {
    bool byFilter = false;
    TDateTime dal, al;
};

class CalendarGrid {
public:
    // One row per month: [0] year, [1] month, [d + 1] status of day d (1..31).
    using MonthRow = std::array<int, 33>;

    // The months to show: up to the month of "Alla data:" (by filter, when given) or today's;
    // from the month of "Dalla data:" (by filter, when given), else of the first summary row,
    // else January of the last month's year.
    static TDatiAtt monthRange(const CalendarPeriod &period, const std::vector<DaySummaryRow> &summary, TDateTime today);
    // The months from first to last inclusive, with the statuses of the summary rows that fall
    // in them. A first month after the last shows no month.
    void fill(const TDatiAtt &range, const std::vector<DaySummaryRow> &summary);
    void clear();

    int stMonths() const { return int(stDays.size()); }
    // Status of a day of a shown month (0 outside).
    int status(int monthRow, int day) const;
    // The date of a day cell, zero when the cell is no day of its month.
    TDateTime dateOf(int monthRow, int day) const;

    std::vector<MonthRow> stDays;
    TDatiAtt DatiAtt;

    // "mar,2024": the short month name, a comma and the year.
    static QString monthTitle(int year, int month);
    static QString hoverText(int status);
};

// The six pictures of the calendar, read once from the folder "immagini" of the program folder:
// idle weekday, idle weekend, status 1 to 4. A missing file gives a plain tile of its colour.
class CalendarPictures {
public:
    CalendarPictures();
    static QStringList fileNames();
    const QImage &picture(int status, int dayOfWeek) const; // dayOfWeek 1 Sunday ... 7 Saturday
    const QImage &bmIdle() const { return m_images[0]; }
    const QImage &bmIdleWE() const { return m_images[1]; }
    const QImage &bmUno() const { return m_images[2]; }
    const QImage &bmAtt() const { return m_images[3]; }
    const QImage &bmDwn() const { return m_images[4]; }
    const QImage &bmActDwn() const { return m_images[5]; }
    // The picture as file bytes, for an image field of a report.
    QByteArray bytes(int status, int dayOfWeek) const;

private:
    std::array<QImage, 6> m_images;
    std::array<QByteArray, 6> m_bytes;
};

// mtGriglia: "Mese" and one picture per day "gg1" ... "gg31" for each month of the calendar.
MemTable buildGriglia(const CalendarGrid &grid, const CalendarPictures &pictures);

// The calendar report: mtGriglia as "frxGriglia", the variables DRIVER, SID, DAL and AL
// ("..............." for a date not given), the template "GrigliaAttivita" prepared in rep.
// False when the template could not be loaded (the user was told). The table must outlive
// the use of the prepared pages.
bool reportGriglia(int drvId, const QString &sid, TDateTime al, TDateTime dal, const QString &driver,
                   const MemTable &mtGriglia, ReportEngine &rep);
