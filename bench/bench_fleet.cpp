// The fleet archive (FleetArchive.h: 50 drivers, a year each): the engine's first attach in a
// process, the analysis of one driver for a month and for a year with the archive attached
// (and the records the engine read for it), the same analysis as a whole `cronarca analyse`
// process, and 50 infringement reports of a driver-year each into one PDF by one command (and
// as 50 processes). One figure per line.
//
// "bench_fleet quick" leaves the reports out; "bench_fleet reports" measures only them.

#include "BenchSupport.h"
#include "FleetArchive.h"
#include "analysis/AnalysisEngine.h"
#include "analysis/TLuoghiRegistrati.h"
#include "archive/db/Statement.h"
#include "archive/db/Transaction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

namespace {

constexpr int Runs = 5;
constexpr int Driver = 25;

// Records the engine has read for this attachment so far (through an index or in order).
int64_t recordReads()
{
    Transaction t(dm->Database1());
    Statement q(t, QStringLiteral("SELECT R.MON$RECORD_IDX_READS + R.MON$RECORD_SEQ_READS FROM MON$ATTACHMENTS A "
                                  "JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = A.MON$STAT_ID "
                                  "WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION"));
    q.execute();
    const int64_t n = q.next() ? q.asInt64(0) : 0;
    t.commit();
    return n;
}

struct Analysed {
    double wallMs = 0, cpuMs = 0;
    int64_t reads = 0;
};

Analysed analyse(TDateTime from, TDateTime to)
{
    std::vector<double> wall, cpu;
    int64_t reads = 0;
    for (int run = 0; run < Runs; ++run) {
        AnalysisEngine engine;
        const int64_t r0 = recordReads();
        bool ok = false;
        wall.push_back(timedMs(
            [&] {
                engine.ResetRapportoLavoro();
                ok = engine.ElaboraViolazioniDriver(Driver, from, to, FleetArchive::lastDownload(), false, true);
            },
            &cpu));
        reads = recordReads() - r0;
        if (!ok)
            std::printf("fleet analysis failed: %s\n", qPrintable(engine.failure()));
    }
    return {median(wall), median(cpu), reads};
}

void processFigures(const char *subject, const std::vector<std::string> &args, int runs = Runs)
{
    runOnce(args); // warm the page cache
    std::vector<double> wall, cpu;
    for (int i = 0; i < runs; ++i) {
        const Run r = runOnce(args);
        if (!r.ok) {
            std::printf("fleet %s failed\n", subject);
            return;
        }
        wall.push_back(r.wallMs);
        cpu.push_back(r.cpuMs);
    }
    std::printf("fleet %s median_wall_ms %.1f\n", subject, median(wall));
    std::printf("fleet %s median_cpu_ms %.1f\n", subject, median(cpu));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool quick = app.arguments().contains(QStringLiteral("quick"));
    const bool reportsOnly = app.arguments().contains(QStringLiteral("reports"));
    // The fleet is built (when needed) by a process of its own, so that this one's first attach
    // is the engine's start.
    if (app.arguments().contains(QStringLiteral("build")))
        return FleetArchive::ensure().isEmpty() ? 1 : 0;
    QElapsedTimer ready;
    ready.start();
    if (!runOnce({programFolder() + "bench_fleet", "build"}).ok)
        return 1;
    const QString archive = FleetArchive::path();
    std::printf("fleet archive_ready_s %.1f\n", ready.nsecsElapsed() / 1e9);

    const TDateTime from = FleetArchive::firstDay(), to = FleetArchive::lastDay();
    const TDateTime june = TDateTime::fromDate(2023, 6, 1), juneEnd = TDateTime::fromDate(2023, 6, 30);
    const std::string bin = programFolder(), cli = bin + "cronarca", db = archive.toStdString();
    if (!reportsOnly) {
        Tdm data;
        // The first attach of the process loads the engine.
        const double firstAttach = timedMs([&] { data.openArchive(archive); });
        data.DataModuleDestroy();
        const double again = timedMs([&] { data.openArchive(archive); });
        std::printf("fleet engine_first_attach_ms %.1f\n", firstAttach);
        std::printf("fleet engine_attach_again_ms %.1f\n", again);
        data.LoadSettings();
        {
            auto q = dm->creaQuery(QStringLiteral("SELECT COUNT(*) FROM DRIVER_ACT"));
            q->execute();
            std::printf("fleet activity_rows %lld\n", q->next() ? static_cast<long long>(q->asInt64(0)) : 0LL);
        }

        // A month of one driver's places, as the working hours read them.
        const int64_t p0 = recordReads();
        const TLuoghiRegistrati places(TLuoghiRegistrati::Driver, Driver, june, juneEnd.addDays(1));
        std::printf("fleet places_month_rows %zu\n", places.countryList.size());
        std::printf("fleet places_month_record_reads %lld\n", static_cast<long long>(recordReads() - p0));

        const Analysed year = analyse(from, to);
        const Analysed month = analyse(june, juneEnd);
        std::printf("fleet analysis_year median_ms %.1f\n", year.wallMs);
        std::printf("fleet analysis_year median_cpu_ms %.1f\n", year.cpuMs);
        std::printf("fleet analysis_year record_reads %lld\n", static_cast<long long>(year.reads));
        std::printf("fleet analysis_month median_ms %.1f\n", month.wallMs);
        std::printf("fleet analysis_month median_cpu_ms %.1f\n", month.cpuMs);
        std::printf("fleet analysis_month record_reads %lld\n", static_cast<long long>(month.reads));
        std::printf("fleet analysis_month_over_year %.2f\n", year.wallMs > 0 ? month.wallMs / year.wallMs : 0.0);
        data.DataModuleDestroy();
        std::fflush(stdout);

        const std::string driver = std::to_string(Driver);
        processFigures("settings_process", {cli, "--archive", db, "settings", "FUSOORARIO"});
        processFigures("analyse_year_process", {cli, "--archive", db, "analyse", "--driver", driver, "--from",
                                                from.toItalianDate().toStdString(), "--to", to.toItalianDate().toStdString()});
        processFigures("analyse_year_infringements_process",
                       {cli, "--archive", db, "analyse", "--driver", driver, "--from", from.toItalianDate().toStdString(),
                        "--to", to.toItalianDate().toStdString(), "--infringements"});
    }
    if (quick)
        return 0;

    // 50 infringement reports of a driver-year into one PDF with one command (one engine start,
    // one attachment), beside the same reports as 50 processes, as a script made them while the
    // command took one driver.
    QTemporaryDir out;
    std::vector<std::string> all{cli, "--archive", db, "report", "violazioni"};
    for (int id = 1; id <= FleetArchive::Drivers; ++id)
        all.insert(all.end(), {"--driver", std::to_string(id)});
    const std::string onePdf = (out.path() + QStringLiteral("/V50.pdf")).toStdString();
    all.insert(all.end(), {"--from", from.toItalianDate().toStdString(), "--to", to.toItalianDate().toStdString(), "--out", onePdf});
    const std::string lines = (out.path() + QStringLiteral("/V50.out")).toStdString();
    const Run one = runProgram(all, lines, true);
    if (!one.ok) {
        std::printf("fleet reports_50_one_pdf failed\n");
    } else {
        int pages = 0, reports = 0;
        QFile listed(QString::fromStdString(lines));
        if (listed.open(QIODevice::ReadOnly))
            for (const QByteArray &line : listed.readAll().split('\n')) {
                // "FILE: IDENT NAME: N pages, M infringements"
                const qsizetype at = line.lastIndexOf(" pages, ");
                const qsizetype colon = line.lastIndexOf(": ", at);
                if (at < 0 || colon < 0)
                    continue;
                pages += line.mid(colon + 2, at - colon - 2).toInt();
                ++reports;
            }
        std::printf("fleet reports_50_one_pdf reports %d\n", reports);
        std::printf("fleet reports_50_one_pdf pages %d\n", pages);
        std::printf("fleet reports_50_one_pdf total_s %.1f\n", one.seconds());
        std::printf("fleet reports_50_one_pdf cpu_s %.1f\n", one.cpuMs / 1000.0);
        std::printf("fleet reports_50_one_pdf peak_rss_mb %.0f\n", one.maxRssMb);
        std::printf("fleet reports_50_one_pdf output_mb %.2f\n", sizeMb(QString::fromStdString(onePdf)));
        std::printf("fleet reports_50_one_pdf over_10_s_target %.2f\n", one.seconds() / 10.0);
    }
    std::fflush(stdout);

    QElapsedTimer t;
    t.start();
    int written = 0;
    double cpuMs = 0;
    for (int id = 1; id <= FleetArchive::Drivers; ++id) {
        const Run r = runOnce({cli, "--archive", db, "report", "violazioni", "--driver", std::to_string(id), "--from",
                               from.toItalianDate().toStdString(), "--to", to.toItalianDate().toStdString(), "--out",
                               (out.path() + QStringLiteral("/V%1.pdf").arg(id)).toStdString()});
        written += r.ok ? 1 : 0;
        cpuMs += r.cpuMs;
    }
    std::printf("fleet reports_50_as_processes written %d\n", written);
    std::printf("fleet reports_50_as_processes total_s %.1f\n", t.nsecsElapsed() / 1e9);
    std::printf("fleet reports_50_as_processes cpu_s %.1f\n", cpuMs / 1000.0);
    return 0;
}
