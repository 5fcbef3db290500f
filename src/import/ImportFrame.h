#pragma once
// The common frame of the import commands: runs the per-file pipeline over a list of files,
// counts the outcomes and builds the summary text.

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

struct FileOutcome {
    int code = 400;          // import result code (TACHO_...)
    QString reason;          // why a file failed, when known (shown on the command line)
    QString archivedCopy;    // the file's copy in the archive folder, when there is one
    bool contentInArchive = false; // stored, or found stored before
    bool copyFailed = false; // failed because its archive copy could not be made (not the database)
};

// Runs the pipeline for one file. showResult: the pipeline shows its own message box.
// termina comes back true when the user asked to stop during this file.
using FileImporter = std::function<FileOutcome(const QString &path, int cntFiles, int totaleFiles, bool showResult,
                                               bool &termina)>;

struct ImportRun {
    QStringList files;
    std::vector<FileOutcome> outcomes; // one per file, 400 for files never processed
    bool stoppedByUser = false;        // the user stopped before the last file
    int imported = 0, alreadyImported = 0, invalid = 0, dbError = 0, generic = 0, copyError = 0;
};

struct SummaryLine {
    QString text;
    bool red = false;
};

// Runs importer on each file in order; stops after a file whose termina came back true.
ImportRun runImportFrame(const QStringList &files, const FileImporter &importer);

// The summary text: header, counters, then one line per file (none for already imported files).
std::vector<SummaryLine> summaryLines(const ImportRun &run);
// The per-file line of the summary ("*** path: text" in red, or "path: text").
SummaryLine fileLine(const QString &path, int code);
SummaryLine fileLine(const QString &path, const FileOutcome &outcome);
// The text of a result code as the summary shows it ("Importato con successo", ...).
QString resultText(int code);
QString resultText(const FileOutcome &outcome);

// Shows the summary of an import of more than one file. The desktop program installs the
// summary window; tests install a recorder; the default writes nothing.
class ImportSummaryView {
public:
    virtual ~ImportSummaryView() = default;
    virtual void showSummary(const QString &caption, const std::vector<SummaryLine> &lines) = 0;
};
ImportSummaryView *importSummaryView();
void setImportSummaryView(ImportSummaryView *view);

// Files of a folder tree ending in ".DDD" (any letter case), depth first, in name order,
// whatever bytes their names hold. Folders that cannot be read go to unreadable ("path: reason").
void AddRecursiveFiles(const QString &bdir, QStringList &lista, QStringList *unreadable = nullptr);

// The name a file is recorded and shown under: the one set for its path (an archive entry,
// read from a temporary folder, is "/path/archive.zip/entry"), else its absolute path.
QString recordedNameOf(const QString &readPath);
void setRecordedName(const QString &readPath, const QString &name);
void clearRecordedNames();
