// Daily rests: 24-hour periods (30 hours when multi-manned), the rest that closes each of them,
// late, insufficient and reduced rests, and the reduced rests of a working week.

#include "analysis/AnalysisEngine.h"

#include <algorithm>
#include <cstdlib>

namespace {
// Hour is in seconds, for addSecs; the rest lengths below are in minutes.
constexpr int64_t Hour = 3600;
constexpr int RegularRest = 660;      // 11 h
constexpr int ReducedRest = 540;      // 9 h
constexpr int MinimumRestPiece = 420; // 7 h
constexpr int FirstRestPart = 180;    // 3 h
constexpr int WeeklyRest = 1440;      // a rest of 24 h closes the working week
constexpr int MaxReducedRests = 3;
} // namespace

// Counts the minutes of a rest that fall inside the period. With single-manned activity from 06:00
// and a rest from 22:00 to 08:00, the limit is 06:00 and 480 minutes count. A rest that starts at
// or after the limit gives 0.
int AnalysisEngine::GetRiposoValido(bool multiPresenza, TDateTime fineRiposo, TDateTime inizioRiposo,
                                    TDateTime inizioAttivita)
{
    const TDateTime limit = inizioAttivita.addSecs((multiPresenza ? 30 : 24) * Hour);
    if (inizioRiposo > limit)
        return 0;
    const TDateTime end = std::min(fineRiposo, limit);
    return end > inizioRiposo ? minutesBetween(inizioRiposo, end) : 0;
}

// Cuts the rest at a limit the caller gives: from 22:00 to 08:00, a limit at 06:00 gives 480 and
// one at 09:00 the full 600. A start at or after the limit gives 0.
int AnalysisEngine::CalcolaRiposoValido(TDateTime limiteFineRiposo, TDateTime fineRiposo, TDateTime inizioRiposo)
{
    if (inizioRiposo < limiteFineRiposo && limiteFineRiposo < fineRiposo)
        return minutesBetween(inizioRiposo, limiteFineRiposo);
    if (limiteFineRiposo >= fineRiposo && fineRiposo >= inizioRiposo)
        return minutesBetween(inizioRiposo, fineRiposo);
    return 0;
}

// Picks the longest rest piece of the current period, the earliest on a tie. The caller uses the
// returned index to reach savePlace; without pieces it is -1 and the outputs are zeroed.
int AnalysisEngine::GetRiposoPeriodo24H(TDateTime &inizio, TDateTime &fine, int &durata) const
{
    int best = -1;
    for (size_t i = 0; i < glbRiposiPriodo24H.size(); ++i)
        if (best < 0 || glbRiposiPriodo24H[i].durata > glbRiposiPriodo24H[size_t(best)].durata)
            best = int(i);
    if (best < 0) {
        inizio = fine = TDateTime();
        durata = 0;
        return -1;
    }
    const TRiposiGiornoRecord &p = glbRiposiPriodo24H[size_t(best)];
    inizio = p.dataInizio;
    durata = p.durata;
    fine = p.dataInizio.addSecs(int64_t(p.durata) * 60);
    return best;
}

// Walks the timeline with one open period at a time. Rest rows add up until an activity row ends
// the rest; that row judges it by length and start and, where the rest closes the period, opens
// the next. The result lists are added to, not cleared.
void AnalysisEngine::VerificaLimitiGiornalieriRiposoSpecialeMP(TDateTime dataLimite)
{
    (void)dataLimite; // the periods run over the whole timeline
    TRapportoLavoro &rl = glbRapportoLavoro;
    TRiposiSettimanaLavorativa &week = glbRiposiSettimanaLavorativa;
    glbRiposiPriodo24H.clear();
    glbRapportoGiornata.clearState();
    week = TRiposiSettimanaLavorativa();

    // The period and the rest being accumulated. The period's bounds and the rest's start are
    // UTC instants: the limits are so many real hours after the period's start, whatever the
    // local clock does in between; the records show them in local time.
    bool open = false;
    TDateTime P0, P24, L7, L9, L11, LMP, P30;
    int restPC = 0, restSC = 0;
    TDateTime restStart;
    bool firstPart = false;
    int multi = 0, fissata = 0, periodDriving = 0;
    int prevAct = ActRest;

    const auto openPeriod = [&](size_t k) {
        P0 = m_timeline[k].utcStart;
        P24 = P0.addSecs(24 * Hour);
        // These are latest starts: rests of 7, 9 and 11 hours fit in 24 if begun within 17, 15 and
        // 13 hours, and 9 hours fit in 30 if begun within 21. A period from 06:00 has L11 at 19:00
        // and L9 at 21:00.
        L7 = P0.addSecs(17 * Hour);
        L9 = P0.addSecs(15 * Hour);
        L11 = P0.addSecs(13 * Hour);
        LMP = P0.addSecs(21 * Hour);
        P30 = P0.addSecs(30 * Hour);
        restPC = restSC = 0;
        restStart = TDateTime();
        firstPart = false;
        glbRiposiPriodo24H.clear();
        multi = fissata = periodDriving = 0;
        m_timeline[k].NUOVO_GIORNO = 1;
        if (week.inizioSettimana.isZero())
            week.inizioSettimana = localTime(P0);
        open = true;
    };
    // Read afresh at each call, because driving rows can change multi while the period is open.
    const auto windowEnd = [&] { return multi == 1 ? P30 : P24; };
    const auto addMancanza = [&](TDateTime inizio, TDateTime fine, int durata) {
        const int norma = multi == 1 ? ReducedRest : RegularRest;
        glbRapportoGiornata.mancanzaRiposoGiornaliero.push_back({localTime(P0), localTime(inizio), localTime(fine), durata,
                                                                 norma, norma - durata,
                                                                 multi == 1 ? QStringLiteral("S") : QStringLiteral("N")});
    };
    const auto addReduced = [&](TDateTime s, TDateTime e, int durata) {
        const TDateTime sl = localTime(s);
        week.dettaglioRiposoGiornaliero.push_back({localTime(P0), sl, sl, localTime(e), durata, QStringLiteral("N")});
    };
    // A rest record: P0, the end of the day for the record, the rest start, the latest start
    // permitted, in UTC.
    const auto restRecord = [&](TDateTime fineAttivita, TDateTime s, TDateTime norma, int differenza,
                                const QString &equipaggio, int riposoValido, int tipo) {
        return TAnomaliaRiposoGiornaliero{localTime(P0), localTime(fineAttivita), localTime(s), localTime(norma),
                                          differenza,    equipaggio,              riposoValido, tipo,
                                          norma,         fineAttivita};
    };
    // A single-manned rest started more than two hours after its latest start.
    const auto addLateRest = [&](size_t k, TDateTime s, int r) {
        const int late = minutesBetween(L11, s);
        rl.riposoGiornalieroAnomalie7.push_back(restRecord(P24, s, L11, late, QStringLiteral("N"), r, 0));
        // This list takes the rest only if the row that ended it reaches P24, and counts just the
        // part before P24. With P0 at 06:00 and ten hours of rest from 22:00, late is 180 and 480
        // minutes count.
        if (m_timeline[k].utcEnd() >= P24)
            rl.riposoGiornalieroAnomalie.push_back(restRecord(s, s, L11, late, QStringLiteral("N"),
                                                              CalcolaRiposoValido(P24, s.addSecs(int64_t(r) * 60), s), 0));
    };

    const size_t n = m_timeline.size();
    size_t k = 0;
    while (k < n) {
        const TestActRow &r = m_timeline[k];
        const int act = r.checkAct();
        const TDateTime end = r.utcEnd();
        if (!open) {
            if (act != ActRest) {
                openPeriod(k);
                week.fineSettimana = localEnd(r);
                prevAct = act;
            }
            ++k;
            continue;
        }

        // Work on a ferry or train inside a rest leaves the rest running: it is judged, longer,
        // at the row that really ends it, and does not start a new period.
        const bool crossingInRest = act != ActRest && r.TRA_TIME == 1 && prevAct == ActRest;
        if (act != ActRest && !crossingInRest) {
            if (prevAct != ActRest) {
                // No rest ended here: a period past its window closes on its longest rest piece.
                if (end >= windowEnd()) {
                    TDateTime pi, pf;
                    int pd = 0;
                    // Without a piece of 7 hours inside the window the period stays open, and
                    // later rows try again.
                    if (GetRiposoPeriodo24H(pi, pf, pd) >= 0 && GetRiposoValido(multi == 1, pf, pi, P0) >= MinimumRestPiece) {
                        addMancanza(pi, pf, pd);
                        openPeriod(k);
                    }
                }
                week.fineSettimana = localEnd(r);
            } else {
                const int R = restPC + restSC;
                const TDateTime S = restStart;
                const TDateTime E = S.addSecs(int64_t(R) * 60);
                // Stored before it is judged, so the search for the longest piece below can choose
                // this rest too.
                glbRiposiPriodo24H.push_back({S, R, int(k)});
                bool returned = false;
                if (R >= ReducedRest && multi == 1) {
                    // A start 22 hours after P0 is 60 minutes past LMP, which leaves 540 - 60 =
                    // 480 valid minutes.
                    if (S > LMP) {
                        const int d = minutesBetween(LMP, S);
                        rl.riposoGiornalieroAnomalie.push_back(
                            restRecord(S, S, LMP, d, QStringLiteral("S"), std::max(0, ReducedRest - d), 2));
                    }
                    openPeriod(k);
                } else if (R >= RegularRest) {
                    // Up to two hours late, at least 9 hours still fit in the 24: 60 minutes late
                    // leaves 660 - 60 = 600, a reduced rest. It is not counted as reduced when
                    // firstPart shows an earlier piece of 3 hours or more.
                    const int64_t late = S.seconds() - L11.seconds();
                    if (late > 2 * Hour)
                        addLateRest(k, S, R);
                    else if (late > 0 && !firstPart)
                        addReduced(S, E, int((RegularRest * 60 - late) / 60)); // the part that fits in 24 h
                    openPeriod(k);
                } else if (R >= ReducedRest) {
                    // A start no later than L9 leaves at least 540 minutes before P24, so the cut
                    // at P24 cannot bring the rest below 9 hours.
                    if (S > L9)
                        addLateRest(k, S, R);
                    else if (!firstPart)
                        addReduced(S, E, E > P24 ? minutesBetween(S, P24) : R);
                    openPeriod(k);
                } else {
                    if (R >= FirstRestPart)
                        firstPart = true;
                    // The difference recorded is an absolute distance from L11: a start 10 hours
                    // after P0 gives 180.
                    if (R >= MinimumRestPiece && S <= L7)
                        rl.riposoGiornalieroAnomalie7.push_back(
                            restRecord(P24, S, L11, minutesBetween(S, L11), QStringLiteral("N"), R, 0));
                    if (end >= windowEnd()) {
                        TDateTime pi, pf;
                        int pd = 0;
                        const int best = GetRiposoPeriodo24H(pi, pf, pd);
                        const int valid = best >= 0 ? GetRiposoValido(multi == 1, pf, pi, P0) : 0;
                        if (valid >= MinimumRestPiece) {
                            // The period closes on its longest rest; the next one starts at the row
                            // that ended it.
                            addMancanza(pi, pf, valid);
                            open = false;
                            // Goes back to the row that ended the longest rest; with open false,
                            // that row starts the next period and the rows after it are walked
                            // again. It lies after the old period's first row, so the loop still
                            // advances.
                            k = size_t(glbRiposiPriodo24H[size_t(best)].savePlace);
                            returned = true;
                        }
                    }
                }
                if (returned)
                    continue;
                // A rest this long has already opened a new period above, so P0 now belongs to the
                // new week. The check has to read the old week before it is emptied.
                if (R >= WeeklyRest) {
                    VerificaRiposiGiornalieriRidotti();
                    week = TRiposiSettimanaLavorativa();
                    week.inizioSettimana = localTime(P0);
                }
                week.fineSettimana = localEnd(r);
                // Needed after a short rest that left the period open: the next rest would
                // otherwise be added to this one.
                restPC = restSC = 0;
                restStart = TDateTime();
            }
        }

        if (act == ActRest) {
            (r.S == 1 ? restSC : restPC) += r.ELAPSED_TIME;
            if (restStart.isZero())
                restStart = r.utcStart;
        } else if (act == ActDriving) {
            periodDriving += r.ELAPSED_TIME;
            aggiornaMultiPresenza(multi, fissata, periodDriving, r.C);
        }
        // Leaving prevAct at rest lets a second crossing row in succession also count as inside
        // the rest.
        if (!crossingInRest)
            prevAct = act;
        ++k;
    }
}

void AnalysisEngine::VerificaRiposiGiornalieriRidotti()
{
    TRapportoLavoro &rl = glbRapportoLavoro;
    const TRiposiSettimanaLavorativa &week = glbRiposiSettimanaLavorativa;
    const auto &rests = week.dettaglioRiposoGiornaliero;
    // Beyond skipping weeks within the limit, this return keeps begin() + MaxReducedRests inside
    // the copy below.
    if (rests.size() <= size_t(MaxReducedRests))
        return;
    rl.superamentoRiposiRidotti.push_back({week.inizioSettimana, week.fineSettimana, int(rests.size()), MaxReducedRests});
    rl.riposiRidotti.insert(rl.riposiRidotti.end(), rests.begin(), rests.end());
    // Sorted as a copy, so the week keeps its own order. The excess is what follows the first
    // three by period start: of five rests, the fourth and fifth.
    auto byPeriod = rests;
    std::stable_sort(byPeriod.begin(), byPeriod.end(),
                     [](const auto &a, const auto &b) { return a.inizioAttivita < b.inizioAttivita; });
    rl.riposiRidottiExtra.insert(rl.riposiRidottiExtra.end(), byPeriod.begin() + MaxReducedRests, byPeriod.end());
}
