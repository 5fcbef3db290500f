// The activity chart and the timeline of long periods, as the command line makes them: a
// synthetic driver with ten years of activity (SyntheticDriver.h) and one with a year of it and
// a download twenty years later. Each command runs as a program of its own, so that its time,
// its peak memory and the size of what it wrote are its alone. One figure per line.
//
//   report grafico, a driver-year and ten years (PDF), ten years as .xlsx, the year with the
//   far-off download (every day after the last record is a day without data);
//   analyse --timeline of ten years (the JSON on stdout).
//
// Goals: any period within 300 MB; the PDF of a year under 1 MB.
// With a folder as argument the files written are kept there, the archive too (dati/TACHO.FDB,
// made anew).

#include "BenchSupport.h"
#include "SyntheticDriver.h"
#include "archive/ArchiveCreator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

void setLastDownload(int driver, TDateTime when)
{
    auto q = dm->creaQuery(QStringLiteral("UPDATE DRIVERS SET ULTIMO_DOWNLOAD = :D WHERE DRIVERS_ID = :ID"));
    q->setTimestamp(QStringLiteral("D"), when).setInt(QStringLiteral("ID"), driver);
    q->execute();
    dm->Transaction1().commitRetaining();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const BenchFolder folder(argc, argv);
    const QString &outDir = folder.out, &archive = folder.archive;
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/cronarca");

    // Ten years from Monday 6 January 2014; the year of driver 2 is the first of them.
    constexpr int TenYears = 3652;
    const TDateTime first = TDateTime::fromDate(2014, 1, 6);
    const TDateTime yearEnd = first.addDays(364), decadeEnd = first.addDays(TenYears - 1);
    {
        Tdm tdm;
        try {
            ArchiveCreator::create(archive);
            tdm.openArchive(archive);
            tdm.LoadSettings();
            const double writeMs = timedMs([&] {
                writeDriver(1, YearBuilder(1001u, first, TenYears).build());
                writeDriver(2, YearBuilder(1002u, first).build());
            });
            std::printf("report_grafico fixture_write_s %.1f\n", writeMs / 1000.0);
            setLastDownload(1, decadeEnd.addDays(1).addSecs(8 * 3600));
            setLastDownload(2, yearEnd.addDays(20 * 365));
            if (!tdm.createAdminAccount(QStringLiteral("a-bench-password")))
                throw DbError(QStringLiteral("no administrator account"));
        } catch (const DbError &e) {
            std::printf("report_grafico failed to create the archive: %s\n", qPrintable(e.message()));
            return 1;
        }
        tdm.DataModuleDestroy(); // the program opens the archive itself
    }

    const auto date = [](TDateTime t) { return t.toItalianDate(); };
    struct Case {
        const char *name;
        QStringList args;
        QString output; // the file written; empty: the standard output
    };
    const QString base = QStringLiteral("--archive");
    const auto report = [&](const char *driver, TDateTime to, const QString &file) {
        QStringList a = {base, archive, QStringLiteral("report"), QStringLiteral("grafico"), QStringLiteral("--driver"),
                         QString::fromLatin1(driver), QStringLiteral("--from"), date(first)};
        if (!to.isZero())
            a << QStringLiteral("--to") << date(to);
        return a << QStringLiteral("--out") << QDir(outDir).filePath(file);
    };
    const Case cases[] = {
        {"year_pdf", report("1", yearEnd, QStringLiteral("year.pdf")), QDir(outDir).filePath(QStringLiteral("year.pdf"))},
        {"ten_years_pdf", report("1", decadeEnd, QStringLiteral("ten_years.pdf")),
         QDir(outDir).filePath(QStringLiteral("ten_years.pdf"))},
        {"ten_years_xlsx", report("1", decadeEnd, QStringLiteral("ten_years.xlsx")),
         QDir(outDir).filePath(QStringLiteral("ten_years.xlsx"))},
        {"far_download_pdf", report("2", TDateTime(), QStringLiteral("far_download.pdf")),
         QDir(outDir).filePath(QStringLiteral("far_download.pdf"))},
        {"timeline_ten_years",
         {base, archive, QStringLiteral("analyse"), QStringLiteral("--driver"), QStringLiteral("1"), QStringLiteral("--from"),
          date(first), QStringLiteral("--to"), date(decadeEnd), QStringLiteral("--timeline")},
         QString()},
    };
    int failed = 0;
    for (const Case &c : cases) {
        const QString stdoutFile = QDir(outDir).filePath(QStringLiteral("%1.out").arg(QLatin1String(c.name)));
        const Run r = runChild(program, c.args, stdoutFile);
        if (!r.ok) {
            std::printf("report_grafico %s failed\n", c.name);
            ++failed;
            continue;
        }
        std::printf("report_grafico %s seconds %.1f\n", c.name, r.seconds());
        std::printf("report_grafico %s peak_rss_mb %.0f\n", c.name, r.maxRssMb);
        std::printf("report_grafico %s output_mb %.2f\n", c.name, sizeMb(c.output.isEmpty() ? stdoutFile : c.output));
        std::fflush(stdout);
    }
    return failed == 0 ? 0 : 1;
}
