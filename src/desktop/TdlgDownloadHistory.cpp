/*
 * Shows the download log in a checkable grid and passes its two commands on: deletion goes to
 * DownloadHistory, export to the grid. The model takes its query, columns and row colours from
 * DownloadHistory, and setFilter is the way the list is read again, also after a deletion.
 */
#include "desktop/TdlgDownloadHistory.h"

#include "desktop/TDataGrid.h"

#include <QAction>
#include <QToolBar>
#include <QVBoxLayout>

TdlgDownloadHistory::TdlgDownloadHistory(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgDownloadHistory"));
    setWindowTitle(QStringLiteral("Storico dei download"));
    resize(1280, 640);

    toolBar = new QToolBar(this);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    actElimina = toolBar->addAction(QStringLiteral("Elimina"), this, &TdlgDownloadHistory::eliminaDownloadHistory);
    actEsporta = toolBar->addAction(QStringLiteral("Esporta"), this, &TdlgDownloadHistory::Esporta);

    QDownloadInfo = new GridModel(DownloadHistory::query(), DownloadHistory::columns(pictures), this);
    QDownloadInfo->setCheckable(true);
    QDownloadInfo->setRowColor(DownloadHistory::rowColor);
    gridDownloadHistory = new TDataGrid(QDownloadInfo, this);
    gridDownloadHistory->setObjectName(QStringLiteral("gridDownloadHistory"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(toolBar);
    layout->addWidget(gridDownloadHistory, 1);
}

bool TdlgDownloadHistory::setFilter(int selectedId)
{
    if (!gridDownloadHistory->rebuild())
        return false;
    // The key is looked up only after the rebuild, since a row number taken before it may belong
    // to another record.
    if (selectedId > 0)
        gridDownloadHistory->setCurrentDataRow(QDownloadInfo->rowOfKey(selectedId));
    return true;
}

void TdlgDownloadHistory::eliminaDownloadHistory()
{
    // A single tick wins over the current row: with row 7 ticked and row 2 current, row 7 becomes
    // current and is the one passed on. With no tick or several, the current row is passed as it
    // is. The callback rebuilds with 0, so no key is searched for.
    const QList<int> ticked = QDownloadInfo->checkedRows();
    if (ticked.size() == 1)
        gridDownloadHistory->setCurrentDataRow(ticked.front());
    DownloadHistory::elimina(*QDownloadInfo, gridDownloadHistory->currentDataRow(), [this] { setFilter(0); });
}

bool TdlgDownloadHistory::eliminaRecord(int id) { return DownloadHistory::eliminaRecord(id) == DownloadLog::Deletion::Deleted; }

// The signature column is exported under its own caption (DownloadLog's export title): the
// grid's title stays as it is.
void TdlgDownloadHistory::Esporta() { gridDownloadHistory->exportToXls(); }
