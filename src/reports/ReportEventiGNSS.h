#pragma once
// The GNSS report of a vehicle ("Report GNSS", template "EventiGNSS"): the places where daily
// work periods began and ended and the positions the vehicle unit recorded while driving, in
// time order, with the distance from the row before. Reads the archive through dm.

#include "core/MemTable.h"
#include "reports/ReportEngine.h"
#include "reports/VehicleReportInput.h"

// mtEventiGNSS_Places: act_entrytime (local), act_date, act_odometro, act_distanza, act_country,
// act_activity ("Inizio", "Fine", "Guida"), act_driver, act_lon, act_lat.
MemTable newEventiGNSSTable();
// Fills the table for the vehicle and period of in (local time, zero: open). Throws DbError.
void buildEventiGNSS(const VehicleReportInput &in, MemTable &mtEventiGNSS_Places);
// reportEventiGNSS: builds the table and prepares the report (the engine keeps the table).
bool reportEventiGNSS(const VehicleReportInput &in, ReportEngine &rep, QString *failure);
