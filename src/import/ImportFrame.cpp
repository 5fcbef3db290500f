/*
 * Runs the importer over a list of files, tallies the result codes and turns the finished run into
 * summary lines. The outcomes stay parallel to the file list, and summaryLines relies on this when
 * it pairs them by index. Two pieces of process-wide state live here: the installed summary view
 * and the table from read paths to recorded names. Neither has a lock, so they are meant to be
 * used from one thread.
 */
#include "import/ImportFrame.h"

#include "core/Constants.h"
#include "core/FileAccess.h"
#include "core/Progress.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>

namespace {
// Not owned: it is never deleted here, so whoever installs a view must keep it alive or set null
// again.
ImportSummaryView *summaryView = nullptr;
// Keyed by the exact text of the path, so a lookup must use the same spelling that was registered.
QHash<QString, QString> recordedNames;
} // namespace

QString recordedNameOf(const QString &readPath)
{
    const auto it = recordedNames.constFind(readPath);
    return it != recordedNames.cend() ? *it : QFileInfo(readPath).absoluteFilePath();
}

void setRecordedName(const QString &readPath, const QString &name) { recordedNames.insert(readPath, name); }

void clearRecordedNames() { recordedNames.clear(); }

ImportSummaryView *importSummaryView() { return summaryView; }
void setImportSummaryView(ImportSummaryView *view) { summaryView = view; }

ImportRun runImportFrame(const QStringList &files, const FileImporter &importer)
{
    ImportRun run;
    run.files = files;
    // Filled in advance with default outcomes, so files not reached after a stop still have an
    // entry.
    run.outcomes.assign(size_t(files.size()), FileOutcome());
    const int total = int(files.size());
    // One progress window for the whole list, its bar counting the files.
    ProgressGuard progress(QStringLiteral("Importazione"), QString(), QString());
    ProgressSetLimits(0, total);
    for (int i = 0; i < total; ++i) {
        bool termina = false;
        FileOutcome o;
        // The position is passed counting from 1. The importer shows its own messages only when
        // the list holds a single file.
        o = importer(files[i], i + 1, total, total < 2, termina);
        ProgressStepBy(1);
        run.outcomes[size_t(i)] = o;
        // Codes without a case are counted nowhere, so the counters may add up to less than the
        // number of files; the outcome itself is still kept.
        switch (o.code) {
        case TACHO_SUCCESSFULL:
        case TACHO_SIGNATURE_FAILURE1: ++run.imported; break;
        case TACHO_HAS_IMPORTED: ++run.alreadyImported; break;
        case TACHO_FILE_INVALID: ++run.invalid; break;
        // One code covers two failures, and copyFailed decides which counter grows.
        case TACHO_DB_UPDATE_ERROR: ++(o.copyFailed ? run.copyError : run.dbError); break;
        case TACHO_UNDEFINED: ++run.generic; break;
        default: break;
        }
        if (termina) {
            // A stop during the last file left nothing out and is not reported: with 5 files,
            // stopping in the 3rd gives true, in the 5th false.
            run.stoppedByUser = i + 1 < total;
            break;
        }
    }
    return run;
}

QString resultText(int code)
{
    switch (code) {
    case TACHO_SUCCESSFULL: return QStringLiteral("Importato con successo");
    case TACHO_SIGNATURE_FAILURE1: return QStringLiteral("Importato con successo (verifica firma fallita)");
    case TACHO_HAS_IMPORTED: return QStringLiteral("Già importato");
    case TACHO_FILE_INVALID: return QStringLiteral("Non importato (formato non valido)");
    case TACHO_DB_UPDATE_ERROR: return QStringLiteral("Non importato (errore DB)");
    case TACHO_UNDEFINED: return QStringLiteral("Non importato (errore generico)");
    // Reached by any code without its own text, such as TACHO_FILE_SKIPPED.
    default: return QStringLiteral("Non importato (operazione annullata dall'utente)");
    }
}

QString resultText(const FileOutcome &o)
{
    // copyFailed changes the text only together with the database error code.
    if (o.code == TACHO_DB_UPDATE_ERROR && o.copyFailed)
        return QStringLiteral("Non importato (errore nella copia di archivio)");
    return resultText(o.code);
}

SummaryLine fileLine(const QString &path, const FileOutcome &o)
{
    // Only a full success is plain. A file stored with a failed signature check is marked red
    // although it counts as imported.
    if (o.code == TACHO_SUCCESSFULL)
        return {path + QStringLiteral(": ") + resultText(o), false};
    return {QStringLiteral("*** ") + path + QStringLiteral(": ") + resultText(o), true};
}

SummaryLine fileLine(const QString &path, int code)
{
    // With the code alone, a failed archive copy cannot be told from a database error.
    if (code == TACHO_SUCCESSFULL)
        return {path + QStringLiteral(": ") + resultText(code), false};
    return {QStringLiteral("*** ") + path + QStringLiteral(": ") + resultText(code), true};
}

std::vector<SummaryLine> summaryLines(const ImportRun &run)
{
    std::vector<SummaryLine> l;
    if (run.stoppedByUser)
        l.push_back({QStringLiteral("*** OPERAZIONE TERMINATA DALL'UTENTE ***"), false});
    // The total is the whole list, even after a stop, and the imported count includes files with a
    // failed signature check.
    l.push_back({QStringLiteral("Importati con successo: %1 di %2 files").arg(run.imported).arg(run.files.size()), false});
    l.push_back({QString(), false});
    // Counters at zero get no line.
    if (run.alreadyImported)
        l.push_back({QStringLiteral("   %1 files erano già stati importati ").arg(run.alreadyImported), false});
    if (run.invalid)
        l.push_back({QStringLiteral("   %1 files non importati per errore nel formato dati").arg(run.invalid), false});
    if (run.dbError)
        l.push_back({QStringLiteral("   %1 files non importati per errore DB").arg(run.dbError), false});
    if (run.copyError)
        l.push_back({QStringLiteral("   %1 files non importati per errore nella copia di archivio").arg(run.copyError), false});
    if (run.generic)
        l.push_back({QStringLiteral("   %1 files non importati per errore generico").arg(run.generic), false});
    l.push_back({QString(), false});
    for (qsizetype i = 0; i < run.files.size(); ++i) {
        const FileOutcome &o = run.outcomes[size_t(i)];
        // Files never reached are listed too, with the text of their default outcome.
        if (o.code != TACHO_HAS_IMPORTED)
            l.push_back(fileLine(run.files[i], o));
    }
    return l;
}

void AddRecursiveFiles(const QString &bdir, QStringList &lista, QStringList *unreadable)
{
    listFilesRecursively(bdir, QStringLiteral(".DDD"), lista, unreadable);
}
