#pragma once
// The download log (DOWNLOAD_INFO) as the history reads and cleans it, without widgets: the
// columns it shows, the texts of the import outcomes, the listing of the command line and
// the deletion of the rows of refused files. The history dialog (registers/DownloadHistory.h)
// and `cronarca history` both work through it.
//
// Which rows may be deleted is decided by the archive, inside the deleting statement: a row of
// a file that was stored (state 0, or 201 stored with a failed signature check) and any row a
// mark of a stored file names (DOWNLOAD_STORED, which the import's duplicate test and the
// seats' unique key read) stay, whatever the caller believed when it listed them. Deleting a
// stored file's row would drop its marks with it (the delete trigger), and the same file would
// then be stored a second time by the next import, on this seat or another.

#include "core/TDateTime.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

class Statement;

namespace DownloadLog {

// The texts of the outcome codes as the log keeps them: 100 "Errore File già importato", 200
// "Errore File non valido", 201 "Errore Verifica firma", 300 "Errore Aggiornamento DB", any
// other failure its number; a stored file (0) and a row without a state have none.
QString stateText(std::optional<int> state);
// Stored (0) or stored with a failed signature check (201): the file is in the archive.
bool isStoredState(int state);
// A row that may be offered for deletion: the state of a refused file. Null counts as stored.
bool isRefusedState(std::optional<int> state);

// The condition a row of DOWNLOAD_INFO (alias D) meets when it may be deleted: a refused file,
// named by no mark of a stored file. A program constant.
QString deletableCondition();

// One column of the history: the log's field, its two-level title and what it holds.
struct Column {
    enum class Kind {
        OperationTime, // OP_DATE: the workstation's clock at the import
        DownloadTime,  // DOWNLOAD_DATETIME: UTC, shown in local time
        Day,           // first and last activity day
        Flag,          // a picture for 1 (and any value but 0), another for 0
        Text,
        State,         // DOWNLOAD_STATE, shown as stateText
    };
    QString field, band, title; // band: the upper title; empty: the title fills both levels
    Kind kind = Kind::Text;
    bool filter = false;        // the filter cell: "contains", in upper case
    bool sorts = false;         // a click on the title sorts by it
    int width = 0;
    QString exportTitle;        // the caption of an export; empty: band and title
};
// In the order of the grid.
const std::vector<Column> &columns();
// The caption of a column in an export: its export title, or band and title.
QString exportCaption(const Column &c);

// "SELECT ... FROM DOWNLOAD_INFO D": the key and every column of the history.
QString selectStatement();
// Newest operation first; equal times newest record first.
QString defaultOrder();

// What `cronarca history` lists.
struct Filter {
    TDateTime from, to;  // operation days (local), zero: open
    bool refused = false; // only the rows of refused files, the ones --delete-refused deletes
    QString driver;       // contained in surname, first name, "surname first name" or card number
    QString vehicle;      // contained in registration or chassis number
};
// The longest text a filter takes.
constexpr int MaxFilterText = 100;
// Reads the rows of the filter, newest operation first; visit gets each row (its columns by the
// log's names) and returns false to stop. Throws DbError.
void each(const Filter &filter, const std::function<bool(const Statement &row)> &visit);

enum class Deletion {
    Deleted,   // gone (also when another seat deleted it meanwhile)
    Protected, // the row of a stored file: kept
    Failed,    // the archive refused; nothing changed
};
// eliminaRecord: deletes one row in a unit of work of its own, after committing what the
// program's transaction holds. A row another seat holds is waited for and the unit run again
// a few times.
Deletion deleteRecord(int id);
// Deletes every deletable row whose operation was before that day (local; zero: every one), in
// one unit of work run again as deleteRecord does. The number deleted, or nullopt with the
// engine's reason.
std::optional<int> deleteRefused(TDateTime beforeDay, QString *why = nullptr);

} // namespace DownloadLog
