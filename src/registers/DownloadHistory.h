#pragma once
// The work of "Storico dei download" without its widgets: the list of the download log
// (QDownloadInfo) with its columns, flag pictures, error texts and red rows, and the "Elimina"
// command over its ticked or current rows, with the question, the progress window and the
// messages. Deleting goes through DownloadLog (archive/DownloadLog.h), which keeps the rows of
// stored files whatever the list believed.

#include "archive/DownloadLog.h"
#include "core/MemTable.h"
#include "registers/GridModel.h"

#include <QColor>
#include <QImage>
#include <functional>

namespace DownloadHistory {

inline const QColor Refused{255, 0, 0};

// The two pictures of the flag columns, from immagini/ beside the program (drawn plainly when
// a file is missing): "flag_si.png" for 1 and any value but 0, "flag_no.png" for 0. A null
// value (the vehicle columns of a card's row) shows none.
class FlagPictures {
public:
    FlagPictures();
    static QStringList fileNames();
    QImage picture(const FieldValue &v) const;
    const QImage &yes() const { return m_yes; }
    const QImage &no() const { return m_no; }

private:
    QImage m_yes, m_no;
};

// QDownloadInfo: every row of the log with DOWNLOAD_INFO_ID above 0, newest operation first
// when no title carries a sort marker, STATE_TEXT the text of DOWNLOAD_STATE.
GridQuery query();
// The grid's columns, in the log's order; the flag columns show the pictures (which must
// outlive the columns).
std::vector<GridColumn> columns(const FlagPictures &pictures);
// Every cell of a row with DOWNLOAD_STATE above 0 is red.
QColor rowColor(const MemTable &rows, int row);

// eliminaRecord: one row deleted in its own unit of work under the busy cursor; the archive keeps
// the row of a stored file (DownloadLog::deleteRecord).
DownloadLog::Deletion eliminaRecord(int id);

// "Elimina" (eliminaDownloadHistory). With more than one row ticked: asks once, then under the
// progress window ("Eliminazione elementi", "%d di %d" and the file of each row, stop honoured
// after each row) deletes the rows of refused files, counts the others as protected, rebuilds
// the list and tells the outcome. Otherwise acts on `row` (the ticked one or the current one;
// nothing for -1): a protected row is refused, another is deleted after asking. rebuild is
// called after the run over ticked rows, and after one row was deleted. Returns how many rows
// were deleted.
int elimina(const GridModel &list, int row, const std::function<void()> &rebuild);

} // namespace DownloadHistory
