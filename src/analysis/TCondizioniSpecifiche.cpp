/*
 * Turns the stored condition entries of one driver or vehicle into closed out-of-scope periods and
 * a list of crossings. Construction and RefreshDataSet both run the archive query, whose rows go
 * through BuildFromRows; callers with rows of their own enter there directly. Each pass replaces
 * both lists, so results do not pile up. getTimeOutOfScope reads only the period list and depends
 * on the time order of the rows.
 */
#include "analysis/TCondizioniSpecifiche.h"

#include "archive/Tdm.h"

#include <algorithm>

namespace {
// A bound of 1.0 day or less means "no bound".
bool bounded(TDateTime t) { return t.seconds() > TDateTime::SecsPerDay; }

enum : int { OutOfScopeBegin = 1, OutOfScopeEnd = 2, FerryTrainCrossing = 3 };
} // namespace

TCondizioniSpecifiche::TCondizioniSpecifiche(int tipo, int id, TDateTime start, TDateTime end, ArchiveConnection archive)
    : tipoId(tipo), vehiclesId(tipo != 0 ? id : 0), driversId(tipo == 0 ? id : 0), startTime(start), endTime(end),
      m_archive(archive)
{
    BuildDataSet();
}

void TCondizioniSpecifiche::RefreshDataSet(TDateTime start, TDateTime end)
{
    startTime = start;
    endTime = end;
    BuildDataSet();
}

void TCondizioniSpecifiche::BuildDataSet()
{
    outOfScopeList.clear();
    farryTrainCrossingList.clear();
    QString sql = tipoId == 0
                      ? QStringLiteral("SELECT ENTRY_TIME, SPECIFIC_CONDITION_TYPE FROM DRIVER_SPCOND WHERE DRIVERS_ID = :ID")
                      : QStringLiteral("SELECT VS.ENTRY_TIME, VS.SPECIFIC_CONDITION_TYPE FROM VEHICLE_SPCOND VS "
                                       "LEFT OUTER JOIN VEHICLE_OVERVIEW VO ON (VO.VEHICLE_OVERVIEW_ID = VS.VEHICLE_OVERVIEW_ID) "
                                       "WHERE VO.VEHICLES_ID = :ID");
    // The vehicle query joins two tables, so its columns carry the VS alias; the driver query
    // reads one table and needs no prefix.
    const QString col = tipoId == 0 ? QString() : QStringLiteral("VS.");
    if (bounded(startTime))
        sql += QStringLiteral(" AND %1ENTRY_TIME >= :STIME").arg(col);
    if (bounded(endTime))
        sql += QStringLiteral(" AND %1ENTRY_TIME <= :ETIME").arg(col);
    // The type breaks ties: at one instant a begin (1) comes before an end (2), and a crossing (3)
    // after both.
    sql += QStringLiteral(" ORDER BY %1ENTRY_TIME, %1SPECIFIC_CONDITION_TYPE").arg(col);

    auto q = m_archive.query(sql);
    q->setInt(QStringLiteral("ID"), tipoId == 0 ? driversId : vehiclesId);
    // The limits are bound under the same tests that added their placeholders, so each name set
    // here occurs in the SQL.
    if (bounded(startTime))
        q->setTimestamp(QStringLiteral("STIME"), startTime);
    if (bounded(endTime))
        q->setTimestamp(QStringLiteral("ETIME"), endTime);
    q->execute();
    std::vector<std::pair<TDateTime, int>> rows;
    // A null type becomes 0, which falls to the default branch of BuildFromRows and drops an open
    // begin.
    while (q->next())
        rows.emplace_back(q->asDateTime(0), q->isNull(1) ? 0 : q->asInt(1));
    BuildFromRows(rows);
}

void TCondizioniSpecifiche::BuildFromRows(const std::vector<std::pair<TDateTime, int>> &rows)
{
    outOfScopeList.clear();
    farryTrainCrossingList.clear();
    TDateTime pending;
    bool hasPending = false;
    for (const auto &[time, type] : rows) {
        switch (type) {
        case OutOfScopeBegin: // a later begin replaces an earlier one
            pending = time;
            hasPending = true;
            break;
        // An end with no open begin adds no period.
        case OutOfScopeEnd:
            if (hasPending)
                outOfScopeList.push_back({pending, time});
            hasPending = false;
            break;
        case FerryTrainCrossing:
            hasPending = false;
            farryTrainCrossingList.push_back(
                {Tdm::localFromUtc(time, ActiveUser.FusoOrario, ActiveUser.oraLegaleAbilitata), time});
            break;
        default:
            hasPending = false;
            break;
        }
    }
    // A begin without its end covers the rest of its own day.
    if (hasPending)
        outOfScopeList.push_back({pending, pending.date().addSecs(TDateTime::SecsPerDay - 1)});
}

int TCondizioniSpecifiche::getTimeOutOfScope(TDateTime s, TDateTime e) const
{
    // Every period that overlaps the interval counts with the part inside it. The periods are in
    // time order and do not overlap one another.
    int64_t secs = 0;
    for (const TOutOfScope &p : outOfScopeList) {
        if (p.inizio >= e)
            break;
        if (p.fine <= s)
            continue;
        // With a period from 10:00 to 11:00 and an interval from 10:30 to 12:00, 30 minutes are
        // added.
        secs += std::min(p.fine, e).seconds() - std::max(p.inizio, s).seconds();
    }
    // Seconds are summed before the division: two parts of 90 seconds give 3 minutes, not 2.
    return int(secs / 60);
}
