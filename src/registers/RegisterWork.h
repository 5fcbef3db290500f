#pragma once
// What the driver and the vehicle registers do alike, apart from their tables: the download-due
// fields and colours of a list, the file name of a download row, the working list that collects
// rows across filterings, the bulk update of remarks over it and the deletion of several rows
// with the progress window. Each register passes its own texts and the service that does the
// work on one row; messages go through userInteraction(), long runs through the progress procedures.

#include "core/DownloadDue.h"
#include "core/MemTable.h"
#include "registers/CalendarGrid.h"
#include "registers/GridModel.h"

#include <QColor>
#include <QList>
#include <functional>

namespace RegisterWork {

inline const QColor Overdue{255, 0, 0};
inline const QColor DueSoon{255, 128, 64};

// Whole days between the last download and now, either way round.
using DownloadDue::deltaDownload;
// Adds PROSSIMO_DOWNLOAD (ULTIMO_DOWNLOAD + maxDays) and DELTA_DOWNLOAD (whole days since the
// last download, against appClock()) to the calculated fields of a list.
void addDownloadDueFields(GridQuery &q, int maxDays);
// The colour of a due state: red overdue, orange due soon, none otherwise.
QColor dueColor(DownloadDue::State state);
// The colour of a row by the rule (core/DownloadDue.h): red overdue, also never downloaded,
// orange due soon, none below.
QColor downloadDueColor(const MemTable &rows, int row, const DownloadDue::Rule &rule);

// The columns of a register's list with those fields, in the order given (another window over
// the same list shows fewer of them).
std::vector<GridColumn> pickColumns(const std::vector<GridColumn> &columns, const QStringList &fields);

// FNAME_SRC_CALC, the file-name part of FNAME_SRC, for a list of DOWNLOAD_INFO rows.
void addSourceFileNameField(GridQuery &q);
// The columns of a downloads page: "Data caricamento", "Attività da...", "Attività fino a...",
// "File"; the activity bounds are the fields beginField and endField.
std::vector<GridColumn> downloadsColumns(const QString &beginField, const QString &endField);

// Appends the listed rows not yet in the working list. The list's fields take the values of the
// list's fields of the same names, or of the fields named by from (one name per field of the
// working list after the first; an empty name: the same name); its first field is the key (the
// list's key field), so a row is there at most once. Returns how many were added.
int addToWorkingList(MemTable &mtLista, const GridModel &list, const QList<int> &rows, const QStringList &from = {});

struct BulkOutcome {
    int done = 0, failed = 0, total = 0;
    bool stopped = false;
};

// "Inserisci Osservazioni" over a filled working list: update(row, remark) sets the remarks of
// one row of the list to the first 50 characters of the text. One row: a failure is told with
// singleFailureTitle. More rows: the progress window ("%d di %d" and info(row)) may stop the
// run; a row that fails does not stop the others; the outcome is told. The list is emptied
// unless a single update failed.
BulkOutcome insertOsservazioni(MemTable &mtLista, const QString &text, const std::function<bool(int, const QString &)> &update,
                               const std::function<QString(int)> &info, const QString &singleFailureTitle);

// The texts of a deletion; %1, %2 are filled in order.
struct DeleteTexts {
    QString titleOne, askOne, failOne;            // askOne takes the row's name
    QString titleMany, askMany, progress, doneMany, failMany; // askMany: count; doneMany: done, total
};
// Asks, then removes one row; true when removed (a failure is told).
bool deleteOneAsking(const DeleteTexts &t, const QString &name, const std::function<bool()> &remove);
// Asks once, then removes total rows under the progress window ("%d di %d" and info(i)),
// stopping when the user asks; tells the outcome. Returns how many were removed.
int deleteManyAsking(const DeleteTexts &t, int total, const std::function<QString(int)> &info,
                     const std::function<bool(int)> &remove);

// The activity records of one day, as the day summary reads them.
struct DayRecords {
    int yy = 0, mm = 0, dd = 0;
    int records = 0;       // activity changes that day
    bool activity = false; // one of them is availability, work or driving
};
// Which downloads on days without records still show: the driver register shows the latest,
// the vehicle register every one.
enum class DownloadDays { Latest, Every };
// The day summary from the days with records (in date order) and the download instants (UTC):
// a day's status is 1, or 2 with activity; a download day becomes 3 when it has a single rest
// record and 4 otherwise; downloads on days without records add those days with status 3.
std::vector<DaySummaryRow> daySummary(const std::vector<DayRecords> &days, const std::vector<TDateTime> &downloads,
                                      DownloadDays shown);

// Where a register finds an entity's records and downloads: the activity table and its
// condition, the DOWNLOAD_INFO condition, and the binding of their parameters.
struct SummarySource {
    QString activityTable;   // "DRIVER_ACT"
    QString activityWhere;   // "(DRIVERS_ID = :ID)"
    QString downloadsWhere;  // a condition on DOWNLOAD_INFO
    std::function<void(Statement &)> bindActivity, bindDownloads;
    DownloadDays shown = DownloadDays::Latest;
};
// buildTempAttivita: the summary from the archive, the records restricted to the period when it
// is given by filter. False when the archive could not be read (the summary is then empty).
bool readDaySummary(const SummarySource &source, const CalendarPeriod &filtro, std::vector<DaySummaryRow> &summary);

enum class CalendarOutcome { Built, BadPeriod, SummaryFailed };
// buildAttivita: BadPeriod ("Dalla data:" after "Alla data:" by filter) leaves the calendar as
// it was; SummaryFailed shows January to the current month, empty. The messages are the caller's.
CalendarOutcome buildCalendar(CalendarGrid &grid, const SummarySource &source, const CalendarPeriod &period, TDateTime today);

// The period list of the registers: caption and key of each period, in the list's order. The
// vehicle register shows the first eight.
const std::vector<std::pair<QString, QString>> &periodEntries();

// Commit-retaining of the program's transaction, when the archive is open; errors are left to
// the next unit of work.
void commitQuietly();

} // namespace RegisterWork
