/*
 * Builds the report for one vehicle or for a list of them. The list function turns each table row
 * into an input record and hands the records, with the single-vehicle builder as callback, to the
 * batch runner, then delivers the outcome. The builder completes the period, gathers the vehicle's
 * days, moves the two tables into the engine as datasets, sets the variables and only then loads
 * and prepares the template.
 */
#include "reports/GuidaSenzaCarta.h"

#include "core/Clock.h"
#include "reports/ReportAttivitaGiornaliera.h"
#include "reports/ReportDataset.h"
#include "reports/ReportDatasets.h"
#include "reports/VehicleDayDetail.h"
#include "reports/WaitCursor.h"

#include <algorithm>
#include <memory>

void guidaSenzaCartaDays(TDateTime &dal, TDateTime &al, TDateTime today)
{
    dal = dal.seconds() > 0 ? dal.date() : TDateTime();
    al = al.seconds() > 0 ? al.date() : TDateTime();
    // The first day is settled while an absent last day is still zero, since that decides whose
    // year counts: with al 15 March 2023 and no dal, the period starts on 1 January 2023.
    if (dal.isZero())
        dal = TDateTime::fromDate((al.isZero() ? today : al).year(), 1, 1);
    if (al.isZero())
        al = std::max(today.date(), dal);
}

bool reportGuidaSenzaCarta(const VehicleReportInput &in, ReportEngine &rep, QString *failure)
{
    WaitCursor wait;
    TDateTime dal = in.dal, al = in.al;
    guidaSenzaCartaDays(dal, al, appClock().today());
    VehicleDayDetail v;
    v.setVehicle(in.vehicleId, in.vrn, in.vin);
    if (!v.build(dal, al, true)) {
        if (failure)
            *failure = QStringLiteral("Si è verificato un problema nella selezione dei dati.");
        return false;
    }
    // Reached only after a successful build, so a vehicle that fails leaves the engine's datasets
    // as they were.
    rep.clearDatasets();
    // The lines are the report's own: the next vehicle builds its own.
    rep.setDataset(ReportDatasets::VehicleAct0, std::make_shared<OwnedTableDataset>(std::move(v.mtVehicleAct[0])));
    rep.setDataset(ReportDatasets::VehicleAct1, std::make_shared<OwnedTableDataset>(std::move(v.mtVehicleAct[1])));
    setVehicleDayVariables(v, dal.toItalianDate(), al.toItalianDate(), rep);
    return rep.loadTemplate(QStringLiteral("GuidaSenzaCarta")) && rep.prepareReport(in.reset);
}

BatchOutcome guidaSenzaCarta(const MemTable &mtLista, TDateTime dal, TDateTime al, bool excel, ReportEngine &rep)
{
    std::vector<VehicleReportInput> vehicles;
    const int id = mtLista.fieldIndex(QStringLiteral("VEHICLES_ID"));
    const int vrn = mtLista.fieldIndex(QStringLiteral("VEHICLE_REGISTRATION_NUMBER"));
    const int vin = mtLista.fieldIndex(QStringLiteral("VEHICLE_IDENTIFICATION_NUMBER"));
    for (int r = 0; r < mtLista.rowCount(); ++r) {
        VehicleReportInput in;
        // A list lacking a column still runs: a negative index gives id 0 or an empty text.
        in.vehicleId = id < 0 ? 0 : mtLista.asInt(r, id);
        in.vrn = vrn < 0 ? QString() : mtLista.asText(r, vrn);
        in.vin = vin < 0 ? QString() : mtLista.asText(r, vin);
        in.dal = dal;
        in.al = al;
        vehicles.push_back(in);
    }
    VehicleBatch batch;
    batch.code = vehicleReportEntry(VehicleReportCode::GuidaSenzaCarta)->fileCode;
    batch.excel = excel;
    batch.progressTitle = GuidaSenzaCartaTitle;
    const BatchOutcome o = runVehicleBatch(vehicles, reportGuidaSenzaCarta, batch, rep);
    ReportBatch(vehicleBatchOptions(batch), rep).deliver(o);
    return o;
}
