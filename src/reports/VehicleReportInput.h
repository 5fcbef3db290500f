#pragma once
// What every vehicle report builder is given for one vehicle: the register's values of the
// vehicle and the period asked. The vehicle reports dialog and `cronarca report` fill it from
// the vehicles list; each builder prepares its pages into the report engine:
//
//   VehicleReportInput in = ...;          // reset true for the first vehicle of a batch
//   QString failure;
//   if (!reportVelocitaV(in, frxRep1(), &failure)) ...

#include "core/TDateTime.h"

#include <QString>

struct VehicleReportInput {
    int vehicleId = 0;              // VEHICLES_ID
    QString vrn;                    // VEHICLE_REGISTRATION_NUMBER
    QString vin;                    // VEHICLE_IDENTIFICATION_NUMBER
    QString companyName;            // COMPANY_NAME of the company lock (may be empty)
    QString osservazioni;           // OSSERVAZIONI (file names begin with it)
    TDateTime lockIn, lockOut;      // LOCK_IN_TIME, LOCK_OUT_TIME of the company lock (zero: none)
    TDateTime nextCalibration;      // NEXT_CALIBRATION_DATE (zero: none)
    // The period asked, local time (zero: not given on that side). "Al:" carries its time: the
    // period list and a date without a time give 23:59 of the last day.
    TDateTime dal, al;
    // true: the pages replace the ones prepared before; false: they follow them (batches).
    bool reset = true;
};
