// End-to-end import of a folder of download files into a fresh embedded archive: detection,
// duplicate test, decoding, signature check, storage and archive copy for each file, exactly
// as "Carica da Cartella" and `cronarca import` run them. One figure per line.

#include "CardFiles.h"
#include "archive/ArchiveCreator.h"
#include "import/ImportCommands.h"
#include "core/Interaction.h"
#include "archive/TUser.h"
#include "import/TachoImporter.h"
#include "archive/Tdm.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

// Synchronous 16 KiB writes per second of the disk under `dir`, now.
double syncWritesPerSecond(const QString &dir)
{
    const QByteArray path = (dir + QStringLiteral("/disk_probe")).toLocal8Bit();
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_DSYNC, 0600);
    if (fd < 0)
        return 0;
    const QByteArray block(16384, 'x');
    QElapsedTimer t;
    t.start();
    int n = 0;
    while (t.elapsed() < 1000 && n < 20000) {
        if (::pwrite(fd, block.constData(), size_t(block.size()), off_t(n % 64) * block.size()) != block.size())
            break;
        ++n;
    }
    const double secs = t.nsecsElapsed() / 1e9;
    ::close(fd);
    ::unlink(path.constData());
    return n / secs;
}

// Imports a folder; prints files per second and CPU milliseconds per file under `label` and
// returns the latter.
double timedFolder(const char *label, const QString &folder)
{
    const std::clock_t c0 = std::clock();
    QElapsedTimer t;
    t.start();
    ImportRun run = ImportCommands(tachoFileImporter()).caricaCartella(folder);
    const double secs = t.nsecsElapsed() / 1e9;
    const double cpuMs = 1000.0 * double(std::clock() - c0) / CLOCKS_PER_SEC;
    const int files = int(run.files.size());
    printf("import folder %s files %d\n", label, files);
    printf("import folder %s stored %d\n", label, run.imported);
    printf("import folder %s files_per_second %.1f\n", label, files / secs);
    printf("import folder %s cpu_ms_per_file %.1f\n", label, files ? cpuMs / files : 0.0);
    fflush(stdout);
    return files ? cpuMs / files : 0.0;
}

// Thirty drivers' cards of 300 days: their first import, then their next month's downloads
// into the same archive (270 days already stored, 30 new), with the disk's synchronous write
// rate measured in the same run.
void monthlyDownloads(const QString &work, const QStringList &cards)
{
    QByteArray sample;
    for (const QString &c : cards) {
        QFile in(c);
        if (!in.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = in.readAll();
        if (monthlyCard(bytes, 0, 1, work + QStringLiteral("/probe/x.DDD"))) {
            sample = bytes;
            break;
        }
    }
    if (sample.isEmpty()) {
        printf("import folder monthly: no sample card fits, skipped\n");
        return;
    }
    const QString first = work + QStringLiteral("/month1"), next = work + QStringLiteral("/month2");
    for (int n = 0; n < 30; ++n)
        if (!monthlyCard(sample, n + 1, 0, first + QStringLiteral("/M1_%1.DDD").arg(n, 2, 10, QChar(u'0'))) ||
            !monthlyCard(sample, n + 1, 1, next + QStringLiteral("/M2_%1.DDD").arg(n, 2, 10, QChar(u'0')))) {
            printf("import folder monthly: files not written\n");
            return;
        }
    const QString archive = work + QStringLiteral("/monthly/TACHO.FDB");
    ArchiveCreator::create(archive);
    Tdm data;
    data.openArchive(archive);
    data.LoadSettings();
    ActiveUser.uid = 1;
    ActiveUser.BackupDisabled = false;
    ActiveUser.BackupDir = work + QStringLiteral("/BACKUP_MONTHLY");
    printf("import folder disk_sync_writes_per_s %.0f\n", syncWritesPerSecond(work));
    timedFolder("cards300_first", first);
    timedFolder("cards300_next_month", next);
    printf("import folder disk_sync_writes_per_s %.0f\n", syncWritesPerSecond(work));
    data.DataModuleDestroy();
}

// The first download of 500 drivers' cards into one archive, in ten folders of 50: what a file
// costs when the archive holds 450 drivers against when it holds none.
void fleet500(const QString &work, const QStringList &cards)
{
    QByteArray sample;
    for (const QString &c : cards) {
        QFile in(c);
        if (in.open(QIODevice::ReadOnly) && monthlyCard(in.readAll(), 0, 0, work + QStringLiteral("/probe500/x.DDD"))) {
            in.seek(0);
            sample = in.readAll();
            break;
        }
    }
    if (sample.isEmpty()) {
        printf("import folder fleet500: no sample card fits, skipped\n");
        return;
    }
    constexpr int Batches = 10, PerBatch = 50;
    for (int n = 0; n < Batches * PerBatch; ++n)
        if (!monthlyCard(sample, n + 1, 0, work + QStringLiteral("/fleet500/%1/D%2.DDD").arg(n / PerBatch).arg(n, 3, 10, QChar(u'0')))) {
            printf("import folder fleet500: files not written\n");
            return;
        }
    const QString archive = work + QStringLiteral("/fleet500/TACHO.FDB");
    ArchiveCreator::create(archive);
    Tdm data;
    data.openArchive(archive);
    data.LoadSettings();
    ActiveUser.uid = 1;
    ActiveUser.BackupDisabled = true;
    printf("import folder disk_sync_writes_per_s %.0f\n", syncWritesPerSecond(work));
    std::vector<double> perFile;
    for (int b = 0; b < Batches; ++b) {
        const QByteArray label = QByteArrayLiteral("fleet500_batch") + QByteArray::number(b + 1);
        perFile.push_back(timedFolder(label.constData(), work + QStringLiteral("/fleet500/%1").arg(b)));
    }
    printf("import folder fleet500 first_50_cpu_ms_per_file %.1f\n", perFile.front());
    printf("import folder fleet500 last_50_cpu_ms_per_file %.1f\n", perFile.back());
    printf("import folder fleet500 last_over_first %.2f\n", perFile.front() > 0 ? perFile.back() / perFile.front() : 0.0);
    printf("import folder disk_sync_writes_per_s %.0f\n", syncWritesPerSecond(work));
    data.DataModuleDestroy();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString samples = QStringLiteral(CRONARCA_SAMPLES_DIR);
    QStringList sources, cards;
    for (const char *sub : {"/cards", "/vu"}) {
        QDirIterator it(samples + QLatin1String(sub), {QStringLiteral("*.DDD")}, QDir::Files);
        while (it.hasNext())
            sources << it.next();
    }
    for (const QString &s : sources)
        if (s.contains(QLatin1String("/cards/anon_card_")))
            cards << s;
    cards.sort();
    if (sources.isEmpty()) {
        printf("import folder: no sample files found, skipped\n");
        return 0;
    }
    // "fleet500": only the first downloads of 500 drivers.
    if (app.arguments().contains(QStringLiteral("fleet500"))) {
        QTemporaryDir work;
        ScriptedInteraction quiet;
        setUserInteraction(&quiet);
        fleet500(work.path(), cards);
        setUserInteraction(nullptr);
        return 0;
    }
    // "monthly": only the monthly card downloads.
    if (app.arguments().contains(QStringLiteral("monthly"))) {
        QTemporaryDir work;
        ScriptedInteraction quiet;
        setUserInteraction(&quiet);
        monthlyDownloads(work.path(), cards);
        setUserInteraction(nullptr);
        return 0;
    }
    sources.sort();

    QTemporaryDir work;
    const QString folder = work.path() + QStringLiteral("/downloads");
    // At least 200 files: the samples again and again under new names, each a full import.
    int n = 0;
    while (n < 200) {
        for (const QString &s : sources) {
            const QString to = folder + QStringLiteral("/%1/F%2_%3").arg(n / 50).arg(n, 4, 10, QLatin1Char('0')).arg(QFileInfo(s).fileName());
            QDir().mkpath(QFileInfo(to).absolutePath());
            QFile::copy(s, to);
            ++n;
        }
    }

    ScriptedInteraction quiet;
    setUserInteraction(&quiet);
    const QString archive = work.path() + QStringLiteral("/dati/TACHO.FDB");
    ArchiveCreator::create(archive);
    Tdm data;
    data.openArchive(archive);
    data.LoadSettings();
    ActiveUser.uid = 1;
    ActiveUser.BackupDisabled = false;
    ActiveUser.BackupDir = work.path() + QStringLiteral("/BACKUP");

    QElapsedTimer t;
    t.start();
    ImportRun run = ImportCommands(tachoFileImporter()).caricaCartella(folder);
    const double secs = t.nsecsElapsed() / 1e9;
    printf("import folder files %d\n", int(run.files.size()));
    printf("import folder stored %d\n", run.imported);
    printf("import folder seconds %.2f\n", secs);
    printf("import folder files_per_second %.1f\n", run.files.size() / secs);
    data.DataModuleDestroy();
    monthlyDownloads(work.path(), cards);
    fleet500(work.path(), cards);
    setUserInteraction(nullptr);
    return 0;
}
