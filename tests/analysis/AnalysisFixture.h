/*
 * Lets a test fill a database row by row, run the analysis engine over it and inspect the result
 * as short text lines. One AnalysisArchive is built before the first test of a suite and shared
 * through a static pointer, while SetUp empties the input tables and resets the global ActiveUser
 * settings before each test. A test then calls addDriver, passes the returned id to the other add
 * helpers, and calls run, which commits those rows before it starts the engine. Afterwards testAct
 * reads the stored rows back, and stretches or linesOf turn rows into lines that can be compared.
 */
#pragma once
// A fresh embedded archive per test suite, opened by the data module (dm), and the helpers that
// write fixture rows straight into the driver and vehicle tables and read TEST_ACT back.
// All fixture times are UTC, as the archive stores them.

#include "analysis/AnalysisEngine.h"
#include "archive/ArchiveCreator.h"
#include "archive/Tdm.h"
#include "core/Progress.h"
#include "TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

inline TDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return TDateTime::fromDateTime(y, mo, d, h, mi, s);
}

inline std::string str(const QString &s) { return s.toStdString(); }

// "dd/mm/yyyy hh:nn:ss"
inline std::string timeText(TDateTime t)
{
    if (t.isZero())
        return "0";
    // The seconds are padded to two digits, so 7 seconds past 06:00 ends in "06:00:07".
    return str(QStringLiteral("%1:%2").arg(t.toItalianDateTime()).arg(t.second(), 2, 10, QChar(u'0')));
}

// One DRIVER_ACT row. T is the minute of the day of `when` unless given.
struct Change {
    TDateTime when;
    int A = 0;
    int S = 0, C = 0, P = 0;
    // -1 makes addChanges derive the minute from `when`, dropping the seconds: 06:30:45 is second
    // 23445, stored as 390. An explicit 0 is kept as given, so a test can store a T that disagrees
    // with the timestamp.
    int T = -1;
};

using Lines = std::vector<std::string>;

// A TEST_ACT row read back, with the columns the in-memory row does not carry.
struct StoredRow : TestActRow {
    int DRIVERS_ID = 0;
    // Only whether DAILY_WP_ID was NULL is kept; its value is not read back.
    bool dailyWpNull = false;
};

// The stretch of a timeline row: local start, minutes, recorded activity / activity for the checks.
inline std::string stretch(const TestActRow &r)
{
    return str(QStringLiteral("%1 %2 %3/%4")
                   .arg(r.ENTRY_TIME.toItalianDateTime())
                   .arg(r.ELAPSED_TIME)
                   .arg(r.ACT_TYPE)
                   .arg(r.ACT_TYPE_CALC));
}

// Keeps the order of the rows, so comparing two results also checks their sequence.
template <class Row, class F>
Lines linesOf(const std::vector<Row> &rows, F f)
{
    Lines out;
    for (const Row &r : rows)
        out.push_back(f(r));
    return out;
}

// The lambda takes the base row by reference, so in-memory rows and StoredRow give the same text
// and can be compared with each other.
template <class Row>
Lines stretches(const std::vector<Row> &rows)
{
    return linesOf(rows, [](const TestActRow &r) { return stretch(r); });
}

class AnalysisArchive {
public:
    AnalysisArchive()
    {
        path = dir.path() + QStringLiteral("/dati/TACHO.FDB");
        ArchiveCreator::create(path);
        tdm = std::make_unique<Tdm>();
        tdm->openArchive(path);
        // Durability is not under test.
        tdm->Database1().setForcedWrites(false);
        tdm->LoadSettings();
    }
    // The body runs before the members are destroyed, so the data module is shut down first; then
    // tdm is released, and dir, declared before it, removes the folder last.
    ~AnalysisArchive()
    {
        if (tdm)
            tdm->DataModuleDestroy();
    }

    void wipe()
    {
        // A helper that writes to a further table needs that table listed here, or its rows reach
        // the next test of the suite. TEST_ACT is not in the list, so wipe leaves its rows alone.
        static const char *const tables[] = {"DRIVERS",         "DRIVERS_CARD",  "DRIVER_ACT",   "DRIVER_PLACES",
                                             "DRIVER_SPCOND",   "DRIVER_USEDVEHICLES", "VEHICLES", "VEHICLE_OVERVIEW",
                                             "VEHICLE_PLACES",  "VEHICLE_GNSS",  "VEHICLE_SPCOND"};
        // Ends whatever the previous test left uncommitted before the deletes begin.
        tdm->Transaction1().commitRetaining();
        for (const char *t : tables)
            tdm->creaQuery(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)))->execute();
        tdm->Transaction1().commitRetaining();
    }

    QTemporaryDir dir;
    QString path;
    std::unique_ptr<Tdm> tdm;
};

class AnalysisTest : public ::testing::Test {
protected:
    // Runs once per suite, before the first fixture object and its engine are constructed, so the
    // archive is already open by then.
    static void SetUpTestSuite() { archive = std::make_unique<AnalysisArchive>(); }
    static void TearDownTestSuite() { archive.reset(); }
    void SetUp() override
    {
        archive->wipe();
        // Times as stored unless a test asks for a zone.
        ActiveUser.FusoOrario = 0;
        ActiveUser.oraLegaleAbilitata = false;
        ActiveUser.Notturno_Iniz = 22;
        ActiveUser.Notturno_Fine = 6;
        setProgressSink(nullptr);
        // These tests read the work tables back, as a reader of the connection does.
        engine.requestWorkTables(AnalysisEngine::AllWorkTables);
    }
    void TearDown() override
    {
        // A sink or time zone set by the test would otherwise outlast it, since both are global.
        setProgressSink(nullptr);
        ActiveUser.FusoOrario = 0;
        ActiveUser.oraLegaleAbilitata = false;
    }

    static Tdm &data() { return *archive->tdm; }

    static int addDriver(const QString &first = QStringLiteral("Mario"), const QString &surname = QStringLiteral("Rossi"))
    {
        // The counter is not reset by wipe, so ids keep rising across tests; use the returned id
        // rather than assuming 1. Id 7 gets the identification "T0000000000007".
        const int id = ++lastDriverId;
        auto q = data().creaQuery(QStringLiteral("INSERT INTO DRIVERS (DRIVERS_ID, FIRST_NAME, SURNAME, "
                                                 "DRIVER_IDENTIFICATION) VALUES (:ID, :F, :S, :IDENT)"));
        q->setInt(QStringLiteral("ID"), id)
            .setText(QStringLiteral("F"), first)
            .setText(QStringLiteral("S"), surname)
            .setText(QStringLiteral("IDENT"), QStringLiteral("T%1").arg(id, 13, 10, QChar(u'0')));
        q->execute();
        return id;
    }

    static void addChanges(int driver, const std::vector<Change> &changes)
    {
        // One query serves all the changes; each pass sets all eight parameters again before
        // executing.
        auto q = data().creaQuery(QStringLiteral("INSERT INTO DRIVER_ACT (DRIVERS_ID, SHORT_DATE, FULL_DATE, T, A, S, C, P) "
                                                 "VALUES (:ID, :SHORT_DATE, :FULL_DATE, :T, :A, :S, :C, :P)"));
        for (const Change &c : changes) {
            q->setInt(QStringLiteral("ID"), driver)
                .setDate(QStringLiteral("SHORT_DATE"), c.when.date())
                .setTimestamp(QStringLiteral("FULL_DATE"), c.when)
                .setInt(QStringLiteral("T"), c.T >= 0 ? c.T : c.when.secondOfDay() / 60)
                .setInt(QStringLiteral("A"), c.A)
                .setInt(QStringLiteral("S"), c.S)
                .setInt(QStringLiteral("C"), c.C)
                .setInt(QStringLiteral("P"), c.P);
            q->execute();
        }
    }

    static void addUse(int driver, TDateTime first, TDateTime last, const QString &vin)
    {
        auto q = data().creaQuery(QStringLiteral("INSERT INTO DRIVER_USEDVEHICLES (DRIVERS_ID, FIRST_USE, LAST_USE, VIN) "
                                                 "VALUES (:ID, :F, :L, :VIN)"));
        q->setInt(QStringLiteral("ID"), driver)
            .setTimestamp(QStringLiteral("F"), first)
            .setTimestamp(QStringLiteral("L"), last)
            .setText(QStringLiteral("VIN"), vin);
        q->execute();
    }

    static void addCondition(int driver, TDateTime when, int type)
    {
        auto q = data().creaQuery(QStringLiteral("INSERT INTO DRIVER_SPCOND (DRIVERS_ID, ENTRY_TIME, SPECIFIC_CONDITION_TYPE) "
                                                 "VALUES (:ID, :T, :TYPE)"));
        q->setInt(QStringLiteral("ID"), driver).setTimestamp(QStringLiteral("T"), when).setInt(QStringLiteral("TYPE"), type);
        q->execute();
    }

    // A vehicle with one download (VEHICLE_OVERVIEW row).
    static void addVehicle(int vehicleId, int overviewId)
    {
        // The vehicle goes in before the overview row that refers to it. Both ids are the caller's
        // choice and can be used again in the next test, because wipe clears both tables.
        auto v = data().creaQuery(QStringLiteral("INSERT INTO VEHICLES (VEHICLES_ID) VALUES (:ID)"));
        v->setInt(QStringLiteral("ID"), vehicleId);
        v->execute();
        auto o = data().creaQuery(QStringLiteral("INSERT INTO VEHICLE_OVERVIEW (VEHICLE_OVERVIEW_ID, VEHICLES_ID) "
                                                 "VALUES (:O, :V)"));
        o->setInt(QStringLiteral("O"), overviewId).setInt(QStringLiteral("V"), vehicleId);
        o->execute();
    }

    // One run as the report commands start it.
    bool run(int driver, TDateTime from, TDateTime to, TDateTime lastDown)
    {
        // The add helpers do not commit, so their rows are committed here, before the engine
        // starts.
        data().Transaction1().commitRetaining();
        engine.ResetRapportoLavoro();
        return engine.ElaboraViolazioniDriver(driver, from, to, lastDown, false, false);
    }

    // TEST_ACT as the table holds it, in key order.
    static std::vector<StoredRow> testAct()
    {
        auto q = data().creaQuery(QStringLiteral(
            "SELECT TEST_ACT_ID, DRIVERS_ID, ENTRY_TIME, ELAPSED_TIME, ACT_TYPE, ACT_TYPE_CALC, S, C, P, GIORNO, VIN, "
            "EQUIPAGGIO, OUT_TIME, DAILY_WP_ID, NUOVO_GIORNO, TRA_TIME FROM TEST_ACT ORDER BY TEST_ACT_ID"));
        q->execute();
        std::vector<StoredRow> rows;
        // A NULL comes back as -999, which keeps it apart from a stored 0 in comparisons.
        const auto integer = [&](const char *c) { return q->isNull(QLatin1String(c)) ? -999 : q->asInt(QLatin1String(c)); };
        while (q->next()) {
            StoredRow r;
            r.DRIVERS_ID = integer("DRIVERS_ID");
            r.dailyWpNull = q->isNull(QStringLiteral("DAILY_WP_ID"));
            r.TEST_ACT_ID = integer("TEST_ACT_ID");
            r.ENTRY_TIME = q->asDateTime(QStringLiteral("ENTRY_TIME"));
            r.ELAPSED_TIME = integer("ELAPSED_TIME");
            r.ACT_TYPE = integer("ACT_TYPE");
            r.ACT_TYPE_CALC = integer("ACT_TYPE_CALC");
            r.S = integer("S");
            r.C = integer("C");
            r.P = integer("P");
            r.GIORNO = integer("GIORNO");
            // Surrounding blanks are cut, so a NULL and an all-blank VIN both compare equal to an
            // empty string.
            r.VIN = q->isNull(QStringLiteral("VIN")) ? QString() : q->asText(QStringLiteral("VIN")).trimmed();
            r.EQUIPAGGIO = integer("EQUIPAGGIO");
            r.OUT_TIME = integer("OUT_TIME");
            r.NUOVO_GIORNO = integer("NUOVO_GIORNO");
            r.TRA_TIME = integer("TRA_TIME");
            rows.push_back(r);
        }
        return rows;
    }
    static int testActCount()
    {
        auto q = data().creaQuery(QStringLiteral("SELECT COUNT(*) FROM TEST_ACT"));
        q->execute();
        // An empty table gives 0; -1 means that the query returned no row at all.
        return q->next() ? int(q->asInt64(0)) : -1;
    }

    // GoogleTest constructs a new fixture object for each test, so engine state does not carry
    // over, unlike the static members below.
    AnalysisEngine engine;
    // Shared by every suite derived from this class: each one's set-up puts a new archive here and
    // its tear-down releases it.
    inline static std::unique_ptr<AnalysisArchive> archive;
    inline static int lastDriverId = 0;
};
