/*
 * Two opposite comparisons run here: card insertions recorded by vehicles against a set of
 * drivers, and vehicles recorded on driver cards against a set of vehicles. Each check empties the
 * shared tables, lists the chosen side in one, builds a set of comparison keys from it, then fills
 * the other table with the database rows whose key is not in that set. The period is converted to
 * UTC for the queries and the times found are converted back to local. The report methods only
 * read what the last check left in the tables and counts, so a check must run before them.
 */
#include "reports/VerificheIncrociate.h"

#include "archive/Tdm.h"
#include "core/Clock.h"
#include "reports/ReportDatasets.h"
#include "reports/ReportEngine.h"

#include <QSet>

namespace {
// The insertions of one vehicle's unit in the period, in time order.
const char *const InsertionsSql =
    "SELECT HOLDER_SURNAME, HOLDER_FIRST_NAME, FULL_CARD_NUMBER, CARD_INSERTION_TIME, CARD_WITHDRAWAL_TIME "
    "FROM VEHICLE_CARD_IW_DATA WHERE VRN = CAST(:VRN AS VARCHAR(20)) "
    "AND CARD_INSERTION_TIME >= :DAL AND CARD_INSERTION_TIME < :AL ORDER BY CARD_INSERTION_TIME";
// The vehicles used with any card of one driver (its identification, the first 14 characters
// of the number: the index of the card number serves through STARTING WITH) in the period.
const char *const UsedVehiclesSql =
    "SELECT CARD_NUMBER, VIN, FIRST_USE, LAST_USE FROM DRIVER_USEDVEHICLES "
    "WHERE CARD_NUMBER STARTING WITH CAST(:IDENT AS VARCHAR(20)) "
    "AND SUBSTRING(CARD_NUMBER FROM 1 FOR 14) = CAST(:IDENT AS VARCHAR(20)) "
    "AND FIRST_USE >= :DAL AND FIRST_USE < :AL ORDER BY CARD_NUMBER, FIRST_USE";

// The identification a card number stands for, as both sides are compared.
QString identification(const QString &cardNumber) { return cardNumber.trimmed().left(14).toUpper(); }
// Plates are compared in this form in both checks, so padding and letter case do not make two
// plates differ.
QString registration(const QString &vrn) { return vrn.trimmed().toUpper(); }

// A NULL time becomes a zero TDateTime and never reaches the conversion.
TDateTime localOrZero(const Statement &q, int column)
{
    return q.isNull(column) ? TDateTime() : dm->LocalDateTimeFromUTCDateTime(q.asDateTime(column));
}

// Drivers with their card in force; a driver without one is compared by his identification.
const char *const DriversSql =
    "SELECT D.DRIVERS_ID, COALESCE(V.CARD_NUMBER, D.DRIVER_IDENTIFICATION), D.SURNAME, D.FIRST_NAME FROM DRIVERS D "
    "LEFT OUTER JOIN V_VALID_CARDS V ON (D.DRIVERS_ID = V.DRIVERS_ID) ";

// Reads by position, so it depends on the column order of DriversSql.
VerificaConducente driverOf(const Statement &q)
{
    return {q.asInt(0), q.asText(1).trimmed(), q.asText(2).trimmed(), q.asText(3).trimmed()};
}

QString periodo(TDateTime t) { return t.isZero() ? QStringLiteral("...............") : t.toItalianDate(); }

// Uses the active user's time zone and daylight saving setting, so the same local day can start at
// another instant for another user.
TDateTime utcOfLocal(TDateTime local) { return Tdm::utcFromLocal(local, ActiveUser.FusoOrario, ActiveUser.oraLegaleAbilitata); }
} // namespace

// The checks append values by position, so the column order here must stay in step with their
// append calls.
VerificheIncrociate::VerificheIncrociate()
    : mtListaV(QStringLiteral("mtListaV"), {{QStringLiteral("VRN"), MemTable::Type::Text},
                                            {QStringLiteral("HOLDER_SURNAME"), MemTable::Type::Text},
                                            {QStringLiteral("HOLDER_FIRST_NAME"), MemTable::Type::Text},
                                            {QStringLiteral("FCARDNUM"), MemTable::Type::Text},
                                            {QStringLiteral("CARD_INSERTION_TIME"), MemTable::Type::DateTime},
                                            {QStringLiteral("CARD_WITHDRAWAL_TIME"), MemTable::Type::DateTime}}),
      mtListaC(QStringLiteral("mtListaC"), {{QStringLiteral("DRIVERS_ID"), MemTable::Type::Int},
                                            {QStringLiteral("CARD_NUMBER"), MemTable::Type::Text},
                                            {QStringLiteral("HOLDER_SURNAME"), MemTable::Type::Text},
                                            {QStringLiteral("HOLDER_FIRST_NAME"), MemTable::Type::Text},
                                            {QStringLiteral("VIN"), MemTable::Type::Text},
                                            {QStringLiteral("FIRST_USE"), MemTable::Type::DateTime},
                                            {QStringLiteral("LAST_USE"), MemTable::Type::DateTime}})
{
}

// The counts are set again only at the end of a check: if a query throws midway they stay 0,
// although the tables may already hold rows.
void VerificheIncrociate::reset()
{
    mtListaV.clear();
    mtListaC.clear();
    m_vehicles = m_drivers = 0;
}

// A plate held by two vehicle records comes out twice; veicoliConducenti queries it once.
QStringList VerificheIncrociate::allVehicles()
{
    auto q = dm->creaQuery(QStringLiteral("SELECT VEHICLE_REGISTRATION_NUMBER FROM VEHICLES WHERE VEHICLES_ID > 0 "
                                          "ORDER BY VEHICLE_REGISTRATION_NUMBER, VEHICLE_IDENTIFICATION_NUMBER, VEHICLES_ID"));
    q->execute();
    QStringList out;
    while (q->next())
        out << q->asText(0).trimmed();
    return out;
}

// The condition on V.DRIVERS_ID undoes the outer join of DriversSql, dropping the drivers without
// a valid card.
std::vector<VerificaConducente> VerificheIncrociate::allDrivers()
{
    // As the drivers grid lists them: those with a card in force.
    auto q = dm->creaQuery(QString::fromLatin1(DriversSql) +
                           QStringLiteral("WHERE D.DRIVERS_ID > 0 AND V.DRIVERS_ID IS NOT NULL "
                                          "ORDER BY D.SURNAME, D.FIRST_NAME, D.DRIVERS_ID"));
    q->execute();
    std::vector<VerificaConducente> out;
    while (q->next())
        out.push_back(driverOf(*q));
    return out;
}

// Unlike allDrivers, this also finds a driver without a valid card, whose cardNumber is then his
// identification.
std::optional<VerificaConducente> VerificheIncrociate::driverById(int id)
{
    auto q = dm->creaQuery(QString::fromLatin1(DriversSql) + QStringLiteral("WHERE D.DRIVERS_ID = :ID"));
    q->setInt(QStringLiteral("ID"), id);
    q->execute();
    if (!q->next())
        return std::nullopt;
    return driverOf(*q);
}

std::pair<TDateTime, TDateTime> VerificheIncrociate::bounds(TDateTime dal, TDateTime al, TDateTime today)
{
    // An empty "Dal:" reaches back before any record; an empty "Al:" includes today.
    const TDateTime from = dal.isZero() ? TDateTime() : utcOfLocal(dal.date());
    // The upper bound is exclusive. With "Al:" 10 March the period stops at 10 March 00:00 local;
    // with none, and today 10 March, it stops at 11 March 00:00, so today's records are in.
    const TDateTime to = utcOfLocal(al.isZero() ? today.date().addDays(1) : al.date());
    return {from, to};
}

// The chosen drivers go to mtListaC and into the set of identifications; every insertion in the
// period whose card is not in the set becomes a row of mtListaV.
int VerificheIncrociate::veicoliConducenti(const VerificheInput &in)
{
    reset();
    QSet<QString> ours;
    for (const VerificaConducente &d : in.drivers) {
        const QString ident = identification(d.cardNumber);
        mtListaC.append({d.id, ident, d.surname, d.firstName});
        ours.insert(ident);
    }
    const auto [from, to] = bounds(in.dal, in.al, appClock().today());
    auto q = dm->creaQuery(QString::fromLatin1(InsertionsSql));
    QSet<QString> done;
    for (const QString &vrn : in.vehicles) {
        // Two vehicles under one plate (a plate passed on) record their insertions under it once.
        if (done.contains(registration(vrn)))
            continue;
        done.insert(registration(vrn));
        q->setText(QStringLiteral("VRN"), vrn);
        q->setTimestamp(QStringLiteral("DAL"), from);
        q->setTimestamp(QStringLiteral("AL"), to);
        q->execute();
        while (q->next()) {
            // Cutting to 14 characters drops the end of the number: "I100000123456700" and
            // "I100000123456701" both give "I1000001234567" and count as the same driver.
            const QString card = identification(q->asText(2));
            if (ours.contains(card))
                continue;
            mtListaV.append({vrn.trimmed(), q->asText(0).trimmed(), q->asText(1).trimmed(), card, localOrZero(*q, 3),
                             localOrZero(*q, 4)});
        }
        // The same statement runs again for the next plate, so its finished result is closed
        // first.
        q->close();
    }
    // These count the selection as given, repeats included: three vehicles of which two share a
    // plate count as 3, though only two queries ran.
    m_vehicles = int(in.vehicles.size());
    m_drivers = int(in.drivers.size());
    return mtListaV.rowCount();
}

// The mirror check: the chosen vehicles go to mtListaV with only VRN filled, and each use of a
// vehicle outside the set becomes a row of mtListaC.
int VerificheIncrociate::conducentiVeicoli(const VerificheInput &in)
{
    reset();
    QSet<QString> ours;
    for (const QString &vrn : in.vehicles) {
        mtListaV.append({vrn.trimmed()});
        ours.insert(registration(vrn));
    }
    const auto [from, to] = bounds(in.dal, in.al, appClock().today());
    auto q = dm->creaQuery(QString::fromLatin1(UsedVehiclesSql));
    QSet<QString> done;
    for (const VerificaConducente &d : in.drivers) {
        const QString ident = d.cardNumber.trimmed().left(14);
        // Without an identification there is nothing to look up. One that occurs twice is searched
        // once, and its rows carry the id and name of the first driver listed with it.
        if (ident.isEmpty() || done.contains(ident))
            continue;
        done.insert(ident);
        q->setText(QStringLiteral("IDENT"), ident);
        q->setTimestamp(QStringLiteral("DAL"), from);
        q->setTimestamp(QStringLiteral("AL"), to);
        q->execute();
        while (q->next()) {
            const QString vin = q->asText(1).trimmed();
            // The VIN column is compared as a plate, in the same form as the keys of the set.
            if (ours.contains(registration(vin)))
                continue;
            // The card number is kept whole here, so rows from a driver's successive cards can be
            // told apart; the id and name come from the selection, not from the card record.
            mtListaC.append({d.id, q->asText(0).trimmed(), d.surname, d.firstName, vin, localOrZero(*q, 2), localOrZero(*q, 3)});
        }
        q->close();
    }
    m_vehicles = int(in.vehicles.size());
    m_drivers = int(in.drivers.size());
    return mtListaC.rowCount();
}

// al comes before dal and both have the same type, so a swapped call compiles and prints the dates
// exchanged. The dates are only printed here; the rows were already chosen by the check.
bool VerificheIncrociate::prepare(const QString &templateName, int rows, TDateTime al, TDateTime dal, ReportEngine &rep) const
{
    // Datasets and variables of an earlier report in the same engine are dropped before the new
    // ones are set.
    rep.clearDatasets();
    rep.setDataset(ReportDatasets::Verifica1, mtListaV);
    rep.setDataset(ReportDatasets::Verifica2, mtListaC);
    rep.clearVariables();
    rep.setVariable(QStringLiteral("DAL"), periodo(dal));
    rep.setVariable(QStringLiteral("AL"), periodo(al));
    rep.setVariable(QStringLiteral("NVEICOLI"), m_vehicles);
    rep.setVariable(QStringLiteral("NCONDUCENTI"), m_drivers);
    rep.setVariable(QStringLiteral("NRIGHE"), rows);
    if (!rep.loadTemplate(templateName))
        return false;
    return rep.prepareReport(true);
}

// The row count is that of mtListaV, which holds findings only after veicoliConducenti; after the
// other check it would count the chosen vehicles.
bool VerificheIncrociate::reportVerifiche1(TDateTime al, TDateTime dal, ReportEngine &rep) const
{
    return prepare(QStringLiteral("Verifica1"), mtListaV.rowCount(), al, dal, rep);
}

// Needs conducentiVeicoli to have run last, since otherwise mtListaC lists the chosen drivers.
bool VerificheIncrociate::reportVerifiche2(TDateTime al, TDateTime dal, ReportEngine &rep) const
{
    return prepare(QStringLiteral("Verifica2"), mtListaC.rowCount(), al, dal, rep);
}
