#pragma once
// Driving without a card ("Guida Senza Carta" of the vehicle register): for each vehicle of a
// list, the periods of both card slots in which the vehicle was driven with that slot empty,
// with the slots' totals of all their periods and the odometer over the days; one page set per
// vehicle (template "GuidaSenzaCarta", datasets frxVehicleAct0 and frxVehicleAct1), under the
// progress window "Report guida senza carta", which can stop it between vehicles.
//
//   GuidaSenzaCartaOutcome o = guidaSenzaCarta(mtLista, dal, al);  // mtLista: VEHICLES_ID, ...
//   if (o.prepared > 0) myShowReport();

#include "core/MemTable.h"
#include "reports/ReportEngine.h"
#include "reports/VehicleDayDetail.h"

inline const QString GuidaSenzaCartaTitle = QStringLiteral("Report guida senza carta");

// Prepares the report of the vehicle whose days v holds (built with guidaSenzaCarta on), for the
// days from dal to al: the slots' lines are copied, so that v may go on to the next vehicle.
// reset: the pages replace the ones prepared before. False when the template could not be
// loaded (the user was told).
bool reportGuidaSenzaCarta(const VehicleDayDetail &v, TDateTime dal, TDateTime al, bool reset, ReportEngine &rep = frxRep1());

struct GuidaSenzaCartaOutcome {
    int prepared = 0;    // vehicles whose pages were prepared
    bool stopped = false; // the user stopped it
    QString failure;     // why it ended early (the archive could not be read, the template not loaded); empty otherwise
    bool failureTold = false; // the engine told the user already (a template that could not be loaded)
};

// The report of the vehicles of the list (fields VEHICLES_ID, VEHICLE_REGISTRATION_NUMBER,
// VEHICLE_IDENTIFICATION_NUMBER), in its order, for the days from dal to al (both given).
GuidaSenzaCartaOutcome guidaSenzaCarta(const MemTable &mtLista, TDateTime dal, TDateTime al, ReportEngine &rep = frxRep1());
