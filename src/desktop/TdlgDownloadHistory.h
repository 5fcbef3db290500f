#pragma once
// "Storico dei download": the download log, newest operation first, with the filter row
// (registration, surname, first name and card number contain the text), sorting by the titles
// of the dates, names and outcome, red rows for refused files, "Esporta" to a spreadsheet and
// "Elimina" of the rows of refused files. The work is in registers/DownloadHistory.h.

#include "registers/DownloadHistory.h"

#include <QDialog>

class QAction;
class QToolBar;
class TDataGrid;

class TdlgDownloadHistory : public QDialog {
    Q_OBJECT
public:
    explicit TdlgDownloadHistory(QWidget *parent = nullptr);

    // Rebuilds the list keeping the current row, then moves to the row of that key when it is
    // above 0. False (after telling the user) when the archive refused the list.
    bool setFilter(int selectedId);
    // "Elimina": the ticked rows, or the current one.
    void eliminaDownloadHistory();
    // One row of a refused file deleted; false when it was kept (a stored file's) or the archive
    // refused.
    bool eliminaRecord(int id);
    // "Esporta": every row as the list shows them, to a spreadsheet.
    void Esporta();

    DownloadHistory::FlagPictures pictures;
    GridModel *QDownloadInfo;
    TDataGrid *gridDownloadHistory;
    QToolBar *toolBar;
    QAction *actElimina, *actEsporta;
};
