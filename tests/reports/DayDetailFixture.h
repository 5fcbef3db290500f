#pragma once
// The day details' archive: a driver (1, Rossi Mario, card 7) and a vehicle (1, AB123CD) with
// hand-worked days, written as the imports write them; local time = UTC, night from 22 to 6.
//
//   Monday 4 March (driver): a full day ending with a rest across midnight, driving in the
//   night at both ends; Tuesday a morning's driving, then rest into Wednesday and all Wednesday.
//   Monday 11 March (driver): a vehicle use begun the evening before, crew driving partly out of
//   scope, work in the co-driver slot, a second vehicle, the card withdrawn at 18:00, a rest
//   entered by hand from 20:00; Italy until the work period ended in France.
//   Tuesday 12 March (vehicle): both slots, driving without a card, positions, two downloads
//   that overlap, imported newer first.

#include "ReportTestSupport.h"
#include "CheckFixture.h"
#include "TestSupport.h"

#include "archive/TUser.h"
#include "reports/DriverDayDetail.h"
#include "reports/VehicleDayDetail.h"

#include <QTemporaryDir>
#include <ostream>
#include <variant>

// Texts in failure messages as text.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace dayfixture {
inline QString hm(TDateTime t) { return QString::asprintf("%.2d:%.2d", t.hour(), t.minute()); }

// "#|Attività|inizio|fine|durata|Osservazioni|Veicolo|Lettore|Paese|out"
inline QStringList driverLines(const MemTable &t)
{
    QStringList rows;
    for (int r = 0; r < t.rowCount(); ++r)
        rows << QStringList{t.asText(r, "act_cnt"),    t.asText(r, "act_descr"),   hm(t.asDateTime(r, "act_begin")),
                            hm(t.asDateTime(r, "act_end")), t.asText(r, "act_delta"), t.asText(r, "act_note"),
                            t.asText(r, "act_vehicle"), t.asText(r, "act_slot"),    t.asText(r, "act_country"),
                            t.asText(r, "act_out")}
                    .join(u'|');
    return rows;
}

inline QStringList totalsOf(const DriverTotalsText &t)
{
    return {t.riposo, t.estrazione, t.dispG, t.dispN, t.dispT, t.lavG, t.lavN, t.lavT,
            t.guiG,   t.guiN,       t.guiT,  t.guiOut, t.totG,  t.totN, t.totT};
}

// "#|Attività|type|inizio|fine|durata|Osservazioni|Conducente|lat|lon"
inline QStringList vehicleLines(const MemTable &t)
{
    QStringList rows;
    for (int r = 0; r < t.rowCount(); ++r)
        rows << QStringList{t.asText(r, "act_cnt"),   t.asText(r, "act_descr"),     t.asText(r, "act_type"),
                            hm(t.asDateTime(r, "act_begin")), hm(t.asDateTime(r, "act_end")), t.asText(r, "act_delta_str"),
                            t.asText(r, "act_note"),  t.asText(r, "act_driver"),    t.asText(r, "act_lat"),
                            t.asText(r, "act_lon")}
                    .join(u'|');
    return rows;
}

inline QString pdfText(const QString &path)
{
    return runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), path,
                                                  QStringLiteral("-")})
        .simplified();
}

struct Change {
    const char *when;
    int A, P, C, S;
};

// The vehicle unit's rows, written as the import writes them: activity changes through the
// de-duplicating procedure, days and positions by their natural keys.
class VehicleRows {
public:
    explicit VehicleRows(Tdm &tdm) : m_tdm(tdm) {}

    void vehicle(int id, const QString &vrn, const QString &vin)
    {
        exec(QStringLiteral("INSERT INTO VEHICLES (VEHICLES_ID, VEHICLE_IDENTIFICATION_NUMBER, VEHICLE_REGISTRATION_NUMBER) "
                            "VALUES (%1, '%2', '%3')")
                 .arg(id)
                 .arg(vin, vrn));
        m_vrn = vrn;
        m_vehicle = id;
    }
    // A download: its overview row.
    void download(int overview, const char *when)
    {
        auto q = m_tdm.creaQuery(QStringLiteral("INSERT INTO VEHICLE_OVERVIEW (VEHICLE_OVERVIEW_ID, VEHICLES_ID, "
                                                "VEHICLE_REGISTRATION_NUMBER, CURRENT_DATE_TIME) VALUES (:O, :V, :R, :T)"));
        q->setInt(QStringLiteral("O"), overview);
        q->setInt(QStringLiteral("V"), m_vehicle);
        q->setText(QStringLiteral("R"), m_vrn);
        q->setTimestamp(QStringLiteral("T"), at(when));
        q->execute();
        m_overview = overview;
    }
    void act(const Change &c)
    {
        auto q = m_tdm.creaProc(QStringLiteral("ins_up_vehicle_act"), 10);
        const TDateTime t = at(c.when);
        q->setInt(QStringLiteral("P1"), 0);
        q->setInt(QStringLiteral("P2"), m_overview);
        q->setText(QStringLiteral("P3"), m_vrn);
        q->setTimestamp(QStringLiteral("P4"), t);
        q->setInt(QStringLiteral("P5"), c.S);
        q->setInt(QStringLiteral("P6"), c.C);
        q->setInt(QStringLiteral("P7"), c.P);
        q->setInt(QStringLiteral("P8"), c.A);
        q->setInt(QStringLiteral("P9"), t.secondOfDay() / 60);
        q->setDate(QStringLiteral("P10"), t);
        q->execute();
    }
    void odometer(const char *day, int km)
    {
        auto q = m_tdm.creaQuery(QStringLiteral("UPDATE OR INSERT INTO VEHICLE_CARD_ACTIVITIES (VEHICLE_OVERVIEW_ID, VRN, "
                                                "ACTIVITY_DATE, ODOMETR_VALUE_AT_MIDNIGHT) VALUES (:O, :R, :D, :K) "
                                                "MATCHING (VRN, ACTIVITY_DATE)"));
        q->setInt(QStringLiteral("O"), m_overview);
        q->setText(QStringLiteral("R"), m_vrn);
        q->setTimestamp(QStringLiteral("D"), at(day));
        q->setInt(QStringLiteral("K"), km);
        q->execute();
    }
    void card(int slot, const QString &surname, const QString &firstName, TDateTime in, TDateTime out,
              const QString &number = QString())
    {
        insert("VEHICLE_CARD_IW_DATA", {{"HOLDER_SURNAME", surname},
                                        {"HOLDER_FIRST_NAME", firstName},
                                        {"CARD_INSERTION_TIME", in},
                                        {"CARD_WITHDRAWAL_TIME", out.isZero() ? Value() : Value(out)},
                                        {"CARD_SLOT_NUMBER", slot},
                                        {"FULL_CARD_NUMBER", number.isEmpty() ? Value() : Value(number)}});
    }
    // A daily work period entry (0 begin, 1 end) with its position (packed degrees and minutes).
    void place(const char *when, int type, int country, int lat, int lon, int odometer = 0)
    {
        insert("VEHICLE_PLACES", {{"ENTRY_TIME", at(when)}, {"DAILY_WP_ID", type}, {"DAILY_WP_COUNTRY", country},
                                  {"LATITUDE", lat}, {"LONGITUDE", lon}, {"VEHICLE_ODOMETER_VALUE", odometer}});
    }
    void gnss(const char *when, int lat, int lon, int odometer = 0, int country = 0)
    {
        insert("VEHICLE_GNSS", {{"ENTRY_TIME", at(when)}, {"LATITUDE", lat}, {"LONGITUDE", lon},
                                {"VEHICLE_ODOMETER_VALUE", odometer}, {"FCN_IMS1", country}});
    }
    // An event (types 0 to 47) or a fault (48 to 79) with the driver's card at its beginning.
    void event(int type, const char *begin, const char *end, const QString &driverCard = QString())
    {
        const bool fault = type >= 48;
        const Value card = driverCard.isEmpty() ? Value() : Value(driverCard);
        if (fault)
            insert("VEHICLE_FAULTS", {{"FAULT_TYPE", type}, {"BEGIN_TIME", at(begin)}, {"END_TIME", at(end)},
                                      {"CARD_NUMBER_DRIVER_BEGIN", card}, {"CARD_NUMBER_DRIVER_END", card}});
        else
            insert("VEHICLE_EVENTS", {{"EVENT_TYPE", type}, {"BEGIN_TIME", at(begin)}, {"END_TIME", at(end)},
                                      {"CARD_NUMBER_DRIVER_BEGIN", card}, {"CARD_NUMBER_DRIVER_END", card}});
    }
    void overSpeed(const char *begin, const char *end, int maxSpeed, int averageSpeed, const QString &driverCard)
    {
        insert("VEHICLE_OVER_SPEED", {{"EVENT_TYPE", 7}, {"BEGIN_TIME", at(begin)}, {"END_TIME", at(end)},
                                      {"MAX_SPEED", maxSpeed}, {"AVERAGE_SPEED", averageSpeed},
                                      {"CARD_NUMBER_DRIVER_BEGIN", driverCard}});
    }
    void condition(const char *when, int type)
    {
        insert("VEHICLE_SPCOND", {{"ENTRY_TIME", at(when)}, {"SPECIFIC_CONDITION_TYPE", type}});
    }
    void commit() { m_tdm.Transaction1().commitRetaining(); }

private:
    using Value = std::variant<std::monostate, int, QString, TDateTime>;
    // A row of the current download's vehicle: the overview and registration number added.
    void insert(const char *table, std::initializer_list<std::pair<const char *, Value>> columns)
    {
        QStringList names{QStringLiteral("VEHICLE_OVERVIEW_ID"), QStringLiteral("VRN")}, params{QStringLiteral(":O"), QStringLiteral(":R")};
        int n = 0;
        for (const auto &c : columns) {
            names << QLatin1String(c.first);
            params << QStringLiteral(":P%1").arg(n++);
        }
        auto q = m_tdm.creaQuery(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                     .arg(QLatin1String(table), names.join(u','), params.join(u',')));
        q->setInt(QStringLiteral("O"), m_overview);
        q->setText(QStringLiteral("R"), m_vrn);
        n = 0;
        for (const auto &c : columns) {
            const QString p = QStringLiteral("P%1").arg(n++);
            if (const int *i = std::get_if<int>(&c.second))
                q->setInt(p, *i);
            else if (const QString *t = std::get_if<QString>(&c.second))
                q->setText(p, *t);
            else if (const TDateTime *d = std::get_if<TDateTime>(&c.second))
                q->setTimestamp(p, *d);
            else
                q->setNull(p);
        }
        q->execute();
    }
    void exec(const QString &sql) { m_tdm.creaQuery(sql)->execute(); }
    Tdm &m_tdm;
    QString m_vrn;
    int m_vehicle = 0, m_overview = 0;
};

// Activity changes of a driver's card (driver 1 of CheckArchive), card 7.
inline void driverChanges(CheckArchive &a, std::initializer_list<Change> changes)
{
    for (const Change &c : changes)
        a.change(at(c.when), Step{c.A, 0, c.S, c.C, c.P});
    a.tdm->creaQuery(QStringLiteral("UPDATE DRIVER_ACT SET DRIVERS_CARD_ID = 7"))->execute();
    a.tdm->Transaction1().commitRetaining();
}

inline void driverCondition(CheckArchive &a, const char *when, int type)
{
    auto q = a.tdm->creaQuery(QStringLiteral("INSERT INTO DRIVER_SPCOND (DRIVERS_ID, ENTRY_TIME, SPECIFIC_CONDITION_TYPE, "
                                             "CARD_NUMBER) VALUES (1, :T, :C, 'I100000000000000')"));
    q->setTimestamp(QStringLiteral("T"), at(when));
    q->setInt(QStringLiteral("C"), type);
    q->execute();
    a.tdm->Transaction1().commitRetaining();
}
} // namespace dayfixture
using namespace dayfixture;

class DayDetailArchive : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        savedUser = ActiveUser;
        archive = std::make_unique<CheckArchive>();
        CheckArchive &a = *archive;
        ActiveUser.Notturno_Iniz = 22;
        ActiveUser.Notturno_Fine = 6;
        // Monday 4 March: a full day ending with a rest across midnight, driving in the night at
        // both ends; Tuesday a morning's driving, then rest into Wednesday and all Wednesday.
        a.write(at("2024-03-04 00:00"), QStringLiteral("R300 D150 W30 D240 R45 V75 D180 W240 D150 R390 D240 R2280"));
        // The night summer time starts (Sunday 31 March, 01:00 UTC): driving from 20:00 to
        // 01:00 UTC, five real hours, shown 21:00 to 03:00 in Italy.
        a.write(at("2024-03-30 20:00"), QStringLiteral("D300 R600"));
        // Monday 11 March: a vehicle use begun the evening before, crew driving partly out of
        // scope, work in the co-driver slot, a second vehicle, the card withdrawn at 18:00, a
        // rest entered by hand from 20:00; Italy until the work period ended in France.
        driverChanges(a, {{"2024-03-11 00:00", 0, 0, 0, 0},
                          {"2024-03-11 06:00", 3, 0, 0, 0},
                          {"2024-03-11 10:00", 3, 0, 1, 0},
                          {"2024-03-11 11:00", 2, 0, 0, 1},
                          {"2024-03-11 12:00", 0, 0, 0, 0},
                          {"2024-03-11 13:00", 3, 0, 0, 0},
                          {"2024-03-11 18:00", 0, 1, 0, 0},
                          {"2024-03-11 20:00", 0, 1, 1, 0}});
        a.vehicleUse(at("2024-03-10 20:00"), at("2024-03-11 12:00"), QStringLiteral("AB123CD"));
        a.vehicleUse(at("2024-03-11 12:30"), at("2024-03-11 18:00"), QStringLiteral("XY987ZZ"));
        a.place(at("2024-03-11 06:00"), 0, 26);
        a.place(at("2024-03-11 18:00"), 1, 17);
        driverCondition(a, "2024-03-11 10:30", 1);
        driverCondition(a, "2024-03-11 11:00", 2);
        a.tdm->creaQuery(QStringLiteral("UPDATE DRIVERS SET CARD_HOLDER_BIRTH_DATE = '1975-06-21', CARD_HOLDER_LANGUAGE = 'it'"))
            ->execute();
        a.tdm->creaQuery(QStringLiteral(
                             "INSERT INTO DRIVERS_CARD (DRIVERS_CARD_ID, DRIVERS_ID, CARD_NUMBER, DRIVING_LICENCE_NUMBER, "
                             "CARD_ISSUING_STATE, CARD_AUTHORITY_NAME, CARD_ISSUE_DATE, CARD_VALIDITY_BEGIN, CARD_VALIDITY_EXPIRE) "
                             "VALUES (7, 1, 'I100000000000000', 'U1X000000A', 26, 'Motorizzazione Civile', '2020-05-04', "
                             "'2020-05-04', '2025-05-03')"))
            ->execute();
        a.tdm->Transaction1().commitRetaining();
        vehicleFixture(*a.tdm);
    }
    static void TearDownTestSuite()
    {
        archive.reset();
        ActiveUser = savedUser;
    }

    // Vehicle AB123CD: the download of 13 March (all of Tuesday 12) imported before the one of
    // 12 March at 00:30 (Sunday 10 and Monday 11), which overlaps it on Tuesday's first change.
    static void vehicleFixture(Tdm &tdm)
    {
        VehicleRows v(tdm);
        v.vehicle(1, QStringLiteral("AB123CD"), QStringLiteral("ZFA00000000000001"));
        v.download(2, "2024-03-13 08:00");
        for (const Change &c : std::initializer_list<Change>{{"2024-03-12 00:00", 0, 1, 0, 0},
                                                            {"2024-03-12 05:30", 3, 1, 0, 0},
                                                            {"2024-03-12 06:00", 2, 0, 0, 0},
                                                            {"2024-03-12 06:30", 3, 0, 0, 0},
                                                            {"2024-03-12 10:00", 0, 0, 0, 0},
                                                            {"2024-03-12 10:45", 3, 0, 0, 0},
                                                            {"2024-03-12 14:00", 0, 1, 0, 0},
                                                            {"2024-03-12 15:00", 3, 1, 0, 0},
                                                            {"2024-03-12 16:00", 0, 1, 0, 0},
                                                            {"2024-03-12 00:00", 0, 1, 0, 1},
                                                            {"2024-03-12 06:00", 1, 0, 0, 1},
                                                            {"2024-03-12 14:00", 2, 0, 0, 1},
                                                            {"2024-03-12 16:00", 0, 0, 0, 1}})
            v.act(c);
        v.odometer("2024-03-12 00:00", 100400);
        v.card(0, QStringLiteral("Rossi"), QStringLiteral("Mario"), at("2024-03-12 06:00").addSecs(20), at("2024-03-12 14:00"));
        v.card(1, QStringLiteral("Bianchi"), QStringLiteral("Luca"), at("2024-03-12 05:59"), TDateTime());
        v.place("2024-03-12 06:00", 0, 26, 45240, 9060);
        v.place("2024-03-12 16:00", 1, 26, 45360, 9180);
        v.gnss("2024-03-12 08:00", 45300, 9120);
        for (const char *t : {"2024-03-12 13:00", "2024-03-12 15:30"})
            v.condition(t, 1);
        for (const char *t : {"2024-03-12 13:30", "2024-03-12 15:45"})
            v.condition(t, 2);

        v.download(1, "2024-03-12 00:30");
        for (const Change &c : std::initializer_list<Change>{{"2024-03-11 00:00", 0, 1, 0, 0},
                                                            {"2024-03-11 20:00", 3, 1, 0, 0},
                                                            {"2024-03-12 00:00", 0, 1, 0, 0},
                                                            {"2024-03-11 00:00", 0, 1, 0, 1},
                                                            {"2024-03-12 00:00", 0, 1, 0, 1}})
            v.act(c);
        v.odometer("2024-03-10 00:00", 99700);
        v.odometer("2024-03-11 00:00", 100000);
        v.commit();
    }

    static inline TUser savedUser;
    static inline std::unique_ptr<CheckArchive> archive;
};

