// Working days, continuous driving and breaks, daily driving with the weekly extensions,
// weekly and two-week driving.

#include "analysis/AnalysisEngine.h"

#include "archive/Tdm.h"

#include <algorithm>

namespace {
constexpr int ContinuousDrivingLimit = 270; // 4 h 30
constexpr int DailyDrivingLimit = 540;      // 9 h
constexpr int ExtendedDailyLimit = 600;     // 10 h
constexpr int WeeklyDrivingLimit = 3360;    // 56 h
constexpr int TwoWeekDrivingLimit = 5400;   // 90 h
constexpr int WorkingDayRest = 420;         // a 7-hour rest ends the working day
// A rest from this length up to WorkingDayRest leaves the working day open and only sets
// riposoPrimaFrazione.
constexpr int FirstRestPart = 180;

QString crew(int multiPresenza) { return multiPresenza == 1 ? QStringLiteral("S") : QString(); }
} // namespace

// Judges the break just ended against the driving added up since the last qualifying one.
// pausa15MGuida carries the first part of a split break from one call to the next, so calls must
// come in time order. With ultimoRecord the driving is judged and cleared whatever the break.
// Example: 150 minutes of driving, a 20-minute break, 130 more minutes, a 35-minute break. The
// first call sets the flag, the second qualifies and records 280 against 270.
void AnalysisEngine::VerificaGCRapportoGiornata(bool ultimoRecord)
{
    TAnalisiGiornaliera &g = glbRapportoGiornata;
    const int b = g.riposoDisponibilitaSpeciale;
    bool qualifies = false;
    // With no driving counted there is nothing to interrupt, so this break cannot serve as a first
    // part.
    if (g.guidaContinuata < 1) {
        g.pausa15MGuida = 0;
    } else if (b >= 45) {
        g.pausa15MGuida = 0;
        qualifies = true;
    } else if (b < 30) {
        // Under 15 minutes the break counts for nothing, but a first part already taken stays
        // valid.
        if (b >= 15)
            g.pausa15MGuida = 1;
    } else if (g.pausa15MGuida == 1) { // the 15 + 30 split
        g.pausa15MGuida = 0;
        qualifies = true;
    } else { // 30 to 44 minutes without a first part: it becomes the first part
        g.pausa15MGuida = 1;
    }
    // A break that does not qualify leaves the total running, and the next driving adds to it.
    if (!qualifies && !ultimoRecord)
        return;
    if (g.guidaContinuata > ContinuousDrivingLimit)
        g.guidaContinuataAnomalie.push_back({g.inizioGuidaContinuata, g.fineGuidaContinuata, g.guidaContinuata,
                                             ContinuousDrivingLimit, crew(g.multiPresenza)});
    g.guidaContinuata = 0;
    // The zero start makes the next driving row the start of a new stretch.
    g.inizioGuidaContinuata = TDateTime();
    g.fineGuidaContinuata = TDateTime();
}

// Replaces the whole open week, its list of working days included, so VerificaGuidaSettimana must
// run first or those days are lost unjudged. fine is the Sunday at 00:00.
void AnalysisEngine::openWeek(const IsoWeek &w)
{
    glbPeriodoGuida = TPeriodoGuida();
    glbPeriodoGuida.settimana = w.settimana;
    glbPeriodoGuida.anno = w.anno;
    glbPeriodoGuida.inizio = w.monday();
    glbPeriodoGuida.fine = glbPeriodoGuida.inizio.addDays(6);
}

// Files the open working day under its week and, with VerificaAbilitata, judges and closes that
// week too. Without an open day nothing is filed, but the week can still be closed.
void AnalysisEngine::closeGCGuidaGiornaliera(bool VerificaAbilitata, TDateTime dataInizioControllo,
                                             TDateTime dataFineControllo)
{
    TAnalisiGiornaliera &g = glbRapportoGiornata;
    TPeriodoGuida &w = glbPeriodoGuida;
    if (!g.inizioAttivita.isZero()) {
        const IsoWeek wb = IsoWeek::of(g.inizioAttivita), we = IsoWeek::of(g.fineAttivita);
        const IsoWeek open{w.anno, w.settimana};
        // A working day that runs into the next week belongs to the week it ends in.
        const IsoWeek target = wb == we ? wb : we;
        if (w.anno > 0) {
            // Working days arrive in time order, so a change of week means the open one is
            // complete and can be judged.
            if (wb != we || target != open) {
                VerificaGuidaSettimana(dataInizioControllo, dataFineControllo);
                openWeek(target);
            }
        } else {
            // anno 0 means that no week is open yet, so there is nothing to judge.
            openWeek(target);
        }
        // w refers to the member itself, so after openWeek this adds the day to the new week.
        w.dettaglioGiornoGuida.push_back({g.inizioAttivita, g.fineAttivita, g.guidaGiornaliera, crew(g.multiPresenza)});
        g.inizioAttivita = TDateTime();
        g.fineAttivita = TDateTime();
        g.guidaGiornaliera = 0;
    }
    if (VerificaAbilitata) {
        VerificaGuidaSettimana(dataInizioControllo, dataFineControllo);
        glbPeriodoGuida = TPeriodoGuida();
    }
}

// i counts the days over 9 hours and j those of them up to 10 hours. With days of 590, 580 and 560
// minutes j is 3: the week is recorded with 3 against 2, and of the days only the shortest is
// recorded, against 540.
void AnalysisEngine::VerificaGuidaSettimana(TDateTime dataInizioControllo, TDateTime dataFineControllo)
{
    TPeriodoGuida &w = glbPeriodoGuida;
    // Only the working days inside the period and the control end count.
    std::vector<TSuperamentoGuidaGiornaliera> longDays;
    int i = 0, j = 0;
    for (const TDettaglioGiornoGuida &d : w.dettaglioGiornoGuida) {
        // A day that crosses either bound is left out whole, not counted in part. A zero control
        // end means no upper bound.
        if (d.inizio < dataInizioControllo || (!dataFineControllo.isZero() && d.fine > dataFineControllo))
            continue;
        if (d.durata > DailyDrivingLimit) {
            TSuperamentoGuidaGiornaliera s;
            s.inizio = d.inizio;
            s.fine = d.fine;
            s.durata = d.durata;
            s.norma = DailyDrivingLimit;
            s.equipaggio = d.equipaggio;
            // The position in time order is taken here because the sort below reorders the days.
            s.indice = i++;
            longDays.push_back(s);
            if (d.durata <= ExtendedDailyLimit)
                ++j;
        }
    }
    // i == j means that no day passed 10 hours, and up to two extensions a week are allowed.
    if (i == j && i <= 2)
        return;
    if (j > 2)
        glbRapportoLavoro.superamentoPeriodoLavoroSettimanale.push_back({w.inizio, w.fine, j, 2});
    if (i == 0)
        return;
    // The two longest days of 9 to 10 hours keep their extension; the others have used it up.
    std::stable_sort(longDays.begin(), longDays.end(),
                     [](const auto &a, const auto &b) { return a.durata > b.durata; });
    int extended = 0;
    for (TSuperamentoGuidaGiornaliera &d : longDays)
        if (d.durata <= ExtendedDailyLimit && ++extended > 2)
            d.bonus10H_esaurito = true;
    // Days over 10 hours and days of 9 to 10 hours have separate counters of two each.
    int over10 = 0;
    // The longest come first, so days of 640, 620 and 610 minutes get the norms 600, 600 and 540.
    for (TSuperamentoGuidaGiornaliera &d : longDays) {
        if (d.durata > ExtendedDailyLimit) {
            d.norma = ++over10 <= 2 ? ExtendedDailyLimit : DailyDrivingLimit;
            glbRapportoLavoro.superamentoGuidaGiornaliera.push_back(d);
        } else if (d.bonus10H_esaurito) {
            d.norma = DailyDrivingLimit;
            glbRapportoLavoro.superamentoGuidaGiornaliera.push_back(d);
        }
    }
}

// Walks the timeline once, keeping the open working day in glbRapportoGiornata and the open week
// in glbPeriodoGuida. Rest is added up row by row and weighed when the next row that is not rest
// arrives; 7 hours or more close the day. The two calls after the loop settle what is still open.
void AnalysisEngine::VerificaLimitiGiornalieriGuida(TDateTime dataInizio, TDateTime dataLimite, TDateTime dataFineControllo)
{
    (void)dataLimite; // the same bound as dataFineControllo
    TAnalisiGiornaliera &g = glbRapportoGiornata;
    g.clearState();
    glbPeriodoGuida = TPeriodoGuida();
    const size_t n = m_timeline.size();
    for (size_t k = 0; k < n; ++k) {
        const TestActRow &r = m_timeline[k];
        // The last row stands in for its own successor, so a closing rest or availability sees no
        // work ahead and is left to the final call.
        const int next = (k + 1 < n ? m_timeline[k + 1] : r).checkAct();
        const int act = r.checkAct();
        const int dur = r.ELAPSED_TIME, net = r.netDriving();
        const TDateTime start = r.ENTRY_TIME, end = localEnd(r);
        const bool tra = r.TRA_TIME == 1;
        // A break has to be judged while its minutes are still counted. The work or driving row
        // that follows sets them to 0, so rest and availability rows look one row ahead.
        const bool nextWorks = next == ActWork || next == ActDriving;

        const auto countDriving = [&](bool crossing) {
            g.fineAttivita = end;
            g.guidaGiornaliera += net;
            g.guidaContinuata += net;
            aggiornaMultiPresenza(g.multiPresenza, g.multiPresenzaFissata, g.guidaGiornaliera, r.C);
            if (g.inizioGuidaContinuata.isZero())
                g.inizioGuidaContinuata = start;
            // Driving on a ferry or train counts, but does not interrupt the rest or the break.
            if (!crossing) {
                g.fineGuidaContinuata = end;
                g.riposoDisponibilitaSpeciale = 0;
                g.riposoContinuatoPC = g.riposoContinuatoSC = 0;
                g.inizioRiposo = g.fineRiposo = TDateTime();
            }
        };

        // No working day is open yet: leading rest is skipped and the first other row opens one.
        // There is no earlier rest or break to weigh, so the row skips the checks below.
        if (g.inizioAttivita.isZero()) {
            if (act == ActRest)
                continue;
            g.inizioAttivita = start;
            g.fineAttivita = end;
            g.multiPresenza = r.C == 1 && r.P == 0 ? 1 : 0;
            g.multiPresenzaFissata = 0;
            if (act == ActDriving)
                countDriving(false);
            continue;
        }

        if (act != ActRest) {
            // Crossing rows do not reset these counters: 300 minutes of rest, a crossing and 150
            // more give 450, which ends the day.
            const int rest = g.riposoContinuatoPC + g.riposoContinuatoSC;
            if (rest >= WorkingDayRest) {
                // The daily rest is a qualifying break: the driving before it is judged first,
                // also when the next day opens with availability.
                VerificaGCRapportoGiornata(false);
                // Must come before clearState, since it reads the start, end and driving of the
                // day from g.
                closeGCGuidaGiornaliera(false, dataInizio, dataFineControllo);
                g.clearState();
                // The previous day is already filed and no new one is open, so after this exit the
                // final calls only have the week to close.
                if (!dataFineControllo.isZero() && start > dataFineControllo.addDays(1))
                    break;
                // The row that ends the rest opens the new day and still goes through the switch,
                // where its minutes are counted.
                g.inizioAttivita = start;
                g.fineAttivita = end;
            } else if (rest >= FirstRestPart) {
                g.riposoPrimaFrazione = true;
            }
        }

        switch (act) {
        case ActDriving:
            countDriving(tra);
            break;
        // Other work ends a break but leaves guidaContinuata alone, so the driving before and
        // after it adds up.
        case ActWork:
            if (!tra) {
                g.fineAttivita = end;
                g.riposoDisponibilitaSpeciale = 0;
                g.riposoContinuatoPC = g.riposoContinuatoSC = 0;
                g.inizioRiposo = g.fineRiposo = TDateTime();
            }
            break;
        // Availability counts towards a break but not towards the daily rest, which it interrupts
        // except on a crossing.
        case ActAvailability:
            g.fineAttivita = end;
            g.riposoDisponibilitaSpeciale += dur;
            if (nextWorks)
                VerificaGCRapportoGiornata(false);
            if (!tra) {
                g.riposoContinuatoPC = g.riposoContinuatoSC = 0;
                g.inizioRiposo = g.fineRiposo = TDateTime();
            }
            break;
        default: // rest
            (r.S == 1 ? g.riposoContinuatoSC : g.riposoContinuatoPC) += dur;
            // Added before the call below, which reads this total to judge the break.
            g.riposoDisponibilitaSpeciale += dur;
            if (nextWorks)
                VerificaGCRapportoGiornata(false);
            if (g.inizioRiposo.isZero())
                g.inizioRiposo = start;
            g.fineRiposo = end;
            break;
        }
    }
    // Driving still open at the end of the timeline is judged even if no qualifying break follows
    // it.
    VerificaGCRapportoGiornata(true);
    closeGCGuidaGiornaliera(true, dataInizio, dataFineControllo);
    glbRiposiSettimanaLavorativa = TRiposiSettimanaLavorativa();
}

// Adds one driving row to the week held in week, pushing that week to m_guidaWeek once a piece
// falls in another. Rows must come in time order, or a week would get two entries, and the caller
// must push the last week. Example: Sunday 23:00 to Monday 01:00 with 70 minutes out of scope
// gives 60 and 60 to the old week, 60 and 10 to the new.
void AnalysisEngine::addDrivingToWeek(const TestActRow &r, std::optional<TestGuidaWeekRow> &week)
{
    // The stretch is cut at local midnight, each piece with its real minutes; its out-of-scope
    // minutes go to the pieces in order.
    int out = r.OUT_TIME;
    const auto add = [&](TDateTime s, TDateTime utcStart, TDateTime utcEnd) {
        // Taken from UTC, so a clock change inside the piece does not distort its length.
        const int minutes = int((utcEnd.seconds() - utcStart.seconds()) / 60);
        const int pieceOut = std::min(out, minutes);
        out -= pieceOut;
        const IsoWeek w = IsoWeek::of(s);
        if (week && week->ANNO == w.anno && week->SETTIMANA == w.settimana) {
            week->TEMPO_GUIDA += minutes;
            week->TEMPO_GUIDA_OUT += pieceOut;
        } else {
            if (week)
                m_guidaWeek.push_back(*week);
            week = TestGuidaWeekRow{w.anno, w.settimana, minutes, s, pieceOut};
        }
    };
    // A stretch of no length still opens its week.
    if (r.ELAPSED_TIME <= 0)
        add(r.ENTRY_TIME, r.utcStart, r.utcStart);
    else
        forEachLocalDay(r.utcStart, r.utcEnd(), add);
}

// Builds the daily and weekly driving totals. A day here runs from its first to its last driving
// row and closes after 7 hours of unbroken rest. Totals are gross, with the out-of-scope minutes
// kept beside them.
void AnalysisEngine::ElaboraGuidaSettimanale()
{
    m_guidaGG.clear();
    m_guidaWeek.clear();
    TRapportoLavoro &rl = glbRapportoLavoro;
    rl.riposoContinuato = 0;
    std::optional<TestGuidaWeekRow> week;
    bool drivingSeen = false;
    const auto closeDay = [&] {
        // Further rest rows after the seventh hour call this again; the zero start keeps them from
        // adding an empty day.
        if (!rl.inizioGuidaGiornaliera.isZero())
            m_guidaGG.push_back({rl.inizioGuidaGiornaliera, rl.fineGuidaGiornaliera, rl.guidaGiornaliera,
                                 rl.inizioGuidaGiornaliera.dayOfWeek(), IsoWeek::of(rl.inizioGuidaGiornaliera).settimana,
                                 rl.guidaGiornalieraOut});
        rl.inizioGuidaGiornaliera = rl.fineGuidaGiornaliera = TDateTime();
        rl.guidaGiornaliera = rl.guidaGiornalieraOut = 0;
    };
    for (const TestActRow &r : m_timeline) {
        const int act = r.checkAct();
        if (!drivingSeen && act != ActDriving)
            continue;
        if (act == ActDriving) {
            if (rl.inizioGuidaGiornaliera.isZero())
                rl.inizioGuidaGiornaliera = r.ENTRY_TIME;
            rl.fineGuidaGiornaliera = localEnd(r);
            rl.guidaGiornaliera += r.ELAPSED_TIME;
            rl.guidaGiornalieraOut += r.OUT_TIME;
            addDrivingToWeek(r, week);
            rl.riposoContinuato = 0;
            drivingSeen = true;
        } else if (act == ActRest) {
            rl.riposoContinuato += r.ELAPSED_TIME;
            // Tested on the running sum, so a rest split over several rows still closes the day.
            if (rl.riposoContinuato >= WorkingDayRest)
                closeDay();
        } else {
            rl.riposoContinuato = 0;
        }
    }
    if (drivingSeen) {
        closeDay();
        if (week)
            m_guidaWeek.push_back(*week);
    }
}

// Checks each week alone and each pair of adjacent weeks, on driving less out-of-scope minutes.
// Weeks of 3000 and 2500 minutes pass the weekly limit, but their sum of 5500 exceeds 5400.
void AnalysisEngine::VerificaSuperamentoGuidaSettimanale(TDateTime dataInizio, TDateTime dataFine)
{
    const TestGuidaWeekRow *prev = nullptr;
    for (const TestGuidaWeekRow &row : m_guidaWeek) {
        const int net = row.TEMPO_GUIDA - row.TEMPO_GUIDA_OUT;
        const IsoWeek w{row.ANNO, row.SETTIMANA};
        if (net > WeeklyDrivingLimit) {
            const TDateTime inizio = w.monday(), fine = inizio.addDays(6);
            if (CheckIntervalloAnomalia(inizio, fine, dataInizio, dataFine))
                glbRapportoLavoro.guidaSettimanaleAnomalie.push_back(
                    {row.SETTIMANA, 0, row.ANNO, inizio, fine, net, WeeklyDrivingLimit});
        }
        if (prev) {
            const IsoWeek pw{prev->ANNO, prev->SETTIMANA};
            const int sum = net + prev->TEMPO_GUIDA - prev->TEMPO_GUIDA_OUT;
            // Weeks without a row leave gaps in the list, so neighbours in it need not be
            // consecutive. next() also handles the turn of the year.
            if (pw.next() == w && sum > TwoWeekDrivingLimit) {
                const TDateTime inizio = pw.monday(), fine = inizio.addDays(13);
                if (CheckIntervalloAnomalia(inizio, fine, dataInizio, dataFine))
                    glbRapportoLavoro.guidaQuindicinaleAnomalie.push_back(
                        {prev->SETTIMANA, row.SETTIMANA, prev->ANNO, inizio, fine, sum, TwoWeekDrivingLimit});
            }
        }
        prev = &row;
    }
}
