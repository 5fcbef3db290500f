// Country entries: every working day needs the country entered at the start and at the end of
// its daily work period.

#include "analysis/AnalysisEngine.h"

#include "archive/Tdm.h"

#include <algorithm>

namespace {
// Begin entries have even codes and end entries odd ones. The -1 that readDriverPlaces gives for a
// null DAILY_WP_ID matches neither test, so such a place is never counted.
bool isBeginEntry(int t) { return t == 0 || t == 2 || t == 4 || t == 6; }
bool isEndEntry(int t) { return t == 1 || t == 3 || t == 5 || t == 7; }
} // namespace

// Both bounds are inclusive. The ascending time order is a precondition of the binary searches in
// inWindow, and the id settles the order of entries with equal times.
std::vector<std::pair<TDateTime, int>> AnalysisEngine::readDriverPlaces(int driverId, TDateTime from, TDateTime to)
{
    auto q = m_archive.query(QStringLiteral("SELECT ENTRY_TIME, DAILY_WP_ID FROM DRIVER_PLACES WHERE (DRIVERS_ID = :ID) "
                                          "AND (ENTRY_TIME >= :DA) AND (ENTRY_TIME <= :A) ORDER BY ENTRY_TIME, DRIVER_PLACES_ID"));
    q->setInt(QStringLiteral("ID"), driverId);
    q->setTimestamp(QStringLiteral("DA"), from);
    q->setTimestamp(QStringLiteral("A"), to);
    q->execute();
    std::vector<std::pair<TDateTime, int>> places;
    while (q->next())
        places.emplace_back(q->asDateTime(0), q->isNull(1) ? -1 : q->asInt(1));
    return places;
}

void AnalysisEngine::VerificaInserimentoPaeseInizioFine(TDateTime dataInizio, TDateTime dataFine)
{
    auto &records = glbRapportoLavoro.mancatoinserimentopaeseAnomalie;
    records.clear();
    // The window is a day wider on each side, in local time. A zero dataFine leaves the end open.
    const TDateTime from = dataInizio.addSecs(-24 * 3600);
    const TDateTime to = dataFine.isZero() ? TDateTime() : dataFine.addSecs(24 * 3600);
    // Places and timeline are compared in UTC, which every timeline row keeps; the places of
    // the whole run are read once.
    std::vector<std::pair<TDateTime, int>> places;
    {
        // The first matching row gives lo and the last gives hi, which relies on the timeline
        // being in time order.
        TDateTime lo, hi;
        for (const TestActRow &r : m_timeline)
            if (r.ENTRY_TIME >= from && (to.isZero() || r.ENTRY_TIME <= to)) {
                if (lo.isZero())
                    lo = r.utcStart;
                hi = r.utcEnd();
            }
        if (lo.isZero())
            return;
        // The extra minute equals the tolerance of the lookups below, so none of them reaches
        // beyond what was read.
        places = readDriverPlaces(m_driverId, lo.addSecs(-60), hi.addSecs(60));
    }
    // The range is closed: an entry exactly at a or b is inside it.
    const auto inWindow = [&](TDateTime a, TDateTime b) {
        const auto first = std::lower_bound(places.begin(), places.end(), a,
                                            [](const auto &p, TDateTime t) { return p.first < t; });
        const auto last = std::upper_bound(first, places.end(), b,
                                           [](TDateTime t, const auto &p) { return t < p.first; });
        return std::make_pair(first, last);
    };

    // The rows of the window, cut into working days at every first row of a period.
    std::vector<const TestActRow *> day;
    const auto checkDay = [&] {
        if (day.empty())
            return;
        std::vector<const TestActRow *> acts;
        for (const TestActRow *r : day)
            if (r->ACT_TYPE != ActRest && r->ACT_TYPE_CALC >= 1)
                acts.push_back(r);
        int beginType = -1, endType = -1;
        TDateTime beginTime, endTime;
        if (!acts.empty()) {
            const TestActRow *first = acts.front(), *lastAct = acts.back(), *lastRow = day.back();
            // A first activity from 06:00 to 06:30 accepts entries from 05:59 to 06:31, and the
            // earliest begin entry wins.
            auto [b0, b1] = inWindow(first->utcStart.addSecs(-60), first->utcEnd().addSecs(60));
            for (auto it = b0; it != b1; ++it)
                if (isBeginEntry(it->second)) {
                    beginType = it->second;
                    beginTime = it->first;
                    break;
                }
            // This span runs on to the day's last row, so it covers a rest after the last
            // activity. Without a break, the latest end entry wins.
            auto [e0, e1] = inWindow(lastAct->utcStart.addSecs(-60), lastRow->utcEnd().addSecs(60));
            for (auto it = e0; it != e1; ++it)
                if (isEndEntry(it->second)) {
                    endType = it->second;
                    endTime = it->first;
                }
        }
        // A day with both entries is still recorded when the begin is later than the end; equal
        // times pass. A day without activity is recorded with -1 twice and no end time.
        if (beginType < 0 || endType < 0 || beginTime > endTime)
            records.push_back({day.front()->ENTRY_TIME, acts.empty() ? TDateTime() : acts.back()->ENTRY_TIME, beginType,
                               endType});
        day.clear();
    };
    for (const TestActRow &r : m_timeline) {
        if (r.ENTRY_TIME < from || (!to.isZero() && r.ENTRY_TIME > to))
            continue;
        if (r.NUOVO_GIORNO == 1)
            checkDay();
        // Rows before the first period start are skipped, as their working day began outside the
        // window.
        if (r.NUOVO_GIORNO == 1 || !day.empty())
            day.push_back(&r);
    }
    // No later period start closes the last day.
    checkDay();
}
