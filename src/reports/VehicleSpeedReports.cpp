/*
 * Builds the two speed reports of a vehicle, one row per stored block or one per second, each with
 * a line chart over the same period. Both check the period, widen it to whole minutes, convert it
 * to UTC for the query and fill two things in one pass: a table of local times for printing and an
 * array indexed by the distance from the period's start for the chart. The report by seconds also
 * decodes each block's speed text and feeds the values in time order through a running calculator,
 * which derives distance, acceleration and a description from the second before.
 */
#include "reports/VehicleSpeedReports.h"

#include "archive/Tdm.h"
#include "reports/DayDetail.h"
#include "reports/ReportDataset.h"
#include "reports/ReportDatasets.h"
#include "reports/VehicleReports.h"
#include "reports/WaitCursor.h"

#include <memory>

namespace {

QString two(int v) { return QStringLiteral("%1").arg(v, 2, 10, QChar(u'0')); }
// Rounds down to the start of the minute.
TDateTime toMinute(TDateTime t) { return TDateTime::fromSeconds(t.seconds() - t.seconds() % 60); }

bool failed(QString *failure, const QString &why)
{
    if (failure)
        *failure = why;
    return false;
}

// The variables both reports share; DATA is the caller's.
void setVehicleVariables(ReportEngine &rep, const VehicleReportInput &in, const QString &data)
{
    // Cleared first so that no value of the vehicle or report before stays behind.
    rep.clearVariables();
    rep.setVariable(QStringLiteral("TARGA"), in.vrn);
    rep.setVariable(QStringLiteral("CNAME"), in.companyName);
    rep.setVariable(QStringLiteral("DATA"), data);
    rep.setVariable(QStringLiteral("BDAL"), VehicleReports::localDateOrDots(in.lockIn));
    rep.setVariable(QStringLiteral("BAL"), VehicleReports::localDateOrDots(in.lockOut));
}

bool prepare(ReportEngine &rep, const QString &templateName, bool reset)
{
    return rep.loadTemplate(templateName) && rep.prepareReport(reset); // the engine has named a missing file
}

enum MinuteField { MBegin, MMin, MMax, MAvg, MDay };
enum SecondField { SBegin, SKmh, SAsseX, SMs, SDist, STot, SAcc, SDescr, SDay };

} // namespace

SpeedPeriod speedPeriod(TDateTime dal, TDateTime al)
{
    SpeedPeriod p;
    // With a start of 08:30 and no later end, the period runs from 08:30 to 23:59 of that day.
    p.dal = toMinute(dal);
    // "Dal:" alone (or "Al:" set to it, as the dialog does without "Al:") stands for its day.
    p.al = toMinute(al > dal ? al : dal.date().addSecs(TDateTime::SecsPerDay - 60));
    p.iniz = VehicleReports::utcOf(p.dal);
    // A change of the clock can put the converted end before the start. The end is held at the
    // start, so the array sizes computed from the difference stay at least 1.
    p.fine = std::max(p.iniz, VehicleReports::utcOf(p.al));
    return p;
}

// Must be called in time order, because each result depends on the speed and distance kept from
// the call before. After 50 km/h (1389 hundredths of m/s), 54 km/h gives speed 1500, distance
// (1500 + 1389 + 1) / 2 = 1445 and acceleration 111.
SpeedSecond SpeedSeconds::next(int kmh)
{
    SpeedSecond s;
    s.kmh = kmh;
    // km/h to m/s in hundredths: kmh * 100 / 3.6, halves up (the values are never negative).
    s.speed = (int64_t(kmh) * 2000 + 36) / 72;
    // The metres of the second: the mean of its speed and the one before.
    s.dist = (s.speed + m_prevSpeed + 1) / 2;
    // Sums the rounded distances, so the total agrees with the distances printed.
    m_total += s.dist;
    s.total = m_total;
    s.acc = s.speed - m_prevSpeed;
    // The distance test limits the standstill text to the first full second at rest. For speeds
    // 10, 0, 0, 0 the first zero is still slowing down with distance 139, the second has distance
    // 0 and gets the text, and the third repeats distance 0 and stays without one.
    if (kmh == 0 && s.acc == 0 && s.dist != m_prevDist)
        s.description = QStringLiteral("FERMO");
    else if (kmh >= 60) {
        if (s.acc == 0 && s.dist != 0)
            s.description = QStringLiteral("In marcia regolare - velocità costante");
        else if (s.acc > 0)
            s.description = QStringLiteral("In marcia regolare - velocità in aumento");
        else if (s.acc < 0)
            s.description = QStringLiteral("In marcia regolare - velocità in diminuzione");
    } else if (s.acc < 0)
        s.description = QStringLiteral("velocità in diminuzione");
    else if (s.acc > 0)
        s.description = QStringLiteral("velocità in aumento");
    else if (s.dist != 0)
        s.description = QStringLiteral("velocità costante");
    // Stored last, since the lines above still need the values of the second before.
    m_prevSpeed = s.speed;
    m_prevDist = s.dist;
    return s;
}

// Writes hundredths with a decimal comma and without trailing zeros: 1389 gives 13,89, 1450 gives
// 14,5, 1405 gives 14,05 and 1400 gives 14. The sign is handled apart because -5 / 100 is 0 and
// would lose it; the result is -0,05.
QString hundredthsText(int64_t v)
{
    const bool negative = v < 0;
    const int64_t a = negative ? -v : v;
    QString text = (negative ? QStringLiteral("-") : QString()) + QString::number(a / 100);
    const int64_t cents = a % 100;
    if (cents != 0)
        text += u',' + (cents % 10 == 0 ? QString::number(cents / 10) : two(int(cents)));
    return text;
}

// Reads two hexadecimal digits per second, at most 60 seconds: 3C00 gives 60 and 0. The index of a
// value is its second within the block, so reading stops at a bad pair instead of skipping it,
// which would shift the later values. A single digit left at the end is ignored.
std::vector<int> blockSpeeds(const QString &detail)
{
    std::vector<int> speeds;
    speeds.reserve(60);
    for (int i = 0; i + 1 < detail.size() && speeds.size() < 60; i += 2) {
        bool ok = false;
        const int v = QStringView(detail).mid(i, 2).toInt(&ok, 16);
        if (!ok)
            break;
        speeds.push_back(v);
    }
    return speeds;
}

MemTable velocitaIstTable()
{
    using T = MemTable::Type;
    return MemTable(QStringLiteral("mtVelocitaIst"), {{QStringLiteral("BEGIN_TIME"), T::Text},
                                                      {QStringLiteral("MIN_SPEED"), T::Int},
                                                      {QStringLiteral("MAX_SPEED"), T::Int},
                                                      {QStringLiteral("AVERAGE_SPEED"), T::Int},
                                                      {QStringLiteral("DATA"), T::DateTime}});
}

// The figures are text because they arrive already formatted by hundredthsText(). The order of the
// fields must match the append in reportVelocitaSecV().
MemTable velocitaIstSecTable()
{
    using T = MemTable::Type;
    return MemTable(QStringLiteral("mtVelocitaIstSec"), {{QStringLiteral("BEGIN_TIME"), T::Text},
                                                         {QStringLiteral("SPEED_KH"), T::Text},
                                                         {QStringLiteral("ASSE_X"), T::Text},
                                                         {QStringLiteral("SPEED_MS"), T::Text},
                                                         {QStringLiteral("DIST_MS"), T::Text},
                                                         {QStringLiteral("TOT_DIST"), T::Text},
                                                         {QStringLiteral("ACC_DEC"), T::Text},
                                                         {QStringLiteral("DESC_ATTIVITA"), T::Text},
                                                         {QStringLiteral("DATA"), T::DateTime}});
}

bool reportVelocitaV(const VehicleReportInput &in, ReportEngine &rep, QString *failure)
{
    const QString problem = VehicleReports::speedPeriodProblem(in.dal, in.al);
    if (!problem.isEmpty())
        return failed(failure, problem);
    WaitCursor wait;
    const SpeedPeriod p = speedPeriod(in.dal, in.al);
    // Index of the last minute, with both ends included: 08:00 to 08:10 gives 10 and an array of
    // 11 values. Minutes without a block stay 0 in the chart.
    const int64_t minb = (p.fine.seconds() - p.iniz.seconds()) / 60;
    std::vector<int> linea(size_t(minb + 1), 0);
    MemTable t = velocitaIstTable();
    {
        auto q = dm->creaQuery(QStringLiteral(
            "SELECT BEGIN_TIME, MIN_SPEED, MAX_SPEED, AVERAGE_SPEED FROM VEHICLE_SPEED WHERE VRN = :VRN "
            "AND BEGIN_TIME >= :INIZ AND BEGIN_TIME < :FINE ORDER BY BEGIN_TIME"));
        q->setText(QStringLiteral("VRN"), in.vrn);
        q->setTimestamp(QStringLiteral("INIZ"), p.iniz);
        q->setTimestamp(QStringLiteral("FINE"), p.fine.addSecs(60)); // a block begun in the last minute
        q->execute();
        const auto num = [&](int c) { return q->isNull(c) ? 0 : q->asInt(c); };
        while (q->next()) {
            const TDateTime begin = q->asDateTime(0);
            const int64_t offset = (begin.seconds() - p.iniz.seconds()) / 60;
            // Keeps the array index within bounds whatever the query returns.
            if (offset < 0 || offset > minb)
                continue;
            // The chart shows the maximum speed. If two blocks begin in the same minute, the later
            // one replaces the value here, though both get a table row.
            linea[size_t(offset)] = num(2);
            const TDateTime local = DayDetail::local(begin);
            t.append({QStringLiteral(" %1 %2:%3").arg(two(local.day()), two(local.hour()), two(local.minute())), num(1), num(2),
                      num(3), local.date()});
        }
    }
    rep.clearDatasets();
    rep.setDataset(ReportDatasets::VelocitaIstantanea, std::make_shared<OwnedTableDataset>(std::move(t)));
    // The chart starts at the UTC instant with a step of 60 seconds and is given the function that
    // converts to local time.
    rep.setDataset(ReportDatasets::UChart, std::make_shared<LineChartDataset>(std::move(linea), p.iniz, 60, DayDetail::local));
    setVehicleVariables(rep, in, p.dal.toItalianDate() + QStringLiteral(" - ") + p.al.toItalianDate());
    return prepare(rep, QStringLiteral("VelocitaIstantanea"), in.reset);
}

bool reportVelocitaSecV(const VehicleReportInput &in, ReportEngine &rep, QString *failure)
{
    const QString problem = VehicleReports::speedPeriodProblem(in.dal, in.al);
    if (!problem.isEmpty())
        return failed(failure, problem);
    WaitCursor wait;
    const SpeedPeriod p = speedPeriod(in.dal, in.al);
    // "Al:" is given to the minute: its seconds are in.
    const TDateTime last = p.fine.addSecs(59);
    // Counts seconds here, not minutes: 08:00 to 08:10 gives 659, the index of 08:10:59.
    const int64_t minb = last.seconds() - p.iniz.seconds();
    std::vector<int> linea(size_t(minb + 1), 0);
    MemTable t = velocitaIstSecTable();
    {
        auto q = dm->creaQuery(QStringLiteral("SELECT BEGIN_TIME, DETAIL_SPEED FROM VEHICLE_SPEED WHERE VRN = :VRN "
                                              "AND BEGIN_TIME > :INIZ AND BEGIN_TIME <= :FINE ORDER BY BEGIN_TIME"));
        q->setText(QStringLiteral("VRN"), in.vrn);
        // A block begun 30 seconds before the start still brings its later 30 speeds into the
        // period; the negative offsets are dropped below. One begun a full 60 seconds before has
        // none inside, hence the strict comparison.
        q->setTimestamp(QStringLiteral("INIZ"), p.iniz.addSecs(-60)); // a block begun in the minute before
        q->setTimestamp(QStringLiteral("FINE"), last);
        q->execute();
        // Reserves at most one day of rows up front; a longer period grows the table as needed.
        t.reserve(int(std::min<int64_t>(minb + 1, 86400)));
        // One calculator serves all the blocks, so the total and the acceleration carry on from
        // block to block.
        SpeedSeconds seconds;
        int64_t listed = -1; // the last second listed: blocks that overlap after a clock adjustment list each second once
        while (q->next()) {
            const TDateTime begin = q->asDateTime(0);
            const std::vector<int> speeds = blockSpeeds(q->isNull(1) ? QString() : q->asText(1));
            for (size_t i = 0; i < speeds.size(); ++i) {
                const int64_t offset = begin.seconds() + int64_t(i) - p.iniz.seconds();
                // If one block begins at 10:00:00 and the next at 10:00:40, both with 60 speeds,
                // the first 20 of the second block are skipped. Skipped seconds do not reach the
                // calculator and so add no distance.
                if (offset < 0 || offset <= listed || offset > minb)
                    continue;
                listed = offset;
                const int v = speeds[i];
                linea[size_t(offset)] = v;
                const SpeedSecond s = seconds.next(v);
                const TDateTime local = DayDetail::local(begin.addSecs(int64_t(i)));
                t.append({QStringLiteral(" %1:%2:%3").arg(two(local.hour()), two(local.minute()), two(local.second())),
                          QString::number(v), QString::number(offset), hundredthsText(s.speed), hundredthsText(s.dist),
                          hundredthsText(s.total), hundredthsText(s.acc), s.description, local.date()});
            }
        }
    }
    rep.clearDatasets();
    rep.setDataset(ReportDatasets::VelocitaIstantaneaSec, std::make_shared<OwnedTableDataset>(std::move(t)));
    rep.setDataset(ReportDatasets::UChart, std::make_shared<LineChartDataset>(std::move(linea), p.iniz, 1, DayDetail::local));
    // Prints the times as well, from the completed period rather than from the bounds as given.
    setVehicleVariables(rep, in, p.dal.toItalianDateTime() + QStringLiteral(" - ") + p.al.toItalianDateTime());
    return prepare(rep, QStringLiteral("VelocitaIstantanea1"), in.reset);
}
