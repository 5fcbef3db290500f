// The analysis of a driver-year end to end on a fresh embedded archive: a synthetic driver with
// a year of activity changes (about 20,000), vehicle uses and specific conditions, analysed as
// the reports run it (no work table written), and once more with the timeline written to
// TEST_ACT as `analyse --timeline` asks; then a fleet batch of 50 such drivers analysed one after
// the other, as a company's monthly run would. One figure per line.
//
// The synthetic year is the one of SyntheticDriver.h.

#include "BenchSupport.h"
#include "SyntheticDriver.h"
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

double peakRssMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0; // kilobytes on Linux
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
        std::printf("analysis driver_year timeline_rows %zu\n", engine.timeline().size());
        std::printf("analysis driver_year median_ms %.1f\n", median(wall));
        std::printf("analysis driver_year median_cpu_ms %.1f\n", median(cpu));

        // The same with the timeline written to its work table.
        {
            AnalysisEngine writing;
            writing.requestWorkTables(AnalysisEngine::TestAct);
            std::vector<double> w;
            for (int run = 0; run < Runs && ok; ++run)
                w.push_back(timedMs([&] {
                    writing.ResetRapportoLavoro();
                    ok = writing.ElaboraViolazioniDriver(1, from, to, lastDown, false, true);
                }));
            std::printf("analysis driver_year_writing_test_act median_ms %.1f\n", median(w));
        }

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
