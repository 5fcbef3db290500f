// End-to-end import of a folder of download files into a fresh embedded archive: detection,
// duplicate test, decoding, signature check, storage and archive copy for each file, exactly
// as "Carica da Cartella" and `cronarca import` run them. One figure per line.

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

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString samples = QStringLiteral(CRONARCA_SAMPLES_DIR);
    QStringList sources;
    for (const char *sub : {"/cards", "/vu"}) {
        QDirIterator it(samples + QLatin1String(sub), {QStringLiteral("*.DDD")}, QDir::Files);
        while (it.hasNext())
            sources << it.next();
    }
    if (sources.isEmpty()) {
        printf("import folder: no sample files found, skipped\n");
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
    setUserInteraction(nullptr);
    return 0;
}
