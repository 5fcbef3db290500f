#pragma once
// The analysis of one driver over one period: the stored activity changes expanded into a
// gap-free timeline, the driving and rest checks over it, and their result lists. The state of
// a run lives here, from one run to the next; the main window owns one engine.
//
// The timeline is built in memory (one row per stretch), the checks run over those rows, and
// the work tables (TEST_ACT, ...) are written once at the end of a run, in time order, with
// keys 1..n, so that TEST_ACT_ID order is time order for every reader.

#include "analysis/AnalysisRecords.h"
#include "analysis/IsoWeek.h"
#include "analysis/TCondizioniSpecifiche.h"
#include "analysis/TLuoghiRegistrati.h"

#include <QString>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

class Statement;
class Transaction;

// A DRIVER_ACT row: one activity change.
struct ActivityChange {
    TDateTime shortDate; // the UTC day
    TDateTime fullDate;  // UTC date-time of the change
    int T = 0;           // minute of the day
    int A = 0, S = 0, C = 0, P = 0;
};

// A row of TEST_GUIDA_GG: one block of daily driving.
struct TestGuidaGGRow {
    TDateTime INIZIO_ATTIVITA, FINE_ATTIVITA;
    int DURATA = 0; // gross driving
    int DWEEK = 0;  // 1 Sunday ... 7 Saturday
    int WEEK_OF_YEAR = 0;
    int DURATA_OUT = 0;
};

// A row of TEST_GUIDA_WEEK: the driving of one ISO week.
struct TestGuidaWeekRow {
    int ANNO = 0, SETTIMANA = 0;
    int TEMPO_GUIDA = 0; // gross driving
    TDateTime INIZIO;    // start of the week's first driving
    int TEMPO_GUIDA_OUT = 0;
};

// A DRIVER_USEDVEHICLES row.
struct VehicleUse {
    TDateTime firstUse, lastUse; // UTC
    QString vin;
};

class AnalysisEngine {
public:
    AnalysisEngine();
    ~AnalysisEngine();

    // Empties every result list and zeroes the accumulators; call before every run.
    void ResetRapportoLavoro();

    // One run for a driver. dataInizio and dataFine are the days asked for (0: unbounded on
    // that side), lastDown the driver's latest download. True when the run completed; false
    // when it was stopped or failed (failure() says why), the work tables then being empty.
    bool ElaboraViolazioniDriver(int driverId, TDateTime dataInizio, TDateTime dataFine, TDateTime lastDown,
                                 bool opt24h, bool optpaese);

    // The bound of the last run's checks (UTC): the end of the period plus three days, or the
    // latest download.
    TDateTime controlEnd() const { return m_controlEnd; }
    const QString &failure() const { return m_failure; }
    const std::vector<TestActRow> &timeline() const { return m_timeline; }
    const std::vector<TestGuidaGGRow> &guidaGiornalieraRows() const { return m_guidaGG; }
    const std::vector<TestGuidaWeekRow> &guidaSettimanaleRows() const { return m_guidaWeek; }
    const std::vector<TestRiposoRow> &riposoRows() const { return m_testRiposo; }
    const std::vector<TestOreRow> &oreRows() const { return m_testOre; }

    // The run's state and results.
    TRapportoLavoro glbRapportoLavoro;
    TPeriodoGuida glbPeriodoGuida;
    TAnalisiGiornaliera glbRapportoGiornata;
    TRiposiSettimanaLavorativa glbRiposiSettimanaLavorativa;
    std::vector<TRiposiGiornoRecord> glbRiposiPriodo24H;
    // The rests over 9 hours with the state the weekly rest analysis gave them.
    std::vector<TestRiposoRow> mtTestRiposo;

    // Timeline building blocks, over data given by the caller (the run feeds them from the
    // archive). The control end is in UTC; 0 means none.
    void buildTimeline(int driverId, const std::vector<ActivityChange> &changes, const std::vector<VehicleUse> &uses,
                       const TCondizioniSpecifiche &conditions, TDateTime controlEnd);

    // The checks over the timeline built last, in the order of a run; bounds in local time.
    void runChecks(TDateTime dataInizio, TDateTime dataFine, TDateTime checkEnd, bool opt24h, bool optpaese);

    // The TRA_TIME test of a stretch against the crossings of the conditions (attivazione_tempo),
    // all instants read on one clock.
    static bool crossingMark(int activity, TDateTime start, TDateTime end,
                             const std::vector<TFarryTrainCrossing> &crossings);

    // The office's local time of a UTC instant (time zone and summer time of the settings), the
    // UTC instant of a local reading, and the local reading of a timeline row's end.
    static TDateTime localTime(TDateTime utc);
    static TDateTime utcOfLocal(TDateTime local);
    static TDateTime localEnd(const TestActRow &r) { return localTime(r.utcEnd()); }
    // Cuts the real interval [utcStart, utcEnd) at local midnights: piece(local start, UTC
    // start, UTC end) for each piece, so a calendar day holds 23 or 25 hours on the nights the
    // clock changes.
    template <class F>
    static void forEachLocalDay(TDateTime utcStart, TDateTime utcEnd, F &&piece)
    {
        for (TDateTime s = utcStart; s < utcEnd;) {
            const TDateTime local = localTime(s);
            const TDateTime midnight = utcOfLocal(local.date().addDays(1));
            const TDateTime e = midnight > s ? std::min(utcEnd, midnight) : utcEnd;
            piece(local, s, e);
            s = e;
        }
    }
    // Day and night minutes of a real interval (UTC), night read on the local clock.
    static void splitDayNight(TDateTime utcStart, TDateTime utcEnd, int &day, int &night);

    // Rest minutes before P0 + 24 h (30 h when multi-manned), and before a given limit; all
    // instants in UTC.
    static int GetRiposoValido(bool multiPresenza, TDateTime fineRiposo, TDateTime inizioRiposo, TDateTime inizioAttivita);
    static int CalcolaRiposoValido(TDateTime limiteFineRiposo, TDateTime fineRiposo, TDateTime inizioRiposo);

private:
    struct Terminate {};

    void AddTestAct(int minutes, int actType, TDateTime utcStart, int actTypeCalc, int S, int C, int P);
    QString GetQrDriverUsedVehicles(TDateTime inizio, TDateTime fine);
    void pollStop();

    std::vector<ActivityChange> readChanges(int driverId, TDateTime from, TDateTime to);
    std::vector<VehicleUse> readVehicleUses(int driverId, TDateTime from, TDateTime to);
    TDateTime latestChange(int driverId);
    void clearWorkTables();
    std::unique_ptr<Statement> workQuery(const QString &sql);
    void writeTestAct();
    void writeGuida();
    void writeRiposo();

    // Working days, continuous driving and the daily driving of each week.
    void VerificaLimitiGiornalieriGuida(TDateTime dataInizio, TDateTime dataLimite, TDateTime dataFineControllo);
    void VerificaGCRapportoGiornata(bool ultimoRecord);
    void closeGCGuidaGiornaliera(bool VerificaAbilitata, TDateTime dataInizioControllo, TDateTime dataFineControllo);
    void openWeek(const IsoWeek &w);
    void VerificaGuidaSettimana(TDateTime dataInizioControllo, TDateTime dataFineControllo);
    // Daily and weekly driving totals (TEST_GUIDA_GG, TEST_GUIDA_WEEK) and the 56 h / 90 h limits.
    void ElaboraGuidaSettimanale();
    void addDrivingToWeek(const TestActRow &r, std::optional<TestGuidaWeekRow> &week);
    void VerificaSuperamentoGuidaSettimanale(TDateTime dataInizio, TDateTime dataFine);
    // Daily rests.
    void VerificaLimitiGiornalieriRiposoSpecialeMP(TDateTime dataLimite);
    int GetRiposoPeriodo24H(TDateTime &inizio, TDateTime &fine, int &durata) const;
    void VerificaRiposiGiornalieriRidotti();
    // Weekly rests.
    void ElaboraTabellaRiposo();
    void VerificaRiposoSettimanaleEsteso(TDateTime dataInizio, TDateTime dataFine);
    bool cercaRecupero(size_t row, int &partial, TDateTime &limit);
    // The working-hours table, per working day or per calendar day.
    void ElaboraRapportoOre(TDateTime dataInizio, TDateTime dataFine, const TLuoghiRegistrati &places);
    void ElaboraRapportoOre24h(TDateTime dataInizio, TDateTime dataFine, const TLuoghiRegistrati &places);
    void writeOre();
    // Country entries at the start and end of every working day.
    void VerificaInserimentoPaeseInizioFine(TDateTime dataInizio, TDateTime dataFine);
    std::vector<std::pair<TDateTime, int>> readDriverPlaces(int driverId, TDateTime from, TDateTime to);

    int m_driverId = 0;
    TDateTime m_controlEnd;
    QString m_failure;
    std::vector<TestActRow> m_timeline;
    std::vector<TestGuidaGGRow> m_guidaGG;
    std::vector<TestGuidaWeekRow> m_guidaWeek;
    std::vector<TestRiposoRow> m_testRiposo;
    std::vector<TestOreRow> m_testOre;
    // Run-local inputs of the row writer.
    const std::vector<VehicleUse> *m_uses = nullptr;
    size_t m_useCursor = 0;
    const TCondizioniSpecifiche *m_conditions = nullptr;
    std::vector<TFarryTrainCrossing> m_crossingsUtc; // the crossings of the conditions, in UTC
    int m_rowsSincePoll = 0;
    // The transaction the work tables are written in, during a run.
    Transaction *m_work = nullptr;
};
