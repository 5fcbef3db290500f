/*
 * Works out which months a calendar covers, keeps one status per day and turns the grid into a
 * table of pictures for the printed report. monthRange gives the range, fill sizes stDays from it
 * and copies in the summary's statuses, and buildGriglia combines those rows with CalendarPictures
 * into the table that reportGriglia hands to the report engine. Year and month come first in a
 * row, so day d sits at index d + 1 throughout.
 */
#include "registers/CalendarGrid.h"

#include "core/AppPaths.h"
#include "core/FileAccess.h"
#include "reports/ReportDatasets.h"
#include "reports/ReportEngine.h"

#include <QBuffer>
#include <QDir>
#include <QLocale>
#include <QPainter>

namespace {
// The order is fixed by pictureIndex: two idle pictures, then statuses 1 to 4. FallbackColors and
// the bm accessors follow the same order.
const char *const PictureFiles[] = {"ph_idle.png", "ph_sat.png", "ph_act_ng.png", "ph_wact.png", "ph_downl.png", "ph_wactdwn.png"};
// The tile drawn when a picture file is missing.
const QColor FallbackColors[] = {QColor(255, 251, 240), QColor(220, 220, 220), QColor(154, 205, 50),
                                 QColor(219, 112, 147), QColor(154, 205, 50), QColor(219, 112, 147)};

int pictureIndex(int status, int dayOfWeek)
{
    // The two idle pictures shift the statuses by one: status 3 gives index 4, ph_downl.png.
    if (status >= DAY_REST && status <= DAY_DOWNLOAD_ACTIVITY)
        return status + 1;
    // Any other status is drawn as idle, and only then does the weekday matter: Sunday (1) and
    // Saturday (7) take the weekend picture.
    return dayOfWeek == 1 || dayOfWeek == 7 ? 1 : 0;
}

// Numbers months without gaps, so ranges across years are plain subtraction: March 2024 is 2024 *
// 12 + 2 = 24290. Dividing by 12 gives the year back, and the remainder plus 1 the month.
int monthIndex(int year, int month) { return year * 12 + (month - 1); }
} // namespace

TDatiAtt CalendarGrid::monthRange(const CalendarPeriod &period, const std::vector<DaySummaryRow> &summary, TDateTime today)
{
    // The end is settled first because the last fallback for the start takes its year from it.
    TDatiAtt r;
    if (period.byFilter && !period.al.isZero()) {
        r.annoF = period.al.year();
        r.meseF = period.al.month();
    } else {
        r.annoF = today.year();
        r.meseF = today.month();
    }
    if (period.byFilter && !period.dal.isZero()) {
        r.annoI = period.dal.year();
        r.meseI = period.dal.month();
    } else if (!summary.empty()) {
        // Takes the front row as the earliest, so the summary must be in ascending date order.
        r.annoI = summary.front().yy;
        r.meseI = summary.front().mm;
    } else {
        r.annoI = r.annoF;
        r.meseI = 1;
    }
    return r;
}

void CalendarGrid::fill(const TDatiAtt &range, const std::vector<DaySummaryRow> &summary)
{
    DatiAtt = range;
    stDays.clear();
    const int first = monthIndex(range.annoI, range.meseI);
    const int last = monthIndex(range.annoF, range.meseF);
    // Checked before the resize below, where a reversed range would give a negative count turned
    // into a huge size. The grid then has no rows, but DatiAtt still holds the requested range.
    if (range.meseI < 1 || range.meseI > 12 || range.meseF < 1 || range.meseF > 12 || first > last)
        return;
    stDays.resize(size_t(last - first + 1));
    for (int i = 0; i <= last - first; ++i) {
        MonthRow &row = stDays[size_t(i)];
        row.fill(0);
        row[0] = (first + i) / 12;
        row[1] = (first + i) % 12 + 1;
    }
    for (const DaySummaryRow &s : summary) {
        const int m = monthIndex(s.yy, s.mm);
        // Day 31 goes to index 32, the last of the 33 cells. If two rows name the same day, the
        // later one wins.
        if (s.status > 0 && m >= first && m <= last && s.dd >= 1 && s.dd <= 31)
            stDays[size_t(m - first)][size_t(s.dd + 1)] = s.status;
    }
}

void CalendarGrid::clear()
{
    stDays.clear();
    DatiAtt = {};
}

int CalendarGrid::status(int monthRow, int day) const
{
    if (monthRow < 0 || monthRow >= stMonths() || day < 1 || day > 31)
        return 0;
    return stDays[size_t(monthRow)][size_t(day + 1)];
}

TDateTime CalendarGrid::dateOf(int monthRow, int day) const
{
    if (monthRow < 0 || monthRow >= stMonths() || day < 1)
        return {};
    const MonthRow &r = stDays[size_t(monthRow)];
    // Stops day 30 of February, for example, which has a cell in the row but no date.
    if (r[1] < 1 || r[1] > 12 || r[0] <= 0 || day > TDateTime::daysInMonth(r[0], r[1]))
        return {};
    return TDateTime::fromDate(r[0], r[1], day);
}

QString CalendarGrid::monthTitle(int year, int month)
{
    return QLocale(QLocale::Italian).monthName(month, QLocale::ShortFormat) + u',' + QString::number(year);
}

QString CalendarGrid::hoverText(int status)
{
    switch (status) {
    case DAY_REST: return QStringLiteral("Riposo");
    case DAY_ACTIVITY:
    case DAY_DOWNLOAD_REST:
    case DAY_DOWNLOAD_ACTIVITY: return QStringLiteral("Disponibilità/Lavoro/Guida");
    default: return QStringLiteral("Nessuna attività");
    }
}

CalendarPictures::CalendarPictures()
{
    const QDir dir(workdir() + QStringLiteral("immagini"));
    for (size_t i = 0; i < m_images.size(); ++i) {
        // Read bounded: a FIFO or a device in the pictures' place must not stop the program.
        QByteArray bytes;
        QString why;
        readRegularFile(dir.filePath(QLatin1String(PictureFiles[i])), MaxPictureBytes, bytes, why);
        QImage img = QImage::fromData(bytes);
        // An unread file leaves no bytes and so a null image, as does one that is not a picture;
        // both get the tile.
        if (img.isNull()) {
            img = QImage(20, 20, QImage::Format_RGB32);
            img.fill(FallbackColors[i]);
            QPainter p(&img);
            p.setPen(QColor(160, 160, 160));
            // The pen adds one pixel to the size, so 19 by 19 outlines the full 20 by 20 tile.
            p.drawRect(0, 0, 19, 19);
        }
        m_images[i] = img;
        QBuffer buf(&m_bytes[i]);
        buf.open(QIODevice::WriteOnly);
        // Encoded again from the image, so the report gets PNG bytes for loaded pictures and tiles
        // alike.
        img.save(&buf, "PNG");
    }
}

QStringList CalendarPictures::fileNames()
{
    QStringList out;
    for (const char *f : PictureFiles)
        out << QLatin1String(f);
    return out;
}

const QImage &CalendarPictures::picture(int status, int dayOfWeek) const
{
    return m_images[size_t(pictureIndex(status, dayOfWeek))];
}

QByteArray CalendarPictures::bytes(int status, int dayOfWeek) const { return m_bytes[size_t(pictureIndex(status, dayOfWeek))]; }

MemTable buildGriglia(const CalendarGrid &grid, const CalendarPictures &pictures)
{
    MemTable t(QStringLiteral("mtGriglia"));
    t.addField(QStringLiteral("Mese"), MemTable::Type::Text);
    for (int d = 1; d <= 31; ++d)
        t.addField(QStringLiteral("gg%1").arg(d), MemTable::Type::Image);
    for (int m = 0; m < grid.stMonths(); ++m) {
        const auto &r = grid.stDays[size_t(m)];
        const int row = t.appendRow();
        t.setValue(row, 0, CalendarGrid::monthTitle(r[0], r[1]));
        // "Mese" is column 0, so day d is column d. Cells past the end of the month stay unset: in
        // a 30-day month, gg31 gets no picture.
        for (int d = 1; d <= TDateTime::daysInMonth(r[0], r[1]); ++d)
            t.setValue(row, d, pictures.bytes(r[size_t(d + 1)], grid.dateOf(m, d).dayOfWeek()));
    }
    return t;
}

bool reportGriglia(int drvId, const QString &sid, TDateTime al, TDateTime dal, const QString &driver,
                   const MemTable &mtGriglia, ReportEngine &rep)
{
    Q_UNUSED(drvId);
    auto dateText = [](TDateTime d) { return d.seconds() <= 0 ? QStringLiteral("...............") : d.toItalianDate(); };
    // Datasets and variables of an earlier report on the same engine are dropped before the new
    // ones are set.
    rep.clearDatasets();
    rep.setDataset(ReportDatasets::Griglia, mtGriglia);
    rep.clearVariables();
    rep.setVariable(QStringLiteral("DRIVER"), driver);
    rep.setVariable(QStringLiteral("SID"), sid);
    rep.setVariable(QStringLiteral("DAL"), dateText(dal));
    rep.setVariable(QStringLiteral("AL"), dateText(al));
    if (!rep.loadTemplate(QStringLiteral("GrigliaAttivita")))
        return false;
    return rep.prepareReport(true);
}
