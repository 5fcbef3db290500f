#pragma once
// The outputs of a prepared report: shown (a temporary file opened with the user's viewer)
// or saved under a chosen name, as PDF or spreadsheet; and the export of a grid's rows.
// Messages go through userInteraction(), files are opened through desktopService().

#include "reports/ReportEngine.h"

#include <QList>
#include <QString>

class QAbstractItemModel;

// workdir/_tmpPdf/ddmmyyyy_hhnn<extension>; when that name is taken, "_2", "_3", ... are
// added, so that a report still open in a viewer is never overwritten. Empty on failure, why
// then saying why.
QString tempReportPath(const QString &extension, QString *why = nullptr);

bool myShowReport(ReportEngine &rep = frxRep1());
bool myShowReportExcel(ReportEngine &rep = frxRep1());
bool mySaveReport(const QString &fileName, ReportEngine &rep = frxRep1());
bool mySaveReportExcel(const QString &fileName, ReportEngine &rep = frxRep1());

// After a report was saved: says so and offers to open the file or the folder that holds it
// (through the desktop service); closing the message does neither.
void offerToOpenSaved(const QString &file);

// Rows of a grid's model (the given columns, all when empty) to a spreadsheet file the user
// chooses, under the title (the list's name), then offers to open it. The columns' captions
// are the header's headerRole.
bool saveToXls(const QAbstractItemModel &grid, const QList<int> &visibleColumns = {}, const QString &title = QString(),
               int headerRole = Qt::DisplayRole);
