#include "import/ImportCommands.h"

#include "core/AppPaths.h"
#include "import/ArchiveExtractor.h"
#include "core/Constants.h"
#include "core/Interaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>
#include <vector>

namespace {
// Extracted archives live in their own temporary folders until the import is over.
class Extractions {
public:
    // Extracts one archive; its files are appended to extracted. Problems are told to the user.
    void extract(const QString &archivePath, QStringList &extracted)
    {
        auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/cronarca_zip_XXXXXX"));
        if (!dir->isValid()) {
            userInteraction().warning(QStringLiteral("Impossibile creare una cartella temporanea per %1: %2")
                                          .arg(archivePath, dir->errorString()));
            return;
        }
        const ExtractResult r = ArchiveExtractor().extract(archivePath, dir->path());
        extracted << r.files;
        if (!r.refused.isEmpty())
            userInteraction().warning(QStringLiteral("Nell'archivio %1 sono stati ignorati dei file con percorsi non sicuri:\n%2")
                                          .arg(QFileInfo(archivePath).fileName(), r.refused.join(u'\n')));
        if (!r.ok)
            userInteraction().warning(r.message);
        m_dirs.push_back(std::move(dir));
    }

private:
    std::vector<std::unique_ptr<QTemporaryDir>> m_dirs;
};

QStringList readerFiles(const QString &folder)
{
    QStringList files;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo &fi : entries)
        if (!fi.isSymLink() && fi.fileName().endsWith(QLatin1String(".DDD"), Qt::CaseInsensitive))
            files << fi.absoluteFilePath();
    return files;
}
} // namespace

QString installationSettingsPath()
{
    const QString local = workdir() + QStringLiteral("cronarca.ini");
    if (QFileInfo::exists(local))
        return local;
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/cronarca.ini");
}

CardReaderSettings loadCardReaderSettings()
{
    QSettings ini(installationSettingsPath(), QSettings::IniFormat);
    CardReaderSettings s;
    s.program = ini.value(QStringLiteral("LettoreCarte/Programma")).toString();
    s.arguments = ini.value(QStringLiteral("LettoreCarte/Argomenti")).toStringList();
    s.folder = ini.value(QStringLiteral("LettoreCarte/Cartella"), workdir() + QStringLiteral("lettore")).toString();
    return s;
}

void saveCardReaderSettings(const CardReaderSettings &s)
{
    QSettings ini(installationSettingsPath(), QSettings::IniFormat);
    ini.setValue(QStringLiteral("LettoreCarte/Programma"), s.program);
    ini.setValue(QStringLiteral("LettoreCarte/Argomenti"), s.arguments);
    ini.setValue(QStringLiteral("LettoreCarte/Cartella"), s.folder);
}

bool ExecuteAndWait(const QString &program, const QStringList &arguments, QString *error)
{
    QProcess p;
    p.setProgram(program.trimmed());
    p.setArguments(arguments);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start();
    if (!p.waitForStarted(10000)) {
        if (error)
            *error = p.errorString();
        return false;
    }
    while (!p.waitForFinished(10))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (p.exitStatus() != QProcess::NormalExit) {
        if (error)
            *error = p.errorString();
        return false;
    }
    return true;
}

ImportRun ImportCommands::runAndSummarise(const QStringList &files)
{
    ImportRun run = runImportFrame(files, m_importer);
    if (files.size() > 1 && importSummaryView())
        importSummaryView()->showSummary(QStringLiteral("Riepilogo importazione files ..."), summaryLines(run));
    return run;
}

ImportRun ImportCommands::actCaricaDaFileExecute()
{
    const QStringList chosen = userInteraction().chooseOpenFiles(QStringLiteral("Carica da file"), QString(), QString());
    if (chosen.isEmpty())
        return {};
    return caricaFiles(chosen);
}

ImportRun ImportCommands::caricaFiles(const QStringList &chosen)
{
    Extractions extractions;
    QStringList list, extracted;
    for (const QString &f : chosen) {
        if (ArchiveExtractor::isArchiveName(f))
            extractions.extract(f, extracted);
        else
            list << f;
    }
    list << extracted;
    return runAndSummarise(list);
}

ImportRun ImportCommands::actCaricaDaCartellaExecute()
{
    const QString folder = userInteraction().chooseFolder(QStringLiteral("Carica da Cartella"), QString());
    if (folder.isEmpty())
        return {};
    return caricaCartella(folder);
}

ImportRun ImportCommands::caricaCartella(const QString &folder)
{
    QStringList list;
    AddRecursiveFiles(folder, list);
    return runAndSummarise(list);
}

ImportRun ImportCommands::actLettoreExecute() { return lettoreCarte(loadCardReaderSettings()); }

ImportRun ImportCommands::lettoreCarte(const CardReaderSettings &settings)
{
    if (settings.program.trimmed().isEmpty()) {
        userInteraction().warning(QStringLiteral("Il programma del lettore carte non è configurato."));
        return {};
    }
    QString why;
    if (!ExecuteAndWait(settings.program, settings.arguments, &why)) {
        userInteraction().warning(
            QStringLiteral("Impossibile eseguire il programma del lettore carte %1: %2").arg(settings.program, why));
        return {};
    }
    const QStringList files = readerFiles(settings.folder);
    if (files.isEmpty())
        return {};
    ImportRun run = runAndSummarise(files);
    // Only what is safely in the archive leaves the reader's folder; everything else stays.
    for (qsizetype i = 0; i < files.size(); ++i) {
        const FileOutcome &o = run.outcomes[size_t(i)];
        const bool stored = o.code == TACHO_SUCCESSFULL || o.code == TACHO_SIGNATURE_FAILURE1 || o.code == TACHO_HAS_IMPORTED;
        const bool kept = !o.archivedCopy.isEmpty() ? QFileInfo::exists(o.archivedCopy) : o.contentInArchive;
        if (stored && kept)
            QFile::remove(files[i]);
    }
    return run;
}

ImportRun ImportCommands::importPaths(const QStringList &paths)
{
    Extractions extractions;
    QStringList list, extracted;
    for (const QString &p : paths) {
        const QFileInfo fi(p);
        if (fi.isDir())
            AddRecursiveFiles(p, list);
        else if (ArchiveExtractor::isArchiveName(p) && fi.isFile())
            extractions.extract(p, extracted);
        else
            list << p;
    }
    list << extracted;
    return runAndSummarise(list);
}
