// The vehicle register's work over a real archive: the list with its joins, filters, orders and
// download-due colours; the register's periods; the working list and the remarks (also from the
// company name); the deletion of vehicles with all their rows, over hand-made vehicles and over
// the sample VU downloads imported by the storage code.

#include "../storage/StorageFixture.h"
#include "VehicleFixture.h"

#include "core/Clock.h"
#include "core/Interaction.h"
#include "core/Progress.h"
#include "registers/VehicleRegister.h"
#include "tacho/vu/VuObjects.h"

#include <QAbstractItemModelTester>
#include <map>
#include <gtest/gtest.h>

using namespace VehicleRegister;
using namespace vehicle_fixture;

namespace {

const TDateTime Now = day(2024, 6, 26, 12, 0); // a Wednesday

// Shared base of the vehicle tests: each test adds its own vehicles and then checks exact row
// lists and counts, so it relies on an archive that starts without any.
class VehicleList : public StorageTest {
protected:
    void SetUp() override
    {
        StorageTest::SetUp();
        // These settings live in a global, so they are set before each test instead of being taken
        // as an earlier one left them.
        ActiveUser.FusoOrario = 0;
        ActiveUser.oraLegaleAbilitata = false;
    }

    // Plates of the listed rows, in order.
    static std::string plates(GridModel &m)
    {
        m.fetchAll();
        QStringList out;
        for (int r = 0; r < m.rowCount(); ++r)
            out << m.text(r, QStringLiteral("VEHICLE_REGISTRATION_NUMBER"));
        return out.join(u' ').toStdString();
    }

    // A row as the grid shows it, columns joined by "|".
    static std::string rowText(const GridModel &m, int row)
    {
        // An empty cell still adds its separator, so the ten columns give nine bars and a value in
        // the wrong column changes the text.
        QStringList out;
        for (int c : m.dataColumns())
            out << m.data(m.index(row, c), Qt::DisplayRole).toString();
        return out.join(u'|').toStdString();
    }

    std::unique_ptr<GridModel> model()
    {
        auto m = std::make_unique<GridModel>(vehiclesQuery(), vehiclesColumns());
        m->setCheckable(true);
        m->setRowColor([](const MemTable &rows, int row) { return downloadDueColor(rows, row); });
        return m;
    }

    FixedClock clock{Now};
    ScopedClock useClock{&clock};
};

TEST_F(VehicleList, showsTheLockAndCalibrationOfEachVehicleWithTheNextDownload)
{
    Tdm &tdm = *db().tdm;
    addVehicle(tdm, {.vrn = QStringLiteral("FA123BC"), .vin = QStringLiteral("ZFA00000000000001"),
                     .lastDownload = day(2024, 5, 1, 9, 30), .remarks = QStringLiteral("Bilico"),
                     .company = QStringLiteral("Trasporti Brenta"), .nextCalibration = day(2025, 3, 1), .overview = 7});
    // Has no lock, calibration or download; the joins must keep such a vehicle in the list, with
    // empty cells.
    addVehicle(tdm, {.vrn = QStringLiteral("EZ900XY"), .vin = QStringLiteral("WMA00000000000002")});
    auto m = model();
    QAbstractItemModelTester tester(m.get());
    ASSERT_TRUE(m->refresh()) << m->lastError().toStdString();
    ASSERT_EQ(m->rowCount(), 2);
    EXPECT_EQ(rowText(*m, 0), "EZ900XY|WMA00000000000002||||||||");
    // The fourth column is the third plus 90 days: 30 more days of May, 30 of June and 30 of July
    // lead from 1 May to 30 July, at the same time of day.
    EXPECT_EQ(rowText(*m, 1), "FA123BC|ZFA00000000000001|01/05/2024 09:30|30/07/2024 09:30|01/03/2025|Trasporti Brenta|"
                              "I000000000001|02/01/2023 08:00||Bilico");
    EXPECT_EQ(m->headerData(m->columnOfField(QStringLiteral("COMPANY_NAME")), Qt::Horizontal, GridModel::BandRole).toString(),
              "Blocco");
}

TEST_F(VehicleList, filtersArePatternsBoundAsTextsWithTheirWildcardsTaken_literally)
{
    Tdm &tdm = *db().tdm;
    // Plates, chassis and remarks are chosen so that a wrongly read wildcard shows: taken as one,
    // the underscore would match all five chassis instead of VIN_A1 alone.
    addVehicle(tdm, {.vrn = QStringLiteral("AB100CD"), .vin = QStringLiteral("VIN_A1"), .remarks = QStringLiteral("Cava nord")});
    addVehicle(tdm, {.vrn = QStringLiteral("XAB20YZ"), .vin = QStringLiteral("VINXB2"), .remarks = QStringLiteral("")});
    addVehicle(tdm, {.vrn = QStringLiteral("GH300%K"), .vin = QStringLiteral("VIN'C3"), .remarks = QStringLiteral("  ")});
    addVehicle(tdm, {.vrn = QStringLiteral("KL400MN"), .vin = QStringLiteral("VIN-D4")});
    addVehicle(tdm, {.vrn = QStringLiteral("MN500OP"), .vin = QStringLiteral("VIN-E5"), .remarks = QStringLiteral("cavatrice")});
    struct Case {
        const char *field, *text, *expected;
    };
    // Plates and chassis are searched anywhere, remarks from the beginning, so nord misses Cava
    // nord. The expected plates are compared in list order, which is alphabetical here. The
    // one-blank filter finds three kinds of vehicle: remarks of two blanks, none set, and an empty
    // string.
    const Case cases[] = {
        {"VEHICLE_REGISTRATION_NUMBER", "ab", "AB100CD XAB20YZ"}, // contains, any case
        {"VEHICLE_REGISTRATION_NUMBER", "%", "GH300%K"},          // a wildcard is a character
        {"VEHICLE_REGISTRATION_NUMBER", "_", ""},
        {"VEHICLE_IDENTIFICATION_NUMBER", "_", "AB100CD"},
        {"VEHICLE_IDENTIFICATION_NUMBER", "n'c", "GH300%K"},     // a quote is a character
        {"VEHICLE_IDENTIFICATION_NUMBER", "' OR 1=1 --", ""},
        {"OSSERVAZIONI", "cava", "AB100CD MN500OP"},              // begins with, any case
        {"OSSERVAZIONI", "nord", ""},
        {"OSSERVAZIONI", " ", "GH300%K KL400MN XAB20YZ"},         // one blank: null, empty or blank remarks
    };
    for (const Case &c : cases) {
        auto m = model();
        m->setFilterText(m->columnOfField(QLatin1String(c.field)), QString::fromUtf8(c.text));
        ASSERT_TRUE(m->refresh()) << c.field << " " << c.text << " " << m->lastError().toStdString();
        EXPECT_EQ(plates(*m), c.expected) << c.field << " [" << c.text << "]";
    }
}

TEST_F(VehicleList, sortMarkersOrderByTheirKeysAndTheLockEndGivesNoOrder)
{
    Tdm &tdm = *db().tdm;
    // Two vehicles share the plate AA1, so the chassis must decide between them: V1 comes before
    // V9 without a marker, though V9 is added first.
    addVehicle(tdm, {.vrn = QStringLiteral("BB2"), .vin = QStringLiteral("V2"), .lastDownload = day(2024, 3, 1),
                     .remarks = QStringLiteral("beta"), .company = QStringLiteral("Zeta srl"), .overview = 2});
    addVehicle(tdm, {.vrn = QStringLiteral("AA1"), .vin = QStringLiteral("V9"), .lastDownload = day(2024, 5, 1)});
    addVehicle(tdm, {.vrn = QStringLiteral("AA1"), .vin = QStringLiteral("V1"), .remarks = QStringLiteral("alfa"),
                     .company = QStringLiteral("Alfa spa"), .overview = 1});
    addVehicle(tdm, {.vrn = QStringLiteral("CC3"), .vin = QStringLiteral("V3"), .lastDownload = day(2024, 1, 1),
                     .remarks = QStringLiteral("gamma")});
    struct Case {
        const char *field;
        GridModel::Sort sort;
        const char *expected; // plate/chassis
    };
    using S = GridModel::Sort;
    // Rows equal under the marker fall back to plate and chassis: by company, AA1/V9 and CC3/V3
    // have none and come first in that order, then Alfa spa and Zeta srl. By download, the dates
    // run none, 1 January, 1 March, 1 May.
    const Case cases[] = {
        {nullptr, S::None, "AA1/V1 AA1/V9 BB2/V2 CC3/V3"}, // registration, then chassis
        {"VEHICLE_IDENTIFICATION_NUMBER", S::Down, "AA1/V9 CC3/V3 BB2/V2 AA1/V1"},
        {"PROSSIMO_DOWNLOAD", S::Up, "AA1/V1 CC3/V3 BB2/V2 AA1/V9"}, // by the last download, never downloaded first
        {"COMPANY_NAME", S::Up, "AA1/V9 CC3/V3 AA1/V1 BB2/V2"},
        {"OSSERVAZIONI", S::Up, "AA1/V9 AA1/V1 BB2/V2 CC3/V3"},   // without remarks first
        {"OSSERVAZIONI", S::Down, "CC3/V3 BB2/V2 AA1/V1 AA1/V9"}, // without remarks last
        {"LOCK_OUT_TIME", S::Down, "AA1/V1 AA1/V9 BB2/V2 CC3/V3"},
    };
    for (const Case &c : cases) {
        auto m = model();
        if (c.field)
            m->setSortMarker(m->columnOfField(QLatin1String(c.field)), c.sort);
        ASSERT_TRUE(m->refresh()) << m->lastError().toStdString();
        QStringList got;
        for (int r = 0; r < m->rowCount(); ++r)
            got << m->text(r, QStringLiteral("VEHICLE_REGISTRATION_NUMBER")) + u'/' +
                       m->text(r, QStringLiteral("VEHICLE_IDENTIFICATION_NUMBER"));
        EXPECT_EQ(got.join(u' ').toStdString(), c.expected) << (c.field ? c.field : "no marker");
    }
    auto m = model();
    const int lockEnd = m->columnOfField(QStringLiteral("LOCK_OUT_TIME"));
    // This column takes no marker: the request is dropped without an error, so sorting by it
    // leaves the default order, as in the last case above.
    m->setSortMarker(lockEnd, GridModel::Sort::Up);
    EXPECT_EQ(m->sortMarker(lockEnd), GridModel::Sort::None);
}

TEST_F(VehicleList, rowsDueForDownloadAreColouredFrom86Days)
{
    Tdm &tdm = *db().tdm;
    // The limits are tested from both sides: 85 days give no colour, 86 and 89 DueSoon, 90 and 200
    // Overdue. A vehicle never downloaded counts as overdue.
    const struct {
        const char *vrn;
        int daysAgo; // -1: never downloaded
        QColor expected;
    } cases[] = {
        {"A85", 85, QColor()}, {"B86", 86, RegisterWork::DueSoon}, {"C89", 89, RegisterWork::DueSoon},
        {"D90", 90, RegisterWork::Overdue}, {"E200", 200, RegisterWork::Overdue}, {"F0", -1, RegisterWork::Overdue},
    };
    // One minute is taken off as well, so that each age is just over its whole number of days: 86
    // days and a minute must count as 86, and 85 days and a minute must not be rounded up into the
    // colour.
    for (const auto &c : cases)
        addVehicle(tdm, {.vrn = QLatin1String(c.vrn), .vin = QLatin1String(c.vrn),
                         .lastDownload = c.daysAgo < 0 ? TDateTime() : Now.addDays(-c.daysAgo).addSecs(-60)});
    auto m = model();
    ASSERT_TRUE(m->refresh());
    ASSERT_EQ(m->rowCount(), int(std::size(cases)));
    for (const auto &c : cases) {
        int row = -1;
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->text(r, QStringLiteral("VEHICLE_REGISTRATION_NUMBER")) == QLatin1String(c.vrn))
                row = r;
        ASSERT_GE(row, 0) << c.vrn;
        EXPECT_EQ(m->data(m->index(row, 2), Qt::BackgroundRole).value<QColor>(), c.expected) << c.vrn;
    }
}

TEST(VehiclePeriods, weeksBeginOnSunday)
{
    struct Case {
        const char *key;
        TDateTime today, dal, al;
    };
    // 23 June is the Sunday that opens the week of the 26th, so the cases cover the week's first
    // day as well as its middle.
    const TDateTime wed = day(2024, 6, 26), sun = day(2024, 6, 23);
    // Both ends belong to the period. From Wednesday 26 June, SETT runs from Sunday 23 to today
    // and SETTP covers the seven days 16 to 22; on the Sunday itself SETT shrinks to one day.
    // MESEP must find 29 February in a leap year and step from January 2024 back to December 2023.
    const Case cases[] = {
        {"OGGI", wed, wed, wed},
        {"IERI", wed, day(2024, 6, 25), day(2024, 6, 25)},
        {"SETT", wed, sun, wed},
        {"SETT", sun, sun, sun},
        {"SETTP", wed, day(2024, 6, 16), day(2024, 6, 22)},
        {"SETTP", sun, day(2024, 6, 16), day(2024, 6, 22)},
        {"MESE", wed, day(2024, 6, 1), wed},
        {"MESEP", day(2024, 3, 10), day(2024, 2, 1), day(2024, 2, 29)},
        {"MESEP", day(2024, 1, 10), day(2023, 12, 1), day(2023, 12, 31)},
        {"ANNO", wed, day(2024, 1, 1), wed},
        {"ANNOP", wed, day(2023, 1, 1), day(2023, 12, 31)},
    };
    for (const Case &c : cases) {
        TDateTime dal, al;
        // The time passed in is 15:00 while the expected dates are at midnight, so the time of day
        // must not reach either end of the period.
        getOppure(QLatin1String(c.key), dal, al, c.today.addSecs(15 * 3600));
        EXPECT_EQ(dal, c.dal) << c.key << " " << c.today.toIso().toStdString();
        EXPECT_EQ(al, c.al) << c.key << " " << c.today.toIso().toStdString();
    }
    EXPECT_EQ(periodEntries().size(), 8u);
    EXPECT_EQ(periodEntries().back().second, "ANNOP");
}

// Adds what the commands talk to: scripted answers in place of dialogues and a sink that records
// progress, so that questions, messages and counts can be checked without a user.
class VehicleWork : public VehicleList {
protected:
    ScriptedInteraction ui;
    ScopedInteraction useUi{&ui};
    RecordingProgressSink progress;
    void SetUp() override
    {
        VehicleList::SetUp();
        setProgressSink(&progress);
    }
    void TearDown() override { setProgressSink(nullptr); }

    // Gives one marker text when the vehicle no longer exists and another when its remarks are
    // null, so that neither is mistaken for remarks stored as an empty string.
    QString remarksOf(int id)
    {
        auto q = db().tdm->creaQuery(QStringLiteral("SELECT OSSERVAZIONI FROM VEHICLES WHERE VEHICLES_ID = :ID"));
        q->setInt(QStringLiteral("ID"), id);
        q->execute();
        if (!q->next())
            return QStringLiteral("<gone>");
        return q->isNull(0) ? QStringLiteral("<null>") : q->asText(0);
    }
};

TEST_F(VehicleWork, aVehicleSelectedTwiceIsInTheWorkingListOnce)
{
    Tdm &tdm = *db().tdm;
    addVehicle(tdm, {.vrn = QStringLiteral("AA1"), .vin = QStringLiteral("V1")});
    addVehicle(tdm, {.vrn = QStringLiteral("BB2"), .vin = QStringLiteral("V2")});
    auto m = model();
    ASSERT_TRUE(m->refresh());
    MemTable lista = newWorkingList();
    // The result counts the rows added, not those asked for: the first call adds row 0, the second
    // is given rows 0 and 1 but adds row 1 alone.
    EXPECT_EQ(RegisterWork::addToWorkingList(lista, *m, {0}), 1);
    EXPECT_EQ(RegisterWork::addToWorkingList(lista, *m, {0, 1}), 1);
    ASSERT_EQ(lista.rowCount(), 2);
    EXPECT_EQ(lista.asText(1, QStringLiteral("VEHICLE_REGISTRATION_NUMBER")), "BB2");
    EXPECT_EQ(lista.asText(1, QStringLiteral("VEHICLE_IDENTIFICATION_NUMBER")), "V2");
}

TEST_F(VehicleWork, remarksGoToEveryVehicleOfTheWorkingListCutTo50Characters)
{
    Tdm &tdm = *db().tdm;
    const int a = addVehicle(tdm, {.vrn = QStringLiteral("AA1"), .vin = QStringLiteral("V1")});
    const int b = addVehicle(tdm, {.vrn = QStringLiteral("BB2"), .vin = QStringLiteral("V2")});
    const int c = addVehicle(tdm, {.vrn = QStringLiteral("CC3"), .vin = QStringLiteral("V3"), .remarks = QStringLiteral("x")});
    auto m = model();
    ASSERT_TRUE(m->refresh());
    MemTable lista = newWorkingList();
    RegisterWork::addToWorkingList(lista, *m, {0, 1});
    const QString text = QString(60, u'r');
    const RegisterWork::BulkOutcome out = insertOsservazioni(lista, text);
    EXPECT_EQ(out.done, 2);
    EXPECT_EQ(remarksOf(a), text.left(50));
    EXPECT_EQ(remarksOf(b), text.left(50));
    EXPECT_EQ(remarksOf(c), "x");
    // The command empties the working list when it ends, so a further run starts from a new
    // selection.
    EXPECT_EQ(lista.rowCount(), 0);
    EXPECT_TRUE(progress.events.contains(QStringLiteral("info BB2")));
    EXPECT_EQ(ui.texts(ScriptedInteraction::Kind::Information),
              QStringList{QStringLiteral("Procedura di inserimento terminata.\nInserite 2 di 2 Osservazioni")});
}

TEST_F(VehicleWork, remarksFromTheCompanyNameAreEmptyWithoutALock)
{
    Tdm &tdm = *db().tdm;
    const int a = addVehicle(tdm, {.vrn = QStringLiteral("AA1"), .vin = QStringLiteral("V1"), .remarks = QStringLiteral("old"),
                                   .company = QStringLiteral("Trasporti Adige"), .overview = 1});
    const int b = addVehicle(tdm, {.vrn = QStringLiteral("BB2"), .vin = QStringLiteral("V2"), .remarks = QStringLiteral("old")});
    auto m = model();
    ASSERT_TRUE(m->refresh());
    // A refusal returns -1, which cannot be confused with zero vehicles updated, and writes
    // nothing.
    ui.queueAnswer(false);
    EXPECT_EQ(remarksFromCompanyName(*m), -1);
    EXPECT_EQ(remarksOf(a), "old");
    ui.queueAnswer(true);
    // Both vehicles count, also the one without a lock: its old remarks are replaced by an empty
    // text, not kept.
    EXPECT_EQ(remarksFromCompanyName(*m), 2);
    EXPECT_EQ(remarksOf(a), "Trasporti Adige");
    EXPECT_EQ(remarksOf(b), "");
    ASSERT_FALSE(ui.log().empty());
    EXPECT_EQ(ui.log().front().text, "Vuoi aggiornare il campo osservazioni con il campo nome compagnia ?");
    EXPECT_EQ(ui.log().front().title, "Inserisci Osservazioni");
}

} // namespace

namespace {

// Every table that holds a vehicle's rows, keyed by the download overview.
const char *const OverviewTables[] = {
    "VEHICLE_ACT",    "VEHICLE_CARD_ACTIVITIES", "VEHICLE_CARD_IW_DATA", "VEHICLE_COMPANY_LOCKS", "VEHICLE_CONTROL_ACTIVITY",
    "VEHICLE_EVENTS", "VEHICLE_FAULTS",          "VEHICLE_OVER_SPEED",   "VEHICLE_PLACES",        "VEHICLE_SPCOND",
    "VEHICLE_SPEED",  "VEHICLE_TIME_ADJUST",     "VEHICLE_GNSS",         "VEHICLE_IDENTIFICATION", "VEHICLE_CALIBRATION",
    "VEHICLE_OVERVIEW"};

// Rows of each vehicle table and of the download log, split into the vehicle's own and the others'.
struct Census {
    // Keyed by table name. The first map serves to show that nothing of the vehicle is left, the
    // second that nothing else was touched.
    std::map<std::string, int> own, others;
};

class VehicleDeletion : public VehicleWork {
protected:
    Census census(int vehiclesId, const QString &vrn, const QString &vin)
    {
        Census c;
        // Rows are tied to the vehicle through the overviews that still name it. Once those are
        // deleted the subquery is empty: IN counts nothing and NOT IN counts the whole table. A
        // row left behind then raises others, not own, which is why the tests compare both.
        const QString overviews =
            QStringLiteral("(SELECT VEHICLE_OVERVIEW_ID FROM VEHICLE_OVERVIEW WHERE VEHICLES_ID = %1)").arg(vehiclesId);
        for (const char *t : OverviewTables) {
            const QString table = QLatin1String(t);
            c.own[t] = db().count(table, QStringLiteral("VEHICLE_OVERVIEW_ID IN ") + overviews);
            c.others[t] = db().count(table, QStringLiteral("VEHICLE_OVERVIEW_ID NOT IN ") + overviews);
        }
        // The log is matched by plate and chassis together, not by the vehicle's key. SUM over an
        // empty table is null, hence the isNull test below, while COUNT gives 0.
        auto q = db().tdm->creaQuery(QStringLiteral(
            "SELECT SUM(CASE WHEN VU_VRN = :VRN AND VU_VIN = :VIN THEN 1 ELSE 0 END), COUNT(*) FROM DOWNLOAD_INFO"));
        q->setText(QStringLiteral("VRN"), vrn);
        q->setText(QStringLiteral("VIN"), vin);
        q->execute();
        q->next();
        c.own["DOWNLOAD_INFO"] = q->isNull(0) ? 0 : q->asInt(0);
        c.others["DOWNLOAD_INFO"] = q->asInt(1) - c.own["DOWNLOAD_INFO"];
        c.own["VEHICLES"] = db().count(QStringLiteral("VEHICLES"), QStringLiteral("VEHICLES_ID = %1").arg(vehiclesId));
        c.others["VEHICLES"] = db().count(QStringLiteral("VEHICLES"), QStringLiteral("VEHICLES_ID <> %1").arg(vehiclesId));
        return c;
    }

    // Deletes the listed rows through the register's command, answering yes.
    int deleteRows(GridModel &m, const QList<int> &rows)
    {
        std::vector<VehicleRef> refs;
        for (int r : rows)
            refs.push_back(vehicleAt(m, r));
        ui.queueAnswer(true);
        // One row goes through the command for a single vehicle, whose bool becomes 0 or 1,
        // several through the one that returns a count, so both paths give the number deleted.
        return refs.size() == 1 ? int(deleteVehicleAsking(refs.front())) : deleteVehiclesAsking(refs);
    }
};

// A hand-made vehicle with one row in every table of its overview and one download.
int addFullVehicle(Tdm &tdm, const QString &vrn, const QString &vin, int overview)
{
    const int id = addVehicle(tdm, {.vrn = vrn, .vin = vin, .lastDownload = day(2024, 6, 1)});
    auto o = tdm.creaQuery(QStringLiteral("INSERT INTO VEHICLE_OVERVIEW (VEHICLE_OVERVIEW_ID, VEHICLES_ID, "
                                          "VEHICLE_REGISTRATION_NUMBER, VEHICLE_IDENTIFICATION_NUMBER) VALUES (:O, :ID, :VRN, :VIN)"));
    o->setInt(QStringLiteral("O"), overview).setInt(QStringLiteral("ID"), id);
    o->setText(QStringLiteral("VRN"), vrn).setText(QStringLiteral("VIN"), vin);
    o->execute();
    for (const char *t : OverviewTables) {
        // Its row was inserted above with the vehicle's key; a second one would spoil the count of
        // one row per table.
        if (QLatin1String(t) != QLatin1String("VEHICLE_OVERVIEW"))
            tdm.creaQuery(QStringLiteral("INSERT INTO %1 (VEHICLE_OVERVIEW_ID) VALUES (%2)").arg(QLatin1String(t)).arg(overview))->execute();
    }
    tdm.Transaction1().commitRetaining();
    addDownload(tdm, vrn, vin, day(2024, 6, 1, 10));
    return id;
}

TEST_F(VehicleDeletion, deletingVehiclesEmptiesEveryTableOfTheirsAndLeavesTheOthers)
{
    Tdm &tdm = *db().tdm;
    const int a = addFullVehicle(tdm, QStringLiteral("AB1"), QStringLiteral("VIN1"), 10);
    addFullVehicle(tdm, QStringLiteral("AB12"), QStringLiteral("VIN1"), 20); // a plate that begins like it
    const int c = addFullVehicle(tdm, QStringLiteral("CD3"), QStringLiteral("VIN3"), 30);
    auto m = model();
    ASSERT_TRUE(m->refresh());
    const Census beforeA = census(a, QStringLiteral("AB1"), QStringLiteral("VIN1"));
    const Census beforeC = census(c, QStringLiteral("CD3"), QStringLiteral("VIN3"));

    ASSERT_EQ(deleteRows(*m, {m->rowOfKey(a), m->rowOfKey(c)}), 2);
    EXPECT_EQ(ui.texts(ScriptedInteraction::Kind::Question),
              QStringList{QStringLiteral("Sei sicuro di voler eliminare i 2 veicoli selezionati ?")});
    EXPECT_TRUE(progress.events.contains(QStringLiteral("info AB1 [VIN1]")));
    EXPECT_EQ(ui.texts(ScriptedInteraction::Kind::Information),
              QStringList{QStringLiteral("Procedura di eliminazione terminata.\nEliminati 2 di 2 veicoli")});
    // What should remain is worked out from the counts taken before: in each table the first
    // vehicle had 1 row and the others 2, of which 1 belonged to the second deleted vehicle, so 2
    // minus 1 leaves 1.
    const Census afterA = census(a, QStringLiteral("AB1"), QStringLiteral("VIN1"));
    for (const auto &[table, n] : afterA.own)
        EXPECT_EQ(n, 0) << table;
    for (const auto &[table, n] : census(c, QStringLiteral("CD3"), QStringLiteral("VIN3")).own)
        EXPECT_EQ(n, 0) << table;
    // What is left is exactly the third vehicle's.
    for (const auto &[table, n] : afterA.others)
        EXPECT_EQ(n, beforeA.others.at(table) - beforeC.own.at(table)) << table;
    // The log must be matched by the whole plate: AB12 begins with AB1 and has the same chassis,
    // yet its download stays.
    EXPECT_EQ(db().count(QStringLiteral("DOWNLOAD_INFO"), QStringLiteral("VU_VRN = 'AB12'")), 1);
}

TEST_F(VehicleDeletion, aVehicleIsDeletedOnlyWhenTheUserSaysYes)
{
    Tdm &tdm = *db().tdm;
    const int a = addFullVehicle(tdm, QStringLiteral("AB1"), QStringLiteral("VIN1"), 10);
    auto m = model();
    ASSERT_TRUE(m->refresh());
    // The queued no must stop the deletion before anything is written; the same row is then
    // deleted with a yes below, which shows that only the answer made the difference.
    ui.queueAnswer(false);
    EXPECT_FALSE(deleteVehicleAsking(vehicleAt(*m, 0)));
    EXPECT_EQ(census(a, QStringLiteral("AB1"), QStringLiteral("VIN1")).own.at("VEHICLES"), 1);
    ASSERT_FALSE(ui.log().empty());
    EXPECT_EQ(ui.log().back().text, "Sei sicuro di voler eliminare il veicolo\nAB1 [VIN1] ?");
    EXPECT_EQ(ui.log().back().title, "Elimina veicolo");
    EXPECT_EQ(deleteRows(*m, {0}), 1);
    EXPECT_EQ(db().count(QStringLiteral("VEHICLES")), 0);
}

TEST_F(VehicleDeletion, aSampleVehicleDeletedWithItsDataLeavesTheOtherSamplesWhole)
{
    SKIP_WITHOUT_SAMPLES();
    for (const char *name : {"anon_vu_000.DDD", "anon_vu_001.DDD", "anon_vu_003.DDD"}) {
        auto f = decodeDownload(samplesDir() + QStringLiteral("/vu/") + QLatin1String(name));
        ASSERT_TRUE(f) << name;
        ASSERT_TRUE(f->UpdateVehicleDB(TDateTime(), TACHO_SUCCESSFULL)) << name;
    }
    auto m = model();
    ASSERT_TRUE(m->refresh());
    ASSERT_GE(m->rowCount(), 1);
    const VehicleRef v = vehicleAt(*m, 0);
    const Census before = census(v.id, v.vrn, v.vin);
    // Without rows to begin with, the zeros after the deletion would prove nothing.
    EXPECT_GT(before.own.at("VEHICLE_ACT"), 0);
    EXPECT_GT(before.own.at("DOWNLOAD_INFO"), 0);
    ASSERT_EQ(deleteRows(*m, {0}), 1);
    const Census after = census(v.id, v.vrn, v.vin);
    for (const auto &[table, n] : after.own)
        EXPECT_EQ(n, 0) << table;
    // Compares the whole maps, table by table; a row orphaned by the deletion would count among
    // the others and break the equality.
    EXPECT_EQ(after.others, before.others);
}

} // namespace

namespace {

// Writes each day as year-month-day:status in the order of the rows, so that the order is tested
// along with the statuses.
std::string summaryText(const std::vector<DaySummaryRow> &rows)
{
    QStringList out;
    for (const DaySummaryRow &r : rows)
        out << QStringLiteral("%1-%2-%3:%4").arg(r.yy).arg(r.mm, 2, 10, QChar(u'0')).arg(r.dd, 2, 10, QChar(u'0')).arg(r.status);
    return out.join(u' ').toStdString();
}

TEST(VehicleDaySummary, everyDownloadDayWithoutRecordsShowsAsADownload)
{
    // The statuses of recorded days are the driver register's (tested there); what differs is
    // which downloads add a day of their own.
    using RegisterWork::DownloadDays;
    const std::vector<RegisterWork::DayRecords> days = {{2024, 3, 4, 1, true}};
    // Four downloads on three days: 4 March already has records, and the two on 9 March must give
    // one day.
    const std::vector<TDateTime> downloads = {day(2024, 2, 1, 9), day(2024, 3, 4, 7), day(2024, 3, 9, 8), day(2024, 3, 9, 18)};
    // Recorded days come first, then the added download days in date order. 4 March keeps its
    // single row despite its download, while 1 February and 9 March get rows of their own with
    // status 3. Latest adds just 9 March.
    EXPECT_EQ(summaryText(RegisterWork::daySummary(days, downloads, DownloadDays::Every)),
              "2024-03-04:4 2024-02-01:3 2024-03-09:3");
    EXPECT_EQ(summaryText(RegisterWork::daySummary(days, downloads, DownloadDays::Latest)), "2024-03-04:4 2024-03-09:3");
    EXPECT_EQ(summaryText(RegisterWork::daySummary({}, {}, DownloadDays::Every)), "");
}

class VehicleCalendar : public VehicleList {};

TEST_F(VehicleCalendar, theSummaryReadsTheVehiclesRecordsByPlateAndItsDownloadsByPlateAndChassis)
{
    Tdm &tdm = *db().tdm;
    const int id = addVehicle(tdm, {.vrn = QStringLiteral("AB123CD"), .vin = QStringLiteral("VIN1")});
    // Zeros alone give status 1, a 3 among them gives 2, and a day of zeros that also has a
    // download gives 3.
    addDay(tdm, QStringLiteral("AB123CD"), day(2024, 3, 4), {0, 0});
    addDay(tdm, QStringLiteral("AB123CD"), day(2024, 3, 5), {0, 3, 0});
    addDay(tdm, QStringLiteral("AB123CD"), day(2024, 3, 6), {0});
    addDay(tdm, QStringLiteral("AB123CDX"), day(2024, 3, 7), {3}); // another plate
    addDownload(tdm, QStringLiteral("AB123CD"), QStringLiteral("VIN1"), day(2024, 3, 6, 18));
    addDownload(tdm, QStringLiteral("AB123CD"), QStringLiteral("VIN1"), day(2024, 4, 2, 9));
    addDownload(tdm, QStringLiteral("AB123CD"), QStringLiteral("VIN2"), day(2024, 4, 3, 9)); // another chassis
    addDownload(tdm, QStringLiteral("AB123CD"), QStringLiteral("VIN1"), day(2023, 12, 1, 9));

    std::vector<DaySummaryRow> summary;
    ASSERT_TRUE(buildTempAttivita(id, QStringLiteral("AB123CD"), {}, QStringLiteral("VIN1"), summary));
    // The records of AB123CDX and the download of VIN2 leave no trace. 6 March has both records
    // and a download and appears once; 1 December and 2 April have a download alone, so they
    // follow the recorded days even though December is earlier.
    EXPECT_EQ(summaryText(summary), "2024-03-04:1 2024-03-05:2 2024-03-06:3 2023-12-01:3 2024-04-02:3");
    // By filter, the records of the period; the download days stay.
    ASSERT_TRUE(buildTempAttivita(id, QStringLiteral("AB123CD"), {true, day(2024, 3, 5), day(2024, 3, 5)}, QStringLiteral("VIN1"),
                                  summary));
    // With the filter on 5 March, 6 March no longer counts as recorded, so it moves among the
    // download days, between December and April.
    EXPECT_EQ(summaryText(summary), "2024-03-05:2 2023-12-01:3 2024-03-06:3 2024-04-02:3");

    // The calendar: "Tutto" from the first recorded month to today's.
    CalendarGrid grid;
    ASSERT_EQ(buildAttivita(grid, id, QStringLiteral("AB123CD"), QStringLiteral("VIN1"), {}, Now), CalendarOutcome::Built);
    // March to June 2024: the download of December 2023 does not pull the first month back.
    ASSERT_EQ(grid.stMonths(), 4);
    // The month index starts at 0 for March and the second argument is the day of the month, so
    // these two checks read 6 March and 2 April, the latter a day without records.
    EXPECT_EQ(grid.status(0, 6), DAY_DOWNLOAD_REST);
    EXPECT_EQ(grid.status(1, 2), DAY_DOWNLOAD_REST);
    // Dates in the wrong order leave the calendar as it was.
    EXPECT_EQ(buildAttivita(grid, id, QStringLiteral("AB123CD"), QStringLiteral("VIN1"), {true, day(2024, 3, 6), day(2024, 3, 5)}, Now),
              CalendarOutcome::BadPeriod);
    EXPECT_EQ(grid.stMonths(), 4);
    EXPECT_EQ(calendarTitle(QStringLiteral("AB123CD")), "Targa del veicolo AB123CD");
}

TEST_F(VehicleCalendar, aSampleVehicleShowsEveryRecordedDayAndItsDownload)
{
    SKIP_WITHOUT_SAMPLES();
    auto f = decodeDownload(samplesDir() + QStringLiteral("/vu/anon_vu_000.DDD"));
    ASSERT_TRUE(f);
    // Imported on the day it was downloaded: a download dated after its import is not believed.
    FixedClock importDay{UnixToDateTime(f->VuOverview->currentDateTime).addSecs(3600)};
    // Takes the place of the fixture's clock for the import, which compares the download's date
    // with the current time.
    ScopedClock useImportDay{&importDay};
    ASSERT_TRUE(f->UpdateVehicleDB(TDateTime(), TACHO_SUCCESSFULL));
    auto m = model();
    ASSERT_TRUE(m->refresh());
    ASSERT_EQ(m->rowCount(), 1);
    const VehicleRef v = vehicleAt(*m, 0);
    std::vector<DaySummaryRow> summary;
    ASSERT_TRUE(buildTempAttivita(v.id, v.vrn, {}, v.vin, summary));
    // A subselect stands in the place of the table name, so the count is of different days, not of
    // records.
    const int recordedDays = db().count(QStringLiteral("(SELECT DISTINCT SHORT_DATE FROM VEHICLE_ACT)"));
    ASSERT_GT(recordedDays, 0);
    // The recorded days, and the download's own day when nothing was recorded on it.
    const TDateTime downloaded = UnixToDateTime(f->VuOverview->currentDateTime);
    // Searches the recorded days alone, which come first in the summary; an added download day
    // lies behind them and, if included, would make the answer true in either case.
    const bool downloadDayRecorded =
        std::any_of(summary.begin(), summary.begin() + recordedDays, [&](const DaySummaryRow &r) {
            return r.yy == downloaded.year() && r.mm == downloaded.month() && r.dd == downloaded.day();
        });
    // The download adds a row just when its own day has no records, so the summary is as long as
    // the recorded days, or one longer.
    EXPECT_EQ(int(summary.size()), recordedDays + (downloadDayRecorded ? 0 : 1));
    EXPECT_EQ(summary.back().status >= DAY_DOWNLOAD_REST, true);
}

} // namespace
