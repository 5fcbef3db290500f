#pragma once
// The odometer reports of vehicles ("Attività veicolo") over the reading the unit stored for
// each downloaded day (the odometer at the day's midnight):
//
// - detailed (reportAttivitaV, template "AttivitaVeicoli"): one row per day of the period with
//   the reading of the day before and its own, so that the first day has its start too; a day
//   stored twice is listed once;
// - period summary (reportAttivitaV1, template "AttivitaVeicoli1"): one row per vehicle of a
//   list with the first and the last reading of the period.
//
//   if (reportAttivitaV(in)) mySaveReport(file);
//   if (reportAttivitaV1(mtLista, dal, al)) myShowReport();   // mtLista: a field NAME (plates)

#include "core/MemTable.h"
#include "reports/ReportEngine.h"
#include "reports/VehicleReportInput.h"

#include <vector>

// Fields of mtAttivitaV (Data, Odo_Start, Odo_End) and of mtAttivitaV1 (VRN, Odo_Start, Odo_End).
MemTable attivitaVTable();
MemTable attivitaV1Table();

// The daily readings (ACTIVITY_DATE, ODOMETR_VALUE_AT_MIDNIGHT) of a vehicle from the day
// before the day of dal (zero: from the first) to the day of al (zero: to the last), by day.
// Throws DbError.
struct OdometerReading {
    TDateTime day;
    int km = 0;
};
std::vector<OdometerReading> odometerReadings(const QString &vrn, TDateTime dal, TDateTime al);

// Prepares the detailed report of one vehicle (dataset AttivitaV; variables VRN, CNAME, DAL,
// AL, BDAL, BAL) into rep: the builder of the vehicle reports' code "ATTV" (VehicleReports.h).
// False when the template could not be loaded (the user was told; failure is left empty).
// Database errors are thrown (DbError).
bool reportAttivitaV(const VehicleReportInput &in, ReportEngine &rep = frxRep1(), QString *failure = nullptr);

// Prepares the period summary of the vehicles of listaV, in its order (dataset AttivitaV1;
// variables DAL, AL), clearing the pages prepared before. Same results as reportAttivitaV.
bool reportAttivitaV1(const MemTable &listaV, TDateTime dal, TDateTime al, ReportEngine &rep = frxRep1(),
                      QString *failure = nullptr);
// The same over the vehicles given (the period of the first): the list builder of the summary
// ("ATTRIEPILOGO").
bool reportAttivitaV1List(const std::vector<VehicleReportInput> &vehicles, ReportEngine &rep, QString *failure);
