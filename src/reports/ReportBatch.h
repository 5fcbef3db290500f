#pragma once
// One report over several subjects (drivers, vehicles), as the report dialogs and the command
// line run it. No widgets: messages go through userInteraction(), the folder is opened through
// desktopService(), progress through the progress procedures.
//
//   std::vector<BatchSubject> subjects;            // in selection order
//   subjects.push_back({"Mario Rossi", remarks, {surname, firstName}});   // a vehicle: {vrn}
//   BatchOptions opt;
//   opt.code = "ATT";                              // the report's code in the file names
//   opt.format = BatchFormat::Pdf;
//   opt.folder = chosenFolder;                     // empty: one output for all subjects
//   ReportBatch batch(opt);
//   const BatchOutcome done = batch.run(subjects, [&](size_t i, bool reset, QString &failure) {
//       return builder(input of subjects[i], reset) ? BatchStep::Prepared : BatchStep::Failed;
//   });
//   batch.deliver(done);                           // the desktop's end: messages, folder, viewer
//
// The loop:
//   - reset is true for the first subject prepared and, with a folder, for every subject; the
//     others add their pages after the ones before (one output, pages in subject order);
//   - with a folder each subject's report is saved as soon as it is prepared, under a name of
//     its own in that folder (fileStem, made safe and never replacing a file: see claimFile);
//   - the progress window shows the title, "n di N" and the subject's name, its bar counting
//     the subjects; the progress windows the builders open meanwhile (the analysis) are folded
//     into it, and a stop asked in any of them ends the loop between subjects or at the next
//     poll of a builder: what was prepared or saved before is kept;
//   - a subject that fails (preparing or saving) stops the loop, unless stopOnFailure is off
//     (the command line goes on with the others); the outcome names it and the reason.
// Works with the report engine's streaming mode too: a streamed batch into one output keeps
// every subject's report waiting and the output lays them all out in turn.

#include "core/TDateTime.h"
#include "reports/ReportEngine.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

enum class BatchFormat { Pdf, Xlsx };

struct BatchSubject {
    QString name;          // shown in the progress window and in messages
    QString remarks;       // OSSERVAZIONI: when not empty, the file name begins with it
    QStringList nameParts; // the subject in its file name, joined by "_": {surname, first name}, {registration}
};

struct BatchOptions {
    QString code;                          // "ATT", "GRA", "ORE", "ORE24", "VIOL", "EVAN", ...
    BatchFormat format = BatchFormat::Pdf; // of the files saved, and of the output shown
    QString folder;                        // one file per subject in it; empty: one output for all
    QString title;                         // the progress window's title line
    bool stopOnFailure = true;
};

// What a builder did for one subject. Stopped: the user ended the batch there (a review
// closed, a stop asked during the analysis); nothing was prepared for that subject.
enum class BatchStep { Prepared, Stopped, Failed };
// Prepares subject index into the engine; reset as prepareReport takes it. On Failed, failure
// says why (empty: the engine's last error is taken).
using BatchPrepare = std::function<BatchStep(size_t index, bool reset, QString &failure)>;

struct BatchItem {
    size_t index = 0;  // the subject's position in the list given
    QString name;      // the subject's name
    bool done = false; // prepared, and saved when a folder was given
    QString file;      // with a folder: the file written, or the one that could not be written
    int pages = 0;     // the subject's pages; with one streamed output 0 until it is written
                       // (ReportEngine::pagesPerReport then gives them, in the order of the items done)
    QString failure;   // not done: why (the analysis' reason, or the system's for a file)
};

struct BatchOutcome {
    std::vector<BatchItem> items; // one for every subject reached, in order
    bool stopped = false;         // by the user or a signal
    int prepared() const;
    const BatchItem *firstFailure() const;
};

class ReportBatch {
public:
    explicit ReportBatch(BatchOptions options, ReportEngine &rep = frxRep1());

    BatchOutcome run(const std::vector<BatchSubject> &subjects, const BatchPrepare &prepare);

    // The end of a run in the report dialogs: a failure is told with the subject's name and
    // the reason; with a folder and a file written, the question "Si vuole aprire la cartella
    // con i file generati ?" (on yes the folder is opened); with one output and something
    // prepared, the output is shown (PDF or spreadsheet, by the format).
    void deliver(const BatchOutcome &outcome) const;

    // remarks + "_" + code + "_" (or code + "_" without remarks), the name parts joined by "_",
    // "_" and the time "ddmmyyyyhhnnss": the file name before it is made safe.
    static QString fileStem(const QString &code, const BatchSubject &subject, TDateTime now);
    // The text as a file name: characters not allowed in a name or separating folders
    // (/ \ : * ? " < > |), control characters, apostrophes and a leading dot become "_".
    static QString safeName(const QString &text);
    // Creates a new empty file folder/safeName(stem) + extension and returns its path; when a
    // file of that name exists, "_2", "_3", ... are added before the extension, so that none
    // is ever replaced. Too long a stem is shortened before its last 15 characters (the time).
    // Empty on failure, why then saying why.
    static QString claimFile(const QString &folder, const QString &stem, const QString &extension, QString *why = nullptr);
    static QString extension(BatchFormat format);

private:
    bool save(const BatchSubject &subject, BatchItem &item);

    BatchOptions m_options;
    ReportEngine &m_rep;
};
