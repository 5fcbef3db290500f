#pragma once
// The prints of the day details: a driver's day ("AttivitaDriverGiornaliera": frxDriverAct and
// frxDriverOutOfScope) and a vehicle's day by card slot ("AttivitaVeicoloGiornaliera":
// frxVehicleAct0 and frxVehicleAct1), with the totals as report variables.
//
//   if (reportAttivitaDriverGiornaliera(detail, "ROSSI MARIO", card, "04/03/2024", "04/03/2024"))
//       showReportPreview(frxRep1());

#include "reports/DriverDayDetail.h"
#include "reports/ReportEngine.h"
#include "reports/VehicleDayDetail.h"

// The lines must outlive the engine's use of its datasets (the next report replaces them).
// False when the template could not be loaded (the user was told) or not prepared.
bool reportAttivitaDriverGiornaliera(const DriverDayDetail &d, const QString &driver, const QString &cardNumber,
                                     const QString &data, const QString &data2, ReportEngine &rep = frxRep1());
bool reportAttivitaVeicoloGiornaliera(const VehicleDayDetail &v, const QString &data, const QString &data2,
                                      ReportEngine &rep = frxRep1());
// The variables of a vehicle's days (TARGA, IDENTIFICATIVO, ODOM1, ODOM2, DISTANZA, VMEDIA, DATA,
// DATA2 and the slots' totals RIP_0 ... TOT_1), the engine's variables cleared first.
void setVehicleDayVariables(const VehicleDayDetail &v, const QString &data, const QString &data2, ReportEngine &rep);

// A driver's specific conditions as the dataset frxDriverOutOfScope reads them.
MemTable driverOutOfScopeTable(const std::vector<DriverOutOfScopeRow> &rows);
