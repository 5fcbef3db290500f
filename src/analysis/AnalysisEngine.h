#pragma once
// The analysis of one driver over one period: the stored activity changes expanded into a
// gap-free timeline, the driving and rest checks over it, and their result lists. The state of
// a run lives here, from one run to the next; the main window owns one engine.
//
// The timeline is built in memory (one row per stretch) and the checks run over those rows;
// readers in the same program read the rows of the run from here (timeline(), oreRows(), ...).
//
// Work tables on demand. The work tables (TEST_ACT, TEST_GUIDA_GG, TEST_GUIDA_WEEK, TEST_ORE,
// TEST_RIPOSO) belong to the connection and are read only through SQL by a reader of the same
// connection; writing them costs more than the analysis itself, so a run writes only the ones
// asked for: a reader asks before the run with requestWorkTables() (the request holds for the
// engine's later runs until changed), or after it with writeWorkTables() for the run just done.
// Tables that are written are written once at the end of the run, in time order, with keys
// 1..n given by the run, so that TEST_ACT_ID order is time order for every reader. At the start
// of a run the tables asked for, and those the engine wrote before (all of them at its first
// run), are emptied, so a reader never meets the rows of an earlier run. Readers that ask: `cronarca analyse --timeline`
// (TEST_ACT) and `--hours` (TEST_ORE); the activity chart reads timeline() instead.
//
// Connection and progress. An engine reads the archive through the connection it was given
// and reports to the progress sink it was given; the default engine has the program's own
// (dm) and the progress procedures. An engine of its own connection and sink shares nothing
// that a run changes, so several of them may run at once, one on each thread (the fleet
// analysis): what they share is read only, the settings of ActiveUser (time zone, summer time,
// night hours), the clock and the program folder, none of which may change during their runs.

#include "analysis/AnalysisRecords.h"
#include "analysis/IsoWeek.h"
#include "analysis/TCondizioniSpecifiche.h"
#include "analysis/TLuoghiRegistrati.h"
#include "archive/ArchiveConnection.h"

#include <QString>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

class ProgressSink;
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
    // The work tables, as flags for requestWorkTables() and writeWorkTables().
    enum WorkTable : unsigned {
        NoWorkTables = 0,
        TestAct = 1,
        TestGuidaGG = 2,
        TestGuidaWeek = 4,
        TestOre = 8,
        TestRiposo = 16,
        AllWorkTables = 31,
    };

    // Reads through the program's connection, reports to the progress procedures.
    AnalysisEngine();
    // Reads through the connection given and reports to progress (not owned; nullptr: to the
    // progress procedures). Both outlive the engine's runs.
    explicit AnalysisEngine(ArchiveConnection archive, ProgressSink *progress = nullptr);
    ~AnalysisEngine();
    AnalysisEngine(const AnalysisEngine &) = delete;
    AnalysisEngine &operator=(const AnalysisEngine &) = delete;

    const ArchiveConnection &archive() const { return m_archive; }

    // The work tables the next runs write (none unless asked).
    void requestWorkTables(unsigned tables) { m_requested = tables & AllWorkTables; }
    unsigned requestedWorkTables() const { return m_requested; }
    // Writes these work tables from the last completed run, now (in a transaction of their own;
    // a table already written by that run is not written again). Throws DbError.
    void writeWorkTables(unsigned tables);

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
    // The same test over the crossings [from, to) only (pairs may reach one past to).
    static bool crossingMark(int activity, TDateTime start, TDateTime end,
                             const std::vector<TFarryTrainCrossing> &crossings, size_t from, size_t to);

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
    // The crossings that can mark a stretch [start, end) (UTC): all of them unless in time order.
    std::pair<size_t, size_t> crossingWindow(TDateTime start, TDateTime end) const;
    void pollStop();
    // The run's progress: to the sink given, else to the progress procedures.
    void progressStart(const QString &title);
    void progressLimits(int min, int max);
    void progressStep(int count);
    void progressStop();
    QString driverName(int driverId) const;

    std::vector<ActivityChange> readChanges(int driverId, TDateTime from, TDateTime to);
    std::vector<VehicleUse> readVehicleUses(int driverId, TDateTime from, TDateTime to);
    TDateTime latestChange(int driverId);
    void clearWorkTables(unsigned tables);
    std::unique_ptr<Statement> workQuery(const QString &sql);
    void writeTestAct();
    void writeGuida(unsigned tables);
    void writeGuidaGG();
    void writeGuidaWeek();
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

    ArchiveConnection m_archive;
    ProgressSink *m_progress = nullptr;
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
    bool m_crossingsSorted = false;
    int m_rowsSincePoll = 0;
    // The transaction the work tables are written in, during a run.
    Transaction *m_work = nullptr;
    unsigned m_requested = NoWorkTables;
    // Tables that may hold rows this engine did not write for its last run: at first all of
    // them (an earlier engine of the connection may have written them).
    unsigned m_written = AllWorkTables;
    unsigned m_filled = NoWorkTables; // tables written from the last completed run
    bool m_completed = false;         // the last run completed
};
