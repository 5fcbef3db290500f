// Weekly rests: the table of rests of at least 3 hours, the regular (45 h) and reduced (24 h)
// weekly rests found in it, the six 24-hour periods between them, and the compensation of
// reduced weekly rests.

#include "analysis/AnalysisEngine.h"

#include <cstdlib>

namespace {
constexpr int TableRest = 180;        // rests of at least 3 hours go to the table
constexpr int WorkingDayRest = 420;
constexpr int WeeklyCandidate = 540;  // only rests over 9 hours can be weekly rests
constexpr int ReducedWeekly = 1440;   // 24 h
constexpr int RegularWeekly = 2700;   // 45 h
constexpr int SixPeriods = 8640;      // six 24-hour periods, in minutes
constexpr int64_t CompensationHours = 504;

QString kindOf(int durata)
{
    if (durata < ReducedWeekly)
        return QString();
    return durata < RegularWeekly ? QStringLiteral("R") : QStringLiteral("F");
}
} // namespace

void AnalysisEngine::ElaboraTabellaRiposo()
{
    m_testRiposo.clear();
    int acc = 0;
    TDateTime restStart, restEnd, dayStart; // UTC
    const auto addRow = [&] {
        TestRiposoRow r;
        r.ID = int(m_testRiposo.size()) + 1;
        r.utcInizio = restStart;
        r.utcFine = restEnd;
        r.INIZIO_RIPOSO = localTime(restStart);
        r.FINE_RIPOSO = localTime(restEnd);
        r.DURATA = acc;
        const IsoWeek wb = IsoWeek::of(r.INIZIO_RIPOSO), we = IsoWeek::of(r.FINE_RIPOSO);
        r.SETTIMANA = wb.settimana;
        r.ANNO = wb.anno;
        r.SETTIMANA_FINE = we.settimana;
        r.ANNO_FINE = we.anno;
        r.HH = acc / 60;
        r.MM = acc % 60;
        r.DW_INIZIO = r.INIZIO_RIPOSO.dayOfWeek();
        r.DW_FINE = r.FINE_RIPOSO.dayOfWeek();
        r.LIMITE = localTime(restEnd.addSecs(144 * 3600));
        r.INIZIO_ATTIVITA = dayStart.isZero() ? dayStart : localTime(dayStart);
        m_testRiposo.push_back(r);
    };
    for (const TestActRow &r : m_timeline) {
        if (r.checkAct() == ActRest) {
            acc += r.ELAPSED_TIME;
            if (restStart.isZero())
                restStart = r.utcStart;
            restEnd = r.utcEnd();
            continue;
        }
        if (acc >= TableRest)
            addRow();
        if (acc >= WorkingDayRest)
            dayStart = TDateTime();
        if (dayStart.isZero())
            dayStart = r.utcStart;
        acc = 0;
        restStart = restEnd = TDateTime();
    }
    if (acc >= TableRest)
        addRow();
}

void AnalysisEngine::VerificaRiposoSettimanaleEsteso(TDateTime dataInizio, TDateTime dataFine)
{
    (void)dataInizio; // the rests before the period take part like the others
    std::vector<TestRiposoRow> &mt = mtTestRiposo;
    mt.clear();
    for (const TestRiposoRow &r : m_testRiposo)
        if (r.DURATA > WeeklyCandidate) {
            mt.push_back(r);
            mt.back().ID = int(mt.size());
            mt.back().STATO = 0;
        }
    if (mt.empty())
        return;
    auto &records = glbRapportoLavoro.riposoSettimanaleAnomalie;

    // The reference (the last weekly rest) and the candidate for the next one. The end of the
    // reference and the limit six periods after it are kept in UTC (for the reckoning) and in
    // local time (for the records).
    TDateTime dtfine, dtlimite, dtfineUtc, dtlimiteUtc;
    QString prectipo;
    int candidato = -1;
    QString candtipo;
    const auto setReference = [&](size_t i) {
        dtfineUtc = mt[i].utcFine;
        dtlimiteUtc = dtfineUtc.addSecs(int64_t(SixPeriods) * 60);
        dtfine = mt[i].FINE_RIPOSO;
        dtlimite = localTime(dtlimiteUtc);
    };
    const auto salvaProprieta = [&](size_t i) {
        setReference(i);
        prectipo = kindOf(mt[i].DURATA);
    };
    const auto registraStato = [&](size_t i, int stato) {
        mt[i].STATO = stato;
        salvaProprieta(i);
    };
    // The first rest counts as a full weekly rest, whatever its length.
    setReference(0);
    prectipo = QStringLiteral("F");

    // Judges the candidate at the end of six periods; without one, a weekly rest is missing.
    // Returns the row the walk goes on from, or mt.size() when it ends.
    const auto analizzaRitardo = [&](size_t pos, bool endOfData) -> size_t {
        if (candidato >= 0) {
            const size_t c = size_t(candidato);
            if (candtipo == u"F" || prectipo == u"F") {
                registraStato(c, 1);
            } else if (prectipo == u"R") {
                TRiposoSettimanale t;
                t.inizio = dtfine;
                t.fine = t.riferimento = mt[c].INIZIO_RIPOSO;
                t.durata = mt[c].DURATA;
                t.intervallo = minutesBetween(dtfineUtc, mt[c].utcInizio);
                t.Tag = 1;
                records.push_back(t);
                registraStato(c, 2);
            } else {
                return pos; // an "R" candidate after no weekly rest at all: nothing to judge
            }
            candidato = -1;
            candtipo.clear();
            return pos;
        }
        TRiposoSettimanale t;
        t.inizio = dtfine;
        t.Tag = 2;
        if (endOfData) {
            t.fine = t.riferimento = dtlimite;
            t.intervallo = SixPeriods;
            records.push_back(t);
            return mt.size();
        }
        for (size_t j = pos; j < mt.size(); ++j) {
            if (mt[j].DURATA < ReducedWeekly)
                continue;
            t.fine = mt[j].INIZIO_RIPOSO;
            t.durata = t.intervallo = minutesBetween(dtfineUtc, mt[j].utcInizio);
            t.riferimento = dtlimite;
            records.push_back(t);
            salvaProprieta(j);
            return j + 1; // the rest that became the reference is not judged against itself
        }
        return mt.size();
    };

    // The first rest is the reference: the walk judges the ones after it.
    size_t i = 1;
    while (i < mt.size()) {
        if (mt[i].utcInizio > dtlimiteUtc) {
            const TDateTime before = dtlimiteUtc;
            const size_t next = analizzaRitardo(i, false);
            // Nothing changed (no reference to judge against): go on, or it would loop.
            i = next == i && dtlimiteUtc == before ? i + 1 : next;
            continue;
        }
        if (mt[i].DURATA > RegularWeekly - 1) {
            candidato = int(i);
            candtipo = QStringLiteral("F");
            analizzaRitardo(i, false);
        } else if (mt[i].DURATA > ReducedWeekly - 1) {
            candidato = int(i);
            candtipo = QStringLiteral("R");
        }
        ++i;
    }
    if (!dataFine.isZero() && dtlimite < dataFine)
        analizzaRitardo(mt.size(), true);

    // Every accepted reduced weekly rest must be compensated within three weeks of its week.
    for (size_t k = 0; k < mt.size(); ++k) {
        if (mt[k].STATO != 1 || mt[k].DURATA >= RegularWeekly)
            continue;
        int partial = 0;
        TDateTime limit;
        if (cercaRecupero(k, partial, limit)) {
            mt[k].STATO = 3;
            continue;
        }
        TRiposoSettimanale t;
        t.inizio = mt[k].INIZIO_RIPOSO;
        t.fine = mt[k].FINE_RIPOSO;
        t.durata = mt[k].DURATA;
        t.recupero = partial;
        t.riferimento = limit;
        t.Tag = 3;
        records.push_back(t);
    }
}

bool AnalysisEngine::cercaRecupero(size_t k, int &partial, TDateTime &limit)
{
    std::vector<TestRiposoRow> &mt = mtTestRiposo;
    const int a = mt[k].DURATA;
    const TDateTime e = mt[k].FINE_RIPOSO;
    // The end of the ISO week of the rest (Sunday 23:59:59), plus three weeks.
    limit = IsoWeek::of(e).monday().addDays(7).addSecs(-1 + CompensationHours * 3600);
    partial = 0;
    int best = -1, bestOffer = 0;
    for (size_t j = k + 1; j < mt.size() && mt[j].INIZIO_RIPOSO <= limit; ++j) {
        const int d = mt[j].DURATA;
        int offer = 0;
        if (d >= RegularWeekly)
            offer = mt[j].STATO > 0 ? d - RegularWeekly : d - WeeklyCandidate;
        else if (d >= WeeklyCandidate + 1)
            offer = mt[j].STATO > 0 ? 0 : d - WeeklyCandidate;
        if (offer >= RegularWeekly - a) {
            mt[j].STATO = 99;
            return true;
        }
        if (offer > bestOffer) {
            bestOffer = offer;
            best = int(j);
        }
    }
    if (best >= 0) {
        mt[size_t(best)].STATO = 99;
        partial = bestOffer;
    }
    return false;
}
