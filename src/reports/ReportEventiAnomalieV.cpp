/*
 * Reads the events, faults, overspeeds and out-of-scope periods recorded for a vehicle and prints
 * them through the report engine. A static table of type groups translates between stored codes
 * and flag entries: scanEventiAnomalieV goes from the codes found to the flags, typeCondition from
 * the flags to SQL. buildEventiAnomalieV fills four in-memory tables according to the bits of
 * selez, and reportEventiAnomalieV binds them to the engine and prepares the pages. The period
 * given by the caller is turned into UTC for the queries, and times read back are turned into
 * local time for the tables.
 */
#include "reports/ReportEventiAnomalieV.h"

#include "analysis/TCondizioniSpecifiche.h"
#include "archive/Tdm.h"
#include "core/Clock.h"
#include "core/Codec.h"
#include "reports/ReportDatasets.h"

namespace {
using T = MemTable::Type;

// The position of a caption is its entry number, from which codes() derives the stored code, so
// captions cannot be reordered freely. The text is decoded as UTF-8 because of the accented
// letters.
QStringList split(const char *captions) { return QString::fromUtf8(captions).split(u'|'); }

// The columns every events and faults query reads, in the tables' order.
const char *const EventColumns = "BEGIN_TIME as INIZ, END_TIME as FINE, CARD_NUMBER_DRIVER_BEGIN as DRINIZ, "
                                 "CARD_NUMBER_CODRIVER_BEGIN as COINIZ, CARD_NUMBER_DRIVER_END as DRFINE, "
                                 "CARD_NUMBER_CODRIVER_END as COFINE";

// " and (COLUMN >= :dal)" / " and (COLUMN <= :al)" for the bounds given, bound as stored instants.
QString periodLines(const QString &column, TDateTime dal, TDateTime al)
{
    // A zero date means an open bound and adds no text. Just the given column is compared: with
    // BEGIN_TIME, an event that starts inside the period and ends after it is included, while one
    // that started before it is not.
    QString s;
    if (!dal.isZero())
        s += QStringLiteral(" and (%1 >= :dal)").arg(column);
    if (!al.isZero())
        s += QStringLiteral(" and (%1 <= :al)").arg(column);
    return s;
}

// Must get the same dates as periodLines: a placeholder exists in the SQL just when its date is
// not zero, and both functions make the same test.
void bindPeriod(Statement &q, TDateTime dal, TDateTime al)
{
    if (!dal.isZero())
        q.setTimestamp(QStringLiteral("dal"), VehicleReports::utcOf(dal));
    if (!al.isZero())
        q.setTimestamp(QStringLiteral("al"), VehicleReports::utcOf(al));
}

// A null instant becomes an empty value instead of being converted, so an event without an end
// shows no time.
FieldValue localTime(const Statement &q, int col)
{
    if (q.isNull(col))
        return {};
    return dm->LocalDateTimeFromUTCDateTime(q.asDateTime(col));
}

FieldValue textOrNull(const Statement &q, int col) { return q.isNull(col) ? FieldValue() : FieldValue(q.asText(col).trimmed()); }
} // namespace

// The last entry of a group may stand for a whole range of codes; the others stand for base plus
// their position. With base 16, 13 captions and the range 28 to 31, entry 3 gives 19 to 19 and
// entry 12 gives 28 to 31.
std::pair<int, int> TypeGroup::codes(int entry) const
{
    if (entry == entries() - 1 && reservedFirst >= 0)
        return {reservedFirst, reservedLast};
    return {base + entry, base + entry};
}

// The index in this array is the group number used by the flags and by typeCondition, so the order
// has to agree with the Group constants. The ranges follow one another without gaps from 0 to 79.
// Where there is a range, its first code equals base plus the position of the last caption (48 +
// 10 = 58), so adding a caption means moving that start as well.
const std::array<TypeGroup, 5> &typeGroups()
{
    static const std::array<TypeGroup, 5> groups = {{
        {"Eventi", QStringLiteral("Anomalie Generali"), QStringLiteral("VEHICLE_EVENTS"), QStringLiteral("EVENT_TYPE"),
         QStringLiteral("firstEvt"), 0, -1, -1,
         split("Anomalie generali|Inserimento di una carta non valida|Conflitto di carte|Sovrapposizione di orari|"
               "Guida in assenza di una carta adeguata|Inserimento carta durante la guida|"
               "Chiusura errata ultima sessione carta|Superamento di velocità|Interruzione dell'alimentazione di energia|"
               "Errore dati di marcia|Dati contrastanti sul movimento del v.|Conflitto di orari (GNSS/VU)|"
               "Errore di comm. con il disp. remoto|Assenza posizione GNSS|Errore di comm. GNSS esterno|"
               "Disponibile per uso futuro")},
        {"Anomalie", QStringLiteral("Anomalie violazione della sicurezza  dell'unità elettronica"), QStringLiteral("VEHICLE_EVENTS"),
         QStringLiteral("EVENT_TYPE"), QStringLiteral("firstEvt"), 16, 28, 31,
         split("Anomalie unità elletronica di bordo|Mancata autenticazione del sensore di movimento|"
               "Mancata autenticazione della carta tachigrafica|Cambiamento non autorizzato di sensore di movimento|"
               "Errore di integrità nell'immissione dei dati della carta|Errore di integrità dei dati dell'utente memorizzati|"
               "Errore nel trasferimento interno di dati|Apertura non autorizzata dell'involucro|Sabotaggio di elementi hardware|"
               "Individuazione di manomissione del GNSS|Mancata autenticazione del disp. GNSS esterno|"
               "Certificato del dispositivo GNSS esterno scaduto|Disponibile per uso futuro")},
        {"AnomalieSens", QStringLiteral("Anomalie violazione della sicurezza  del sensore"), QStringLiteral("VEHICLE_EVENTS"),
         QStringLiteral("EVENT_TYPE"), QStringLiteral("firstEvt1"), 32, 38, 47,
         split("Anomalie violazione della sicurezza|Autenticazione fallita|Errore di integrità dei dati memorizzati|"
               "Errore nel trasferimento interno di dati|Apertura non autorizzata dell'involucro|Sabotaggio di elementi hardware|"
               "Disponibile per uso futuro")},
        {"Guasti", QStringLiteral("Guasti dell'apparecchio di controllo"), QStringLiteral("VEHICLE_FAULTS"),
         QStringLiteral("FAULT_TYPE"), QStringLiteral("firstEvt2"), 48, 58, 63,
         split("Guasti dell'apparecchio di controllo|Guasto all'interno della VU|Guasto della stampante|"
               "Guasto nel dispositivo di visualizzazione|Guasto nel trasferimento di dati|Guasto del Sensore|"
               "Ricevitore del GNSS interno|Dispositivo GNSS esterno|Dispositivo di comunicazione remota|Interfaccia ITS|"
               "Disponibile per uso futuro")},
        {"GuastiCarta", QStringLiteral("Guasti della carta"), QStringLiteral("VEHICLE_FAULTS"), QStringLiteral("FAULT_TYPE"),
         QStringLiteral("firstEvt5"), 64, 65, 79, split("Guasti della carta|Disponibile per uso futuro")},
    }};
    return groups;
}

// Finds the group and entry whose range holds the code: 30 gives group 1, entry 12, because that
// entry covers 28 to 31. A code outside the table gives -1 twice, and callers test the group
// before using the pair.
std::pair<int, int> entryOfCode(int code)
{
    const auto &groups = typeGroups();
    for (int g = 0; g < int(groups.size()); ++g)
        for (int e = 0; e < groups[size_t(g)].entries(); ++e) {
            const auto [lo, hi] = groups[size_t(g)].codes(e);
            if (code >= lo && code <= hi)
                return {g, e};
        }
    return {-1, -1};
}

EventiAnomalieFlags::EventiAnomalieFlags()
{
    // Each list gets one flag per entry of its group, so a pair returned by entryOfCode can be
    // used as an index directly. clear() keeps these sizes.
    for (size_t g = 0; g < flags.size(); ++g)
        flags[g].assign(size_t(typeGroups()[g].entries()), false);
}

void EventiAnomalieFlags::clear()
{
    for (auto &f : flags)
        std::fill(f.begin(), f.end(), false);
}

bool EventiAnomalieFlags::any(int group) const
{
    const auto &f = flags[size_t(group)];
    return std::find(f.begin(), f.end(), true) != f.end();
}

EventiAnomalieFlags EventiAnomalieFlags::all()
{
    EventiAnomalieFlags f;
    for (auto &g : f.flags)
        std::fill(g.begin(), g.end(), true);
    return f;
}

// Codes outside the table are skipped. A code within a range switches on the whole entry, so {30}
// selects 28 to 31.
EventiAnomalieFlags EventiAnomalieFlags::ofCodes(const std::vector<int> &codes)
{
    EventiAnomalieFlags f;
    for (int c : codes)
        if (const auto [g, e] = entryOfCode(c); g >= 0)
            f.set(g, e, true);
    return f;
}

// Builds the SQL filter for the flagged entries of one group, together with the parameters it
// needs. Entries 0 and 2 of the first group give " and ((EVENT_TYPE = :firstEvt) or (EVENT_TYPE =
// :firstEvt_1))" with the values 0 and 2.
TypeCondition typeCondition(int group, const EventiAnomalieFlags &f)
{
    const TypeGroup &g = typeGroups()[size_t(group)];
    QStringList terms;
    TypeCondition out;
    for (int e = 0; e < g.entries(); ++e) {
        if (!f.get(group, e))
            continue;
        const auto [lo, hi] = g.codes(e);
        // Every code is bound: the first entry's under the group's own parameter.
        const auto param = [&] {
            const QString name = out.params.empty() ? g.parameter : QStringLiteral("%1_%2").arg(g.parameter).arg(out.params.size());
            return name;
        };
        if (lo == hi) {
            const QString p = param();
            out.params.emplace_back(p, lo);
            terms << QStringLiteral("(%1 = :%2)").arg(g.column, p);
        } else {
            // The first bound has to be stored before the second name is asked for, since the name
            // depends on how many parameters exist. Range 28 to 31 alone gives firstEvt = 28 and
            // firstEvt_1 = 31; without the store between them both would be called firstEvt.
            const QString p1 = param();
            out.params.emplace_back(p1, lo);
            const QString p2 = param();
            out.params.emplace_back(p2, hi);
            terms << QStringLiteral("((%1 >= :%2) and (%1 <= :%3))").arg(g.column, p1, p2);
        }
    }
    // No flag set gives an empty condition, which readGroup takes as "read nothing". Running the
    // query with it would return all types instead.
    if (terms.isEmpty())
        return {};
    // Several terms need the outer brackets because "and" binds tighter than "or": without them
    // the vehicle and the period would restrict just some of the alternatives.
    out.sql = terms.size() == 1 ? QStringLiteral(" and %1").arg(terms.front())
                                : QStringLiteral(" and (%1)").arg(terms.join(QStringLiteral(" or ")));
    return out;
}

// Switches on the flags of the types present for the vehicle in the period. Flags already set are
// kept, so a caller who wants a fresh picture clears them first. The result counts distinct types
// per table, not single events.
int scanEventiAnomalieV(const QString &vrn, TDateTime dal, TDateTime al, int selez, EventiAnomalieFlags &f)
{
    int rows = 0;
    const auto scan = [&](const QString &table, const QString &column, int lo, int hi) {
        auto q = dm->creaQuery(QStringLiteral("select distinct %1 as TIPO from %2 where (VRN = :vrn)").arg(column, table) +
                               periodLines(QStringLiteral("BEGIN_TIME"), dal, al));
        q->setText(QStringLiteral("vrn"), vrn);
        bindPeriod(*q, dal, al);
        q->execute();
        while (q->next()) {
            // Counted before the range test, so a null or unknown type raises the result without
            // setting a flag.
            ++rows;
            const int code = q->isNull(0) ? -1 : q->asInt(0);
            if (code < lo || code > hi)
                continue;
            if (const auto [g, e] = entryOfCode(code); g >= 0)
                f.set(g, e, true);
        }
    };
    if (selez & Selez::Eventi)
        scan(QStringLiteral("VEHICLE_EVENTS"), QStringLiteral("EVENT_TYPE"), 0, 47);
    if (selez & Selez::Anomalie)
        scan(QStringLiteral("VEHICLE_FAULTS"), QStringLiteral("FAULT_TYPE"), 48, 79);
    return rows;
}

EventiAnomalieTables::EventiAnomalieTables()
{
    // The order of the fields is the order in which readGroup appends its values, and both tables
    // share it because the same function fills them.
    const std::initializer_list<MemTable::Field> eventFields = {
        {QStringLiteral("TIPO"), T::Int},   {QStringLiteral("INIZ"), T::DateTime}, {QStringLiteral("FINE"), T::DateTime},
        {QStringLiteral("DRINIZ"), T::Text}, {QStringLiteral("COINIZ"), T::Text},  {QStringLiteral("DRFINE"), T::Text},
        {QStringLiteral("COFINE"), T::Text}};
    mtQEventiV = MemTable(QStringLiteral("mtQEventiV"), eventFields);
    mtQAnomalieV = MemTable(QStringLiteral("mtQAnomalieV"), eventFields);
    mtQVelocitaV = MemTable(QStringLiteral("mtQVelocitaV"),
                            {{QStringLiteral("TIPO"), T::Int},
                             {QStringLiteral("INIZ"), T::DateTime},
                             {QStringLiteral("FINE"), T::DateTime},
                             {QStringLiteral("DRINIZ"), T::Text},
                             {QStringLiteral("MAX_SPEED"), T::Int},
                             {QStringLiteral("AVERAGE_SPEED"), T::Int}});
    mtVeicoliOut = MemTable(QStringLiteral("mtVeicoliOut"),
                            {{QStringLiteral("idOut"), T::Int},
                             {QStringLiteral("inizio"), T::DateTime},
                             {QStringLiteral("fine"), T::DateTime},
                             {QStringLiteral("durata"), T::Int},
                             {QStringLiteral("attivita"), T::Int},
                             {QStringLiteral("conducente"), T::Text},
                             {QStringLiteral("attivita_str"), T::Text}});
}

// Names the tables that came out empty, so it is meaningful just after they have been filled. With
// all four filled the text is empty.
QString EventiAnomalieTables::result() const
{
    QString r;
    if (mtQEventiV.rowCount() == 0)
        r += QStringLiteral("Eventi: non rilevati; ");
    if (mtQAnomalieV.rowCount() == 0)
        r += QStringLiteral("Anomalie: non rilevate; ");
    if (mtQVelocitaV.rowCount() == 0)
        r += QStringLiteral("Limiti di velocità: non rilevati; ");
    if (mtVeicoliOut.rowCount() == 0)
        r += QStringLiteral("Out: non rilevati");
    return r;
}

namespace {
// The rows of one group into a table, ordered by their start.
void readGroup(int group, const EventiAnomalieFlags &f, const VehicleReportInput &in, MemTable &into)
{
    const TypeCondition cond = typeCondition(group, f);
    if (cond.sql.isEmpty())
        return;
    const TypeGroup &g = typeGroups()[size_t(group)];
    // "order by 2" sorts by the second selected column, BEGIN_TIME. The loop below reads by
    // position as well, so the type must stay first and EventColumns must keep its order.
    auto q = dm->creaQuery(QStringLiteral("select %1 as TIPO, %2 from %3 where (VRN = :vrn)")
                               .arg(g.column, QLatin1String(EventColumns), g.table) +
                           cond.sql + periodLines(QStringLiteral("BEGIN_TIME"), in.dal, in.al) + QStringLiteral(" order by 2"));
    q->setText(QStringLiteral("vrn"), in.vrn);
    for (const auto &[name, code] : cond.params)
        q->setInt(name, code);
    bindPeriod(*q, in.dal, in.al);
    q->execute();
    // The type is read without a null test because the condition compares it with codes, and a
    // null satisfies no such comparison. readOverSpeed has no type filter and therefore tests it.
    while (q->next())
        into.append({q->asInt(0), localTime(*q, 1), localTime(*q, 2), textOrNull(*q, 3), textOrNull(*q, 4), textOrNull(*q, 5),
                     textOrNull(*q, 6)});
}

void readOverSpeed(const VehicleReportInput &in, MemTable &into)
{
    auto q = dm->creaQuery(QStringLiteral("select EVENT_TYPE as TIPO, BEGIN_TIME as INIZ, END_TIME as FINE, "
                                          "CARD_NUMBER_DRIVER_BEGIN as DRINIZ, MAX_SPEED, AVERAGE_SPEED "
                                          "from VEHICLE_OVER_SPEED where (VRN = :vrn)") +
                           periodLines(QStringLiteral("BEGIN_TIME"), in.dal, in.al) + QStringLiteral(" order by 2"));
    q->setText(QStringLiteral("vrn"), in.vrn);
    bindPeriod(*q, in.dal, in.al);
    q->execute();
    while (q->next())
        into.append({q->isNull(0) ? FieldValue() : FieldValue(q->asInt(0)), localTime(*q, 1), localTime(*q, 2), textOrNull(*q, 3),
                     q->isNull(4) ? FieldValue() : FieldValue(q->asInt(4)), q->isNull(5) ? FieldValue() : FieldValue(q->asInt(5))});
}

// The out-of-scope periods: over the period asked, or the 365 days up to tomorrow.
void readOutOfScope(const VehicleReportInput &in, MemTable &into)
{
    TDateTime end = in.al.isZero() ? appClock().nowUtc() : VehicleReports::utcOf(in.al);
    // The extra day is added to the given end as well as to the current time. With no dates, at
    // noon on 10 June 2023 the search runs from noon on 11 June 2022 to noon on 11 June 2023. With
    // just the end given, the 365 days are counted back from the extended end.
    end = end.addDays(1);
    const TDateTime start = in.dal.isZero() ? end.addDays(-365) : VehicleReports::utcOf(in.dal);
    TCondizioniSpecifiche cond(1, in.vehicleId, start, end);
    int id = 0;
    for (const TOutOfScope &p : cond.outOfScopeList) {
        QString card, first, surname, conducente;
        // The holder is looked up for the exact period. When none is found the text stays empty,
        // rather than showing a name with blank parts and empty brackets.
        if (dm->getHolderCardVehicle(0, in.vrn, p.inizio, p.fine, card, first, surname) > 0)
            conducente = QStringLiteral("%1 %2 [%3]").arg(surname.trimmed(), first.trimmed(), card.trimmed());
        QString activities;
        const int attivita = getActivitiesVehicle(in.vrn, activities, p.inizio, p.fine);
        // The lookups above need the period in UTC, so it is converted to local time just here,
        // for the table. Periods are numbered from 1 in list order, and a long list of activities
        // is cut to 255 characters.
        into.append({++id, dm->LocalDateTimeFromUTCDateTime(p.inizio), dm->LocalDateTimeFromUTCDateTime(p.fine), 0, attivita,
                     conducente, activities.left(255)});
    }
}

} // namespace

// All four tables are emptied first, so a kind not selected leaves no rows from an earlier call.
// The flags narrow events and faults; overspeeds and out-of-scope periods depend on the vehicle
// and the period.
void buildEventiAnomalieV(const EventiAnomalieSelection &sel, const VehicleReportInput &in, EventiAnomalieTables &t)
{
    t.mtQEventiV.clear();
    t.mtQAnomalieV.clear();
    t.mtQVelocitaV.clear();
    t.mtVeicoliOut.clear();
    if (sel.selez & Selez::Eventi)
        readGroup(GroupEventi, sel.flags, in, t.mtQEventiV);
    // The groups are appended one after another, so rows are in order of start within a group but
    // not across the whole table.
    if (sel.selez & Selez::Anomalie)
        for (int g : {GroupAnomalie, GroupAnomalieSens, GroupGuasti, GroupGuastiCarta})
            readGroup(g, sel.flags, in, t.mtQAnomalieV);
    if (sel.selez & Selez::Velocita)
        readOverSpeed(in, t.mtQVelocitaV);
    if (sel.selez & Selez::Out)
        readOutOfScope(in, t.mtVeicoliOut);
}

namespace {
// A cursor that keeps the tables alive as long as the engine holds it: a streamed report reads
// them while its output is written.
class TablesDataset : public MemTableDataset {
public:
    TablesDataset(std::shared_ptr<EventiAnomalieTables> owner, const MemTable &t) : MemTableDataset(t), m_owner(std::move(owner)) {}

private:
    // Held just for its lifetime and not read. The four cursors share one owner, so the tables
    // outlive the function that built them and go when the last cursor is released, for instance
    // after the next clearDatasets.
    std::shared_ptr<EventiAnomalieTables> m_owner;
};
} // namespace

// The tables are filled and bound, and the variables set, before prepareReport, which reads or
// copies them during that call. failure may be null.
bool reportEventiAnomalieV(const EventiAnomalieSelection &sel, const VehicleReportInput &in, ReportEngine &rep, QString *failure)
{
    auto t = std::make_shared<EventiAnomalieTables>();
    buildEventiAnomalieV(sel, in, *t);
    rep.clearDatasets();
    rep.setDataset(ReportDatasets::EventiV, std::make_shared<TablesDataset>(t, t->mtQEventiV));
    rep.setDataset(ReportDatasets::AnomalieV, std::make_shared<TablesDataset>(t, t->mtQAnomalieV));
    rep.setDataset(ReportDatasets::VelocitaV, std::make_shared<TablesDataset>(t, t->mtQVelocitaV));
    rep.setDataset(ReportDatasets::OutV, std::make_shared<TablesDataset>(t, t->mtVeicoliOut));
    rep.clearVariables();
    using VehicleReports::dateOrDots;
    using VehicleReports::localDateOrDots;
    const std::pair<const char *, QString> vars[] = {
        {"VRN", in.vrn},           {"CNAME", in.companyName},      {"RESULT", t->result()},
        {"DAL", dateOrDots(in.dal)}, {"AL", dateOrDots(in.al)},      {"BDAL", localDateOrDots(in.lockIn)},
        {"BAL", localDateOrDots(in.lockOut)}, {"NEXTCAL", dateOrDots(in.nextCalibration)}};
    for (const auto &[name, value] : vars)
        rep.setVariable(QLatin1String(name), value);
    // Preparing is skipped when the load fails, and by then the engine has dropped the pages of
    // earlier vehicles too. in.reset decides whether this report replaces the earlier ones or adds
    // its pages after them.
    if (!rep.loadTemplate(QStringLiteral("EventiAnomalieVeicoli1")) || !rep.prepareReport(in.reset)) {
        if (failure)
            *failure = rep.lastError();
        return false;
    }
    return true;
}

VehicleReportBuilder eventiAnomalieBuilder(const EventiAnomalieSelection &sel)
{
    // The selection is captured by value, so the builder stays usable after the caller's object is
    // gone and later changes to that object do not reach it.
    return [sel](const VehicleReportInput &in, ReportEngine &rep, QString *failure) {
        return reportEventiAnomalieV(sel, in, rep, failure);
    };
}

// Returns an activity code for the period and fills activities with the names of the activities
// met. The end is exclusive: a row exactly at al does not count. With no rows the result is -1 and
// the text is empty.
int getActivitiesVehicle(const QString &vrn, QString &activities, TDateTime dal, TDateTime al)
{
    // A row of a day is never before that day's midnight: the bound on FULL_DATE adds no row
    // and lets the index on (VRN, FULL_DATE) start at the first day instead of the first record.
    auto q = dm->creaQuery(QStringLiteral("Select FULL_DATE, A from VEHICLE_ACT where S=0 and VRN = :vrn and SHORT_DATE >= :dInizio "
                                          "and SHORT_DATE <= :dFine and FULL_DATE >= :ttInizio and FULL_DATE < :ttFine "
                                          "order by FULL_DATE"));
    q->setText(QStringLiteral("vrn"), vrn);
    q->setDate(QStringLiteral("dInizio"), dal.date());
    // Bound to midnight of the first day rather than to dal itself, so the loop also meets the
    // rows of that day which precede dal.
    q->setTimestamp(QStringLiteral("ttInizio"), dal.date());
    q->setDate(QStringLiteral("dFine"), al.date());
    q->setTimestamp(QStringLiteral("ttFine"), al);
    q->execute();
    int result = -1, pending = -1;
    bool seen[4] = {false, false, false, false};
    while (q->next()) {
        const TDateTime at = q->asDateTime(0);
        if (at >= al)
            break;
        const int a = q->isNull(1) ? -1 : q->asInt(1);
        // Codes outside 0 to 3, and the -1 used for a null, must not index seen, which has four
        // places.
        const bool known = a >= 0 && a <= 3;
        if (known)
            seen[a] = true;
        if (at > dal) {
            if (pending >= 0) {
                result = a;
                pending = -1;
            }
        } else if (at == dal) {
            // A row exactly at dal settles the result: with pending cleared, neither a later row
            // nor the fallback after the loop replaces it.
            result = a;
            pending = -1;
        } else {
            pending = a;
        }
    }
    if (pending >= 0)
        result = pending;
    QStringList names;
    // Names come out in order of code, not of time, and once each: rows with codes 2, 0, 2 list
    // the name of 0 and then that of 2.
    for (int c = 0; c < 4; ++c)
        if (seen[c])
            names << getAttivita(c);
    activities = names.join(QStringLiteral("; "));
    return result;
}
