#include "analysis/AnalysisEngine.h"

#include "archive/Tdm.h"
#include "archive/db/DbError.h"
#include "archive/db/Transaction.h"
#include "core/Clock.h"
#include "core/Progress.h"

#include <algorithm>

namespace {
constexpr int MinutesPerDay = 1440;
// The weeks before the period that the weekly and two-week rules look back on.
constexpr int LookBackDays = 42;
// Days a change's FULL_DATE may lie from its SHORT_DATE (both ways, to be safe).
constexpr int FullDateSlackDays = 3;
// Rows between two polls of the user's stop request.
constexpr int RowsPerPoll = 256;

const char *const workTables[] = {"TEST_ACT", "TEST_GUIDA_GG", "TEST_GUIDA_WEEK", "TEST_ORE", "TEST_RIPOSO"};

// A change whose card was not inserted and that is no crew entry: its activity is unknown.
int calcActivity(const ActivityChange &c) { return c.C == 0 && c.P == 1 ? ActUnknown : c.A; }

// Crossing times are taken to the minute: up to 30 seconds are dropped, more round up.
TDateTime roundedCrossing(TDateTime t)
{
    const int s = t.second();
    return t.addSecs(s <= 30 ? -s : 60 - s);
}
} // namespace

TDateTime AnalysisEngine::localTime(TDateTime utc)
{
    return Tdm::localFromUtc(utc, ActiveUser.FusoOrario, ActiveUser.oraLegaleAbilitata);
}

TDateTime AnalysisEngine::utcOfLocal(TDateTime local)
{
    return Tdm::utcFromLocal(local, ActiveUser.FusoOrario, ActiveUser.oraLegaleAbilitata);
}

void AnalysisEngine::splitDayNight(TDateTime utcStart, TDateTime utcEnd, int &day, int &night)
{
    Tdm::splitDayNightUtc(utcStart, utcEnd, ActiveUser.Notturno_Iniz, ActiveUser.Notturno_Fine, ActiveUser.FusoOrario,
                          ActiveUser.oraLegaleAbilitata, day, night);
}

AnalysisEngine::AnalysisEngine() = default;
AnalysisEngine::AnalysisEngine(ArchiveConnection archive, ProgressSink *progress) : m_archive(archive), m_progress(progress) {}
AnalysisEngine::~AnalysisEngine() = default;

void AnalysisEngine::ResetRapportoLavoro()
{
    glbRapportoLavoro = TRapportoLavoro();
    glbPeriodoGuida = TPeriodoGuida();
    glbRapportoGiornata = TAnalisiGiornaliera();
    glbRiposiSettimanaLavorativa = TRiposiSettimanaLavorativa();
    glbRiposiPriodo24H.clear();
}

void AnalysisEngine::pollStop()
{
    if (m_progress ? m_progress->stopRequested() : ProgressStoppedByUser())
        throw Terminate();
}

void AnalysisEngine::progressStart(const QString &title)
{
    if (m_progress)
        m_progress->start(title, QString(), QString());
    else
        ProgressInfoStart(title, QString(), QString());
}

void AnalysisEngine::progressLimits(int min, int max)
{
    if (m_progress)
        m_progress->setLimits(min, max);
    else
        ProgressSetLimits(min, max);
}

void AnalysisEngine::progressStep(int count)
{
    if (m_progress)
        m_progress->stepBy(count);
    else
        ProgressStepBy(count);
}

void AnalysisEngine::progressStop()
{
    if (m_progress)
        m_progress->stop();
    else
        ProgressStop();
}

QString AnalysisEngine::driverName(int driverId) const
{
    // As Tdm::getDriverName, on the engine's connection.
    try {
        auto q = m_archive.query(QStringLiteral("SELECT FIRST_NAME, SURNAME FROM DRIVERS WHERE DRIVERS_ID = :ID"));
        q->setInt(QStringLiteral("ID"), driverId);
        q->execute();
        return q->next() ? q->asText(0) + u' ' + q->asText(1) : QString();
    } catch (const DbError &) {
        return QString();
    }
}

bool AnalysisEngine::crossingMark(int activity, TDateTime start, TDateTime end,
                                  const std::vector<TFarryTrainCrossing> &crossings)
{
    return crossingMark(activity, start, end, crossings, 0, crossings.size());
}

bool AnalysisEngine::crossingMark(int activity, TDateTime start, TDateTime end,
                                  const std::vector<TFarryTrainCrossing> &crossings, size_t from, size_t to)
{
    const size_t n = crossings.size();
    to = std::min(to, n);
    if (from >= to)
        return false;
    const auto rounded = [&](size_t i) { return roundedCrossing(crossings[i].attivazione_tempo); };
    // Two crossings are a pair when fewer than 8 whole hours lie between them.
    const auto close = [&](size_t i) {
        return (crossings[i + 1].attivazione_tempo.seconds() - crossings[i].attivazione_tempo.seconds()) / 3600 < 8;
    };
    const auto spansPair = [&](size_t i) {
        return rounded(i) <= start && crossings[i + 1].attivazione_tempo >= end;
    };
    if (activity == ActRest) {
        for (size_t i = from; i < to; ++i)
            if (rounded(i) >= start && rounded(i) <= end)
                return true;
        return false;
    }
    if (activity == ActAvailability || activity == ActWork) {
        for (size_t i = from; i < to && i + 1 < n; ++i)
            if (close(i) && spansPair(i))
                return true;
        return false;
    }
    if (activity == ActDriving) {
        for (size_t i = from; i < to && i + 1 < n; ++i)
            if (close(i) && (spansPair(i) || rounded(i) == start))
                return true;
        for (size_t i = from; i < to; ++i)
            if (rounded(i) == start || rounded(i) == end)
                return true;
    }
    return false;
}

std::pair<size_t, size_t> AnalysisEngine::crossingWindow(TDateTime start, TDateTime end) const
{
    if (!m_crossingsSorted)
        return {0, m_crossingsUtc.size()};
    // A crossing that marks the stretch lies at most 8 hours (a pair) before its start and half a
    // minute (rounding) after its end; a margin on both sides.
    const auto at = [](const TFarryTrainCrossing &c, TDateTime t) { return c.attivazione_tempo < t; };
    const auto lo = std::lower_bound(m_crossingsUtc.begin(), m_crossingsUtc.end(), start.addSecs(-9 * 3600), at);
    const auto hi = std::lower_bound(lo, m_crossingsUtc.end(), end.addSecs(120), at);
    return {size_t(lo - m_crossingsUtc.begin()), size_t(hi - m_crossingsUtc.begin())};
}

QString AnalysisEngine::GetQrDriverUsedVehicles(TDateTime inizio, TDateTime fine)
{
    // The uses are walked forward only: stretches come in time order.
    while (m_uses && m_useCursor < m_uses->size()) {
        const VehicleUse &u = (*m_uses)[m_useCursor];
        if (u.firstUse > inizio && u.firstUse < fine && u.lastUse >= fine)
            return u.vin;
        if (u.firstUse <= inizio && inizio < u.lastUse && fine <= u.lastUse)
            return u.vin;
        if (u.firstUse <= inizio && inizio < u.lastUse && std::abs(fine.seconds() - u.lastUse.seconds()) <= 2)
            return u.vin;
        if (u.firstUse > inizio)
            return QString();
        ++m_useCursor;
    }
    return QString();
}

void AnalysisEngine::AddTestAct(int minutes, int actType, TDateTime utcStart, int actTypeCalc, int S, int C, int P)
{
    // Lengths come from the minute of the day, starts from the change's date-time: when the two
    // disagree a stretch could come out negative.
    minutes = std::max(0, minutes);
    TestActRow r;
    r.TEST_ACT_ID = int(m_timeline.size()) + 1;
    r.utcStart = utcStart;
    const TDateTime utcEnd = utcStart.addSecs(int64_t(minutes) * 60);
    r.VIN = GetQrDriverUsedVehicles(utcStart, utcEnd);
    r.ENTRY_TIME = localTime(utcStart);
    r.ELAPSED_TIME = minutes;
    r.ACT_TYPE = actType;
    r.ACT_TYPE_CALC = actTypeCalc;
    r.S = S;
    r.C = C;
    r.P = P;
    r.GIORNO = r.ENTRY_TIME.dayOfWeek();
    r.EQUIPAGGIO = C == 1 && P == 0 ? 1 : 0;
    if (actType == ActDriving && m_conditions)
        r.OUT_TIME = m_conditions->getTimeOutOfScope(utcStart, utcEnd);
    // Crossings and stretch are compared in UTC: "close" crossings are fewer than 8 real hours
    // apart, also on the nights the clock changes.
    const int crossingAct = actTypeCalc == ActUnknown ? ActRest : actType;
    const auto [first, last] = crossingWindow(utcStart, utcEnd);
    if (crossingMark(crossingAct, utcStart, utcEnd, m_crossingsUtc, first, last))
        r.TRA_TIME = 1;
    m_timeline.push_back(std::move(r));
}

void AnalysisEngine::buildTimeline(int driverId, const std::vector<ActivityChange> &changes,
                                   const std::vector<VehicleUse> &uses, const TCondizioniSpecifiche &conditions,
                                   TDateTime controlEnd)
{
    m_driverId = driverId;
    m_timeline.clear();
    m_timeline.reserve(changes.size() + changes.size() / 8 + 16);
    m_uses = &uses;
    m_useCursor = 0;
    m_conditions = &conditions;
    m_crossingsUtc.clear();
    for (const TFarryTrainCrossing &c : conditions.farryTrainCrossingList)
        m_crossingsUtc.push_back({c.utc, c.utc});
    // Read in time order, so each stretch looks only at the crossings near it.
    m_crossingsSorted = std::is_sorted(m_crossingsUtc.begin(), m_crossingsUtc.end(),
                                       [](const TFarryTrainCrossing &a, const TFarryTrainCrossing &b) {
                                           return a.attivazione_tempo < b.attivazione_tempo;
                                       });
    m_rowsSincePoll = 0;
    struct Guard {
        AnalysisEngine *e;
        ~Guard() { e->m_uses = nullptr, e->m_conditions = nullptr; }
    } guard{this};
    if (changes.empty())
        return;

    // The current activity: its change, its start and its activity for the checks.
    ActivityChange cur = changes.front();
    TDateTime curStart = cur.fullDate;
    int curCalc = calcActivity(cur);
    const auto write = [&](int minutes, int act, TDateTime start, int calc) {
        AddTestAct(minutes, act, start, calc, cur.S, cur.C, cur.P);
    };
    for (size_t i = 1; i < changes.size(); ++i) {
        // One step of progress per change, the user's stop request looked at now and then.
        if (++m_rowsSincePoll >= RowsPerPoll) {
            m_rowsSincePoll = 0;
            progressStep(RowsPerPoll);
            pollStop();
        }
        const ActivityChange &r = changes[i];
        const int64_t dayGap = r.shortDate.dayNumber() - cur.shortDate.dayNumber();
        int nextCalc = calcActivity(r);
        if (dayGap <= 0) {
            const int minutes = std::max(0, r.T - cur.T);
            write(minutes, cur.A, curStart, curCalc);
            // Only a change of slot, crew or card status at the same minute keeps the activity.
            if (r.A == cur.A && minutes < 1)
                nextCalc = r.A;
        } else {
            write(MinutesPerDay - cur.T, cur.A, curStart, curCalc);
            // Whole days without a change: a manual entry on both sides carries the new
            // activity over them, anything else leaves them unknown.
            const bool manual = cur.C == 1 && cur.P == 1 && r.C == 1 && r.P == 1;
            const int fillAct = manual ? r.A : cur.A;
            const int fillCalc = manual ? r.A : ActUnknown;
            for (int64_t d = 1; d < dayGap; ++d)
                write(MinutesPerDay, fillAct, cur.shortDate.date().addDays(d), fillCalc);
            if (r.T > 0)
                write(r.T, cur.A, r.shortDate.date(), dayGap > 1 ? fillCalc : curCalc);
        }
        cur = r;
        curStart = r.fullDate;
        curCalc = nextCalc;
    }

    progressStep(m_rowsSincePoll + 1);
    m_rowsSincePoll = 0;
    // The last activity runs to the end of its day when that is still inside the control
    // period; whole days up to the control end follow as unknown time.
    const TDateTime dayEnd = cur.shortDate.date().addDays(1);
    if (!controlEnd.isZero() && dayEnd <= controlEnd) {
        write(MinutesPerDay - cur.T, cur.A, curStart, curCalc);
        for (TDateTime d = dayEnd; d.addDays(1) <= controlEnd; d = d.addDays(1))
            write(MinutesPerDay, ActUnknown, d, ActUnknown);
    }
}

std::vector<ActivityChange> AnalysisEngine::readChanges(int driverId, TDateTime from, TDateTime to)
{
    // The days are chosen on SHORT_DATE, which no index covers; the same bounds widened on the
    // indexed FULL_DATE (a change lies less than FullDateSlackDays after its day: minute 2047 of
    // a day dated late in its own day at most) let the engine read only the window.
    QString sql = QStringLiteral("SELECT SHORT_DATE, FULL_DATE, T, A, S, C, P FROM DRIVER_ACT WHERE (DRIVERS_ID = :ID)");
    if (!from.isZero())
        sql += QStringLiteral(" AND (SHORT_DATE >= :DATAINIZIO) AND (FULL_DATE >= :FULLINIZIO)");
    if (!to.isZero())
        sql += QStringLiteral(" AND (SHORT_DATE <= :DATAFINE) AND (FULL_DATE < :FULLFINE)");
    sql += QStringLiteral(" ORDER BY FULL_DATE, DRIVER_ACT_ID");
    auto q = m_archive.query(sql);
    q->setInt(QStringLiteral("ID"), driverId);
    if (!from.isZero()) {
        q->setDate(QStringLiteral("DATAINIZIO"), from);
        q->setTimestamp(QStringLiteral("FULLINIZIO"), from.date().addDays(-FullDateSlackDays));
    }
    if (!to.isZero()) {
        q->setDate(QStringLiteral("DATAFINE"), to);
        q->setTimestamp(QStringLiteral("FULLFINE"), to.date().addDays(1 + FullDateSlackDays));
    }
    q->execute();
    std::vector<ActivityChange> rows;
    const auto integer = [&](int col) { return q->isNull(col) ? 0 : q->asInt(col); };
    while (q->next()) {
        ActivityChange c;
        c.shortDate = q->asDateTime(0);
        c.fullDate = q->asDateTime(1);
        if (c.shortDate.isZero())
            c.shortDate = c.fullDate.date();
        c.T = integer(2);
        c.A = integer(3);
        c.S = integer(4);
        c.C = integer(5);
        c.P = integer(6);
        rows.push_back(c);
    }
    return rows;
}

std::vector<VehicleUse> AnalysisEngine::readVehicleUses(int driverId, TDateTime from, TDateTime to)
{
    // Every use that overlaps the window, also one that straddles a bound of it.
    QString sql = QStringLiteral("SELECT FIRST_USE, LAST_USE, VIN FROM DRIVER_USEDVEHICLES WHERE DRIVERS_ID = :ID "
                                 "AND FIRST_USE IS NOT NULL");
    if (!from.isZero())
        sql += QStringLiteral(" AND (LAST_USE IS NULL OR LAST_USE >= :INIZIO)");
    if (!to.isZero())
        sql += QStringLiteral(" AND FIRST_USE <= :FINE");
    sql += QStringLiteral(" ORDER BY FIRST_USE, DRIVER_USEDVEHICLES_ID");
    auto q = m_archive.query(sql);
    q->setInt(QStringLiteral("ID"), driverId);
    if (!from.isZero())
        q->setTimestamp(QStringLiteral("INIZIO"), from);
    if (!to.isZero())
        q->setTimestamp(QStringLiteral("FINE"), to);
    q->execute();
    std::vector<VehicleUse> uses;
    while (q->next())
        uses.push_back({q->asDateTime(0), q->isNull(1) ? TDateTime() : q->asDateTime(1), q->asText(2).trimmed()});
    return uses;
}

TDateTime AnalysisEngine::latestChange(int driverId)
{
    auto q = m_archive.query(QStringLiteral("SELECT MAX(FULL_DATE) FROM DRIVER_ACT WHERE DRIVERS_ID = :ID"));
    q->setInt(QStringLiteral("ID"), driverId);
    q->execute();
    return q->next() && !q->isNull(0) ? q->asDateTime(0) : TDateTime();
}

std::unique_ptr<Statement> AnalysisEngine::workQuery(const QString &sql)
{
    return std::make_unique<Statement>(*m_work, sql);
}

void AnalysisEngine::clearWorkTables(unsigned tables)
{
    // The work tables hold this connection's rows only; keys are given by the run itself. The
    // rows are removed and written in transactions of their own, so that a failed run leaves
    // them empty.
    if (tables == NoWorkTables)
        return;
    Transaction clear(m_archive.database());
    for (size_t i = 0; i < std::size(workTables); ++i)
        if (tables & (1u << i))
            Statement(clear, QStringLiteral("DELETE FROM %1").arg(QLatin1String(workTables[i]))).execute();
    clear.commit();
    m_written &= ~tables;
    m_filled &= ~tables;
}

void AnalysisEngine::writeWorkTables(unsigned tables)
{
    tables &= AllWorkTables & ~m_filled;
    if (!m_completed || tables == NoWorkTables)
        return;
    clearWorkTables(tables);
    Transaction work(m_archive.database());
    m_work = &work;
    struct Reset {
        Transaction *&w;
        ~Reset() { w = nullptr; }
    } reset{m_work};
    if (tables & TestAct)
        writeTestAct();
    if (tables & (TestGuidaGG | TestGuidaWeek))
        writeGuida(tables);
    if (tables & TestOre)
        writeOre();
    if (tables & TestRiposo)
        writeRiposo();
    work.commit();
    m_written |= tables;
    m_filled |= tables;
}

void AnalysisEngine::writeTestAct()
{
    auto q = workQuery(QStringLiteral(
        "INSERT INTO TEST_ACT (TEST_ACT_ID, DRIVERS_ID, ENTRY_TIME, ELAPSED_TIME, ACT_TYPE, ACT_TYPE_CALC, S, C, P, "
        "GIORNO, VIN, EQUIPAGGIO, OUT_TIME, DAILY_WP_ID, NUOVO_GIORNO, TRA_TIME) VALUES (:ID, :DRIVERS_ID, :ENTRY_TIME, "
        ":ELAPSED_TIME, :ACT_TYPE, :ACT_TYPE_CALC, :S, :C, :P, :GIORNO, :VIN, :EQUIPAGGIO, :OUT_TIME, NULL, "
        ":NUOVO_GIORNO, :TRA_TIME)"));
    for (const TestActRow &r : m_timeline) {
        q->setInt(QStringLiteral("ID"), r.TEST_ACT_ID);
        q->setInt(QStringLiteral("DRIVERS_ID"), m_driverId);
        q->setTimestamp(QStringLiteral("ENTRY_TIME"), r.ENTRY_TIME);
        q->setInt(QStringLiteral("ELAPSED_TIME"), r.ELAPSED_TIME);
        q->setInt(QStringLiteral("ACT_TYPE"), r.ACT_TYPE);
        q->setInt(QStringLiteral("ACT_TYPE_CALC"), r.ACT_TYPE_CALC);
        q->setInt(QStringLiteral("S"), r.S);
        q->setInt(QStringLiteral("C"), r.C);
        q->setInt(QStringLiteral("P"), r.P);
        q->setInt(QStringLiteral("GIORNO"), r.GIORNO);
        q->setText(QStringLiteral("VIN"), r.VIN);
        q->setInt(QStringLiteral("EQUIPAGGIO"), r.EQUIPAGGIO);
        q->setInt(QStringLiteral("OUT_TIME"), r.OUT_TIME);
        q->setInt(QStringLiteral("NUOVO_GIORNO"), r.NUOVO_GIORNO);
        q->setInt(QStringLiteral("TRA_TIME"), r.TRA_TIME);
        q->execute();
    }
}

void AnalysisEngine::writeGuida(unsigned tables)
{
    if (tables & TestGuidaGG)
        writeGuidaGG();
    if (tables & TestGuidaWeek)
        writeGuidaWeek();
}

void AnalysisEngine::writeGuidaGG()
{
    auto gg = workQuery(QStringLiteral(
        "INSERT INTO TEST_GUIDA_GG (TEST_GUIDA_GG_ID, DRIVERS_ID, INIZIO_ATTIVITA, FINE_ATTIVITA, DURATA, DWEEK, "
        "WEEK_OF_YEAR, DURATA_OUT) VALUES (:ID, :DRIVERS_ID, :INIZIO, :FINE, :DURATA, :DWEEK, :WEEK, :DURATA_OUT)"));
    int id = 0;
    for (const TestGuidaGGRow &r : m_guidaGG) {
        gg->setInt(QStringLiteral("ID"), ++id);
        gg->setInt(QStringLiteral("DRIVERS_ID"), m_driverId);
        gg->setTimestamp(QStringLiteral("INIZIO"), r.INIZIO_ATTIVITA);
        gg->setTimestamp(QStringLiteral("FINE"), r.FINE_ATTIVITA);
        gg->setInt(QStringLiteral("DURATA"), r.DURATA);
        gg->setInt(QStringLiteral("DWEEK"), r.DWEEK);
        gg->setInt(QStringLiteral("WEEK"), r.WEEK_OF_YEAR);
        gg->setInt(QStringLiteral("DURATA_OUT"), r.DURATA_OUT);
        gg->execute();
    }
}

void AnalysisEngine::writeGuidaWeek()
{
    auto week = workQuery(QStringLiteral(
        "INSERT INTO TEST_GUIDA_WEEK (TEST_GUIDA_WEEK_ID, DRIVERS_ID, ANNO, SETTIMANA, TEMPO_GUIDA, INIZIO, "
        "TEMPO_GUIDA_OUT) VALUES (:ID, :DRIVERS_ID, :ANNO, :SETTIMANA, :TEMPO, :INIZIO, :TEMPO_OUT)"));
    int id = 0;
    for (const TestGuidaWeekRow &r : m_guidaWeek) {
        week->setInt(QStringLiteral("ID"), ++id);
        week->setInt(QStringLiteral("DRIVERS_ID"), m_driverId);
        week->setInt(QStringLiteral("ANNO"), r.ANNO);
        week->setInt(QStringLiteral("SETTIMANA"), r.SETTIMANA);
        week->setInt(QStringLiteral("TEMPO"), r.TEMPO_GUIDA);
        week->setTimestamp(QStringLiteral("INIZIO"), r.INIZIO);
        week->setInt(QStringLiteral("TEMPO_OUT"), r.TEMPO_GUIDA_OUT);
        week->execute();
    }
}

void AnalysisEngine::writeRiposo()
{
    auto q = workQuery(QStringLiteral(
        "INSERT INTO TEST_RIPOSO (TEST_RIPOSO_ID, DRIVERS_ID, INIZIO_RIPOSO, FINE_RIPOSO, DURATA, SETTIMANA, ANNO, HH, MM, "
        "SETTIMANA_FINE, ANNO_FINE, DW_INIZIO, DW_FINE, LIMITE, INIZIO_ATTIVITA) VALUES (:ID, :DRIVERS_ID, :INIZIO, :FINE, "
        ":DURATA, :SETTIMANA, :ANNO, :HH, :MM, :SETTIMANA_FINE, :ANNO_FINE, :DW_INIZIO, :DW_FINE, :LIMITE, :INIZIO_ATTIVITA)"));
    for (const TestRiposoRow &r : m_testRiposo) {
        q->setInt(QStringLiteral("ID"), r.ID);
        q->setInt(QStringLiteral("DRIVERS_ID"), m_driverId);
        q->setTimestamp(QStringLiteral("INIZIO"), r.INIZIO_RIPOSO);
        q->setTimestamp(QStringLiteral("FINE"), r.FINE_RIPOSO);
        q->setInt(QStringLiteral("DURATA"), r.DURATA);
        q->setInt(QStringLiteral("SETTIMANA"), r.SETTIMANA);
        q->setInt(QStringLiteral("ANNO"), r.ANNO);
        q->setInt(QStringLiteral("HH"), r.HH);
        q->setInt(QStringLiteral("MM"), r.MM);
        q->setInt(QStringLiteral("SETTIMANA_FINE"), r.SETTIMANA_FINE);
        q->setInt(QStringLiteral("ANNO_FINE"), r.ANNO_FINE);
        q->setInt(QStringLiteral("DW_INIZIO"), r.DW_INIZIO);
        q->setInt(QStringLiteral("DW_FINE"), r.DW_FINE);
        q->setTimestamp(QStringLiteral("LIMITE"), r.LIMITE);
        if (r.INIZIO_ATTIVITA.isZero())
            q->setNull(QStringLiteral("INIZIO_ATTIVITA"));
        else
            q->setTimestamp(QStringLiteral("INIZIO_ATTIVITA"), r.INIZIO_ATTIVITA);
        q->execute();
    }
}

void AnalysisEngine::writeOre()
{
    auto q = workQuery(QStringLiteral(
        "INSERT INTO TEST_ORE (TEST_ORE_ID, DRIVERS_ID, INIZIO, FINE, DW_INIZIO, DW_FINE, DURATA, DURATA_GIORNO, "
        "DURATA_NOTTE, RIPOSO, DISPONIBILITA, DISPONIBILITA_GIORNO, DISPONIBILITA_NOTTE, LAVORO, LAVORO_GIORNO, "
        "LAVORO_NOTTE, GUIDA, GUIDA_GIORNO, GUIDA_NOTTE, TOTALE, TOTALE_GIORNO, TOTALE_NOTTE, VEICOLO, COUNTRYS, COUNTRYF) "
        "VALUES (:ID, :DRIVERS_ID, :INIZIO, :FINE, :DW_INIZIO, :DW_FINE, :DURATA, :DURATA_GIORNO, :DURATA_NOTTE, :RIPOSO, "
        ":DISP, :DISP_G, :DISP_N, :LAV, :LAV_G, :LAV_N, :GUIDA, :GUIDA_G, :GUIDA_N, :TOT, :TOT_G, :TOT_N, :VEICOLO, "
        ":COUNTRYS, :COUNTRYF)"));
    int id = 0;
    // The vehicle list is cut to the column, as five registrations may not fit.
    const auto text50 = [](const QString &s) { return s.left(50); };
    for (const TestOreRow &r : m_testOre) {
        q->setInt(QStringLiteral("ID"), ++id);
        q->setInt(QStringLiteral("DRIVERS_ID"), m_driverId);
        q->setTimestamp(QStringLiteral("INIZIO"), r.INIZIO);
        q->setTimestamp(QStringLiteral("FINE"), r.FINE);
        q->setInt(QStringLiteral("DW_INIZIO"), r.DW_INIZIO);
        q->setInt(QStringLiteral("DW_FINE"), r.DW_FINE);
        q->setInt(QStringLiteral("DURATA"), r.DURATA);
        q->setInt(QStringLiteral("DURATA_GIORNO"), r.DURATA_GIORNO);
        q->setInt(QStringLiteral("DURATA_NOTTE"), r.DURATA_NOTTE);
        q->setInt(QStringLiteral("RIPOSO"), r.RIPOSO);
        q->setInt(QStringLiteral("DISP"), r.DISPONIBILITA);
        q->setInt(QStringLiteral("DISP_G"), r.DISPONIBILITA_GIORNO);
        q->setInt(QStringLiteral("DISP_N"), r.DISPONIBILITA_NOTTE);
        q->setInt(QStringLiteral("LAV"), r.LAVORO);
        q->setInt(QStringLiteral("LAV_G"), r.LAVORO_GIORNO);
        q->setInt(QStringLiteral("LAV_N"), r.LAVORO_NOTTE);
        q->setInt(QStringLiteral("GUIDA"), r.GUIDA);
        q->setInt(QStringLiteral("GUIDA_G"), r.GUIDA_GIORNO);
        q->setInt(QStringLiteral("GUIDA_N"), r.GUIDA_NOTTE);
        q->setInt(QStringLiteral("TOT"), r.TOTALE);
        q->setInt(QStringLiteral("TOT_G"), r.TOTALE_GIORNO);
        q->setInt(QStringLiteral("TOT_N"), r.TOTALE_NOTTE);
        q->setText(QStringLiteral("VEICOLO"), text50(r.VEICOLO));
        q->setText(QStringLiteral("COUNTRYS"), text50(r.COUNTRYS));
        q->setText(QStringLiteral("COUNTRYF"), text50(r.COUNTRYF));
        q->execute();
    }
}

void AnalysisEngine::runChecks(TDateTime dataInizio, TDateTime dataFine, TDateTime checkEnd, bool opt24h, bool optpaese)
{
    m_guidaGG.clear();
    m_guidaWeek.clear();
    m_testRiposo.clear();
    m_testOre.clear();
    mtTestRiposo.clear();
    VerificaLimitiGiornalieriGuida(dataInizio, checkEnd, checkEnd);
    VerificaLimitiGiornalieriRiposoSpecialeMP(checkEnd);
    {
        const TLuoghiRegistrati places(TLuoghiRegistrati::Driver, m_driverId, dataInizio,
                                       checkEnd.isZero() ? TDateTime() : checkEnd.addDays(1), m_archive);
        if (opt24h)
            ElaboraRapportoOre24h(dataInizio, checkEnd, places);
        else
            ElaboraRapportoOre(dataInizio, checkEnd, places);
    }
    progressStep(10);
    ElaboraGuidaSettimanale();
    progressStep(10);
    VerificaSuperamentoGuidaSettimanale(dataInizio, checkEnd);
    progressStep(10);
    pollStop();
    TRapportoLavoro &rl = glbRapportoLavoro;
    rl.riposoContinuato = 0;
    rl.inizioRiposo = rl.fineRiposo = TDateTime();
    rl.riposoPrimaFrazione = false;
    ElaboraTabellaRiposo();
    VerificaRiposoSettimanaleEsteso(dataInizio, checkEnd);
    // Without an end asked for, the days run to the control end.
    if (optpaese)
        VerificaInserimentoPaeseInizioFine(dataInizio, dataFine.isZero() ? checkEnd : dataFine);
    progressStep(80);
}

bool AnalysisEngine::ElaboraViolazioniDriver(int driverId, TDateTime dataInizio, TDateTime dataFine, TDateTime lastDown,
                                             bool opt24h, bool optpaese)
{
    m_failure.clear();
    m_completed = false;
    m_timeline.clear();
    m_driverId = driverId;
    glbRapportoLavoro.driversId = driverId;
    if (!m_archive.isOpen()) {
        m_failure = QStringLiteral("archivio non aperto");
        return false;
    }
    // Only positive dates bound the period.
    if (dataInizio.seconds() <= 0)
        dataInizio = TDateTime();
    if (dataFine.seconds() <= 0)
        dataFine = TDateTime();
    Transaction &tra = m_archive.transaction();
    progressStart(QStringLiteral("Analisi Attività ") + driverName(driverId));
    struct ProgressEnd {
        AnalysisEngine *e;
        ~ProgressEnd() { e->progressStop(); }
    } progressEnd{this};
    try {
        // Work still pending in the program's transaction is not mixed with the run. The
        // transaction is really ended and started again: while one stays open the engine keeps
        // every row version deleted since, and each run would pay for all the runs before it.
        tra.commit();
        tra.start();
        m_completed = false;
        m_filled = NoWorkTables;
        clearWorkTables(m_requested | m_written);

        // Without a download date the latest recorded change stands for it, so that the checks
        // always have an end to run to.
        if (lastDown.seconds() <= 0)
            lastDown = latestChange(driverId);
        // Nothing is known past now: a download or activity dated in the future (a lying file
        // name, a clock set wrong) must not fill the timeline with unknown days up to it.
        lastDown = std::min(lastDown, appClock().nowUtc());
        const TDateTime lookBack = dataInizio.isZero() ? TDateTime() : dataInizio.addDays(-LookBackDays);
        m_controlEnd = !dataFine.isZero() && dataFine.addDays(3) <= lastDown ? dataFine.addDays(3) : lastDown;
        // The conditions and vehicle uses reach one day past the period, or the latest download.
        const bool open = dataFine.isZero();
        const TDateTime conditionsEnd = open || dataFine >= lastDown ? lastDown : dataFine.addDays(1);
        const TDateTime usesEnd = open || dataFine > lastDown ? lastDown : dataFine.addDays(1);

        const TCondizioniSpecifiche conditions(0, driverId, lookBack, conditionsEnd, m_archive);
        const std::vector<VehicleUse> uses = readVehicleUses(driverId, lookBack, usesEnd);
        const std::vector<ActivityChange> changes = readChanges(driverId, lookBack, m_controlEnd);
        // One step per change, then 110 for the checks.
        progressLimits(0, int(std::min<size_t>(changes.size(), 1u << 30)) + 110);
        pollStop();

        buildTimeline(driverId, changes, uses, conditions, m_controlEnd);
        pollStop();
        // The checks compare local times: a control end from the download is converted.
        const bool fromPeriod = !dataFine.isZero() && m_controlEnd == dataFine.addDays(3);
        runChecks(dataInizio, dataFine, fromPeriod ? m_controlEnd : localTime(m_controlEnd), opt24h, optpaese);
        m_completed = true;
        writeWorkTables(m_requested);
        return true;
    } catch (const Terminate &) {
        m_failure = QStringLiteral("Terminate!");
    } catch (const DbError &e) {
        m_failure = e.message();
    } catch (const std::exception &e) {
        m_failure = QString::fromLocal8Bit(e.what());
    }
    // A stopped or failed run leaves no partial tables behind (an unfinished write was rolled
    // back with its transaction).
    m_work = nullptr;
    m_completed = false;
    try {
        clearWorkTables(m_requested | m_written);
    } catch (const DbError &) {
    }
    return false;
}
