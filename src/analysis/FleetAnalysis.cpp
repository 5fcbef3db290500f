#include "analysis/FleetAnalysis.h"

#include "analysis/TabelleViolazioni.h"
#include "archive/Tdm.h"
#include "archive/db/DbError.h"
#include "core/Progress.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// A worker's engine: a stop asked on the calling thread reaches its polls.
class WorkerProgress : public QuietProgressSink {
public:
    explicit WorkerProgress(const std::atomic<bool> &stop) : m_stop(stop) {}
    bool stopRequested() override { return m_stop.load(std::memory_order_relaxed); }

private:
    const std::atomic<bool> &m_stop;
};

// The engine run on the calling thread, between the fleet window's own polls: its polls are
// the fleet window's, and a stop it sees is kept.
class HereProgress : public QuietProgressSink {
public:
    bool stopRequested() override
    {
        stopped = stopped || ProgressStoppedByUser();
        return stopped;
    }
    bool stopped = false;
};

// The minutes of an activity of the timeline inside [lo, hi) (UTC; zero: unbounded).
int minutesOf(const AnalysisEngine &engine, int activity, TDateTime lo, TDateTime hi)
{
    int64_t secs = 0;
    for (const TestActRow &r : engine.timeline()) {
        if (r.ACT_TYPE_CALC != activity || r.ELAPSED_TIME <= 0)
            continue;
        const int64_t a = std::max(r.utcStart.seconds(), lo.isZero() ? r.utcStart.seconds() : lo.seconds());
        const int64_t b = std::min(r.utcEnd().seconds(), hi.isZero() ? r.utcEnd().seconds() : hi.seconds());
        secs += std::max<int64_t>(0, b - a);
    }
    return int(secs / 60);
}

// The progress window of the fleet: "n di N" drivers whose runs have all ended, the last
// one's name, a step a run.
class FleetWindow {
public:
    FleetWindow(const QString &title, size_t drivers, size_t periods)
        : m_periods(periods), m_drivers(drivers), m_left(drivers, periods)
    {
        ProgressInfoStart(title, QString(), QString());
        ProgressSetLimits(0, int(std::min<size_t>(drivers * periods, 1u << 30)));
        ProgressUpdateFileName(QStringLiteral("0 di %1").arg(drivers));
    }
    ~FleetWindow() { ProgressStop(); }
    FleetWindow(const FleetWindow &) = delete;
    FleetWindow &operator=(const FleetWindow &) = delete;

    void ended(size_t driver, const QString &name)
    {
        ProgressStepBy(1);
        if (--m_left[driver] != 0)
            return;
        ProgressUpdateFileName(QStringLiteral("%1 di %2").arg(++m_done).arg(m_drivers));
        ProgressUpdateInfo(name);
    }

private:
    size_t m_periods, m_drivers, m_done = 0;
    std::vector<size_t> m_left;
};

FleetOutcome emptyOutcome(size_t drivers, size_t periods)
{
    FleetOutcome out;
    out.figures.assign(drivers, std::vector<DriverFigures>(periods));
    return out;
}

// Whether the driver is still in the archive, on the engine's connection.
bool driverPresent(const AnalysisEngine &engine, int drvId)
{
    auto q = engine.archive().query(QStringLiteral("SELECT 1 FROM DRIVERS WHERE DRIVERS_ID = :ID"));
    q->setInt(QStringLiteral("ID"), drvId);
    q->execute();
    return q->next();
}

} // namespace

QString conducenteNonPresente() { return QStringLiteral("Conducente non presente nell'archivio"); }

const QStringList &DriverFigures::countVars()
{
    static const QStringList vars = [] {
        QStringList out;
        const TabelleViolazioni t;
        for (const SezioneViolazioni &s : t.sezioni())
            if (!s.countVar.isEmpty())
                out << s.countVar;
        return out;
    }();
    return vars;
}

int DriverFigures::count(const QString &countVar) const
{
    const qsizetype i = countVars().indexOf(countVar);
    return i >= 0 && size_t(i) < counts.size() ? counts[size_t(i)] : 0;
}

DriverFigures figuresOf(const AnalysisEngine &engine, const TabelleViolazioni &tables, TDateTime dal, TDateTime al,
                        TDateTime ldown)
{
    DriverFigures f;
    f.completed = true;
    f.activity = tables.attivitaRegistrata();
    for (const SezioneViolazioni &s : tables.sezioni())
        if (!s.countVar.isEmpty())
            f.counts.push_back(s.table->rowCount());
    f.ntot = tables.totale();
    f.fineCents = tables.totaleSanzioni();
    f.points = tables.totalePunti();
    // The days of the copies: from the first local midnight to the one after the last day.
    const TDateTime fine = TabelleViolazioni::fineCopia(al, ldown);
    const TDateTime lo = dal.seconds() > 0 ? AnalysisEngine::utcOfLocal(dal.date()) : TDateTime();
    const TDateTime hi = fine.seconds() > 0 ? AnalysisEngine::utcOfLocal(fine.date().addDays(1)) : TDateTime();
    f.drivingMinutes = minutesOf(engine, ActDriving, lo, hi);
    f.workMinutes = minutesOf(engine, ActWork, lo, hi);
    return f;
}

int FleetAnalysis::idealWorkers()
{
    // The runs spend most of their time reading the archive, and the database engine serves
    // attachments of one process with shared locks: past eight of them the waiting outgrows
    // the gain (50 driver-years: 0.71 s on 8, 0.98 s on 15).
    return int(std::clamp(std::thread::hardware_concurrency(), 1u, unsigned(MaxIdealWorkers)));
}

DriverFigures FleetAnalysis::analyse(AnalysisEngine &engine, TabelleViolazioni &tables, const FleetDriver &driver,
                                     const FleetPeriod &period)
{
    DriverFigures f;
    try {
        if (!driverPresent(engine, driver.drvId)) {
            f.failure = conducenteNonPresente();
            return f;
        }
        engine.ResetRapportoLavoro();
        // As the driver's infringement report runs it: with the country entries, by working day.
        if (!engine.ElaboraViolazioniDriver(driver.drvId, period.dal, period.al, driver.lastDownload, false, true)) {
            f.failure = engine.failure();
            return f;
        }
        tables.riempi(engine, driver.drvId, period.dal, period.al, driver.lastDownload);
        return figuresOf(engine, tables, period.dal, period.al, driver.lastDownload);
    } catch (const SectionError &e) {
        f.failure = QString::fromStdString(e.what());
    } catch (const DbError &e) {
        f.failure = e.message();
    } catch (const std::exception &e) {
        f.failure = QString::fromLocal8Bit(e.what());
    }
    return f;
}

FleetOutcome FleetAnalysis::run(const std::vector<FleetDriver> &drivers, const std::vector<FleetPeriod> &periods,
                                const QString &title, const Finished &finished) const
{
    if (drivers.empty() || periods.empty())
        return emptyOutcome(drivers.size(), periods.size());
    FleetWindow window(title, drivers.size(), periods.size());
    const auto ended = [&](size_t job, const DriverFigures &f) {
        const size_t d = job / periods.size();
        window.ended(d, drivers[d].name);
        if (finished)
            finished(d, job % periods.size(), f);
    };
    const size_t jobs = drivers.size() * periods.size();
    const int workers = int(std::min<size_t>(size_t(std::max(m_workers, 1)), jobs));
    FleetOutcome out = emptyOutcome(drivers.size(), periods.size());
    if (workers < 2)
        out = runHere(drivers, periods, ended);
    else
        out = runOnWorkers(drivers, periods, ended, workers);
    return out;
}

FleetOutcome FleetAnalysis::runHere(const std::vector<FleetDriver> &drivers, const std::vector<FleetPeriod> &periods,
                                    const Ended &ended) const
{
    FleetOutcome out = emptyOutcome(drivers.size(), periods.size());
    HereProgress progress;
    AnalysisEngine engine(ArchiveConnection(), &progress);
    TabelleViolazioni tables;
    const size_t jobs = drivers.size() * periods.size();
    for (size_t job = 0; job < jobs && !progress.stopRequested(); ++job) {
        DriverFigures f = analyse(engine, tables, drivers[job / periods.size()], periods[job % periods.size()]);
        if (progress.stopped && !f.completed)
            f.failure.clear(); // stopped, not failed
        out.figures[job / periods.size()][job % periods.size()] = f;
        ended(job, out.figures[job / periods.size()][job % periods.size()]);
    }
    out.stopped = progress.stopped;
    return out;
}

namespace {

// What a worker needs: its attachment, its engine and tables, made on the calling thread and
// used by the worker's thread alone.
struct Seat {
    explicit Seat(const std::atomic<bool> &stop) : progress(stop), engine(ArchiveConnection(db), &progress) {}
    Database db;
    WorkerProgress progress;
    AnalysisEngine engine;
    TabelleViolazioni tables;
};

// The runs' results on their way to the calling thread.
struct Mailbox {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::pair<size_t, DriverFigures>> ended;
    int workersLeft = 0;
    QString attachFailure; // the last worker that could not attach says why
};

} // namespace

FleetOutcome FleetAnalysis::runOnWorkers(const std::vector<FleetDriver> &drivers, const std::vector<FleetPeriod> &periods,
                                         const Ended &ended, int workers) const
{
    FleetOutcome out = emptyOutcome(drivers.size(), periods.size());
    const size_t jobs = drivers.size() * periods.size();
    ArchiveAddress address;
    try {
        address = dm ? dm->address() : ArchiveAddress();
    } catch (const DbError &) {
    }
    std::atomic<bool> stop{false};
    std::atomic<size_t> next{0};
    Mailbox box;
    box.workersLeft = workers;
    std::vector<std::unique_ptr<Seat>> seats;
    for (int w = 0; w < workers; ++w)
        seats.push_back(std::make_unique<Seat>(stop));

    const auto work = [&](Seat &seat) {
        QString attachError;
        try {
            if (address.name.isEmpty())
                throw DbError(QStringLiteral("Archivio non aperto."));
            address.attach(seat.db);
        } catch (const DbError &e) {
            attachError = e.message();
        }
        while (attachError.isEmpty() && !stop.load(std::memory_order_relaxed)) {
            const size_t job = next.fetch_add(1);
            if (job >= jobs)
                break;
            DriverFigures f = analyse(seat.engine, seat.tables, drivers[job / periods.size()], periods[job % periods.size()]);
            if (stop.load() && !f.completed)
                f.failure.clear(); // stopped, not failed
            std::lock_guard<std::mutex> g(box.mutex);
            box.ended.emplace_back(job, std::move(f));
            box.changed.notify_one();
        }
        try {
            seat.db.close();
        } catch (const DbError &) {
        }
        std::lock_guard<std::mutex> g(box.mutex);
        if (!attachError.isEmpty())
            box.attachFailure = attachError;
        --box.workersLeft;
        box.changed.notify_one();
    };
    std::vector<std::thread> threads;
    for (auto &seat : seats)
        threads.emplace_back(work, std::ref(*seat));

    std::vector<bool> reached(jobs, false);
    const auto deliver = [&](std::deque<std::pair<size_t, DriverFigures>> &ready) {
        for (auto &[job, f] : ready) {
            reached[job] = true;
            out.figures[job / periods.size()][job % periods.size()] = std::move(f);
            ended(job, out.figures[job / periods.size()][job % periods.size()]);
        }
        ready.clear();
    };
    std::deque<std::pair<size_t, DriverFigures>> ready;
    bool running = true;
    while (running) {
        {
            std::unique_lock<std::mutex> lock(box.mutex);
            box.changed.wait_for(lock, std::chrono::milliseconds(50),
                                 [&] { return !box.ended.empty() || box.workersLeft == 0; });
            ready.swap(box.ended);
            running = box.workersLeft > 0 || !ready.empty();
        }
        deliver(ready);
        // The window is polled here, on its own thread, between the runs' results.
        if (!stop.load() && ProgressStoppedByUser())
            stop.store(true);
    }
    for (std::thread &t : threads)
        t.join();
    deliver(box.ended);
    out.stopped = stop.load();
    // Runs no worker could make for want of an attachment fail with its reason.
    for (size_t job = 0; job < jobs && !out.stopped; ++job) {
        if (reached[job])
            continue;
        DriverFigures &f = out.figures[job / periods.size()][job % periods.size()];
        f.failure = box.attachFailure.isEmpty() ? QStringLiteral("Archivio non aperto.") : box.attachFailure;
        ended(job, f);
    }
    return out;
}
