#pragma once
// The infringements of many drivers over one or more periods, each driver's figures as its own
// infringement report counts them: the analysis run with the country entries and by working
// day, the section tables filled, the counts N261 ... MIP and NTOT, the fines, the points, and
// the minutes of driving and of work in the period.
//
//   FleetAnalysis fleet(FleetAnalysis::idealWorkers());
//   const FleetOutcome out = fleet.run(drivers, {{dal, al}, {dalPrec, alPrec}}, QStringLiteral("Riepilogo violazioni"),
//                                      [&](size_t driver, size_t period, const DriverFigures &f) { ... });
//   out.figures[driver][period] ...
//
// The drivers are independent. With more than one worker each runs on a thread of its own with
// an attachment of its own to the archive the program has open (embedded: several attachments
// of one process; server: several connections), and an engine that shares nothing a run
// changes; with one the drivers run one after the other on the calling thread, through the
// program's connection. Both give the same figures.
//
// The calling thread keeps the progress window: "n di N" drivers done and the last one's name,
// the bar counting the runs; it polls the stop button and hands each run's figures to the
// callback as the run ends (in the order they end). A stop ends the runs under way at their
// next poll; runs not started stay not run. A driver whose run fails has its reason; the others
// go on.

#include "analysis/AnalysisEngine.h"
#include "archive/ArchiveConnection.h"
#include "core/TDateTime.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

class TabelleViolazioni;

struct FleetDriver {
    int drvId = 0;
    QString name;           // shown in the progress window
    TDateTime lastDownload; // ULTIMO_DOWNLOAD (UTC; zero: none), as the driver's report takes it
};

// A period asked: local days, zero for no bound on that side (as the reports take them).
struct FleetPeriod {
    TDateTime dal, al;
};

// One driver's figures over one period.
struct DriverFigures {
    bool completed = false;  // the run completed and the sections were filled
    QString failure;         // why not, when it failed; empty when it was stopped or not run
    bool activity = false;   // the period held recorded activity (TabelleViolazioni::attivitaRegistrata)
    std::vector<int> counts; // one per countVars(), in that order
    int ntot = 0;            // NTOT
    int64_t fineCents = 0;   // the sum of the fines of every section's rows
    int points = 0;
    // Minutes of recorded driving (time out of scope included) and of work in the period, real
    // elapsed time from the first day's local midnight to the end of the copies' last day.
    int drivingMinutes = 0, workMinutes = 0;

    // The count of N261 ... MIP (0 for another name).
    int count(const QString &countVar) const;
    bool operator==(const DriverFigures &) const = default;

    // N261, N2612, N262, N263, N27, N281, N2812, N282, N284, N2862, MI, MIP: the section counts
    // in the report's order.
    static const QStringList &countVars();
};

// The figures of a completed run whose sections were filled over [dal, al] with the latest
// download ldown (UTC), as TabelleViolazioni::riempi takes them.
DriverFigures figuresOf(const AnalysisEngine &engine, const TabelleViolazioni &tables, TDateTime dal, TDateTime al,
                        TDateTime ldown);

struct FleetOutcome {
    std::vector<std::vector<DriverFigures>> figures; // [driver][period], in the order given
    bool stopped = false;                            // the user (or a signal) asked to stop
};

class FleetAnalysis {
public:
    // Called on the calling thread as each run ends.
    using Finished = std::function<void(size_t driver, size_t period, const DriverFigures &figures)>;

    // workers below 2: one after the other on the calling thread.
    explicit FleetAnalysis(int workers = idealWorkers()) : m_workers(workers) {}

    // One worker per core of the machine, at most MaxIdealWorkers.
    static int idealWorkers();
    static constexpr int MaxIdealWorkers = 8;
    int workers() const { return m_workers; }

    // Every driver over every period. title is the progress window's title line. The program's
    // archive (dm) must be open; its settings must not change meanwhile.
    FleetOutcome run(const std::vector<FleetDriver> &drivers, const std::vector<FleetPeriod> &periods,
                     const QString &title, const Finished &finished = {}) const;

    // One run as the fleet makes it, on an engine of the caller's: the driver is looked up on
    // the engine's connection (one removed meanwhile fails with its reason), analysed, its
    // sections filled and its figures taken.
    static DriverFigures analyse(AnalysisEngine &engine, TabelleViolazioni &tables, const FleetDriver &driver,
                                 const FleetPeriod &period);

private:
    // A run's end, by its number: driver * periods + period.
    using Ended = std::function<void(size_t run, const DriverFigures &figures)>;
    FleetOutcome runHere(const std::vector<FleetDriver> &drivers, const std::vector<FleetPeriod> &periods,
                         const Ended &ended) const;
    FleetOutcome runOnWorkers(const std::vector<FleetDriver> &drivers, const std::vector<FleetPeriod> &periods,
                              const Ended &ended, int workers) const;

    int m_workers;
};

// "Conducente non presente nell'archivio": a driver removed since the list was made.
QString conducenteNonPresente();
