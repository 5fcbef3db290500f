#pragma once
// Driving without a card ("Guida Senza Carta" of the vehicle register): for each vehicle of a
// list, the periods of both card slots in which the vehicle was driven with that slot empty,
// with the slots' totals of all their periods and the odometer over the days; one page set per
// vehicle (template "GuidaSenzaCarta", datasets frxVehicleAct0 and frxVehicleAct1), under the
// progress window "Report guida senza carta", which can stop it between vehicles.
//
//   BatchOutcome o = guidaSenzaCarta(mtLista, dal, al, excel);   // mtLista: VEHICLES_ID, ...

#include "core/MemTable.h"
#include "reports/ReportEngine.h"
#include "reports/VehicleReports.h"

inline const QString GuidaSenzaCartaTitle = QStringLiteral("Report guida senza carta");

// The days of the report when a date is not given, as the register's own period ("Anno
// corrente") has them: from 1 January of the year of the last day (today's without one), to
// today (or the first day, when that comes later). Dates are days (no time).
void guidaSenzaCartaDays(TDateTime &dal, TDateTime &al, TDateTime today);

// The report of one vehicle (vehicleId, vrn, vin) over the days from dal to al (completed by
// guidaSenzaCartaDays), a report builder as the vehicle reports' (VehicleReports.h). False
// when the vehicle's days could not be read whole or the template could not be loaded
// (failure says why; the user was told of the template).
bool reportGuidaSenzaCarta(const VehicleReportInput &in, ReportEngine &rep = frxRep1(), QString *failure = nullptr);

// The report of the vehicles of the list (fields VEHICLES_ID, VEHICLE_REGISTRATION_NUMBER,
// VEHICLE_IDENTIFICATION_NUMBER), in its order, for the days from dal to al, into one output,
// then shown as PDF or spreadsheet (excel) with what was prepared, also when the user stopped
// it or a vehicle failed (which is told).
BatchOutcome guidaSenzaCarta(const MemTable &mtLista, TDateTime dal, TDateTime al, bool excel, ReportEngine &rep = frxRep1());
