#include "UpgradeFixture.h"
#include "archive/Schema.h"

#include "archive/db/Database.h"
#include "archive/db/DbError.h"
#include "core/Interaction.h"
#include "archive/PasswordHash.h"
#include "archive/SchemaUpgrade.h"
#include "archive/db/Statement.h"
#include "archive/TUser.h"
#include "archive/Tdm.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

using namespace UpgradeFixture;

namespace {
QString join(const QStringList &l) { return l.join(QStringLiteral("\n")); }

// Each test gets its own temporary folder, so the fixed names OLD.FDB and NEW.FDB cannot clash
// between tests.
class SchemaUpgradeTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const char *name) const { return dir.path() + u'/' + QLatin1String(name); }

    // An archive of the older layout holding a few rows the upgrade must carry over.
    QString makeOlder(const QStringList &extra = {})
    {
        const QString p = path("OLD.FDB");
        // The extra statements come last, so a test can add to these rows or undo them, as "DELETE
        // FROM UTENTI" does. The three flags cover the cases of the conversion: 'S', 'N' and no
        // value.
        makeFrom(p, olderStatements(),
                 QStringList{
                     "INSERT INTO DOWNLOAD_INFO (DOWNLOAD_INFO_ID, FILE_HASH, CHK_FIRMA_DISABLED) VALUES (1, 'A', 'S')",
                     "INSERT INTO DOWNLOAD_INFO (DOWNLOAD_INFO_ID, FILE_HASH, CHK_FIRMA_DISABLED) VALUES (2, 'B', 'N')",
                     "INSERT INTO DOWNLOAD_INFO (DOWNLOAD_INFO_ID, FILE_HASH, CHK_FIRMA_DISABLED) VALUES (3, 'C', NULL)",
                     "INSERT INTO UTENTI (UTENTI_ID, USERNAME, PASSWD, UFFICIO, ISADMIN, CANPUBLISH, ABILITATO) "
                     "VALUES (1, 'admin', 'vecchia', 'Sede', 'S', 'S', 'S')",
                     "INSERT INTO IMPOSTAZIONI (SIGLA, VAL_S) VALUES ('RAGSOC', 'Trasporti Prova')",
                     "INSERT INTO IMPOSTAZIONI (SIGLA, VAL_F) VALUES ('LASTUPDATE', 45000)",
                 } + extra);
        return p;
    }
};
} // namespace

TEST_F(SchemaUpgradeTest, newArchivePassesThroughUnchanged)
{
    const QString p = path("NEW.FDB");
    makeCurrent(p);
    Database db;
    db.open(p);
    // Taken before the run, to show that an archive of the current layout is left exactly as it
    // was.
    const QStringList before = layout(db);
    const SchemaUpgrade::Result r = SchemaUpgrade::doUpdates(db);
    EXPECT_TRUE(r.executed.isEmpty()) << join(r.executed).toStdString();
    EXPECT_TRUE(r.skipped.isEmpty()) << join(r.skipped).toStdString();
    EXPECT_EQ(layout(db), before);
}

// A start that found nothing to do records it; the starts after it trust the record, without
// reading the catalogue, for as long as nobody changed the layout and the program is the same.
// To see that the record is trusted, a change is hidden from it: made, then the record set to
// vouch for the layout as it is now.
TEST_F(SchemaUpgradeTest, aRecordOfTheCurrentLayoutIsTrustedUntilAnyoneChangesTheLayout)
{
    const QString p = path("NEW.FDB");
    makeCurrent(p);
    Database db;
    db.open(p);
    EXPECT_TRUE(SchemaUpgrade::doUpdates(db).executed.isEmpty());
    EXPECT_EQ(rows(db, "SELECT VAL_I FROM IMPOSTAZIONI WHERE SIGLA = 'STRUTTURA_ARCHIVIO'"), QStringList{"0"});

    db.executeImmediate("DROP INDEX DRIVER_ACT_DRIVER_TIME");
    db.executeImmediate("UPDATE IMPOSTAZIONI SET VAL_I = (SELECT GEN_ID(GEN_STRUTTURA_MODIFICHE, 0) FROM RDB$DATABASE) "
                        "WHERE SIGLA = 'STRUTTURA_ARCHIVIO'");
    EXPECT_TRUE(SchemaUpgrade::doUpdates(db).executed.isEmpty());
    EXPECT_FALSE(SchemaUpgrade::ExistIndex(db, "DRIVER_ACT", "DRIVER_ACT_DRIVER_TIME"));

    // An older version on another seat puts back the index this one retired: any change of the
    // layout counts, and the next start goes through every test again.
    db.executeImmediate("CREATE INDEX DRIVER_ACT_MATCH ON DRIVER_ACT (MATCH_FIELD)");
    const SchemaUpgrade::Result r = SchemaUpgrade::doUpdates(db);
    EXPECT_TRUE(r.executed.contains(QStringLiteral("DROP INDEX DRIVER_ACT_MATCH"))) << join(r.executed).toStdString();
    EXPECT_TRUE(r.executed.contains(QStringLiteral("CREATE INDEX DRIVER_ACT_DRIVER_TIME ON DRIVER_ACT (DRIVERS_ID, FULL_DATE)")));
    EXPECT_FALSE(SchemaUpgrade::ExistIndex(db, "DRIVER_ACT", "DRIVER_ACT_MATCH"));
    // That run changed the layout itself: the next one verifies it and records it again.
    EXPECT_TRUE(SchemaUpgrade::doUpdates(db).executed.isEmpty());
    EXPECT_EQ(rows(db, "SELECT COUNT(*) FROM IMPOSTAZIONI WHERE SIGLA = 'STRUTTURA_ARCHIVIO' "
                       "AND VAL_I = (SELECT GEN_ID(GEN_STRUTTURA_MODIFICHE, 0) FROM RDB$DATABASE)"),
              QStringList{"1"});
}

// The record of another version of the program (another layout's fingerprint) is not trusted.
TEST_F(SchemaUpgradeTest, aRecordMadeByAnotherVersionIsNotTrusted)
{
    const QString p = path("NEW.FDB");
    makeCurrent(p);
    Database db;
    db.open(p);
    EXPECT_TRUE(SchemaUpgrade::doUpdates(db).executed.isEmpty());
    db.executeImmediate("DROP INDEX DRIVER_ACT_DRIVER_TIME");
    db.executeImmediate("UPDATE IMPOSTAZIONI SET VAL_S = 'un'' altra versione', "
                        "VAL_I = (SELECT GEN_ID(GEN_STRUTTURA_MODIFICHE, 0) FROM RDB$DATABASE) WHERE SIGLA = 'STRUTTURA_ARCHIVIO'");
    const SchemaUpgrade::Result r = SchemaUpgrade::doUpdates(db);
    EXPECT_EQ(join(r.executed), QStringLiteral("CREATE INDEX DRIVER_ACT_DRIVER_TIME ON DRIVER_ACT (DRIVERS_ID, FULL_DATE)"));
    EXPECT_TRUE(SchemaUpgrade::ExistIndex(db, "DRIVER_ACT", "DRIVER_ACT_DRIVER_TIME"));
}

TEST_F(SchemaUpgradeTest, existenceTestsCompareNamesUpperCased)
{
    const QString p = path("NEW.FDB");
    makeCurrent(p);
    Database db;
    db.open(p);
    using namespace SchemaUpgrade;
    // Firebird stores plain names in upper case and quoted ones as written. The procedure is
    // created with a quoted lower-case name, so looking it up as INS_UP_VEHICLE_ACT succeeds only
    // if the stored name is upper-cased as well as the one asked for. Fields and indexes must also
    // belong to the given table.
    struct Case {
        const char *what;
        bool got, expected;
    } cases[] = {
        {"table lower case", ExistTable(db, "vehicle_gnss"), true},
        {"view", ExistTable(db, "V_VALID_CARDS"), true},
        {"missing table", ExistTable(db, "VEHICLE_GNSS2"), false},
        {"field", ExistField(db, "download_info", "vu_test"), true},
        {"field of another table", ExistField(db, "DRIVERS", "VU_TEST"), false},
        {"index", ExistIndex(db, "VEHICLE_GNSS", "VEHICLE_GNSS_IDX2"), true},
        {"index on another table", ExistIndex(db, "DRIVERS", "VEHICLE_GNSS_IDX2"), false},
        {"trigger", ExistTrigger(db, "vehicle_gnss_bi"), true},
        {"procedure stored in lower case", ExistProc(db, "INS_UP_VEHICLE_ACT"), true},
        {"missing procedure", ExistProc(db, "ins_up_nothing"), false},
        {"generator", ExistGenerator(db, "gen_vehicle_gnss_id"), true},
        {"domain", ExistDomain(db, "TSTRING50"), true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST_F(SchemaUpgradeTest, olderLayoutReachesTheCurrentOneInOneRunAndTheSecondRunsNothing)
{
    const QString old = makeOlder();
    const QString current = path("NEW.FDB");
    makeCurrent(current);
    QStringList wanted;
    {
        // The inner block closes this archive again; only the list of its layout is needed later.
        Database db;
        db.open(current);
        wanted = layout(db);
    }

    Database db;
    db.open(old);
    // These checks keep the test from passing for nothing: the older archive must really differ,
    // and the wanted layout must be a long list, since two empty ones would compare equal.
    ASSERT_FALSE(SchemaUpgrade::ExistTable(db, "VEHICLE_GNSS"));
    ASSERT_NE(layout(db), wanted);
    ASSERT_GT(wanted.size(), 500);
    const SchemaUpgrade::Result first = SchemaUpgrade::doUpdates(db);
    EXPECT_FALSE(first.executed.isEmpty());
    EXPECT_TRUE(first.skipped.isEmpty()) << join(first.skipped).toStdString();
    EXPECT_EQ(join(layout(db)), join(wanted));

    // The text flags became numbers; rows and other values are kept.
    EXPECT_EQ(rows(db, "SELECT DOWNLOAD_INFO_ID, FILE_HASH, CHK_FIRMA_DISABLED FROM DOWNLOAD_INFO ORDER BY 1"),
              (QStringList{"1|A|1", "2|B|0", "3|C|<null>"}));
    // The old password value is carried over as it was; the upgrade does not hash it.
    EXPECT_EQ(rows(db, "SELECT USERNAME, PASSWD FROM UTENTI"), QStringList{"admin|vecchia"});

    // A second start finds everything and runs no statement at all.
    const SchemaUpgrade::Result second = SchemaUpgrade::doUpdates(db);
    EXPECT_TRUE(second.executed.isEmpty()) << join(second.executed).toStdString();
    // Read again to show that the converted flags were not converted a second time.
    EXPECT_EQ(rows(db, "SELECT CHK_FIRMA_DISABLED FROM DOWNLOAD_INFO ORDER BY DOWNLOAD_INFO_ID"),
              (QStringList{"1", "0", "<null>"}));
}

TEST_F(SchemaUpgradeTest, createdObjectsWorkAsInANewArchive)
{
    Database db;
    db.open(makeOlder());
    SchemaUpgrade::doUpdates(db);
    // The new table takes its key from its generator through its trigger.
    db.executeImmediate("INSERT INTO VEHICLE_GNSS (VRN, LATITUDE) VALUES ('AB123CD', 451230)");
    // The insert gives no key, so the 1 is the first value of the new generator.
    EXPECT_EQ(rows(db, "SELECT VEHICLE_GNSS_ID, VRN FROM VEHICLE_GNSS"), QStringList{"1|AB123CD"});
    // The replaced procedure tells apart changes that differ only in activity or card status.
    for (const char *a : {"1", "2", "2"})
        db.executeImmediate(QStringLiteral("EXECUTE PROCEDURE \"ins_up_vehicle_act\" (1, 1, 'AB123CD', "
                                           "'2024-01-01 10:00:00', 0, 0, 0, %1, 600, '2024-01-01')")
                                .arg(QLatin1String(a)));
    // Three calls that differ only in the activity, 1, 2 and 2 again. Two rows must remain: one
    // would mean the activity is ignored, three that an identical change is stored twice.
    EXPECT_EQ(rows(db, "SELECT A FROM VEHICLE_ACT ORDER BY A"), (QStringList{"1", "2"}));
    // The widened password column holds a hash.
    db.executeImmediate(QStringLiteral("UPDATE UTENTI SET PASSWD = '%1'").arg(PasswordHash::hash("x")));
}

// The layout of the version before: the index on MATCH_FIELD, DRIVER_PLACES_NK led by the time,
// the driver activity procedure matching on MATCH_FIELD alone, no mark of the index statistics.
TEST_F(SchemaUpgradeTest, previousLayoutDropsTheIndexesNoLongerWantedAndKeepsItsRows)
{
    QStringList previous;
    for (QString sql : Schema::statements()) {
        if (sql.contains(QStringLiteral("GEN_STATISTICHE_INDICI")))
            continue;
        sql.replace(QStringLiteral("   WHERE DRIVERS_ID = :driversid AND FULL_DATE = :fulldate AND MATCH_FIELD = :mfield"),
                    QStringLiteral(" WHERE MATCH_FIELD = :mfield"));
        previous << sql;
    }
    previous << QStringLiteral("CREATE INDEX DRIVER_ACT_MATCH ON DRIVER_ACT (MATCH_FIELD)")
             << QStringLiteral("CREATE INDEX DRIVER_PLACES_NK ON DRIVER_PLACES (ENTRY_TIME, DRIVERS_ID)");
    const QString old = path("PREVIOUS.FDB");
    makeFrom(old, previous,
             {"INSERT INTO DRIVER_ACT (DRIVERS_ID, FULL_DATE, SHORT_DATE, S, A, T, MATCH_FIELD) "
              "VALUES (7, '2024-03-04 06:00:00', '2024-03-04', 0, 3, 360, '000000007040320240000360')"});
    const QString current = path("NEW.FDB");
    makeCurrent(current);
    QStringList wanted;
    {
        Database db;
        db.open(current);
        wanted = layout(db);
    }
    Database db;
    db.open(old);
    ASSERT_TRUE(SchemaUpgrade::ExistIndex(db, "DRIVER_ACT", "DRIVER_ACT_MATCH"));
    const SchemaUpgrade::Result first = SchemaUpgrade::doUpdates(db);
    EXPECT_TRUE(first.skipped.isEmpty()) << join(first.skipped).toStdString();
    EXPECT_TRUE(first.executed.contains(QStringLiteral("DROP INDEX DRIVER_ACT_MATCH")));
    EXPECT_TRUE(first.executed.contains(QStringLiteral("DROP INDEX DRIVER_PLACES_NK")));
    EXPECT_EQ(join(layout(db)), join(wanted));
    EXPECT_TRUE(SchemaUpgrade::ExistGenerator(db, "GEN_STATISTICHE_INDICI"));
    // The replaced procedure finds the stored change through the driver and the instant.
    db.executeImmediate("EXECUTE PROCEDURE \"ins_up_driver_act\" ('2024-03-04 06:00:00', 0, 0, 0, 2, 360, "
                        "'2024-03-04', 7, 1, '000000007040320240000360')");
    EXPECT_EQ(rows(db, "SELECT DRIVERS_ID, A FROM DRIVER_ACT"), QStringList{"7|3"});
    const SchemaUpgrade::Result second = SchemaUpgrade::doUpdates(db);
    EXPECT_TRUE(second.executed.isEmpty()) << join(second.executed).toStdString();
}

TEST_F(SchemaUpgradeTest, interruptedFlagConversionIsCompletedByTheNextRun)
{
    // States an interrupted run (or an older version's failed attempt) can leave behind.
    struct Case {
        const char *state;
        // Statements run on top of the older archive to bring it into the named state.
        QStringList extra;
    } cases[] = {
        {"temporary column added", {"ALTER TABLE DOWNLOAD_INFO ADD CHK_FIRMA_DISABLED_N TID"}},
        {"copied and text column dropped",
         {"ALTER TABLE DOWNLOAD_INFO ADD CHK_FIRMA_DISABLED_N TID",
          "UPDATE DOWNLOAD_INFO SET CHK_FIRMA_DISABLED_N = CASE CHK_FIRMA_DISABLED WHEN 'S' THEN 1 WHEN 'N' THEN 0 END",
          "ALTER TABLE DOWNLOAD_INFO DROP CHK_FIRMA_DISABLED"}},
        {"marker added, flags rewritten as text digits",
         {"ALTER TABLE DOWNLOAD_INFO ADD VU_TEST TID",
          "UPDATE DOWNLOAD_INFO SET CHK_FIRMA_DISABLED = '1' WHERE CHK_FIRMA_DISABLED = 'S'",
          "UPDATE DOWNLOAD_INFO SET CHK_FIRMA_DISABLED = '0' WHERE CHK_FIRMA_DISABLED = 'N'"}},
    };
    for (const Case &c : cases) {
        // Adds the state to the message of a failure inside the loop.
        SCOPED_TRACE(c.state);
        // Declared inside the loop so that the previous archive is closed before makeOlder()
        // creates OLD.FDB again under the same name.
        Database db;
        db.open(makeOlder(c.extra));
        SchemaUpgrade::doUpdates(db);
        // All the starting states must end alike: 'S' as 1, 'N' as 0 and a missing value still
        // missing.
        EXPECT_EQ(rows(db, "SELECT CHK_FIRMA_DISABLED FROM DOWNLOAD_INFO ORDER BY DOWNLOAD_INFO_ID"),
                  (QStringList{"1", "0", "<null>"}));
        // The values alone prove little, because the text '1' and the number 1 print the same, and
        // the third state starts with text digits. The type is therefore read from the system
        // tables, through the domain behind the column.
        EXPECT_EQ(rows(db, "SELECT F.RDB$FIELD_TYPE FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F "
                           "ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE WHERE RF.RDB$RELATION_NAME = 'DOWNLOAD_INFO' "
                           "AND RF.RDB$FIELD_NAME = 'CHK_FIRMA_DISABLED'"),
                  QStringList{"8"}); // integer
        // In the third state VU_TEST is there before the upgrade while the flags are still text,
        // so its presence must not be taken as a sign that they were converted.
        EXPECT_TRUE(SchemaUpgrade::ExistField(db, "DOWNLOAD_INFO", "VU_TEST"));
        EXPECT_FALSE(SchemaUpgrade::ExistField(db, "DOWNLOAD_INFO", "CHK_FIRMA_DISABLED_N"));
        // Nothing may be left to do, whichever state the run started from.
        EXPECT_TRUE(SchemaUpgrade::plan(db).executed.isEmpty());
    }
}

TEST_F(SchemaUpgradeTest, duplicateUserNamesLeaveOnlyTheirUniqueIndexOut)
{
    Database db;
    // One user is enabled and the other is not, but the name alone decides: they still count as
    // duplicates.
    db.open(makeOlder({"INSERT INTO UTENTI (UTENTI_ID, USERNAME, ABILITATO) VALUES (2, 'rossi', 'S')",
                       "INSERT INTO UTENTI (UTENTI_ID, USERNAME, ABILITATO) VALUES (3, 'rossi', 'N')"}));
    const SchemaUpgrade::Result r = SchemaUpgrade::doUpdates(db);
    // Asserted, not just expected, because first() below needs an entry.
    ASSERT_EQ(r.skipped.size(), 1);
    EXPECT_TRUE(r.skipped.first().startsWith("UTENTI_USERNAME")) << r.skipped.first().toStdString();
    EXPECT_FALSE(SchemaUpgrade::ExistIndex(db, "UTENTI", "UTENTI_USERNAME"));
    // The step left out does not hold up the others.
    EXPECT_TRUE(SchemaUpgrade::ExistTable(db, "VEHICLE_GNSS"));
}

TEST_F(SchemaUpgradeTest, storedFilesOfTheLogAreMarkedOnceEvenWhenTheLogListsThemTwice)
{
    Database db;
    // The paths use both kinds of separator. Without their folders, records 10 and 11 have the
    // same name and content and count as one stored file, while record 12 has the same content
    // under another name.
    db.open(makeOlder({
        // one file stored twice under one name (from two folders), then under another name
        "INSERT INTO DOWNLOAD_INFO (DOWNLOAD_INFO_ID, FILE_HASH, FNAME_SRC, DOWNLOAD_STATE, CHK_FIRMA_DISABLED) "
        "VALUES (10, 'H1', '/uno/C_1.DDD', 0, 'N')",
        "INSERT INTO DOWNLOAD_INFO (DOWNLOAD_INFO_ID, FILE_HASH, FNAME_SRC, DOWNLOAD_STATE, CHK_FIRMA_DISABLED) "
        "VALUES (11, 'H1', 'C:\\due\\C_1.DDD', 0, 'N')",
        "INSERT INTO DOWNLOAD_INFO (DOWNLOAD_INFO_ID, FILE_HASH, FNAME_SRC, DOWNLOAD_STATE, CHK_FIRMA_DISABLED) "
        "VALUES (12, 'H1', '/uno/altro.DDD', 0, 'N')",
        // stored with a failed signature check, checks switched off: imported for that setting only
        "INSERT INTO DOWNLOAD_INFO (DOWNLOAD_INFO_ID, FILE_HASH, FNAME_SRC, DOWNLOAD_STATE, CHK_FIRMA_DISABLED) "
        "VALUES (13, 'H2', '/uno/V.DDD', 201, 'S')",
        // refused files are no stored files
        "INSERT INTO DOWNLOAD_INFO (DOWNLOAD_INFO_ID, FILE_HASH, FNAME_SRC, DOWNLOAD_STATE, CHK_FIRMA_DISABLED) "
        "VALUES (14, 'H3', '/uno/X.DDD', 300, 'N')",
    }));
    const SchemaUpgrade::Result r = SchemaUpgrade::doUpdates(db);
    EXPECT_TRUE(r.skipped.isEmpty()) << join(r.skipped).toStdString();
    // Records 10 and 12 were stored with checks on and get a mark for each setting, 0 and 1.
    // Record 11 repeats 10 and adds none, 13 gets only the mark for checks switched off, and 14
    // was refused. That makes 2 + 2 + 1 = 5. The three rows of makeOlder() have no file name or
    // state and get no mark.
    const QStringList marks{"10|H1|0", "10|H1|1", "12|H1|0", "12|H1|1", "13|H2|1"};
    EXPECT_EQ(rows(db, "SELECT DOWNLOAD_INFO_ID, FILE_HASH, CHK_FIRMA_DISABLED FROM DOWNLOAD_STORED ORDER BY 1, 3"), marks);

    // The key refuses a second mark of a stored file; a second start adds none.
    EXPECT_THROW(db.executeImmediate("INSERT INTO DOWNLOAD_STORED (DOWNLOAD_INFO_ID, FILE_HASH, NAME_KEY, CHK_FIRMA_DISABLED) "
                                     "SELECT 99, FILE_HASH, NAME_KEY, CHK_FIRMA_DISABLED FROM DOWNLOAD_STORED "
                                     "WHERE DOWNLOAD_INFO_ID = 13"),
                 DbError);
    EXPECT_TRUE(SchemaUpgrade::doUpdates(db).executed.isEmpty());
    // The same five marks, so neither the refused insert nor the second run changed the table.
    EXPECT_EQ(rows(db, "SELECT DOWNLOAD_INFO_ID, FILE_HASH, CHK_FIRMA_DISABLED FROM DOWNLOAD_STORED ORDER BY 1, 3"), marks);

    // A deleted download record takes its marks with it: the file may be imported again.
    db.executeImmediate("DELETE FROM DOWNLOAD_INFO WHERE DOWNLOAD_INFO_ID IN (12, 13)");
    // Record 12 takes two marks with it and record 13 one, which leaves the two of record 10.
    EXPECT_EQ(rows(db, "SELECT DOWNLOAD_INFO_ID, FILE_HASH, CHK_FIRMA_DISABLED FROM DOWNLOAD_STORED ORDER BY 1, 3"),
              (QStringList{"10|H1|0", "10|H1|1"}));
}

namespace {
// Adds a scripted interaction to the archive fixture. It is registered globally for the length of
// each test and unregistered before the member is destroyed.
class StartTest : public SchemaUpgradeTest {
protected:
    ScriptedInteraction ui;
    void SetUp() override { setUserInteraction(&ui); }
    void TearDown() override { setUserInteraction(nullptr); }
};
} // namespace

TEST_F(StartTest, olderArchiveIsUpgradedBeforeTheSettingsAreRead)
{
    const QString p = makeOlder();
    Tdm data;
    ASSERT_TRUE(SchemaUpgrade::startDataModule(data, p));
    EXPECT_TRUE(ui.log().empty()); // users exist: nothing asked
    EXPECT_TRUE(SchemaUpgrade::ExistTable(data.Database1(), "VEHICLE_GNSS"));
    // Both values come from the IMPOSTAZIONI rows of makeOlder(), the second as a day number, so
    // the settings were loaded from the upgraded archive.
    EXPECT_EQ(ActiveUser.RagSoc, QStringLiteral("Trasporti Prova"));
    EXPECT_EQ(ActiveUser.LastUpdate.dayNumber(), 45000);
}

TEST_F(StartTest, firstStartCreatesTheArchiveAndAsksForTheAdministratorPassword)
{
    // The folder "dati" does not exist yet, so the start has to create it along with the archive.
    const QString p = path("dati/TACHO.FDB");
    // Queued twice, for the password and its confirmation.
    ui.queueText(QStringLiteral("Segreta-1"));
    ui.queueText(QStringLiteral("Segreta-1"));
    Tdm data;
    ASSERT_TRUE(SchemaUpgrade::startDataModule(data, p));
    ASSERT_EQ(ui.texts(ScriptedInteraction::Kind::TextInput).size(), 2);
    const QStringList users = rows(data.Database1(), "SELECT USERNAME, ISADMIN, PASSWD FROM UTENTI");
    ASSERT_EQ(users.size(), 1);
    EXPECT_TRUE(users.first().startsWith("admin|S|$scrypt$")) << "password stored hashed";
}

// Cancelling the administrator's password at the first start ends it without leaving an archive
// nobody can log into: the next start creates it anew and asks again. An archive that existed
// before (it may hold data) is never removed for that.
TEST_F(StartTest, cancelledFirstStartLeavesNoArchiveAndTheNextAsksAgain)
{
    const QString p = path("dati/TACHO.FDB");
    // In the first round the empty answer cancels the first prompt. In the second, "x" answers it
    // and the queue is then empty, which cancels the confirmation. Both rounds use the same path,
    // so each must again find no archive there.
    for (const std::optional<QString> &answer : {std::optional<QString>(), std::optional<QString>(QStringLiteral("x"))}) {
        ui.queueText(answer); // cancelled at once, or at the confirmation
        Tdm data;
        EXPECT_FALSE(SchemaUpgrade::startDataModule(data, p));
        EXPECT_FALSE(data.isOpen());
        EXPECT_FALSE(QFileInfo::exists(p));
        // The lock file beside the archive has to go as well, or the cancelled start would leave a
        // trace.
        EXPECT_FALSE(QFileInfo::exists(p + QStringLiteral(".lock")));
    }
    // Forgets the prompts of the cancelled rounds, so that the count of 2 below belongs to the
    // last start alone.
    ui.clear();
    ui.queueText(QStringLiteral("Segreta-1"));
    ui.queueText(QStringLiteral("Segreta-1"));
    Tdm data;
    ASSERT_TRUE(SchemaUpgrade::startDataModule(data, p));
    EXPECT_EQ(ui.texts(ScriptedInteraction::Kind::TextInput).size(), 2);
    // The archive can now be logged into, which the cancelled rounds could not offer.
    EXPECT_TRUE(data.hasUsers());
}

TEST_F(StartTest, cancelledAdministratorKeepsAnOlderArchiveWithoutUsers)
{
    // The file exists but has no users, so the start asks for a password as at a first start, with
    // data at stake.
    const QString p = makeOlder({"DELETE FROM UTENTI"});
    {
        Tdm data;
        EXPECT_FALSE(SchemaUpgrade::startDataModule(data, p));
        // No answer is queued, so the first prompt counts as cancelled and no confirmation
        // follows.
        EXPECT_EQ(ui.texts(ScriptedInteraction::Kind::TextInput).size(), 1);
    }
    // Opened anew once the data module is gone, to see what is really in the file: the three
    // download records of makeOlder() must still be there.
    Database db;
    db.open(p);
    EXPECT_EQ(rows(db, "SELECT COUNT(*) FROM DOWNLOAD_INFO"), QStringList{"3"});
}

TEST_F(StartTest, refusedUpgradeStopsTheStartAndChangesNoSetting)
{
    // An index of that name on another table: the engine refuses the upgrade's index.
    const QString p = makeOlder({"CREATE INDEX VEHICLE_GNSS_IDX1 ON DRIVERS (DRIVERS_ID)"});
    const QString settingsQuery = QStringLiteral("SELECT SIGLA, VAL_S, VAL_I, VAL_F FROM IMPOSTAZIONI ORDER BY SIGLA");
    QStringList settingsBefore;
    {
        // Reads the settings and closes the archive again before the start under test.
        Database db;
        db.open(p);
        settingsBefore = rows(db, settingsQuery);
    }
    {
        // Index names are unique in the whole database, but the existence test looks at one table.
        // It therefore finds no such index on VEHICLE_GNSS, and the engine refuses to create it.
        // Unlike the duplicate user names, which only leave an index out, this ends the start.
        Tdm data;
        EXPECT_FALSE(SchemaUpgrade::startDataModule(data, p));
        EXPECT_FALSE(data.isOpen());
        const QStringList warnings = ui.texts(ScriptedInteraction::Kind::Warning);
        // One message for the whole failure. It must be more than two characters longer than the
        // fixed text, so that a bare separator after it does not pass for a reason.
        ASSERT_EQ(warnings.size(), 1);
        EXPECT_TRUE(warnings.first().startsWith(SchemaUpgrade::failureText()));
        EXPECT_GT(warnings.first().size(), SchemaUpgrade::failureText().size() + 2) << "the engine's reason follows";
    }
    Database db;
    db.open(p);
    // The start must fail before it writes any setting, so that the archive can still be used as
    // it was.
    EXPECT_EQ(rows(db, settingsQuery), settingsBefore);
}

TEST_F(StartTest, unopenableArchiveIsTold)
{
    const QString p = path("NOT_AN_ARCHIVE.FDB");
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file exists, so it is not treated as a first start, but its content is no database and
    // opening it fails.
    f.write(QByteArray(4096, 'x'));
    f.close();
    Tdm data;
    EXPECT_FALSE(SchemaUpgrade::startDataModule(data, p));
    const QStringList warnings = ui.texts(ScriptedInteraction::Kind::Warning);
    // Told once, with the connection error text and not the one for a failed upgrade.
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.first().startsWith(Tdm::connectionErrorText()));
}
