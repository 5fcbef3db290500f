/*
 * Builds the table of a vehicle's places and positions and hands it to the report engine. Two
 * queries over the same vehicle and period fill one table; the merged rows are then sorted by
 * local time, and row numbers and distances come last because both depend on that order. Stored
 * times are UTC: the period is converted for the statements and each row's time back to local for
 * the table, while the driver lookup gets the stored instants. The tables move into datasets that
 * own them, since the engine keeps them after the call.
 */
#include "reports/ReportEventiGNSS.h"

#include "archive/Tdm.h"
#include "core/Codec.h"
#include "reports/ReportDatasets.h"
#include "reports/VehicleReports.h"

namespace {
// " where VP.VRN = :vrn and VP.ENTRY_TIME >= :sTime and VP.ENTRY_TIME <= :eTime order by VP.ENTRY_TIME"
QString condition(const VehicleReportInput &in)
{
    QStringList where{QStringLiteral("VP.VRN = :vrn")};
    // A zero bound adds no condition, so the period stays open on that side. Both bounds are
    // inclusive.
    if (!in.dal.isZero())
        where << QStringLiteral("VP.ENTRY_TIME >= :sTime");
    if (!in.al.isZero())
        where << QStringLiteral("VP.ENTRY_TIME <= :eTime");
    return QStringLiteral(" where ") + where.join(QStringLiteral(" and ")) + QStringLiteral(" order by VP.ENTRY_TIME");
}

// Runs select with the conditions above. A parameter is bound under the same test that put its
// placeholder into the text, so the two functions must change together.
std::unique_ptr<Statement> query(const QString &select, const VehicleReportInput &in)
{
    auto q = dm->creaQuery(select + condition(in));
    q->setText(QStringLiteral("vrn"), in.vrn);
    if (!in.dal.isZero())
        q->setTimestamp(QStringLiteral("sTime"), VehicleReports::utcOf(in.dal));
    if (!in.al.isZero())
        q->setTimestamp(QStringLiteral("eTime"), VehicleReports::utcOf(in.al));
    q->execute();
    return q;
}

// Appends a row of a place or a position; false (nothing appended) without a position.
bool appendRow(MemTable &t, const Statement &q, const QString &activity, const QString &driver, int countryCol)
{
    const QString lat = convLatitude(q.asDouble(QStringLiteral("LATITUDE")));
    const QString lon = convLongitude(q.asDouble(QStringLiteral("LONGITUDE")));
    // Tested before appendRow, so a row without a position leaves no half-filled record behind.
    if (lat == u"0" || lon == u"0")
        return false;
    const TDateTime at = dm->LocalDateTimeFromUTCDateTime(q.asDateTime(QStringLiteral("ENTRY_TIME")));
    const int r = t.appendRow();
    t.setValue(r, QStringLiteral("act_entrytime"), at);
    t.setValue(r, QStringLiteral("act_date"), at.date());
    t.setValue(r, QStringLiteral("act_odometro"), q.asInt64(QStringLiteral("VEHICLE_ODOMETER_VALUE")));
    // A placeholder: the distance needs the sorted neighbours, so buildEventiGNSS fills it, and
    // id, at the end.
    t.setValue(r, QStringLiteral("act_distanza"), 0);
    // countryCol is the column's place in the caller's select list, counted from 0; reordering
    // that list means changing the index passed. Null is read as code 0.
    t.setValue(r, QStringLiteral("act_country"), getNationNumeric(q.isNull(countryCol) ? 0 : q.asInt(countryCol)));
    t.setValue(r, QStringLiteral("act_activity"), activity);
    t.setValue(r, QStringLiteral("act_driver"), driver);
    t.setValue(r, QStringLiteral("act_lon"), lon);
    t.setValue(r, QStringLiteral("act_lat"), lat);
    return true;
}

// The test of appendRow made beforehand, so that a skipped row neither moves the begin and end
// instants nor costs a driver lookup.
bool hasPosition(const Statement &q)
{
    return convLatitude(q.asDouble(QStringLiteral("LATITUDE"))) != u"0" && convLongitude(q.asDouble(QStringLiteral("LONGITUDE"))) != u"0";
}
} // namespace

MemTable newEventiGNSSTable()
{
    using T = MemTable::Type;
    return MemTable(QStringLiteral("mtEventiGNSS_Places"),
                    {{QStringLiteral("id"), T::Int},
                     {QStringLiteral("act_entrytime"), T::DateTime},
                     {QStringLiteral("act_date"), T::DateTime},
                     {QStringLiteral("act_odometro"), T::Int64},
                     {QStringLiteral("act_distanza"), T::Int},
                     {QStringLiteral("act_country"), T::Text},
                     {QStringLiteral("act_activity"), T::Text},
                     {QStringLiteral("act_driver"), T::Text},
                     {QStringLiteral("act_lon"), T::Text},
                     {QStringLiteral("act_lat"), T::Text}});
}

void buildEventiGNSS(const VehicleReportInput &in, MemTable &t)
{
    t.clear();
    // The driver is looked up on the stored instants of the last begin and end seen.
    TDateTime oraInizio, oraFine;
    auto places = query(QStringLiteral("Select VP.VRN, VP.ENTRY_TIME, VP.DAILY_WP_ID, VP.DAILY_WP_COUNTRY, VP.VEHICLE_ODOMETER_VALUE, "
                                       "VP.LATITUDE, VP.LONGITUDE from VEHICLE_PLACES VP"),
                        in);
    while (places->next()) {
        if (!hasPosition(*places))
            continue;
        // Kept in UTC as stored, unlike act_entrytime in the table.
        const TDateTime at = places->asDateTime(QStringLiteral("ENTRY_TIME"));
        // A null type counts as 0 and so as a begin. Type 3, for example, sets oraFine and gives
        // "Fine"; type 0 sets oraInizio and gives "Inizio".
        const int type = places->isNull(2) ? 0 : places->asInt(2);
        // Entry types 1, 3 and 5 end a daily work period (5 entered by hand); the others begin one.
        const bool fine = type == 1 || type == 3 || type == 5;
        (fine ? oraFine : oraInizio) = at;
        // One of the two instants is this row's, the other is left from an earlier row; this
        // relies on the query's order by ENTRY_TIME.
        appendRow(t, *places, fine ? QStringLiteral("Fine") : QStringLiteral("Inizio"), getDriverInfo(in.vrn, oraInizio, oraFine), 3);
    }
    auto gnss = query(QStringLiteral("Select VP.VRN, VP.ENTRY_TIME, VP.FCN_IMS1, VP.LATITUDE, VP.LONGITUDE, VP.VEHICLE_ODOMETER_VALUE "
                                     "from VEHICLE_GNSS VP"),
                      in);
    while (gnss->next()) {
        if (!hasPosition(*gnss))
            continue;
        oraInizio = gnss->asDateTime(QStringLiteral("ENTRY_TIME"));
        appendRow(t, *gnss, QStringLiteral("Guida"), getDriverInfo(in.vrn, oraInizio, oraFine), 2);
    }
    // Places and positions were appended one set after the other; without this sort the
    // differences below would not be between neighbours in time.
    t.sortBy({QStringLiteral("act_entrytime")});
    // The distance from the row before; the first row has none.
    int64_t prev = 0;
    for (int r = 0; r < t.rowCount(); ++r) {
        const int64_t odo = t.asInt64(r, QStringLiteral("act_odometro"));
        t.setValue(r, QStringLiteral("id"), r + 1);
        // Odometers 1000, 1040 and 1100 give distances 0, 40 and 60.
        t.setValue(r, QStringLiteral("act_distanza"), r == 0 ? 0 : int(odo - prev));
        prev = odo;
    }
}

namespace {
// A dataset that holds its table itself and passes each call on to a cursor over it, so the shared
// pointer given to the engine keeps the rows alive.
class OwnedTable : public ReportDataset {
public:
    explicit OwnedTable(MemTable t) : m_table(std::move(t)) {}
    int fieldCount() const override { return m_cursor.fieldCount(); }
    QString fieldName(int i) const override { return m_cursor.fieldName(i); }
    int fieldIndex(const QString &n) const override { return m_cursor.fieldIndex(n); }
    void first() override { m_cursor.first(); }
    void next() override { m_cursor.next(); }
    bool eof() const override { return m_cursor.eof(); }
    FieldValue value(int f) const override { return m_cursor.value(f); }

private:
    MemTable m_table;
    // Must stay declared after m_table: members are initialised in declaration order and the
    // cursor is built from the table.
    MemTableDataset m_cursor{m_table};
};
} // namespace

// Datasets and variables are in place before the report is prepared. On failure the engine's last
// error goes to failure, which may be null.
bool reportEventiGNSS(const VehicleReportInput &in, ReportEngine &rep, QString *failure)
{
    MemTable places = newEventiGNSSTable();
    buildEventiGNSS(in, places);
    rep.clearDatasets();
    rep.setDataset(ReportDatasets::EventiGNSS, std::make_shared<OwnedTable>(std::move(places)));
    // Positions are listed with the places; the second dataset stays empty.
    rep.setDataset(ReportDatasets::EventiGNSS1, std::make_shared<OwnedTable>(newEventiGNSSTable()));
    rep.clearVariables();
    rep.setVariable(QStringLiteral("TARGA"), in.vrn);
    rep.setVariable(QStringLiteral("DAL"), VehicleReports::dateOrDots(in.dal));
    rep.setVariable(QStringLiteral("AL"), VehicleReports::dateOrDots(in.al));
    // When the template does not load, prepareReport is not called.
    if (!rep.loadTemplate(QStringLiteral("EventiGNSS")) || !rep.prepareReport(in.reset)) {
        if (failure)
            *failure = rep.lastError();
        return false;
    }
    return true;
}
