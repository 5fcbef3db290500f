#pragma once
// The work of the vehicle register ("Veicoli") without its widgets: the vehicles list with the
// company lock and the next calibration, its download-due colours, the register's own periods,
// the day summary and calendar of a vehicle, the working list with the bulk update of remarks
// (also from the company name), the deletion of vehicles, the downloads of a vehicle.
// Messages go through userInteraction(), long runs through the progress procedures.

#include "core/MemTable.h"
#include "registers/GridModel.h"
#include "registers/RegisterWork.h"
#include "reports/VehicleReportInput.h"

#include <QColor>
#include <QList>
#include <vector>

namespace VehicleRegister {

// ttVehicles: vehicles with their company lock (left join) and the calibration of that lock's
// overview (left join), VEHICLES_ID > 0, with PROSSIMO_DOWNLOAD (last download + 90 days) and
// DELTA_DOWNLOAD (whole days since the last download) calculated. Without sort markers it is
// ordered by registration and chassis number.
GridQuery vehiclesQuery();
// "N. Targa", "N. Telaio", "Data ultimo Download", "Data prossimo Download", "Data Prossima
// Calibrazione", "Blocco" over "Impresa", "Carta Numero", "Data inizio", "Data Fine", "Osservazioni".
std::vector<GridColumn> vehiclesColumns();
// The vehicles list of the vehicle reports over the same query: "N. Targa", "N. Telaio" (both
// filtered on contains), "Data ultimo Download", "Data prossimo Download", "Data prossima
// Calibrazione", "Impresa", "Carta Numero", "Data Inizio", "Data Fine", "Osservazioni" (begins
// with; one blank: without remarks). The next download and the company lock give no order.
std::vector<GridColumn> reportsColumns();
// What a vehicle report needs of a listed vehicle (the lock's dates as stored); period and
// reset are the caller's.
VehicleReportInput reportInput(const GridModel &vehicles, int row);

// Red from 90 days on (and without any download), orange from 86 to 89, none below.
QColor downloadDueColor(const MemTable &rows, int row);

// The register's periods ("OGGI" ... "ANNOP"): weeks begin on Sunday. Unknown keys leave the
// dates as they are.
void getOppure(const QString &key, TDateTime &eDal, TDateTime &eAl, TDateTime today);
// The captions of the period list with their keys, in the list's order.
const std::vector<std::pair<QString, QString>> &periodEntries();

// The downloads of a vehicle: DOWNLOAD_INFO rows of its registration (parameter VRN) and chassis
// number (parameter VIN), both whole, with FNAME_SRC_CALC; ordered by download time.
GridQuery downloadsQuery();
std::vector<GridColumn> downloadsColumns();

using RegisterWork::CalendarOutcome;

// Where the calendar of a vehicle comes from: VEHICLE_ACT by registration number, the downloads
// by registration and chassis number (both whole); every download day shows.
RegisterWork::SummarySource summarySource(const QString &vrn, const QString &vin);
// buildTempAttivita: the day summary (mtVehicleDailyAct) of a vehicle. False when the archive
// could not be read.
bool buildTempAttivita(int id, const QString &vrn, const CalendarPeriod &filtro, const QString &vin,
                       std::vector<DaySummaryRow> &mtVehicleDailyAct);
// buildAttivita: the calendar of a vehicle (see RegisterWork::buildCalendar).
CalendarOutcome buildAttivita(CalendarGrid &grid, int id, const QString &vrn, const QString &vin, const CalendarPeriod &period,
                              TDateTime today);
// The texts of the printed calendar: "Targa del veicolo " + the registration number.
QString calendarTitle(const QString &vrn);

// A vehicle as the commands need it: the identification values as stored.
struct VehicleRef {
    int id = 0;
    QString vrn, vin, companyName;
};
VehicleRef vehicleAt(const GridModel &vehicles, int row);

// The working list mtLista: VEHICLES_ID, VEHICLE_REGISTRATION_NUMBER, VEHICLE_IDENTIFICATION_NUMBER.
MemTable newWorkingList();
// "Inserisci Osservazioni" over a filled working list (Tdm::insertVehicleOsservazioni).
RegisterWork::BulkOutcome insertOsservazioni(MemTable &mtLista, const QString &text);
// "Inserisci Osservazioni" with an empty working list: after asking, the remarks of every listed
// vehicle become its lock's company name (empty without a lock), under the progress window.
// Returns how many were updated; -1 when the user said no.
int remarksFromCompanyName(GridModel &vehicles);

// Deletes one vehicle after asking; true when deleted (a failure is told).
bool deleteVehicleAsking(const VehicleRef &v);
// Deletes several vehicles after asking once, with the progress window; tells the outcome.
int deleteVehiclesAsking(const std::vector<VehicleRef> &vehicles);

// The days of the driving-without-card report from the texts of "Dalla data:" and "Alla data:"
// (whatever "Visualizza" says): an empty one is taken from the register's own period ("Anno
// corrente", see guidaSenzaCartaDays). False, after telling the user, for a text that is no
// date or a period that ends before it begins.
bool guidaSenzaCartaPeriod(const QString &dalText, const QString &alText, TDateTime today, TDateTime &dal, TDateTime &al);
// "Guida Senza Carta": the report of the working list's vehicles (reports/GuidaSenzaCarta.h)
// over the period of the dates, shown as PDF or spreadsheet (excel); the working list is
// emptied however it ends, except when the period is refused. An empty list is told and
// nothing else happens. True when something was prepared (and shown).
bool guidaSenzaCarta(MemTable &mtLista, const QString &dalText, const QString &alText, bool excel, TDateTime today);

} // namespace VehicleRegister
