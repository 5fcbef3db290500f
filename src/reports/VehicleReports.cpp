/*
 * Maps each vehicle report to its builder and supplies what the builders and their callers share:
 * choice texts, the check of a speed period and the formatting of dates. A caller looks up an
 * entry in one static table and passes its builder to the batch function. That function hands
 * ReportBatch a list of subjects and a callback, which copies the input at the given index,
 * applies the loop's reset flag, runs the builder and turns its result or a database error into a
 * step result.
 */
#include "reports/VehicleReports.h"

#include "archive/TUser.h"
#include "archive/Tdm.h"
#include "core/Interrupt.h"
#include "reports/ReportEventiAnomalieV.h"
#include "reports/GuidaSenzaCarta.h"
#include "reports/ReportEventiGNSS.h"
#include "reports/VehicleActivityReports.h"
#include "reports/VehicleSpeedReports.h"


const std::vector<VehicleReportEntry> &vehicleReportTable()
{
    using C = VehicleReportCode;
    // Built once at the first call and kept until the program ends, so the pointers the lookups
    // return stay valid. Each entry fills one of the two builders and leaves the other empty.
    static const std::vector<VehicleReportEntry> table = {
        // Every type, over-speeding and out-of-scope periods; a selection of its own through eventiAnomalieBuilder.
        {C::Eventi, QStringLiteral("EVAN"), QStringLiteral("eventi"), eventiAnomalieBuilder({EventiAnomalieFlags::all(), Selez::All}), {}},
        {C::VelocitaMin, QStringLiteral("VELI_MIN"), QStringLiteral("velocita"), reportVelocitaV, {}},
        {C::VelocitaSec, QStringLiteral("VELI_SEC"), QStringLiteral("velocita-sec"), reportVelocitaSecV, {}},
        {C::AttivitaDettaglio, QStringLiteral("ATTV"), QStringLiteral("attivita-veicolo"), reportAttivitaV, {}},
        {C::AttivitaPeriodo, QStringLiteral("ATTRIEPILOGO"), QStringLiteral("riepilogo-veicoli"), {}, reportAttivitaV1List},
        {C::Gnss, QStringLiteral("EVGNSS"), QStringLiteral("gnss"), reportEventiGNSS, {}},
        {C::GuidaSenzaCarta, QStringLiteral("GUIDA_SENZA_CARTA"), QStringLiteral("guida-senza-carta"), reportGuidaSenzaCarta, {}},
    };
    return table;
}

const VehicleReportEntry *vehicleReportEntry(VehicleReportCode code)
{
    for (const VehicleReportEntry &e : vehicleReportTable())
        if (e.code == code)
            return &e;
    return nullptr;
}

const VehicleReportEntry *vehicleReportEntry(const QString &command)
{
    for (const VehicleReportEntry &e : vehicleReportTable())
        if (e.command == command)
            return &e;
    return nullptr;
}

namespace VehicleReports {

QStringList tipoAttivitaChoices()
{
    return {QStringLiteral("A-Report attività veicolo dettagliata"), QStringLiteral("B-Report attività veicolo periodo")};
}

QStringList tipoVelocitaChoices()
{
    return {QStringLiteral("A-Report velocita minuti"), QStringLiteral("B-Report velocita secondi")};
}

bool isChoiceA(const QString &chosen) { return chosen.left(2).compare(QLatin1String("A-"), Qt::CaseInsensitive) == 0; }

QString speedPeriodProblem(TDateTime dal, TDateTime al)
{
    if (dal.isZero())
        return QStringLiteral("Selezionare una data di inizio");
    // Whole days are counted by integer division, so 90 days and 23:59 still pass and 91 days are
    // refused. An end before the start passes too, since speedPeriod() replaces it with the end of
    // the first day.
    if (!al.isZero() && (al.seconds() - dal.seconds()) / TDateTime::SecsPerDay > MaxSpeedPeriodDays)
        return QStringLiteral("Il periodo non deve superare i 90 giorni.");
    return {};
}

TDateTime utcOf(TDateTime local)
{
    // Zero means not given, so it must not be shifted by the time zone.
    return local.isZero() ? local : Tdm::utcFromLocal(local, ActiveUser.FusoOrario, ActiveUser.oraLegaleAbilitata);
}

QString dateOrDots(TDateTime t) { return t.seconds() <= 0 ? QStringLiteral("...............") : t.toItalianDate(); }

QString localDateOrDots(TDateTime utc) { return dateOrDots(utc.seconds() <= 0 ? utc : dm->LocalDateTimeFromUTCDateTime(utc)); }

QString summaryStem(TDateTime now)
{
    // The 5th of March 2024 at 14:07:09 gives ATTRIEPILOGO_05032024140709.
    return QStringLiteral("ATTRIEPILOGO_") +
           QString::asprintf("%02d%02d%04d%02d%02d%02d", now.day(), now.month(), now.year(), now.hour(), now.minute(), now.second());
}

} // namespace VehicleReports

BatchOptions vehicleBatchOptions(const VehicleBatch &batch)
{
    BatchOptions o;
    o.code = batch.code;
    o.format = batch.excel ? BatchFormat::Xlsx : BatchFormat::Pdf;
    o.folder = batch.folder;
    o.title = batch.progressTitle;
    return o;
}

BatchOutcome runVehicleBatch(const std::vector<VehicleReportInput> &vehicles, const VehicleReportBuilder &build,
                             const VehicleBatch &batch, ReportEngine &rep)
{
    std::vector<BatchSubject> subjects;
    subjects.reserve(vehicles.size());
    // The subjects keep the order of the vehicles, because the callback uses one index for both.
    for (const VehicleReportInput &v : vehicles)
        subjects.push_back({v.vrn, v.osservazioni, {v.vrn}});
    ReportBatch loop(vehicleBatchOptions(batch), rep);
    int done = 0;
    return loop.run(subjects, [&](size_t i, bool reset, QString &failure) {
        if (interruptRequested())
            return BatchStep::Stopped;
        VehicleReportInput in = vehicles[i];
        in.reset = reset;
        bool ok = false;
        try {
            ok = build(in, rep, &failure);
        } catch (const DbError &e) {
            failure = e.message();
        }
        // The callback is optional, and calling an empty std::function would throw. Vehicles that
        // failed are not counted.
        if (ok && batch.stepped)
            batch.stepped(++done, int(vehicles.size()));
        return ok ? BatchStep::Prepared : BatchStep::Failed;
    });
}
