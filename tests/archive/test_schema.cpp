// `cronarca init` creates an archive in which isql-fb finds every table, column, view,
// procedure, generator and trigger of the archive's design, embedded and on a server.

#include "ArchiveFixture.h"
#include "archive/db/Database.h"
#include "archive/db/DbError.h"
#include "TestSupport.h"

#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The archive as designed: every table with its columns, in table order.
const char *const expectedTables = R"(
DRIVERS: DRIVERS_ID CARD_TYPE FIRST_NAME SURNAME DRIVER_IDENTIFICATION CARD_HOLDER_BIRTH_DATE CARD_HOLDER_LANGUAGE WS_NAME WS_ADDRESS ULTIMO_DOWNLOAD DELTA_DOWNLOAD OSSERVAZIONI
DRIVERS_CARD: DRIVERS_CARD_ID DRIVERS_ID CARD_NUMBER DRIVING_LICENCE_NUMBER CARD_ISSUING_STATE CARD_AUTHORITY_NAME CARD_ISSUE_DATE CARD_VALIDITY_BEGIN CARD_VALIDITY_EXPIRE
DRIVER_ACT: DRIVER_ACT_ID DRIVERS_ID DRIVERS_CARD_ID SHORT_DATE FULL_DATE S C P A T MATCH_FIELD
DRIVER_EVENTS: DRIVER_EVENTS_ID CARD_NUMBER EVENT_ID BEGIN_TIME END_TIME VRI DRIVERS_ID DRIVERS_CARD_ID
DRIVER_FAULTS: DRIVER_FAULTS_ID CARD_NUMBER FAULT_TYPE BEGIN_TIME END_TIME VRI DRIVERS_ID DRIVERS_CARD_ID
DRIVER_PLACES: DRIVER_PLACES_ID ENTRY_TIME CARD_NUMBER DRIVING_LICENCE_NUMBER DAILY_WP_ID DAILY_WP_COUNTRY DAILY_WP_REGION VEHICLE_ODOMETER_VALUE DRIVERS_ID DRIVERS_CARD_ID
DRIVER_SPCOND: DRIVER_SPCOND_ID CARD_NUMBER DRIVERS_ID ENTRY_TIME SPECIFIC_CONDITION_TYPE DRIVERS_CARD_ID
DRIVER_USEDVEHICLES: DRIVER_USEDVEHICLES_ID CARD_NUMBER ODOMETER_BEGIN ODOMETER_END FIRST_USE LAST_USE VIN DATA_BLOCK_COUNTER SLOT_NUMBER DRIVERS_ID DRIVERS_CARD_ID
DRIVER_ACTIVITIES: DRIVER_ACTIVITIES_ID DRIVERS_ID
VEHICLES: VEHICLES_ID VEHICLE_IDENTIFICATION_NUMBER VEHICLE_REGISTRATION_NATION VEHICLE_REGISTRATION_NUMBER ULTIMO_DOWNLOAD OSSERVAZIONI VEHICLE_COMPANY_LOCKS_ID
VEHICLE_OVERVIEW: VEHICLE_OVERVIEW_ID VEHICLES_ID VEHICLE_IDENTIFICATION_NUMBER VEHICLE_REGISTRATION_NATION VEHICLE_REGISTRATION_NUMBER CURRENT_DATE_TIME MIN_DOWNLOADABLE_PERIOD MAX_DOWNLOADABLE_PERIOD CARD_SLOT_STATUS DOWNLOADING_TIME FULL_CARD_NUMBER COMPANY_OR_WORKSHOP_NAME
VEHICLE_CARD_ACTIVITIES: VEHICLE_CARD_ACTIVITIES_ID VEHICLE_OVERVIEW_ID VRN ACTIVITY_DATE ODOMETR_VALUE_AT_MIDNIGHT
VEHICLE_ACT: VEHICLE_ACT_ID VEHICLE_CARD_ACTIVITIES_ID VEHICLE_OVERVIEW_ID VRN FULL_DATE S C P A T SHORT_DATE
VEHICLE_CARD_IW_DATA: VEHICLE_CARD_IW_DATA_ID VEHICLE_OVERVIEW_ID VEHICLE_CARD_ACTIVITIES_ID VRN HOLDER_SURNAME HOLDER_FIRST_NAME FULL_CARD_NUMBER CARD_EXPIRY_DATE CARD_INSERTION_TIME ODOMETER_AT_INSERTION CARD_SLOT_NUMBER CARD_WITHDRAWAL_TIME ODOMETER_AT_WITHDRAWAL PREV_VREGISTRATION_NATION PREV_VREGISTRATION_NUMBER PREV_CARD_WITHDRAWAL_TIME MANUAL_INPUT_FLAG FCN_TYPE FCN_IMS
VEHICLE_PLACES: VEHICLE_PLACES_ID VEHICLE_OVERVIEW_ID VEHICLE_CARD_ACTIVITIES_ID VRN ENTRY_TIME DAILY_WP_ID DAILY_WP_COUNTRY DAILY_WP_REGION VEHICLE_ODOMETER_VALUE FULL_CARD_NUMBER FCN_TYPE FCN_IMS LATITUDE LONGITUDE
VEHICLE_GNSS: VEHICLE_GNSS_ID VRN VEHICLE_CARD_ACTIVITIES_ID VEHICLE_OVERVIEW_ID ENTRY_TIME FULL_CARD_NUMBER1 FCN_TYPE1 FCN_IMS1 FULL_CARD_NUMBER2 FCN_TYPE2 FCN_IMS2 GNSS_TIME GNSS_ACC LATITUDE LONGITUDE VEHICLE_ODOMETER_VALUE
VEHICLE_SPCOND: VEHICLE_SPCOND_ID VEHICLE_OVERVIEW_ID VEHICLE_CARD_ACTIVITIES_ID VRN ENTRY_TIME SPECIFIC_CONDITION_TYPE
VEHICLE_EVENTS: VEHICLE_EVENTS_ID VEHICLE_OVERVIEW_ID VRN EVENT_TYPE EVENT_RECORD_PURPOSE BEGIN_TIME END_TIME CARD_NUMBER_DRIVER_BEGIN CARD_NUMBER_CODRIVER_BEGIN CARD_NUMBER_DRIVER_END CARD_NUMBER_CODRIVER_END SIMILAR_EVENTS_NUMBER CND_TYPE_BEGIN CND_TYPE_END CND_IMS_BEGIN CND_IMS_END CNC_TYPE_BEGIN CNC_TYPE_END CNC_IMS_BEGIN CNC_IMS_END
VEHICLE_FAULTS: VEHICLE_FAULTS_ID VEHICLE_OVERVIEW_ID VRN FAULT_TYPE FAULT_RECORD_PURPOSE BEGIN_TIME END_TIME CARD_NUMBER_DRIVER_BEGIN CARD_NUMBER_CODRIVER_BEGIN CARD_NUMBER_DRIVER_END CARD_NUMBER_CODRIVER_END CND_TYPE_BEGIN CND_TYPE_END CND_IMS_BEGIN CND_IMS_END CNC_TYPE_BEGIN CNC_TYPE_END CNC_IMS_BEGIN CNC_IMS_END
VEHICLE_OVER_SPEED: VEHICLE_OVER_SPEED_ID VEHICLE_OVERVIEW_ID VRN EVENT_TYPE EVENT_RECORD_PURPOSE BEGIN_TIME END_TIME MAX_SPEED AVERAGE_SPEED CARD_NUMBER_DRIVER_BEGIN SIMILAR_EVENTS_NUMBER CND_TYPE_BEGIN CND_IMS_BEGIN
VEHICLE_SPEED: VEHICLE_SPEED_ID VEHICLE_OVERVIEW_ID VRN BEGIN_TIME AVERAGE_SPEED MAX_SPEED MIN_SPEED DETAIL_SPEED
VEHICLE_COMPANY_LOCKS: VEHICLE_COMPANY_LOCKS_ID VEHICLE_OVERVIEW_ID VRN VIN LOCK_IN_TIME LOCK_OUT_TIME COMPANY_NAME COMPANY_ADDRESS COMPANY_CARD_NUMBER CCN_TYPE CCN_IMS
VEHICLE_CONTROL_ACTIVITY: VEHICLE_CONTROL_ACTIVITY_ID VEHICLE_OVERVIEW_ID VRN CONTROL_TYPE CONTROL_TIME DP_BEGIN_TIME DP_END_TIME CONTROL_CARD_NUMBER CCN_TYPE CCN_IMS
VEHICLE_TIME_ADJUST: VEHICLE_TIME_ADJUST_ID VEHICLE_OVERVIEW_ID VRN OLD_TIME NEW_TIME WORKSHOP_NAME WORKSHOP_ADDRESS WORKSHOP_CARD_NUMBER WCN_TYPE WCN_IMS
VEHICLE_IDENTIFICATION: VEHICLE_IDENTIFICATION_ID VEHICLE_OVERVIEW_ID VRN MANUFACTURE_NAME MANUFACTURE_ADDRESS PARTNUMBER SERIALNUMBER DATA_ANNO_MESE EQUIPMENTTYPE MANUFACTURERCODE SOFTWARE_VERSION SOFTINSTALLATIONDATE MANUFACTURINGDATE APPRUVALNUMBER GENERATION ABILITY
VEHICLE_CALIBRATION: VEHICLE_CALIBRATION_ID VEHICLE_OVERVIEW_ID VRN VIN MANUFACTURE_NAME MANUFACTURE_ADDRESS FULL_CARD_NUMBER CARD_EXPIRE_DATE W K L TYRESIZE AUTHORISED_SPEED OLD_ODOMETER_VALUE NEW_ODOMETER_VALUE OLD_TIME_VALUE NEW_TIME_VALUE NEXT_CALIBRATION_DATE CALIBRATION_PURPOSE
DOWNLOAD_INFO: DOWNLOAD_INFO_ID DRIVERS_ID FNAME_SRC FNAME_DST FILE_HASH UTENTI_ID OP_DATE DOWNLOAD_DATETIME CD_CARD_NUMBER CD_FIRST_NAME CD_SURNAME CD_ACT_BEGIN CD_ACT_END CD_ICC CD_IC CD_APPLICATION_IDENTIFICATION CD_CARD_CERTIFICATE CD_CA_CERTIFICATE CD_IDENTIFICATION CD_CARD_DOWNLOAD CD_DRIVING_LICENCE_INFO CD_EVENTS CD_FAULTS CD_DRIVER_ACTIVITY CD_VEHICLES_USED CD_PLACES CD_CURRENT_USAGE CD_CONTROL_ACTIVITY CD_SPECIFIC_CONDITIONS VU_VRN VU_VIN VU_ACT_BEGIN VU_ACT_END VU_OVERVIEW VU_ACTIVITIES VU_EVENTS_FAULTS VU_DETAILED_SPEED VU_TECHNICAL_DATA VU_SPEED_INIZIO VU_SPEED_FINE VU_TEST DOWNLOAD_STATE CHK_FIRMA_DISABLED
DOWNLOAD_STORED: DOWNLOAD_STORED_ID DOWNLOAD_INFO_ID FILE_HASH NAME_KEY CHK_FIRMA_DISABLED
IMPORT_LOCKS: IMPORT_LOCKS_ID LOCK_KEY LOCK_TIME
UTENTI: UTENTI_ID USERNAME COGNOME NOME PASSWD UFFICIO ISADMIN CANPUBLISH ABILITATO
IMPOSTAZIONI: SIGLA VAL_S VAL_I VAL_F
TEST_ACT: TEST_ACT_ID DRIVERS_ID ENTRY_TIME ELAPSED_TIME ACT_TYPE ACT_TYPE_CALC S C P GIORNO VIN EQUIPAGGIO OUT_TIME DAILY_WP_ID NUOVO_GIORNO TRA_TIME
TEST_ORE: TEST_ORE_ID DRIVERS_ID INIZIO FINE DW_INIZIO DW_FINE DURATA DURATA_GIORNO DURATA_NOTTE RIPOSO DISPONIBILITA DISPONIBILITA_GIORNO DISPONIBILITA_NOTTE LAVORO LAVORO_GIORNO LAVORO_NOTTE GUIDA GUIDA_GIORNO GUIDA_NOTTE TOTALE TOTALE_GIORNO TOTALE_NOTTE VEICOLO COUNTRYS COUNTRYF
TEST_RIPOSO: TEST_RIPOSO_ID DRIVERS_ID INIZIO_RIPOSO FINE_RIPOSO DURATA SETTIMANA ANNO HH MM SETTIMANA_FINE ANNO_FINE DW_INIZIO DW_FINE LIMITE INIZIO_ATTIVITA STATO
TEST_GUIDA_GG: TEST_GUIDA_GG_ID DRIVERS_ID INIZIO_ATTIVITA FINE_ATTIVITA DURATA DWEEK WEEK_OF_YEAR DURATA_OUT
TEST_GUIDA_WEEK: TEST_GUIDA_WEEK_ID DRIVERS_ID ANNO SETTIMANA TEMPO_GUIDA INIZIO TEMPO_GUIDA_OUT
V_VALID_CARDS: DRIVERS_ID DRIVERS_CARD_ID CARD_NUMBER DRIVING_LICENCE_NUMBER CARD_ISSUING_STATE CARD_AUTHORITY_NAME CARD_ISSUE_DATE CARD_VALIDITY_BEGIN CARD_VALIDITY_EXPIRE
)";

// These names carry no uniqueness flag because the schema test appends " 0" to each before looking
// it up, so an index listed here must exist and be non-unique. The lookup is by presence, so an
// index missing from this list does not fail the test.
const char *const expectedIndexes[] = {
    "VEHICLE_ACT_IDX2", "VEHICLE_CARD_ACTIVITIES_IDX2", "VEHICLE_CARD_IW_DATA_IDX2", "VEHICLE_COMPANY_LOCKS_IDX2",
    "VEHICLE_CONTROL_ACTIVITY_IDX2", "VEHICLE_EVENTS_IDX2", "VEHICLE_FAULTS_IDX2", "VEHICLE_OVER_SPEED_IDX2",
    "VEHICLE_PLACES_IDX2", "VEHICLE_SPCOND_IDX2", "VEHICLE_SPEED_IDX2", "VEHICLE_TIME_ADJUST_IDX2", "VEHICLE_GNSS_IDX1",
    "VEHICLE_GNSS_IDX2", "VEHICLE_IDENTIFICATION_IDX1", "VEHICLE_IDENTIFICATION_IDX2", "VEHICLE_IDENTIFICATION_IDX3",
    "VEHICLE_CALIBRATION_IDX1", "VEHICLE_CALIBRATION_IDX2", "VEHICLE_CALIBRATION_IDX3", "VEHICLE_CALIBRATION_IDX4"};

// Each SELECT puts a kind word in front of its rows, so the whole catalogue arrives as one flat
// text that the test sorts by first word. TRIM is needed because Firebird can pad system names
// with blanks. COALESCE keeps a null from turning the whole concatenated line into null: a trigger
// of no table comes out as "TRIG STRUTTURA_MODIFICATA -". Domains are picked by name because
// Firebird also stores an automatic RDB$ domain for each column declared with a plain type. BAIL
// makes isql stop at the first error with a failing exit code, which catalogue() checks.
const char *const catalogueScript = R"(
SET HEADING OFF;
SET COUNT OFF;
SET BAIL ON;
SELECT 'COL ' || TRIM(RF.RDB$RELATION_NAME) || '.' || TRIM(RF.RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS RF
  JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0;
SELECT 'REL ' || TRIM(RDB$RELATION_NAME) || ' ' || COALESCE(RDB$RELATION_TYPE, 0) FROM RDB$RELATIONS
  WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0;
SELECT 'PROC ' || TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0;
SELECT 'GEN ' || TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0;
SELECT 'TRIG ' || TRIM(RDB$TRIGGER_NAME) || ' ' || COALESCE(TRIM(RDB$RELATION_NAME), '-') FROM RDB$TRIGGERS
  WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0;
SELECT 'IDX ' || TRIM(RDB$INDEX_NAME) || ' ' || COALESCE(RDB$UNIQUE_FLAG, 0) FROM RDB$INDICES
  WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0;
SELECT 'DOM ' || TRIM(RDB$FIELD_NAME) FROM RDB$FIELDS WHERE RDB$FIELD_NAME IN ('TID', 'TSTRING20', 'TSTRING50', 'TDATETIME', 'TDATE');
SELECT 'DB ' || TRIM(RDB$CHARACTER_SET_NAME) FROM RDB$DATABASE;
SELECT 'DIALECT ' || MON$SQL_DIALECT FROM MON$DATABASE;
)";

// The default code of -1 lies outside the 0, 1 and 2 that the tests expect from the program.
struct ProcResult {
    int code = -1;
    QString out, err;
};

// Runs a child to its end and collects both output streams, decoded as UTF-8 so that the accented
// Italian messages can be compared. The environment is handed to the child alone; that of the test
// process stays as it was.
ProcResult runProcess(const QString &program, const QStringList &args, const QProcessEnvironment &env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    // Closing the child's input makes a read from it end at once instead of waiting for someone to
    // type. The input is a pipe and not a terminal, which the case without a password file relies
    // on.
    p.closeWriteChannel();
    // The limit is in milliseconds, so a child gets three minutes.
    if (!p.waitForFinished(180000))
        p.kill();
    // A child ended by a signal has no meaningful exit code, so -1 stands in for it and cannot be
    // mistaken for success.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Each test gets its own temporary folders and an archive name that suits the mode: a plain path
// when embedded, host:path on a server. init() has the program create the archive, and catalogue()
// then reads it back with isql-fb, so the result is judged by a tool that shares no code with the
// program. Both children run with the environment prepared in SetUp.
class InitCommand : public ::testing::TestWithParam<ArchiveMode> {
protected:
    void SetUp() override
    {
        // This has to come first: the result of testServer() is dereferenced below without a
        // check. When the test ends here, name is still empty, and TearDown looks at that.
        SKIP_OR_FAIL_WITHOUT_SERVER(GetParam());
        env = QProcessEnvironment::systemEnvironment();
        // cronarca and isql-fb both receive this value, so the two use the same Firebird lock
        // folder when they open the archive.
        env.insert(QStringLiteral("FIREBIRD_LOCK"), ensureFirebirdLockFolder());
        // Pointing the per-user settings at a fresh temporary folder keeps the real settings of
        // whoever runs the tests out of the result, and leaves them unchanged.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        // Without DISPLAY the children have no X display to open, so the command has to do its
        // work as a plain console program.
        env.remove(QStringLiteral("DISPLAY"));
        file = dir.path() + QStringLiteral("/archivio/TACHO.FDB");
        name = file;
        if (GetParam() == ArchiveMode::Server) {
            server = *testServer(nullptr);
            // This is Firebird's form for a remote database: a host of "localhost" gives
            // "localhost:" followed by the full path of TACHO.FDB.
            name = server.host + u':' + file;
            // the program reads the credentials from its own per-user settings folder
            const QString conf = config.path() + QStringLiteral("/Cronarca/cronarca-server.conf");
            // QFile::copy does not create missing folders, so the Cronarca folder has to exist
            // before the copy.
            QDir().mkpath(QFileInfo(conf).absolutePath());
            ASSERT_TRUE(QFile::copy(server.confPath, conf));
            // The copy takes over the permissions of its source, so they are set here to reading
            // and writing by the owner alone, as befits a file with credentials.
            QFile::setPermissions(conf, QFile::ReadOwner | QFile::WriteOwner);
        }
        // The fixture makes the archive's folder but not the file in it, so creating TACHO.FDB is
        // left to the command under test.
        QDir().mkpath(dir.path() + QStringLiteral("/archivio"));
        passwordFile = dir.path() + QStringLiteral("/admin.pw");
        // The QFile is local to SetUp, so its destructor flushes and closes it before a test
        // passes the path to the program.
        QFile pw(passwordFile);
        ASSERT_TRUE(pw.open(QIODevice::WriteOnly));
        pw.write("Prima#Password\n");
    }

    // Runs after a skipped or failed SetUp too, hence the test for an empty name. On a server the
    // database is dropped through the server, which holds the file; an embedded archive goes with
    // the temporary folder. The folders are members, so they still exist at this point.
    void TearDown() override
    {
        if (!name.isEmpty() && GetParam() == ArchiveMode::Server) {
            // A test that failed before the archive was created leaves nothing to open, and the
            // resulting DbError must not add a second failure to the first.
            try {
                Database db;
                db.open(name, server.login.user, server.login.password);
                db.drop();
            } catch (const DbError &) {
            }
        }
    }

    // The archive name is fixed to that of the fixture and extra follows it. A test that needs
    // another path calls runProcess itself.
    ProcResult init(const QStringList &extra)
    {
        return runProcess(binDir() + QStringLiteral("/cronarca"),
                          QStringList{QStringLiteral("init"), QStringLiteral("--archive"), name} + extra, env);
    }

    // Returns the catalogue one object per line, without blank lines. The checks inside are EXPECT
    // and not ASSERT because the ASSERT macros return without a value, which a function with a
    // result does not allow. After a failure the caller therefore still receives whatever lines
    // were read.
    QStringList catalogue()
    {
        QFile script(dir.path() + QStringLiteral("/catalogue.sql"));
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(catalogueScript);
        // Closing writes out the buffered text, which must be on disk before isql-fb opens the
        // script.
        script.close();
        QStringList args{QStringLiteral("-q"), QStringLiteral("-i"), script.fileName()};
        // A server checks the login, so user and password are both passed. An embedded connection
        // does not check a password, and the user name alone is enough.
        if (GetParam() == ArchiveMode::Server)
            args << QStringLiteral("-user") << server.login.user << QStringLiteral("-password") << server.login.password;
        else
            args << QStringLiteral("-user") << QStringLiteral("SYSDBA");
        args << name;
        // isql-fb is given without a folder and so is looked up on the PATH, unlike cronarca,
        // which is taken from binDir().
        const ProcResult r = runProcess(QStringLiteral("isql-fb"), args, env);
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        QStringList lines;
        for (const QString &l : r.out.split(u'\n')) {
            // isql pads its columns with blanks. simplified() trims the ends and reduces inner
            // runs to one blank, so a padded row becomes exactly "IDX VEHICLE_ACT_IDX2 0" and can
            // be compared as a whole string.
            const QString t = l.simplified();
            if (!t.isEmpty())
                lines << t;
        }
        return lines;
    }

    // Both folders are deleted with the fixture object, after TearDown has run.
    QTemporaryDir dir, config;
    QProcessEnvironment env;
    // file is the bare path, while name is what the programs are given; the two differ in server
    // mode by the host in front.
    QString file, name, passwordFile;
    // Filled in server mode only; embedded tests leave it as constructed.
    TestServer server;
};

// Compares two sets of names, one parsed from the design text above and one read from the new
// archive. Tables, columns, procedures, generators and triggers must match exactly, so an addition
// to the schema has to be entered here as well. Indexes are checked by name for presence or
// absence.
TEST_P(InitCommand, createsAnArchiveWithTheCompleteSchema)
{
    const ProcResult r = init({QStringLiteral("--admin-password-file"), passwordFile});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Standard output must hold the archive name and nothing else apart from surrounding blanks,
    // in the same form in which it was passed, host included.
    EXPECT_EQ(r.out.trimmed(), name);
    const QStringList lines = catalogue();

    QSet<QString> expectedCols, gotCols, expectedRels, gotRels;
    QMap<QString, int> relType;
    // The row "IMPORT_LOCKS: IMPORT_LOCKS_ID LOCK_KEY LOCK_TIME" yields the table IMPORT_LOCKS and
    // columns such as "IMPORT_LOCKS.LOCK_KEY", the same form as the COL lines. Skipping empty
    // parts drops the line break that opens the raw string.
    for (const QString &row : QString::fromLatin1(expectedTables).split(u'\n', Qt::SkipEmptyParts)) {
        const QString table = row.section(u':', 0, 0);
        expectedRels << table;
        for (const QString &c : row.section(u':', 1).split(u' ', Qt::SkipEmptyParts))
            expectedCols << table + u'.' + c;
    }
    QSet<QString> procs, gens, trigs, idx, doms;
    // Collects the lines of no listed kind, which include those for the character set and the
    // dialect. Its content is printed when one of those two is not found.
    QStringList other;
    for (const QString &l : lines) {
        // For "REL TEST_ACT 4" kind is "REL" and rest is "TEST_ACT 4"; the REL branch splits rest
        // once more into the name and the relation type.
        const QString kind = l.section(u' ', 0, 0), rest = l.section(u' ', 1);
        if (kind == u"COL")
            gotCols << rest;
        else if (kind == u"REL") {
            gotRels << rest.section(u' ', 0, 0);
            relType[rest.section(u' ', 0, 0)] = rest.section(u' ', 1, 1).toInt();
        } else if (kind == u"PROC")
            procs << rest;
        else if (kind == u"GEN")
            gens << rest;
        else if (kind == u"TRIG")
            trigs << rest;
        else if (kind == u"IDX")
            idx << rest;
        else if (kind == u"DOM")
            doms << rest;
        else
            other << l;
    }
    // Firebird lists views among the relations, which is why V_VALID_CARDS stands in the design
    // text beside the tables.
    EXPECT_EQ(gotRels, expectedRels);
    // The two differences are taken separately so that a failure prints just the stray or the
    // missing columns instead of two sets of several hundred names.
    EXPECT_EQ(gotCols - expectedCols, QSet<QString>()) << "columns not in the design";
    EXPECT_EQ(expectedCols - gotCols, QSet<QString>()) << "columns missing";
    // The lower case matters: Firebird stores an unquoted name in capitals, so these match only if
    // the procedures were created with quoted names.
    EXPECT_EQ(procs, (QSet<QString>{QStringLiteral("ins_up_driver_act"), QStringLiteral("ins_up_vehicle_act")}));
    // The query asks for these five domains by name, so this can fail for a missing domain but not
    // for an extra one.
    EXPECT_EQ(doms, (QSet<QString>{QStringLiteral("TID"), QStringLiteral("TSTRING20"), QStringLiteral("TSTRING50"),
                                   QStringLiteral("TDATETIME"), QStringLiteral("TDATE")}));
    EXPECT_TRUE(other.contains(QStringLiteral("DB UTF8"))) << other.join(u'|').toStdString();
    EXPECT_TRUE(other.contains(QStringLiteral("DIALECT 3"))) << other.join(u'|').toStdString();

    // One generator and one before-insert trigger per keyed table; views and IMPOSTAZIONI have none.
    QSet<QString> expectedGens, expectedTrigs;
    for (const QString &t : expectedRels) {
        if (t == u"V_VALID_CARDS" || t == u"IMPOSTAZIONI")
            continue;
        // For DRIVERS this gives the generator GEN_DRIVERS_ID.
        expectedGens << QStringLiteral("GEN_%1_ID").arg(t);
        // arg() replaces both %1 marks at once, so DRIVERS gives "DRIVERS_BI DRIVERS": the trigger
        // and the table it must belong to.
        expectedTrigs << QStringLiteral("%1_BI %1").arg(t);
    }
    // and the one that deletes a download record's marks of a stored file with it, and the one
    // that counts the changes of the layout (of no table)
    expectedTrigs << QStringLiteral("DOWNLOAD_INFO_AD DOWNLOAD_INFO") << QStringLiteral("STRUTTURA_MODIFICATA -");
    // and the rows given when the index statistics were last recomputed, and the count of
    // layout changes
    expectedGens << QStringLiteral("GEN_STATISTICHE_INDICI") << QStringLiteral("GEN_STRUTTURA_MODIFICHE");
    EXPECT_EQ(gens, expectedGens);
    EXPECT_EQ(trigs, expectedTrigs);
    // The appended 0 is the uniqueness flag, so an index of the right name that was made unique
    // fails here.
    for (const char *i : expectedIndexes)
        EXPECT_TRUE(idx.contains(QLatin1String(i) + QStringLiteral(" 0"))) << i;
    // The digit after each name is the uniqueness flag. The four with 1 must refuse duplicates, so
    // losing the flag fails the test even if the index itself is there.
    for (const char *u : {"VEHICLES_IDENTITY 1", "UTENTI_USERNAME 1", "DOWNLOAD_STORED_FILE 1", "IMPORT_LOCKS_KEY 1", "DRIVER_ACT_DRIVER_TIME 0", "DRIVER_PLACES_DRIVER_TIME 0",
                          "DRIVER_SPCOND_DRIVER_TIME 0", "DRIVER_USEDVEHICLES_DRIVER_TIME 0"})
        EXPECT_TRUE(idx.contains(QLatin1String(u))) << u;
    // The natural keys of the driver's activities and places are served by the driver's indexes.
    for (const char *gone : {"DRIVER_ACT_MATCH 0", "DRIVER_PLACES_NK 0"})
        EXPECT_FALSE(idx.contains(QLatin1String(gone))) << gone;

    // Work tables keep their rows per connection; the view is a view.
    for (const char *t : {"TEST_ACT", "TEST_ORE", "TEST_RIPOSO", "TEST_GUIDA_GG", "TEST_GUIDA_WEEK"})
        EXPECT_EQ(relType.value(QLatin1String(t)), 4) << t;
    // In RDB$RELATION_TYPE 0 is an ordinary table, 1 a view and 4 a global temporary table that
    // keeps its rows past a commit until the connection ends.
    EXPECT_EQ(relType.value(QStringLiteral("V_VALID_CARDS")), 1);
    // value() also returns 0 for a name it does not hold; that DRIVERS exists at all is settled by
    // the comparison of gotRels above.
    EXPECT_EQ(relType.value(QStringLiteral("DRIVERS")), 0);
}

// Covers two kinds of refusal: exit code 1 when the archive is already there, and 2 when the
// command line or the password file cannot be used.
TEST_P(InitCommand, refusesAnExistingArchiveAndMissingPasswordsWithoutTouchingAnything)
{
    const ProcResult first = init({QStringLiteral("--admin-password-file"), passwordFile});
    ASSERT_EQ(first.code, 0) << first.err.toStdString();
    // The arguments are the same as in the first run, so the existing archive is the one thing
    // that can make this run fail.
    const ProcResult again = init({QStringLiteral("--admin-password-file"), passwordFile});
    EXPECT_EQ(again.code, 1);
    if (GetParam() == ArchiveMode::Embedded)
        EXPECT_TRUE(again.err.contains(QStringLiteral("esiste già"))) << again.err.toStdString();
    else // only the server can tell, when it refuses to create the file
        EXPECT_TRUE(again.err.contains(QStringLiteral("create"))) << again.err.toStdString();
    EXPECT_TRUE(catalogue().contains(QStringLiteral("PROC ins_up_driver_act"))); // still intact

    // A plain local path in both modes, in a folder the fixture does not create, so the existence
    // check below looks at the very file the command was told to make.
    const QString other = dir.path() + QStringLiteral("/altro/TACHO.FDB");
    struct Case {
        QStringList args;
        int code;
        const char *message;
    };
    // The last case gives no password file either, yet the message expected is the one about the
    // unknown argument.
    const Case cases[] = {
        {{}, 2, "--admin-password-file"}, // no terminal, no file
        {{QStringLiteral("--admin-password-file"), dir.path() + QStringLiteral("/none")}, 2, "impossibile leggere"},
        {{QStringLiteral("--bogus")}, 2, "argomento non previsto"},
    };
    for (const Case &c : cases) {
        // Called directly because init() would insert the fixture's own archive, which exists by
        // now and would be refused for that reason instead.
        const ProcResult r = runProcess(binDir() + QStringLiteral("/cronarca"),
                                 QStringList{QStringLiteral("init"), QStringLiteral("--archive"), other} + c.args, env);
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.message))) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(other));
    }
}

// Runs each test of the fixture once per mode, with modeName supplying the suffix that tells the
// two runs apart.
INSTANTIATE_TEST_SUITE_P(Modes, InitCommand, ::testing::Values(ArchiveMode::Embedded, ArchiveMode::Server), modeName);

} // namespace
