/*
 * Turns the odometer values stored per vehicle and day into two printed reports. Both draw on one
 * query function, which returns readings in day order, starting a day before the period. The
 * detailed report pairs neighbouring readings into rows, while the summary keeps the first and
 * last reading of each vehicle. Either result is moved from a memory table into the engine as a
 * dataset; then the variables are set, the template is loaded and the pages are prepared, in that
 * order.
 */
#include "reports/VehicleActivityReports.h"

#include "archive/Tdm.h"
#include "reports/ReportDataset.h"
#include "reports/ReportDatasets.h"
#include "reports/VehicleReports.h"
#include "reports/WaitCursor.h"

#include <memory>

namespace {
// Returns false so that a caller can store the reason and leave in one statement; failure may be
// null.
bool failed(QString *failure, const QString &why)
{
    if (failure)
        *failure = why;
    return false;
}
} // namespace

MemTable attivitaVTable()
{
    using T = MemTable::Type;
    return MemTable(QStringLiteral("mtAttivitaV"),
                    {{QStringLiteral("Data"), T::DateTime}, {QStringLiteral("Odo_Start"), T::Int}, {QStringLiteral("Odo_End"), T::Int}});
}

MemTable attivitaV1Table()
{
    using T = MemTable::Type;
    return MemTable(QStringLiteral("mtAttivitaV1"),
                    {{QStringLiteral("VRN"), T::Text}, {QStringLiteral("Odo_Start"), T::Int}, {QStringLiteral("Odo_End"), T::Int}});
}

std::vector<OdometerReading> odometerReadings(const QString &vrn, TDateTime dal, TDateTime al)
{
    // The unit's days are whole days: the bounds are compared by day, from the day before the
    // first one so that it has its starting reading.
    QString sql = QStringLiteral("SELECT ACTIVITY_DATE, ODOMETR_VALUE_AT_MIDNIGHT FROM VEHICLE_CARD_ACTIVITIES WHERE VRN = :VRN");
    if (dal.seconds() > 0)
        sql += QStringLiteral(" AND ACTIVITY_DATE >= :DAL");
    if (al.seconds() > 0)
        sql += QStringLiteral(" AND ACTIVITY_DATE < :AL");
    sql += QStringLiteral(" ORDER BY ACTIVITY_DATE, VEHICLE_CARD_ACTIVITIES_ID");
    auto q = dm->creaQuery(sql);
    q->setText(QStringLiteral("VRN"), vrn);
    // Each value is bound under the same test that added its placeholder, so the two must change
    // together. For a period from the 10th to the 12th the query covers the 9th up to, but not
    // including, the 13th.
    if (dal.seconds() > 0)
        q->setTimestamp(QStringLiteral("DAL"), dal.date().addDays(-1));
    if (al.seconds() > 0)
        q->setTimestamp(QStringLiteral("AL"), al.date().addDays(1));
    q->execute();
    std::vector<OdometerReading> rows;
    // Times are cut off so that readings compare by day; a NULL odometer counts as 0.
    while (q->next())
        rows.push_back({q->asDateTime(0).date(), q->isNull(1) ? 0 : q->asInt(1)});
    return rows;
}

bool reportAttivitaV(const VehicleReportInput &in, ReportEngine &rep, QString *failure)
{
    WaitCursor wait;
    MemTable t = attivitaVTable();
    const std::vector<OdometerReading> rows = odometerReadings(in.vrn, in.dal, in.al);
    // The first reading only gives the start of the day after it.
    for (size_t i = 1; i < rows.size(); ++i) {
        // A repeated day gives no second row, but its last reading starts the next day: 1000 on
        // the 9th, 1200 and 1210 on the 10th and 1300 on the 11th give 1000-1200 and 1210-1300.
        if (rows[i].day != rows[i - 1].day)
            t.append({rows[i].day, rows[i - 1].km, rows[i].km});
    }
    rep.clearDatasets();
    rep.setDataset(ReportDatasets::AttivitaV, std::make_shared<OwnedTableDataset>(std::move(t)));
    rep.clearVariables();
    rep.setVariable(QStringLiteral("VRN"), in.vrn);
    rep.setVariable(QStringLiteral("CNAME"), in.companyName);
    rep.setVariable(QStringLiteral("DAL"), VehicleReports::dateOrDots(in.dal));
    rep.setVariable(QStringLiteral("AL"), VehicleReports::dateOrDots(in.al));
    // The lock dates are stored in UTC and need converting, unlike the period bounds, which are
    // already local.
    rep.setVariable(QStringLiteral("BDAL"), VehicleReports::localDateOrDots(in.lockIn));
    rep.setVariable(QStringLiteral("BAL"), VehicleReports::localDateOrDots(in.lockOut));
    return rep.loadTemplate(QStringLiteral("AttivitaVeicoli")) && rep.prepareReport(in.reset);
}

bool reportAttivitaV1(const MemTable &listaV, TDateTime dal, TDateTime al, ReportEngine &rep, QString *failure)
{
    WaitCursor wait;
    const int name = listaV.fieldIndex(QStringLiteral("NAME"));
    if (name < 0)
        return failed(failure, QStringLiteral("la lista dei veicoli non ha il campo NAME"));
    MemTable t = attivitaV1Table();
    for (int r = 0; r < listaV.rowCount(); ++r) {
        const QString vrn = listaV.asText(r, name);
        const std::vector<OdometerReading> rows = odometerReadings(vrn, dal, al);
        // A vehicle without readings still gets a row, with zeros, so the summary keeps one row
        // per list entry.
        t.append({vrn, rows.empty() ? 0 : rows.front().km, rows.empty() ? 0 : rows.back().km});
    }
    rep.clearDatasets();
    rep.setDataset(ReportDatasets::AttivitaV1, std::make_shared<OwnedTableDataset>(std::move(t)));
    rep.clearVariables();
    rep.setVariable(QStringLiteral("DAL"), VehicleReports::dateOrDots(dal));
    rep.setVariable(QStringLiteral("AL"), VehicleReports::dateOrDots(al));
    return rep.loadTemplate(QStringLiteral("AttivitaVeicoli1")) && rep.prepareReport(true);
}

bool reportAttivitaV1List(const std::vector<VehicleReportInput> &vehicles, ReportEngine &rep, QString *failure)
{
    MemTable lista(QStringLiteral("mtLista"), {{QStringLiteral("VEHICLES_ID"), MemTable::Type::Int}, {QStringLiteral("NAME"), MemTable::Type::Text}});
    for (const VehicleReportInput &v : vehicles)
        lista.append({v.vehicleId, v.vrn});
    const TDateTime dal = vehicles.empty() ? TDateTime() : vehicles.front().dal;
    const TDateTime al = vehicles.empty() ? TDateTime() : vehicles.front().al;
    return reportAttivitaV1(lista, dal, al, rep, failure);
}
