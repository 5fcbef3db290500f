// The speed reports as the command line makes them, over a vehicle whose unit recorded a whole
// day of detailed speed (a block of 60 speeds every minute, the most a day can hold): the
// per-second report of that day as PDF (86,400 rows and the speed line) and as .xlsx, and the
// per-minute report of the day. Each command runs as a program of its own, so that its time,
// its peak memory and the size of what it wrote are its alone. One figure per line.
//
// Goal: the per-second day under 2 s and 300 MB.
// With a folder as argument the files written are kept there, the archive too (dati/TACHO.FDB,
// made anew).

#include "BenchSupport.h"
#include "archive/ArchiveCreator.h"
#include "archive/Tdm.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <random>

namespace {

const TDateTime Day = TDateTime::fromDate(2024, 3, 5);

// A day of driving: the speed wanders between standstill and 90 km/h, second by second.
void writeSpeedDay()
{
    dm->creaQuery(QStringLiteral("INSERT INTO VEHICLES (VEHICLES_ID, VEHICLE_IDENTIFICATION_NUMBER, VEHICLE_REGISTRATION_NATION, "
                                 "VEHICLE_REGISTRATION_NUMBER) VALUES (1, 'ZFA00000000000001', 26, 'AB123CD')"))
        ->execute();
    auto q = dm->creaQuery(QStringLiteral("INSERT INTO VEHICLE_SPEED (VEHICLE_OVERVIEW_ID, VRN, BEGIN_TIME, AVERAGE_SPEED, MAX_SPEED, "
                                          "MIN_SPEED, DETAIL_SPEED) VALUES (1, 'AB123CD', :T, :AVG, :MAX, :MIN, :D)"));
    std::mt19937 rng(11);
    int v = 0;
    for (int minute = 0; minute < 1440; ++minute) {
        QString detail;
        int lo = 255, hi = 0, sum = 0;
        for (int s = 0; s < 60; ++s) {
            v = std::clamp(v + std::uniform_int_distribution<int>(-3, 3)(rng), 0, 90);
            detail += QStringLiteral("%1").arg(v, 2, 16, QChar(u'0')).toUpper();
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            sum += v;
        }
        q->setTimestamp(QStringLiteral("T"), Day.addSecs(minute * 60));
        q->setInt(QStringLiteral("AVG"), sum / 60);
        q->setInt(QStringLiteral("MAX"), hi);
        q->setInt(QStringLiteral("MIN"), lo);
        q->setText(QStringLiteral("D"), detail);
        q->execute();
    }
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
    {
        Tdm tdm;
        try {
            ArchiveCreator::create(archive);
            tdm.openArchive(archive);
            tdm.LoadSettings();
            writeSpeedDay();
            if (!tdm.createAdminAccount(QStringLiteral("a-bench-password")))
                throw DbError(QStringLiteral("no administrator account"));
        } catch (const DbError &e) {
            std::printf("report_velocita failed to create the archive: %s\n", qPrintable(e.message()));
            return 1;
        }
        tdm.DataModuleDestroy(); // the program opens the archive itself
    }

    const auto report = [&](const char *name, const QString &file) {
        return QStringList{QStringLiteral("--archive"), archive,          QStringLiteral("report"), QString::fromLatin1(name),
                           QStringLiteral("--vehicle"), QStringLiteral("AB123CD"), QStringLiteral("--from"), Day.toItalianDate(),
                           QStringLiteral("--out"),     QDir(outDir).filePath(file)};
    };
    const struct {
        const char *name, *command, *file;
    } cases[] = {
        {"seconds_day_pdf", "velocita-sec", "secondi.pdf"},
        {"seconds_day_xlsx", "velocita-sec", "secondi.xlsx"},
        {"minutes_day_pdf", "velocita", "minuti.pdf"},
    };
    int failed = 0;
    for (const auto &c : cases) {
        const QString file = QDir(outDir).filePath(QLatin1String(c.file));
        const Run r = runChild(program, report(c.command, QLatin1String(c.file)),
                                    QDir(outDir).filePath(QStringLiteral("%1.out").arg(QLatin1String(c.name))));
        if (!r.ok) {
            std::printf("report_velocita %s failed\n", c.name);
            ++failed;
            continue;
        }
        std::printf("report_velocita %s seconds %.2f\n", c.name, r.seconds());
        std::printf("report_velocita %s peak_rss_mb %.0f\n", c.name, r.maxRssMb);
        std::printf("report_velocita %s output_mb %.2f\n", c.name, sizeMb(file));
        std::fflush(stdout);
    }
    return failed == 0 ? 0 : 1;
}
