// The company view over the fleet archive (FleetArchive.h: 50 drivers, a year each): the fleet
// analysis of every driver over the year on one worker (one after the other, the program's
// connection), on two workers and on the ideal number (one per core, at most eight; each
// worker with its attachment), the report
// "Riepilogo violazioni" with the previous year beside it, and the same as a whole
// `cronarca report riepilogo-violazioni` process. One figure per line.
//
// Targets: two workers at most 0.6 of one worker's time; the whole 50-driver year under 10 s.

#include "BenchSupport.h"
#include "FleetArchive.h"
#include "ProcessRun.h"
#include "analysis/FleetAnalysis.h"
#include "archive/DriverSubject.h"
#include "reports/ReportFunctions.h"
#include "reports/RiepilogoViolazioni.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <thread>

namespace {

constexpr int Runs = 3;

std::vector<FleetDriver> fleetDrivers(const std::vector<DriverSubject> &drivers)
{
    std::vector<FleetDriver> out;
    for (const DriverSubject &d : drivers)
        out.push_back({d.drvId, d.name(), d.lastDownload});
    return out;
}

// Median wall and CPU time of the year's analysis of every driver on `workers`.
void companyView(const std::vector<FleetDriver> &drivers, int workers, double &wallMs, double &cpuMs, int &completed)
{
    std::vector<double> wall, cpu;
    for (int run = 0; run < Runs; ++run) {
        FleetOutcome out;
        wall.push_back(timedMs(
            [&] {
                out = FleetAnalysis(workers).run(drivers, {{FleetArchive::firstDay(), FleetArchive::lastDay()}},
                                                 QStringLiteral("Riepilogo violazioni"));
            },
            &cpu));
        completed = 0;
        for (const auto &f : out.figures)
            completed += f[0].completed ? 1 : 0;
    }
    wallMs = median(wall);
    cpuMs = median(cpu);
}

} // namespace

int main(int argc, char **argv)
{
    // The report draws its pages: no screen is needed for that.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (!runOnce({programFolder() + "bench_fleet", "build"}).ok) {
        std::printf("company_view fleet archive not built\n");
        return 1;
    }
    const QString archive = FleetArchive::path();
    const int cores = FleetAnalysis::idealWorkers();
    std::printf("company_view cores %u ideal_workers %d\n", std::thread::hardware_concurrency(), cores);
    {
        Tdm data;
        data.openArchive(archive);
        data.LoadSettings();
        const std::vector<DriverSubject> subjects = driversWithCard();
        const std::vector<FleetDriver> drivers = fleetDrivers(subjects);
        std::printf("company_view drivers %zu\n", drivers.size());
        double one = 0, two = 0, all = 0, cpuOne = 0, cpuTwo = 0, cpuAll = 0;
        int done1 = 0, done2 = 0, doneAll = 0;
        companyView(drivers, 1, one, cpuOne, done1);
        companyView(drivers, 2, two, cpuTwo, done2);
        companyView(drivers, cores, all, cpuAll, doneAll);
        std::printf("company_view year_1_worker median_s %.2f (cpu %.2f s, %d drivers analysed)\n", one / 1000, cpuOne / 1000, done1);
        std::printf("company_view year_2_workers median_s %.2f (cpu %.2f s, %d drivers analysed)\n", two / 1000, cpuTwo / 1000, done2);
        std::printf("company_view year_%d_workers median_s %.2f (cpu %.2f s, %d drivers analysed)\n", cores, all / 1000,
                    cpuAll / 1000, doneAll);
        std::printf("company_view two_workers_over_one %.2f (target at most 0.60)\n", one > 0 ? two / one : 0.0);
        std::printf("company_view all_workers_over_one %.2f\n", one > 0 ? all / one : 0.0);

        // The report: the year and the year before (no data there), the chart and the table.
        ReportEngine rep;
        installReportFunctions(rep);
        std::vector<double> wall;
        for (int run = 0; run < Runs; ++run) {
            RiepilogoViolazioni r;
            bool stopped = false;
            wall.push_back(timedMs([&] {
                r.riepilogoViolazioni(subjects, FleetArchive::firstDay(), FleetArchive::lastDay(), stopped, rep, 2);
            }));
        }
        std::printf("company_view report_2_workers median_s %.2f\n", median(wall) / 1000);
        data.DataModuleDestroy();
    }
    std::fflush(stdout);

    // The whole command, as a script runs it, with one worker per core and with two.
    QTemporaryDir out;
    const std::string cli = programFolder() + "cronarca";
    for (const char *workers : {"2", "0"}) {
        std::vector<std::string> args = {cli, "--archive", archive.toStdString(), "report", "riepilogo-violazioni", "--all",
                                         "--from", FleetArchive::firstDay().toItalianDate().toStdString(), "--to",
                                         FleetArchive::lastDay().toItalianDate().toStdString(), "--out",
                                         (out.path() + QStringLiteral("/riepilogo.pdf")).toStdString()};
        if (std::string(workers) != "0")
            args.insert(args.end(), {"--workers", workers});
        std::vector<double> wall, cpu;
        for (int run = 0; run < Runs; ++run) {
            const Run r = runOnce(args);
            if (!r.ok) {
                std::printf("company_view report process failed\n");
                return 1;
            }
            wall.push_back(r.wallMs);
            cpu.push_back(r.cpuMs);
        }
        std::printf("company_view report_process_%s_workers median_s %.2f (cpu %.2f s)\n",
                    std::string(workers) == "0" ? "all" : workers, median(wall) / 1000, median(cpu) / 1000);
    }
    return 0;
}
