// The analysis of a driver-year end to end on a fresh embedded archive: a synthetic driver with
// a year of activity changes (about 20,000), vehicle uses and specific conditions, analysed with
// the timeline written to TEST_ACT; then a fleet batch of 50 such drivers analysed one after the
// other, as a company's monthly run would. One figure per line.
//
// The synthetic year: six working days a week, shifts of 12 to 15 hours starting between 04:30
// and 07:00, segments of driving, work, availability and breaks of 15 to 60 minutes (a 45-minute
// break after at most 4 h of driving), the short stops of 1 to 4 minutes that real cards show
// between segments, a change at every midnight, one or two vehicles a day, an out-of-scope
// period and a ferry crossing pair every month.

#include "BenchSupport.h"
#include "analysis/AnalysisEngine.h"
#include "archive/ArchiveCreator.h"
#include "archive/Tdm.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>
#include <vector>

namespace {

constexpr int Runs = 5;
constexpr int FleetDrivers = 50;
constexpr int Days = 365;

struct SyntheticDriver {
    std::vector<ActivityChange> changes;
    std::vector<VehicleUse> uses;
    std::vector<std::pair<TDateTime, int>> conditions;
};

class YearBuilder {
public:
    YearBuilder(unsigned seed, TDateTime firstDay) : m_rng(seed), m_first(firstDay) {}

    SyntheticDriver build()
    {
        int ongoing = ActRest;
        for (int day = 0; day < Days; ++day) {
            const TDateTime d0 = m_first.addDays(day);
            // The card repeats the ongoing activity at the start of every day.
            add(d0, 0, ongoing);
            if (d0.isoDayOfWeek() == 7)
                continue;
            workDay(d0, day);
            ongoing = ActRest;
        }
        return std::move(m_out);
    }

private:
    int uni(int a, int b) { return std::uniform_int_distribution<int>(a, b)(m_rng); }

    void add(TDateTime d0, int minute, int act)
    {
        ActivityChange c;
        c.shortDate = d0;
        c.fullDate = d0.addSecs(int64_t(minute) * 60);
        c.T = minute;
        c.A = act;
        m_out.changes.push_back(c);
    }

    QString vin(int n) const { return QStringLiteral("ZBENCH0000000%1").arg(n, 4, 10, QChar(u'0')); }

    void workDay(TDateTime d0, int day)
    {
        int t = uni(270, 420);
        const int end = std::min(t + uni(720, 900), 1439 - 5);
        const int startOfShift = t;
        // One vehicle a day, sometimes two; the use starts a few minutes before the first driving.
        const int swapAt = uni(0, 4) == 0 ? t + uni(240, 420) : end;
        m_out.uses.push_back({d0.addSecs(int64_t(t - uni(1, 10)) * 60), d0.addSecs(int64_t(swapAt) * 60), vin(uni(1, 8))});
        if (swapAt < end)
            m_out.uses.push_back({d0.addSecs(int64_t(swapAt) * 60 + 30), d0.addSecs(int64_t(end + 3) * 60), vin(uni(1, 8))});

        int drivingSinceBreak = 0;
        while (t < end) {
            int act;
            int len = uni(15, 60);
            if (drivingSinceBreak >= 240) {
                act = ActRest;
                len = 45;
                drivingSinceBreak = 0;
            } else {
                const int r = uni(0, 99);
                act = r < 55 ? ActDriving : r < 80 ? ActWork : r < 90 ? ActAvailability : ActRest;
                if (act == ActDriving)
                    drivingSinceBreak += len;
            }
            add(d0, t, act);
            t += len;
            // Short stops between segments.
            if (t < end && uni(0, 9) < 9) {
                for (int pieces = uni(1, 4); pieces > 0 && t < end; --pieces) {
                    add(d0, t, uni(0, 2) == 0 ? ActRest : uni(0, 1) ? ActWork : ActAvailability);
                    t += uni(1, 4);
                }
            }
        }
        add(d0, std::min(t, 1439), ActRest);

        // A period out of scope and a ferry crossing pair once a month.
        if (day % 30 == 3) {
            const int b = startOfShift + uni(60, 180);
            m_out.conditions.push_back({d0.addSecs(int64_t(b) * 60), 1});
            m_out.conditions.push_back({d0.addSecs(int64_t(b + uni(30, 120)) * 60), 2});
        }
        if (day % 30 == 17) {
            const int c = startOfShift + uni(120, 300);
            m_out.conditions.push_back({d0.addSecs(int64_t(c) * 60 + 31), 3});
            m_out.conditions.push_back({d0.addSecs(int64_t(c + uni(180, 360)) * 60), 3});
        }
    }

    std::mt19937 m_rng;
    TDateTime m_first;
    SyntheticDriver m_out;
};

void writeDriver(int id, const SyntheticDriver &d)
{
    auto drv = dm->creaQuery(QStringLiteral("INSERT INTO DRIVERS (DRIVERS_ID, FIRST_NAME, SURNAME, DRIVER_IDENTIFICATION) "
                                            "VALUES (:ID, :F, :S, :I)"));
    drv->setInt(QStringLiteral("ID"), id)
        .setText(QStringLiteral("F"), QStringLiteral("Autista"))
        .setText(QStringLiteral("S"), QString::number(id))
        .setText(QStringLiteral("I"), QStringLiteral("B%1").arg(id, 13, 10, QChar(u'0')));
    drv->execute();
    auto act = dm->creaQuery(QStringLiteral("INSERT INTO DRIVER_ACT (DRIVERS_ID, SHORT_DATE, FULL_DATE, T, A, S, C, P) "
                                            "VALUES (:ID, :SD, :FD, :T, :A, 0, 0, 0)"));
    for (const ActivityChange &c : d.changes) {
        act->setInt(QStringLiteral("ID"), id)
            .setDate(QStringLiteral("SD"), c.shortDate)
            .setTimestamp(QStringLiteral("FD"), c.fullDate)
            .setInt(QStringLiteral("T"), c.T)
            .setInt(QStringLiteral("A"), c.A);
        act->execute();
    }
    auto use = dm->creaQuery(QStringLiteral("INSERT INTO DRIVER_USEDVEHICLES (DRIVERS_ID, FIRST_USE, LAST_USE, VIN) "
                                            "VALUES (:ID, :F, :L, :V)"));
    for (const VehicleUse &u : d.uses) {
        use->setInt(QStringLiteral("ID"), id)
            .setTimestamp(QStringLiteral("F"), u.firstUse)
            .setTimestamp(QStringLiteral("L"), u.lastUse)
            .setText(QStringLiteral("V"), u.vin);
        use->execute();
    }
    auto cond = dm->creaQuery(QStringLiteral("INSERT INTO DRIVER_SPCOND (DRIVERS_ID, ENTRY_TIME, SPECIFIC_CONDITION_TYPE) "
                                             "VALUES (:ID, :T, :TYPE)"));
    for (const auto &[t, type] : d.conditions) {
        cond->setInt(QStringLiteral("ID"), id).setTimestamp(QStringLiteral("T"), t).setInt(QStringLiteral("TYPE"), type);
        cond->execute();
    }
    dm->Transaction1().commitRetaining();
}

double peakRssMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0; // kilobytes on Linux
}

int testActRows()
{
    auto q = dm->creaQuery(QStringLiteral("SELECT COUNT(*) FROM TEST_ACT"));
    q->execute();
    return q->next() ? int(q->asInt64(0)) : 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString archive = dir.path() + QStringLiteral("/dati/TACHO.FDB");
    Tdm tdm;
    try {
        ArchiveCreator::create(archive);
        tdm.openArchive(archive);
    } catch (const DbError &e) {
        std::printf("analysis failed to create the archive: %s\n", qPrintable(e.message()));
        return 1;
    }
    tdm.LoadSettings();
    ActiveUser.FusoOrario = 1;
    ActiveUser.oraLegaleAbilitata = true;

    // The year 2023 (Monday 2 January to Monday 1 January), downloaded the morning after.
    const TDateTime first = TDateTime::fromDate(2023, 1, 2);
    const TDateTime from = first, to = first.addDays(Days - 1), lastDown = first.addDays(Days).addSecs(8 * 3600);

    // Drivers are generated when written, so that the figures of memory are the program's.
    const auto year = [&](int driver) { return YearBuilder(1000u + unsigned(driver), first).build(); };
    const SyntheticDriver one = year(1);
    std::printf("analysis driver_year activity_changes %zu\n", one.changes.size());
    std::printf("analysis driver_year vehicle_uses %zu\n", one.uses.size());
    std::printf("analysis driver_year specific_conditions %zu\n", one.conditions.size());

    try {
        const double writeMs = timedMs([&] { writeDriver(1, one); });
        std::printf("analysis driver_year fixture_write_ms %.0f\n", writeMs);

        // One driver-year end to end: reading, timeline, checks and the work tables.
        AnalysisEngine engine;
        std::vector<double> wall, cpu;
        bool ok = true;
        for (int run = 0; run < Runs && ok; ++run) {
            wall.push_back(timedMs(
                [&] {
                    engine.ResetRapportoLavoro();
                    ok = engine.ElaboraViolazioniDriver(1, from, to, lastDown, false, true);
                },
                &cpu));
        }
        if (!ok) {
            std::printf("analysis driver_year failed: %s\n", qPrintable(engine.failure()));
            return 1;
        }
        std::printf("analysis driver_year timeline_rows %d\n", testActRows());
        std::printf("analysis driver_year median_ms %.1f\n", median(wall));
        std::printf("analysis driver_year median_cpu_ms %.1f\n", median(cpu));

        // The same driver again and again on one connection: a run must not pay for the ones
        // before it.
        std::vector<double> again;
        for (int run = 0; run < 20 && ok; ++run)
            again.push_back(timedMs([&] {
                engine.ResetRapportoLavoro();
                ok = engine.ElaboraViolazioniDriver(1, from, to, lastDown, false, true);
            }));
        std::printf("analysis repeated_runs first_ms %.1f\n", again.front());
        std::printf("analysis repeated_runs twentieth_ms %.1f\n", again.back());

        // The part done in memory alone: the timeline from rows already read.
        TCondizioniSpecifiche conditions;
        conditions.BuildFromRows(one.conditions);
        std::vector<double> build;
        for (int run = 0; run < Runs; ++run)
            build.push_back(timedMs([&] { engine.buildTimeline(1, one.changes, one.uses, conditions, lastDown); }));
        std::printf("analysis driver_year timeline_in_memory_ms %.1f\n", median(build));
        std::printf("analysis driver_year peak_rss_mb %.1f\n", peakRssMb());

        // The fleet: 50 drivers in one archive, each analysed once.
        size_t fleetChanges = one.changes.size();
        const double fleetWriteMs = timedMs([&] {
            for (int id = 2; id <= FleetDrivers; ++id) {
                const SyntheticDriver d = year(id);
                fleetChanges += d.changes.size();
                writeDriver(id, d);
            }
        });
        std::printf("analysis fleet drivers %d\n", FleetDrivers);
        std::printf("analysis fleet activity_changes %zu\n", fleetChanges);
        std::printf("analysis fleet fixture_write_s %.1f\n", fleetWriteMs / 1000.0);
        std::vector<double> fleetCpu;
        std::vector<double> perDriver;
        const double fleetMs = timedMs(
            [&] {
                for (int id = 1; id <= FleetDrivers && ok; ++id) {
                    perDriver.push_back(timedMs([&] {
                        engine.ResetRapportoLavoro();
                        ok = engine.ElaboraViolazioniDriver(id, from, to, lastDown, false, true);
                    }));
                }
            },
            &fleetCpu);
        if (!ok) {
            std::printf("analysis fleet failed: %s\n", qPrintable(engine.failure()));
            return 1;
        }
        std::printf("analysis fleet total_s %.2f\n", fleetMs / 1000.0);
        std::printf("analysis fleet total_cpu_s %.2f\n", fleetCpu.front() / 1000.0);
        std::printf("analysis fleet per_driver_median_ms %.1f\n", median(perDriver));
        std::printf("analysis fleet per_driver_max_ms %.1f\n", *std::max_element(perDriver.begin(), perDriver.end()));
        // Whether a run costs more the more runs came before it on the same connection.
        std::printf("analysis fleet first_driver_ms %.1f\n", perDriver.front());
        std::printf("analysis fleet last_driver_ms %.1f\n", perDriver.back());

        // The first driver again, now in an archive of 50: what the archive's size costs a run.
        wall.clear();
        cpu.clear();
        for (int run = 0; run < Runs && ok; ++run) {
            wall.push_back(timedMs(
                [&] {
                    engine.ResetRapportoLavoro();
                    ok = engine.ElaboraViolazioniDriver(1, from, to, lastDown, false, true);
                },
                &cpu));
        }
        std::printf("analysis fleet driver_year_again_median_ms %.1f\n", median(wall));
        std::printf("analysis fleet driver_year_again_median_cpu_ms %.1f\n", median(cpu));
        std::printf("analysis peak_rss_mb %.1f\n", peakRssMb());
    } catch (const DbError &e) {
        std::printf("analysis failed: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
