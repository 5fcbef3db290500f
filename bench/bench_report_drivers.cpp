// The driver reports as the command line makes them, each command a program of its own (its
// time and peak memory its alone): the activity list of a driver-year (SyntheticDriver.h, about
// 20,000 timeline rows) to PDF, analysis included; 50 drivers with a month each into one PDF
// and into a file each; the working hours of the year. One figure per line.
//
// Goals: the driver-year under 2 s and 300 MB; the 50 driver-months into one PDF under 10 s.
// With a folder as argument the files written are kept there, the archive too (dati/TACHO.FDB,
// made anew).

#include "BenchSupport.h"
#include "SyntheticDriver.h"
#include "archive/ArchiveCreator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>

namespace {
constexpr int Drivers = 50;

void setLastDownload(int driver, TDateTime when)
{
    auto q = dm->creaQuery(QStringLiteral("UPDATE DRIVERS SET ULTIMO_DOWNLOAD = :D WHERE DRIVERS_ID = :ID"));
    q->setTimestamp(QStringLiteral("D"), when).setInt(QStringLiteral("ID"), driver);
    q->execute();
    dm->Transaction1().commitRetaining();
}

// The rows the program reported on its lines (", N rows").
int rowsPrinted(const QString &stdoutFile)
{
    QFile f(stdoutFile);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    int rows = 0;
    static const QRegularExpression re(QStringLiteral(", (\\d+) rows$"), QRegularExpression::MultilineOption);
    for (auto it = re.globalMatch(QString::fromUtf8(f.readAll())); it.hasNext();)
        rows += it.next().captured(1).toInt();
    return rows;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const BenchFolder folder(argc, argv);
    const QString &outDir = folder.out, &archive = folder.archive;
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/cronarca");

    // Driver 1: the year 2023 from Monday 2 January; drivers 2 to 51: March 2023.
    const TDateTime first = TDateTime::fromDate(2023, 1, 2), yearEnd = first.addDays(363);
    const TDateTime month = TDateTime::fromDate(2023, 3, 1), monthEnd = TDateTime::fromDate(2023, 3, 31);
    {
        Tdm tdm;
        try {
            ArchiveCreator::create(archive);
            tdm.openArchive(archive);
            tdm.LoadSettings();
            const double writeMs = timedMs([&] {
                writeDriver(1, YearBuilder(2001u, first, 364).build());
                for (int d = 2; d <= Drivers + 1; ++d)
                    writeDriver(d, YearBuilder(2000u + unsigned(d), month, 31).build());
            });
            std::printf("report_drivers fixture_write_s %.1f\n", writeMs / 1000.0);
            setLastDownload(1, yearEnd.addDays(1).addSecs(8 * 3600));
            for (int d = 2; d <= Drivers + 1; ++d)
                setLastDownload(d, monthEnd.addDays(1).addSecs(8 * 3600));
            if (!tdm.createAdminAccount(QStringLiteral("a-bench-password")))
                throw DbError(QStringLiteral("no administrator account"));
        } catch (const DbError &e) {
            std::printf("report_drivers failed to create the archive: %s\n", qPrintable(e.message()));
            return 1;
        }
        tdm.DataModuleDestroy(); // the program opens the archive itself
    }

    const auto report = [&](const char *name, const QStringList &drivers, TDateTime from, TDateTime to) {
        QStringList a = {QStringLiteral("--archive"), archive, QStringLiteral("report"), QLatin1String(name)};
        for (const QString &d : drivers)
            a << QStringLiteral("--driver") << d;
        return a << QStringLiteral("--from") << from.toItalianDate() << QStringLiteral("--to") << to.toItalianDate();
    };
    QStringList fifty;
    for (int d = 2; d <= Drivers + 1; ++d)
        fifty << QString::number(d);
    const QString files = QDir(outDir).filePath(QStringLiteral("per_driver"));
    struct Case {
        const char *name;
        QStringList args;
        QString output; // the file or folder written
    };
    const Case cases[] = {
        {"attivita_year_pdf", report("attivita", {QStringLiteral("1")}, first, yearEnd) << QStringLiteral("--out")
                                                                                          << QDir(outDir).filePath(QStringLiteral("year.pdf")),
         QDir(outDir).filePath(QStringLiteral("year.pdf"))},
        {"attivita_50_months_one_pdf", report("attivita", fifty, month, monthEnd) << QStringLiteral("--out")
                                                                                  << QDir(outDir).filePath(QStringLiteral("fifty.pdf")),
         QDir(outDir).filePath(QStringLiteral("fifty.pdf"))},
        {"attivita_50_months_out_dir", report("attivita", fifty, month, monthEnd) << QStringLiteral("--out-dir") << files, files},
        {"ore_year_pdf", report("ore", {QStringLiteral("1")}, first, yearEnd) << QStringLiteral("--out")
                                                                              << QDir(outDir).filePath(QStringLiteral("ore.pdf")),
         QDir(outDir).filePath(QStringLiteral("ore.pdf"))},
    };
    int failed = 0;
    for (const Case &c : cases) {
        const QString stdoutFile = QDir(outDir).filePath(QStringLiteral("%1.out").arg(QLatin1String(c.name)));
        const Run r = runChild(program, c.args, stdoutFile);
        if (!r.ok) {
            std::printf("report_drivers %s failed\n", c.name);
            ++failed;
            continue;
        }
        std::printf("report_drivers %s seconds %.2f\n", c.name, r.seconds());
        std::printf("report_drivers %s peak_rss_mb %.0f\n", c.name, r.maxRssMb);
        double mb = 0;
        if (QFileInfo(c.output).isDir())
            for (const QFileInfo &f : QDir(c.output).entryInfoList(QDir::Files))
                mb += sizeMb(f.filePath());
        else
            mb = sizeMb(c.output);
        std::printf("report_drivers %s output_mb %.2f\n", c.name, mb);
        if (const int rows = rowsPrinted(stdoutFile))
            std::printf("report_drivers %s rows %d\n", c.name, rows);
        std::fflush(stdout);
    }
    return failed == 0 ? 0 : 1;
}
