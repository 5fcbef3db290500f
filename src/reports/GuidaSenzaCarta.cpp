#include "reports/GuidaSenzaCarta.h"

#include "core/Progress.h"
#include "reports/ReportAttivitaGiornaliera.h"
#include "reports/ReportDataset.h"
#include "reports/ReportDatasets.h"
#include "reports/WaitCursor.h"

#include <memory>

bool reportGuidaSenzaCarta(const VehicleDayDetail &v, TDateTime dal, TDateTime al, bool reset, ReportEngine &rep)
{
    rep.clearDatasets();
    rep.setDataset(ReportDatasets::VehicleAct0, std::make_shared<OwnedTableDataset>(v.mtVehicleAct[0]));
    rep.setDataset(ReportDatasets::VehicleAct1, std::make_shared<OwnedTableDataset>(v.mtVehicleAct[1]));
    setVehicleDayVariables(v, dal.toItalianDate(), al.toItalianDate(), rep);
    return rep.loadTemplate(QStringLiteral("GuidaSenzaCarta")) && rep.prepareReport(reset);
}

GuidaSenzaCartaOutcome guidaSenzaCarta(const MemTable &mtLista, TDateTime dal, TDateTime al, ReportEngine &rep)
{
    GuidaSenzaCartaOutcome o;
    const int n = mtLista.rowCount();
    const int idField = mtLista.fieldIndex(QStringLiteral("VEHICLES_ID"));
    const int vrnField = mtLista.fieldIndex(QStringLiteral("VEHICLE_REGISTRATION_NUMBER"));
    const int vinField = mtLista.fieldIndex(QStringLiteral("VEHICLE_IDENTIFICATION_NUMBER"));
    if (idField < 0 || vrnField < 0 || vinField < 0) {
        o.failure = QStringLiteral("la lista dei veicoli non ha i campi attesi");
        return o;
    }
    WaitCursor wait;
    ProgressGuard progress(GuidaSenzaCartaTitle, QString(), QString());
    ProgressSetLimits(0, n);
    VehicleDayDetail v;
    for (int r = 0; r < n; ++r) {
        const QString vrn = mtLista.asText(r, vrnField);
        ProgressUpdateFileName(QStringLiteral("%1 di %2").arg(r + 1).arg(n));
        ProgressUpdateInfo(vrn);
        v.setVehicle(mtLista.asInt(r, idField), vrn, mtLista.asText(r, vinField));
        if (!v.build(dal, al, true)) {
            o.failure = QStringLiteral("Si è verificato un problema nella selezione dei dati del veicolo %1.").arg(vrn);
            break;
        }
        if (!reportGuidaSenzaCarta(v, dal, al, r == 0, rep)) {
            o.failure = rep.lastError();
            o.failureTold = true;
            break;
        }
        ++o.prepared;
        ProgressStepBy(1);
        if (ProgressStoppedByUser()) {
            o.stopped = r + 1 < n;
            break;
        }
    }
    return o;
}
