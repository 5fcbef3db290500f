/*
 * Each command turns its input into an ImportList and hands it to runAndSummarise, which wraps the
 * importer so that failed items yield ready-made outcomes and then passes the list to
 * runImportFrame. Archives are unpacked first by Extractions, which also registers the name each
 * temporary file is recorded under. That object has to outlive runAndSummarise, because the files
 * are read and their names looked up during the run. The card reader command first runs an outside
 * program, then removes from its folder the files whose outcome shows them kept. Reader settings
 * and index statistics are handled here too.
 */
#include "import/ImportCommands.h"

#include "archive/IndexStatistics.h"
#include "archive/Tdm.h"
#include "core/AppPaths.h"
#include "import/ArchiveExtractor.h"
#include "core/Constants.h"
#include "core/Interaction.h"
#include "core/UserSettings.h"
#include "core/FileAccess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>
#include <vector>

// What a command will import: files to read, and items that failed before they could be
// (an archive or entry that could not be unpacked, a folder that could not be read), each
// with its reason. They all appear in the outcome, counted, in the order they were met.
struct ImportList {
    // Holds the failed names as well as the readable files, so each key of failed must also be in
    // paths or its reason is not reported.
    QStringList paths;
    QHash<QString, QString> failed; // path or name -> reason

    void addFailed(const QString &name, const QString &reason)
    {
        paths << name;
        failed.insert(name, reason);
    }
};

namespace {
// Extracted archives live in their own temporary folders until the import is over.
class Extractions {
public:
    // Runs before m_dirs is destroyed, so the names go first and the temporary folders after them.
    // The name table is shared by the whole process and is emptied completely, so only one
    // Extractions should be in use at a time.
    ~Extractions() { clearRecordedNames(); }

    // Extracts one archive; its files, and what could not be extracted (unsafe entries
    // included), are appended to extracted under the name "archive/entry".
    void extract(const QString &archivePath, ImportList &extracted)
    {
        // Made absolute so that the recorded name does not depend on the current directory.
        const QString archiveName = QFileInfo(archivePath).absoluteFilePath();
        auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/cronarca_zip_XXXXXX"));
        if (!dir->isValid()) {
            extracted.addFailed(archiveName, QStringLiteral("impossibile creare una cartella temporanea: %1")
                                                 .arg(dir->errorString()));
            return;
        }
        const ExtractResult r = ArchiveExtractor().extract(archivePath, dir->path());
        // files and entries run in parallel. Entry "x/1.DDD" of "/data/a.zip" is read from the
        // temporary folder but recorded as "/data/a.zip/x/1.DDD".
        for (qsizetype i = 0; i < r.files.size(); ++i) {
            setRecordedName(r.files[i], archiveName + u'/' + r.entries[i]);
            extracted.paths << r.files[i];
        }
        // An empty entry means the failure concerns the archive as a whole, so it is listed under
        // the archive's own name.
        for (const ExtractFailure &f : r.failures)
            extracted.addFailed(f.entry.isEmpty() ? archiveName : archiveName + u'/' + f.entry, f.reason);
        // Without this the folder would be deleted on return, before its files are read.
        m_dirs.push_back(std::move(dir));
    }

private:
    std::vector<std::unique_ptr<QTemporaryDir>> m_dirs;
};

void addFolder(const QString &folder, ImportList &list)
{
    QStringList unreadable;
    AddRecursiveFiles(folder, list.paths, &unreadable);
    for (const QString &u : unreadable) {
        // Each item is "path: reason". Cutting at the last separator keeps a path that itself
        // holds ": " whole: "/d/a: b: denied" gives "/d/a: b" and "denied".
        const qsizetype cut = u.lastIndexOf(QStringLiteral(": "));
        list.addFailed(u.left(cut), QStringLiteral("cartella non leggibile: %1").arg(u.mid(cut + 2)));
    }
}

// Looks at the top level of the folder only, unlike addFolder. Hidden files count and symbolic
// links do not; a missing folder gives an empty list.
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
    // Installed, the program folder is read-only and shared by every user: only the per-user file.
    const QString local = workdir() + QStringLiteral("cronarca.ini");
    // Without a local file the per-user path is returned, for saving as well as loading, so both
    // work on the same file.
    if (!installedLayout() && QFileInfo::exists(local))
        return local;
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/cronarca.ini");
}

CardReaderSettings loadCardReaderSettings()
{
    QSettings ini(installationSettingsPath(), QSettings::IniFormat);
    CardReaderSettings s;
    s.program = ini.value(QStringLiteral("LettoreCarte/Programma")).toString();
    s.arguments = ini.value(QStringLiteral("LettoreCarte/Argomenti")).toStringList();
    // The default holds only while the key is absent. saveCardReaderSettings writes the key, and
    // from then on the stored value counts.
    s.folder = ini.value(QStringLiteral("LettoreCarte/Cartella"), userDataFolder() + QStringLiteral("lettore")).toString();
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
    // The program's error output goes to this process's own error stream, while its standard
    // output is discarded below.
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start();
    // Blocks for up to ten seconds without handling events; error is optional and may be null.
    if (!p.waitForStarted(10000)) {
        if (error)
            *error = p.errorString();
        return false;
    }
    while (!p.waitForFinished(10))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Only a crash counts as failure here. A program that ends with a nonzero exit code still
    // gives true.
    if (p.exitStatus() != QProcess::NormalExit) {
        if (error)
            *error = p.errorString();
        return false;
    }
    return true;
}

namespace {
// Files between two looks at the index statistics during one import.
constexpr int StatisticsCheckFiles = 25;

void refreshIndexStatistics()
{
    // Imports can run without an open archive, and then there are no statistics to refresh.
    if (dm && dm->isOpen())
        IndexStatistics::refreshWhenGrown(dm->Database1());
}
} // namespace

ImportRun ImportCommands::runAndSummarise(const QStringList &files)
{
    // The failed table stays empty, so each path goes to the real importer.
    ImportList list;
    list.paths = files;
    return runAndSummarise(list);
}

ImportRun ImportCommands::runAndSummarise(const ImportList &list)
{
    const QStringList &files = list.paths;
    // Inner layer: an item with a recorded failure never reaches m_importer, which would try to
    // open a name that may be no file on disk.
    const FileImporter importOne = [&](const QString &path, int cnt, int total, bool show, bool &termina) {
        const auto failed = list.failed.constFind(path);
        if (failed == list.failed.cend())
            return m_importer(path, cnt, total, show, termina);
        FileOutcome o;
        // This code makes runImportFrame count the item among the generic errors.
        o.code = TACHO_UNDEFINED;
        o.reason = *failed;
        if (show) // alone, so no summary follows
            userInteraction().warning(QStringLiteral("%1: %2").arg(storableFileName(path), o.reason));
        return o;
    };
    int sinceCheck = 0;
    // Outer layer: reports each finished file and counts towards the next statistics check. With
    // 60 files the check runs after the 25th and the 50th, and once more after the run.
    const FileImporter importer = [&](const QString &path, int cnt, int total, bool show, bool &termina) {
        const FileOutcome o = importOne(path, cnt, total, show, termina);
        // A failed item already carries the name to show, so it is not looked up again.
        if (m_fileDone)
            m_fileDone(list.failed.contains(path) ? path : recordedNameOf(path), o);
        // A long import looks at the index statistics now and then: the plans of its own
        // statements depend on them.
        if (++sinceCheck >= StatisticsCheckFiles) {
            sinceCheck = 0;
            refreshIndexStatistics();
        }
        return o;
    };
    ImportRun run = runImportFrame(files, importer);
    refreshIndexStatistics();
    // Replaces the read paths by the recorded names before the summary is built. This must happen
    // while the caller's Extractions still exists, since its destructor clears the names.
    for (QString &f : run.files)
        f = list.failed.contains(f) ? f : recordedNameOf(f);
    // A single file gets no summary because the importer was told to show its own message. The
    // view may be null.
    if (files.size() > 1 && importSummaryView())
        importSummaryView()->showSummary(QStringLiteral("Riepilogo importazione files ..."), summaryLines(run));
    return run;
}

ImportRun ImportCommands::actCaricaDaFileExecute()
{
    const QStringList chosen =
        userInteraction().chooseOpenFiles(QStringLiteral("Carica da file"), lastFolder(FolderPurpose::Import), QString());
    // Cancelling the dialog gives an empty run, with no files and zero counters.
    if (chosen.isEmpty())
        return {};
    rememberFolder(FolderPurpose::Import, chosen.first());
    return caricaFiles(chosen);
}

ImportRun ImportCommands::caricaFiles(const QStringList &chosen)
{
    // Declared outside the loop so that the temporary folders last until runAndSummarise has
    // returned.
    Extractions extractions;
    // Two lists keep the unpacked files behind the directly chosen ones: choosing a.zip and b.DDD
    // imports b.DDD first, then the contents of a.zip.
    ImportList list, extracted;
    for (const QString &f : chosen) {
        if (ArchiveExtractor::isArchiveName(f))
            extractions.extract(f, extracted);
        else
            list.paths << f;
    }
    list.paths << extracted.paths;
    // The reasons must be merged along with the paths, or failed entries would be handed to the
    // importer as files.
    list.failed.insert(extracted.failed);
    return runAndSummarise(list);
}

ImportRun ImportCommands::actCaricaDaCartellaExecute()
{
    const QString folder = userInteraction().chooseFolder(QStringLiteral("Carica da Cartella"), lastFolder(FolderPurpose::Import));
    if (folder.isEmpty())
        return {};
    rememberFolder(FolderPurpose::Import, folder);
    return caricaCartella(folder);
}

ImportRun ImportCommands::caricaCartella(const QString &folder)
{
    ImportList list;
    // Archives inside the folder are not unpacked, since the walk collects .DDD files only.
    addFolder(folder, list);
    return runAndSummarise(list);
}

ImportRun ImportCommands::actLettoreExecute() { return lettoreCarte(loadCardReaderSettings()); }

ImportRun ImportCommands::lettoreCarte(const CardReaderSettings &settings)
{
    // ExecuteAndWait trims the program too, so a name of blanks counts as not configured.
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
    // Listed only after the program has ended. This list, not run.files, is used for the removal,
    // because run.files ends up holding recorded names.
    const QStringList files = readerFiles(settings.folder);
    if (files.isEmpty())
        return {};
    ImportRun run = runAndSummarise(files);
    // Only what is safely in the archive leaves the reader's folder; everything else stays.
    for (qsizetype i = 0; i < files.size(); ++i) {
        // Outcomes are matched by position; runImportFrame keeps one per file even when the user
        // stops early.
        const FileOutcome &o = run.outcomes[size_t(i)];
        const bool stored = o.code == TACHO_SUCCESSFULL || o.code == TACHO_SIGNATURE_FAILURE1 || o.code == TACHO_HAS_IMPORTED;
        // When a copy path is given, that copy must exist on disk at this moment; contentInArchive
        // counts only when there is no path. A stored file whose copy has gone missing therefore
        // stays in the reader's folder.
        const bool kept = !o.archivedCopy.isEmpty() ? QFileInfo::exists(o.archivedCopy) : o.contentInArchive;
        if (stored && kept)
            QFile::remove(files[i]);
    }
    return run;
}

ImportRun ImportCommands::importPaths(const QStringList &paths)
{
    Extractions extractions;
    ImportList list, extracted;
    for (const QString &p : paths) {
        // The folder test comes first, so a folder named "x.zip" is walked and not unpacked. An
        // archive name that is no regular file goes to the importer like any other path.
        if (isFolder(p))
            addFolder(p, list);
        else if (ArchiveExtractor::isArchiveName(p) && isRegularFile(p))
            extractions.extract(p, extracted);
        else
            list.paths << p;
    }
    list.paths << extracted.paths;
    list.failed.insert(extracted.failed);
    return runAndSummarise(list);
}
