#pragma once
// The work of the driver register ("Conducenti") without its widgets: the drivers list with the
// card in force and its download-due colours, the day summary and calendar of a driver, the
// working list with the bulk update of remarks, the deletion of drivers, the downloads of a
// driver. Messages go through userInteraction(), long runs through the progress procedures.

#include "core/MemTable.h"
#include "registers/CalendarGrid.h"
#include "registers/GridModel.h"
#include "registers/RegisterWork.h"

#include <QColor>
#include <QList>
#include <vector>

namespace DriverRegister {

// ttDrivers: drivers joined to their card in force, DRIVERS_ID > 0, with PROSSIMO_DOWNLOAD
// (last download + 28 days) and DELTA_DOWNLOAD (whole days since the last download) calculated.
GridQuery driversQuery();
// The list's columns: Cognome, Nome, Carta (Numero, Data fine validità), N. Patente, Data
// ultimo Download, Data prossimo Download, Osservazioni.
std::vector<GridColumn> driversColumns();
using RegisterWork::deltaDownload;
// Red from 28 days on (and without any download), orange from 24 to 27, none below.
QColor downloadDueColor(const MemTable &rows, int row);
using RegisterWork::DueSoon;
using RegisterWork::Overdue;

// The downloads of a driver's cards (DOWNLOAD_INFO by the first 14 characters of the card
// number), with FNAME_SRC_CALC, the file name of FNAME_SRC; ordered by download time. The
// identification is the parameter IDENT.
GridQuery downloadsQuery();
std::vector<GridColumn> downloadsColumns();

using RegisterWork::DayRecords;
// The day summary from the days with records (in date order) and the driver's download
// instants (UTC): a day's status is 1, or 2 with activity; a download day becomes 3 when it
// has a single rest record and 4 otherwise; the latest download on a day without records is
// added with status 3.
std::vector<DaySummaryRow> daySummary(const std::vector<DayRecords> &days, const std::vector<TDateTime> &downloads);
// buildTempAttivita: the summary of a driver from the archive, restricted to the period when
// it is given by filter. False when the archive could not be read.
bool buildTempAttivita(int id, const QString &driversIdentification, const CalendarPeriod &filtro,
                       std::vector<DaySummaryRow> &mtDriverDailyAct);

using RegisterWork::CalendarOutcome;
// buildAttivita: the calendar of a driver. BadPeriod ("Dalla data:" after "Alla data:" by
// filter) leaves the calendar as it was; SummaryFailed shows January to the current month.
// The messages are the caller's.
CalendarOutcome buildAttivita(CalendarGrid &grid, int id, const QString &driversIdentification, const CalendarPeriod &period,
                              TDateTime today);

// The working list mtLista: DRIVERS_ID, DRIVER_IDENTIFICATION, FIRST_NAME, SURNAME.
MemTable newWorkingList();
// Adds the rows of the drivers list not in the working list yet; returns how many were added.
int addToWorkingList(MemTable &mtLista, const GridModel &drivers, const QList<int> &rows);

// "Inserisci Osservazioni" over the working list (already filled): the first 50 characters of
// the text go to each driver; a row that fails does not stop the others. With more than one
// driver the progress window shows the run and may stop it. Tells the user the outcome, and
// empties the list. Returns how many were updated.
using RegisterWork::BulkOutcome;
BulkOutcome insertOsservazioni(MemTable &mtLista, const QString &text);

// A driver as the deletion needs it.
struct DriverRef {
    int id = 0;
    QString identification, surname, firstName;
};
DriverRef driverAt(const GridModel &drivers, int row);
// Deletes one driver after asking; true when deleted (the user was told of a failure).
bool deleteDriverAsking(const DriverRef &d);
// Deletes several drivers after asking once, with the progress window; tells the outcome.
// Returns how many were deleted (0 also when the user said no).
int deleteDriversAsking(const std::vector<DriverRef> &drivers);

} // namespace DriverRegister
