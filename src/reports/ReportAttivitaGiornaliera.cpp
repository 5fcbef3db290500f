/*
 * Fills the report engine for the prints of a driver's or a vehicle's day. Each print hands over
 * its datasets, clears and sets its variables, then loads its template and prepares it, so that
 * the layout finds its data in place. The totals come as texts from the detail object. The
 * driver's conditions are first selected through dm and turned into a table by a function that the
 * activity list of a period uses too.
 */
#include "reports/ReportAttivitaGiornaliera.h"

#include "archive/Tdm.h"
#include "reports/ReportDatasets.h"

MemTable driverOutOfScopeTable(const std::vector<DriverOutOfScopeRow> &rows)
{
    using T = MemTable::Type;
    MemTable t(QStringLiteral("QDriverOutOfScope"),
               {{QStringLiteral("DRIVER_SPCOND_ID"), T::Int},
                {QStringLiteral("CARD_NUMBER"), T::Text},
                {QStringLiteral("DRIVERS_ID"), T::Int},
                {QStringLiteral("ENTRY_TIME"), T::DateTime},
                {QStringLiteral("SPECIFIC_CONDITION_TYPE"), T::Int},
                {QStringLiteral("DRIVERS_CARD_ID"), T::Int},
                {QStringLiteral("SPECIFIC_CONDITION_DESCR"), T::Text},
                {QStringLiteral("ENTRY_TIME_LOCALE"), T::DateTime}});
    // Values are matched to columns by position, so a column added or moved above needs the same
    // change here. The card number is trimmed to keep surrounding blanks out of the print.
    for (const DriverOutOfScopeRow &r : rows)
        t.append({r.DRIVER_SPCOND_ID, r.CARD_NUMBER.trimmed(), r.DRIVERS_ID, r.ENTRY_TIME, r.SPECIFIC_CONDITION_TYPE,
                  r.DRIVERS_CARD_ID, r.SPECIFIC_CONDITION_DESCR, r.ENTRY_TIME_LOCALE});
    return t;
}

bool reportAttivitaDriverGiornaliera(const DriverDayDetail &d, const QString &driver, const QString &cardNumber,
                                     const QString &data, const QString &data2, ReportEngine &rep)
{
    // The end is one second short of a full day after actDate2: 04/03 00:00 gives 04/03 23:59:59.
    dm->SelectDriverOutOfScope(d.driversId(), d.actDate(), d.actDate2().addSecs(TDateTime::SecsPerDay - 1));
    rep.clearDatasets();
    rep.setDataset(ReportDatasets::DriverAct, d.mtDriverAct);
    // This table is built here and would end with the call, so the dataset takes it over;
    // mtDriverAct stays with d, which must outlive the engine's use of it.
    rep.setDataset(ReportDatasets::DriverOutOfScope, std::make_shared<OwnedTableDataset>(driverOutOfScopeTable(dm->QDriverOutOfScope)));

    const DriverTotalsText t = d.refreshActivityCounter();
    rep.clearVariables();
    const std::pair<const char *, QString> vars[] = {
        {"DRIVER", driver}, {"CARD_NUMBER", cardNumber}, {"DATA", data},   {"DATA2", data2},   {"RIP_T", t.riposo},
        {"ESTR_T", t.estrazione}, {"DISP_G", t.dispG}, {"DISP_N", t.dispN}, {"DISP_T", t.dispT}, {"LAV_G", t.lavG},
        {"LAV_N", t.lavN},        {"LAV_T", t.lavT},   {"GUI_G", t.guiG},   {"GUI_N", t.guiN},   {"GUI_T", t.guiT},
        {"GOUT_T", t.guiOut},     {"TOT_G", t.totG},   {"TOT_N", t.totN},   {"TOT_T", t.totT}};
    for (const auto &[name, value] : vars)
        rep.setVariable(QLatin1String(name), value);
    // The && keeps prepareReport from running without its template; true begins a new output
    // instead of adding to the pages before.
    return rep.loadTemplate(QStringLiteral("AttivitaDriverGiornaliera")) && rep.prepareReport(true);
}

bool reportAttivitaVeicoloGiornaliera(const VehicleDayDetail &v, const QString &data, const QString &data2, ReportEngine &rep)
{
    rep.clearDatasets();
    rep.setDataset(ReportDatasets::VehicleAct0, v.mtVehicleAct[0]);
    rep.setDataset(ReportDatasets::VehicleAct1, v.mtVehicleAct[1]);
    // This clears the engine's variables first, so a variable set before the call would be lost.
    setVehicleDayVariables(v, data, data2, rep);
    return rep.loadTemplate(QStringLiteral("AttivitaVeicoloGiornaliera")) && rep.prepareReport(true);
}

void setVehicleDayVariables(const VehicleDayDetail &v, const QString &data, const QString &data2, ReportEngine &rep)
{
    const VehicleOdoText odo = v.refreshOdoInfo();
    rep.clearVariables();
    const std::pair<const char *, QString> vars[] = {{"TARGA", v.vrn()},        {"IDENTIFICATIVO", v.vin()}, {"ODOM1", odo.begin},
                                                     {"ODOM2", odo.end},        {"DISTANZA", odo.distance},  {"VMEDIA", odo.speed},
                                                     {"DATA", data},            {"DATA2", data2}};
    for (const auto &[name, value] : vars)
        rep.setVariable(QLatin1String(name), value);
    // The slot number becomes the suffix of the names: the rest total of slot 1 goes to RIP_1.
    for (int slot = 0; slot < 2; ++slot) {
        const VehicleTotalsText t = v.refreshActivityCounter(slot);
        const QString n = QString::number(slot);
        rep.setVariable(QStringLiteral("RIP_") + n, t.riposo);
        rep.setVariable(QStringLiteral("ESTR_") + n, t.estrazione);
        rep.setVariable(QStringLiteral("DISP_") + n, t.disponibilita);
        rep.setVariable(QStringLiteral("LAV_") + n, t.lavoro);
        rep.setVariable(QStringLiteral("GUI_") + n, t.guida);
        rep.setVariable(QStringLiteral("TOT_") + n, t.totale);
    }
}
