#pragma once
// The analysis of one driver over one period: the stored activity changes expanded into a
// gap-free timeline, the driving and rest checks over it, and their result lists. The state of
// a run lives here, from one run to the next; the main window owns one engine.
//
// The timeline is built in memory (one row per stretch), the checks run over those rows, and
// the work tables (TEST_ACT, ...) are written once at the end of a run, in time order, with
// keys 1..n, so that TEST_ACT_ID order is time order for every reader.

#include "analysis/AnalysisRecords.h"
#include "analysis/TCondizioniSpecifiche.h"

#include <QString>
#include <memory>
#include <vector>

class Statement;

// A DRIVER_ACT row: one activity change.
struct ActivityChange {
    TDateTime shortDate; // the UTC day
    TDateTime fullDate;  // UTC date-time of the change
    int T = 0;           // minute of the day
    int A = 0, S = 0, C = 0, P = 0;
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

    // The run's state and results.
    TRapportoLavoro glbRapportoLavoro;
    TPeriodoGuida glbPeriodoGuida;
    TAnalisiGiornaliera glbRapportoGiornata;
    TRiposiSettimanaLavorativa glbRiposiSettimanaLavorativa;
    std::vector<TRiposiGiornoRecord> glbRiposiPriodo24H;

    // Timeline building blocks, over data given by the caller (the run feeds them from the
    // archive). The control end is in UTC; 0 means none.
    void buildTimeline(int driverId, const std::vector<ActivityChange> &changes, const std::vector<VehicleUse> &uses,
                       const TCondizioniSpecifiche &conditions, TDateTime controlEnd);

    // The TRA_TIME test of a stretch (local times) against the crossings of the conditions.
    static bool crossingMark(int activity, TDateTime start, TDateTime end,
                             const std::vector<TFarryTrainCrossing> &crossings);

private:
    struct Terminate {};

    void AddTestAct(int minutes, int actType, TDateTime utcStart, int actTypeCalc, int S, int C, int P);
    QString GetQrDriverUsedVehicles(TDateTime inizio, TDateTime fine);
    void pollStop();

    std::vector<ActivityChange> readChanges(int driverId, TDateTime from, TDateTime to);
    std::vector<VehicleUse> readVehicleUses(int driverId, TDateTime from, TDateTime to);
    TDateTime latestChange(int driverId);
    void clearWorkTables();
    void writeTestAct();
    void runChecks(TDateTime dataInizio, TDateTime dataFine, bool opt24h, bool optpaese);

    int m_driverId = 0;
    TDateTime m_controlEnd;
    QString m_failure;
    std::vector<TestActRow> m_timeline;
    // Run-local inputs of the row writer.
    const std::vector<VehicleUse> *m_uses = nullptr;
    size_t m_useCursor = 0;
    const TCondizioniSpecifiche *m_conditions = nullptr;
    int m_rowsSincePoll = 0;
};
