// Data module services on real archives: settings, accounts, generators, cascades, lookups,
// the unique-key save and the record-lock test.

#include "ArchiveFixture.h"
#include "core/AppPaths.h"
#include "core/DesktopService.h"
#include "core/Interaction.h"
#include "archive/PasswordHash.h"
#include "archive/Schema.h"
#include "archive/Tdm.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace {

// Runs the data module against real databases and checks both what it returns and what it leaves
// in the tables. For the parameterized tests the fixture opens the suite's archive through a new
// Tdm, empties its tables and commits; a test then inserts rows with exec(), calls one service and
// counts what remains. Where locking or committing matters, a second Database connection plays the
// other user. Dialogs go to a ScriptedInteraction, which supplies queued answers and records
// messages. The DataModule tests at the end build their own Tdm, since they examine its start and
// shutdown. ActiveUser is global, so the fixture saves and restores it.
class TdmArchive : public ArchiveSuite<TdmArchive> {
protected:
    void SetUp() override
    {
        // Has to come first: it leaves SetUp when the requested mode has no server, before
        // anything tries to open an archive.
        SKIP_OR_FAIL_WITHOUT_SERVER(GetParam());
        auto a = suiteArchive(GetParam(), [](TestArchive &) {});
        archive = a;
        saved = ActiveUser;
        data = std::make_unique<Tdm>();
        data->openArchive(a->name);
        for (const QString &t : Schema::keyedTables())
            exec(QStringLiteral("DELETE FROM %1").arg(t));
        exec(QStringLiteral("DELETE FROM IMPOSTAZIONI"));
        // Commits the empty tables so that second connections opened by a test start from the same
        // state. The retaining form keeps the transaction usable for the statements that follow.
        data->Transaction1().commitRetaining();
    }

    void TearDown() override
    {
        // The module goes before ActiveUser is restored, so nothing done while closing can alter
        // the restored values.
        data.reset();
        ActiveUser = saved;
    }

    void exec(const QString &sql) { data->creaQuery(sql)->execute(); }

    // The condition is passed with its WHERE keyword. COUNT(*) returns one row even for an empty
    // table, so the result of next() needs no check.
    int count(const QString &table, const QString &where = QString())
    {
        auto q = data->creaQuery(QStringLiteral("SELECT COUNT(*) FROM %1%2").arg(table, where.isEmpty() ? QString() : u' ' + where));
        q->execute();
        q->next();
        return q->asInt(0);
    }

    // Declared before data, so that the archive outlives the module using it when members are
    // destroyed in reverse order.
    std::shared_ptr<TestArchive> archive;
    std::unique_ptr<Tdm> data;
    TUser saved;
    ScriptedInteraction ui;
    // Holds a pointer to ui and therefore must stay declared after it: it is destroyed first,
    // while ui still exists.
    ScopedInteraction uiGuard{&ui};
};

TEST_P(TdmArchive, settingsRoundTripWithMissingRowsAndLowerCaseFlags)
{
    // Only a capital S counts as true. The lower-case flag here has to load as false, although the
    // field is set to true just before loading.
    exec(QStringLiteral("INSERT INTO IMPOSTAZIONI (SIGLA, VAL_S) VALUES ('VU_NOFIRMA', 's')"));
    exec(QStringLiteral("INSERT INTO IMPOSTAZIONI (SIGLA, VAL_S) VALUES ('VU_SPEED', 'S')"));
    exec(QStringLiteral("INSERT INTO IMPOSTAZIONI (SIGLA, VAL_S) VALUES ('ORALEGALE', 'S')"));
    exec(QStringLiteral("INSERT INTO IMPOSTAZIONI (SIGLA, VAL_I) VALUES ('FUSOORARIO', -5)"));
    // Values that LoadSettings() must overwrite. RAGSOC has no row, so the field has to fall back
    // to its default instead of keeping what was in memory.
    ActiveUser.RagSoc = QStringLiteral("junk");
    ActiveUser.VU_NoFirma = true;
    ASSERT_TRUE(data->LoadSettings());
    EXPECT_FALSE(ActiveUser.VU_NoFirma);
    EXPECT_TRUE(ActiveUser.VU_Speed);
    EXPECT_TRUE(ActiveUser.oraLegaleAbilitata); // read back, not reset
    EXPECT_EQ(ActiveUser.FusoOrario, -5);
    EXPECT_EQ(ActiveUser.RagSoc, QStringLiteral("Nome Azienda"));
    EXPECT_EQ(ActiveUser.Indirizzo, QStringLiteral("Indirizzo azienda"));
    EXPECT_EQ(ActiveUser.Citta, QStringLiteral("CAP - Città (PR)"));
    EXPECT_EQ(ActiveUser.BackupDir, workdir() + QStringLiteral("BACKUP"));
    EXPECT_EQ(ActiveUser.Notturno_Iniz, 22);
    EXPECT_EQ(ActiveUser.Notturno_Fine, 6);
    EXPECT_EQ(ActiveUser.Paese1, -1);
    EXPECT_TRUE(ActiveUser.LastUpdate.isZero());

    // Starts from the loaded values, so that settings not changed below, such as the -5 zone, must
    // also survive the save.
    TUser changed = ActiveUser;
    changed.VU_Attivita = true;
    changed.BackupDisabled = true;
    changed.BackupDir = QStringLiteral("/srv/copie à");
    changed.Notturno_Iniz = 21;
    changed.Paese1 = 1;
    changed.FFileScheda = QStringLiteral("%N_%D");
    changed.oraLegaleAbilitata = false;
    changed.ReportFooter = QStringLiteral("piè di pagina");
    changed.RagSoc = QStringLiteral("Trasporti Rossi");
    changed.LastUpdate = TDateTime::fromDateTime(2024, 2, 29, 10, 15, 30);
    ActiveUser = changed;
    ASSERT_TRUE(data->SaveSettings(Tdm::settingKeys()));
    // Four of the rows existed before the save, so this also shows that existing rows are updated
    // and not inserted a second time.
    EXPECT_EQ(count(QStringLiteral("IMPOSTAZIONI")), Tdm::settingKeys().size()); // one row per setting
    EXPECT_EQ(count(QStringLiteral("IMPOSTAZIONI"), QStringLiteral("WHERE SIGLA = 'ORALEGALE' AND VAL_S = 'N'")), 1);
    // Clears the memory copy; without this the checks below would pass even if nothing had been
    // stored.
    ActiveUser = TUser();
    ASSERT_TRUE(data->LoadSettings());
    EXPECT_TRUE(ActiveUser.VU_Attivita);
    EXPECT_TRUE(ActiveUser.BackupDisabled);
    EXPECT_EQ(ActiveUser.BackupDir, changed.BackupDir);
    EXPECT_EQ(ActiveUser.Notturno_Iniz, 21);
    EXPECT_EQ(ActiveUser.Paese1, 1);
    EXPECT_EQ(ActiveUser.FusoOrario, -5);
    EXPECT_EQ(ActiveUser.FFileScheda, changed.FFileScheda);
    EXPECT_FALSE(ActiveUser.oraLegaleAbilitata);
    EXPECT_EQ(ActiveUser.ReportFooter, changed.ReportFooter);
    EXPECT_EQ(ActiveUser.RagSoc, changed.RagSoc);
    EXPECT_EQ(ActiveUser.LastUpdate, changed.LastUpdate);
}

TEST_P(TdmArchive, settingsThatFailedToLoadAreNeverSavedOverTheStoredOnes)
{
    exec(QStringLiteral("INSERT INTO IMPOSTAZIONI (SIGLA, VAL_S) VALUES ('RAGSOC', 'Trasporti Rossi')"));
    data->Transaction1().commitRetaining();
    // Renaming a column makes the settings query fail while the stored rows stay intact.
    data->Database1().executeImmediate(QStringLiteral("ALTER TABLE IMPOSTAZIONI ALTER VAL_I TO VAL_I_HIDDEN"));
    {
        // A separate module with its own connection, opened after the rename, so that it meets the
        // changed table from the start.
        Tdm other;
        other.openArchive(archive->name);
        EXPECT_FALSE(other.LoadSettings());
        EXPECT_EQ(ActiveUser.RagSoc, QStringLiteral("Nome Azienda")); // defaults in memory
        // After the failed load the memory holds defaults. Saving them would replace the stored
        // company name with "Nome Azienda", so SaveSettings() refuses until a load has succeeded.
        EXPECT_FALSE(other.SaveSettings(Tdm::settingKeys()));
    } // closing does not save either
    // The old column name has to come back, because later tests run against the same table
    // definition.
    data->Database1().executeImmediate(QStringLiteral("ALTER TABLE IMPOSTAZIONI ALTER VAL_I_HIDDEN TO VAL_I"));
    EXPECT_EQ(count(QStringLiteral("IMPOSTAZIONI")), 1);
    EXPECT_EQ(count(QStringLiteral("IMPOSTAZIONI"), QStringLiteral("WHERE VAL_S = 'Trasporti Rossi'")), 1);
}

TEST_P(TdmArchive, firstAdministratorIsStoredHashedAndOnlyOnce)
{
    EXPECT_FALSE(data->hasUsers());
    EXPECT_FALSE(data->createAdminAccount(QString()));
    // Five answers make three attempts. The empty one is rejected before a confirmation is asked,
    // so it uses up one answer; the mismatch and the final success use two each.
    ui.queueText(QStringLiteral(""));      // empty: asked again
    ui.queueText(QStringLiteral("primo")); // then a mismatch
    ui.queueText(QStringLiteral("secondo"));
    ui.queueText(QStringLiteral("Buona#1"));
    ui.queueText(QStringLiteral("Buona#1"));
    ASSERT_TRUE(data->askAdminAccount());
    EXPECT_EQ(ui.texts(ScriptedInteraction::Kind::Warning),
              (QStringList{QStringLiteral("La password non può essere vuota."), QStringLiteral("Le password non corrispondono.")}));
    auto q = data->creaQuery(QStringLiteral("SELECT * FROM UTENTI"));
    q->execute();
    ASSERT_TRUE(q->next());
    EXPECT_EQ(q->asText(QStringLiteral("USERNAME")), QStringLiteral("admin"));
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("Buona#1"), q->asText(QStringLiteral("PASSWD"))));
    EXPECT_NE(q->asText(QStringLiteral("PASSWD")), QStringLiteral("Buona#1"));
    for (const char *flag : {"ISADMIN", "CANPUBLISH", "ABILITATO"})
        EXPECT_EQ(q->asText(QLatin1String(flag)), QStringLiteral("S")) << flag;
    EXPECT_FALSE(q->next());
    // The password is acceptable here; the refusal comes from the account that already exists.
    EXPECT_FALSE(data->createAdminAccount(QStringLiteral("altra")));
    EXPECT_EQ(count(QStringLiteral("UTENTI")), 1);
}

TEST_P(TdmArchive, generatorsAndTableResets)
{
    // Deleting rows does not reset a generator, so its value is set explicitly before anything is
    // expected of it.
    EXPECT_TRUE(data->SetGenerator(QStringLiteral("GEN_TEST_ACT_ID"), 0));
    EXPECT_EQ(data->GetGenerator(QStringLiteral("GEN_TEST_ACT_ID"), 1), 1);
    // A step of 0 reads the current value without advancing it.
    EXPECT_EQ(data->GetGenerator(QStringLiteral("GEN_TEST_ACT_ID"), 0), 1);
    EXPECT_TRUE(data->SetGenerator(QStringLiteral("GEN_TEST_ACT_ID"), 41));
    // No key is given, so the archive draws it from the generator: 41 plus 1 is 42, the row that
    // the next calls look for.
    exec(QStringLiteral("INSERT INTO TEST_ACT (DRIVERS_ID) VALUES (7)"));
    EXPECT_EQ(count(QStringLiteral("TEST_ACT"), QStringLiteral("WHERE TEST_ACT_ID = 42")), 1);
    EXPECT_TRUE(data->updateNuovaGiornata(42));
    EXPECT_EQ(count(QStringLiteral("TEST_ACT"), QStringLiteral("WHERE NUOVO_GIORNO = 1")), 1);

    // A blank generator name empties the table and leaves the generators alone.
    EXPECT_TRUE(data->deleteTable(QStringLiteral("TEST_ACT"), true, QStringLiteral("  ")));
    EXPECT_EQ(count(QStringLiteral("TEST_ACT")), 0);
    EXPECT_EQ(data->GetGenerator(QStringLiteral("GEN_TEST_ACT_ID"), 0), 42);
    EXPECT_TRUE(data->deleteTable(QStringLiteral("TEST_ACT"), true, QStringLiteral("GEN_TEST_ACT_ID")));
    EXPECT_EQ(data->GetGenerator(QStringLiteral("GEN_TEST_ACT_ID"), 0), 0);

    // Names are program constants: anything else is refused without reaching the engine.
    EXPECT_EQ(data->GetGenerator(QStringLiteral("GEN_X, 1) FROM RDB$DATABASE --"), 1), 0);
    // A well-formed name that does not exist is also reported as false, not as an exception.
    EXPECT_FALSE(data->SetGenerator(QStringLiteral("NO_SUCH_GENERATOR"), 1));
    EXPECT_FALSE(data->deleteTable(QStringLiteral("UTENTI; DELETE FROM DRIVERS"), false, QString()));
    EXPECT_FALSE(data->deleteTableItems(QStringLiteral("DRIVERS"), QStringLiteral("1=1 OR DRIVERS_ID"), 1));
}

TEST_P(TdmArchive, deletingADriverEmptiesEveryChildTable)
{
    const char *children[] = {"DRIVERS_CARD",  "DRIVER_ACT",    "DRIVER_EVENTS",       "DRIVER_FAULTS",
                              "DRIVER_PLACES", "DRIVER_SPCOND", "DRIVER_USEDVEHICLES", "DRIVER_ACTIVITIES", "DOWNLOAD_INFO"};
    // Pads the number to 13 digits after the letter: 1 becomes I0000000000001.
    auto ident = [](int id) { return QStringLiteral("I%1").arg(id, 13, 10, QChar(u'0')); }; // 14 characters
    // Driver 2 gets the same rows as driver 1 and serves as the control: a deletion with too wide
    // a condition would show up in its counts.
    for (int id : {1, 2}) {
        exec(QStringLiteral("INSERT INTO DRIVERS (DRIVERS_ID, DRIVER_IDENTIFICATION) VALUES (%1, '%2')").arg(id).arg(ident(id)));
        for (const char *t : children)
            exec(QStringLiteral("INSERT INTO %1 (DRIVERS_ID) VALUES (%2)").arg(QLatin1String(t)).arg(id));
        // a download row of the driver's card that carries no driver key
        exec(QStringLiteral("INSERT INTO DOWNLOAD_INFO (CD_CARD_NUMBER) VALUES ('%102')").arg(ident(id)));
    }
    // This row carries the driver's identification in the plate column. It has to survive, because
    // only the card number may tie a download without a driver key to the driver.
    exec(QStringLiteral("INSERT INTO DOWNLOAD_INFO (VU_VRN, VU_VIN) VALUES ('%1', 'X')").arg(ident(1))); // a VU row
    ASSERT_TRUE(data->deleteDriver(1, ident(1)));
    for (const char *t : children) {
        EXPECT_EQ(count(QLatin1String(t), QStringLiteral("WHERE DRIVERS_ID = 1")), 0) << t;
        EXPECT_EQ(count(QLatin1String(t), QStringLiteral("WHERE DRIVERS_ID = 2")), 1) << t;
    }
    // The stored card number is longer than the identification, so these rows can only be found by
    // their beginning.
    EXPECT_EQ(count(QStringLiteral("DOWNLOAD_INFO"), QStringLiteral("WHERE CD_CARD_NUMBER STARTING WITH '%1'").arg(ident(1))), 0);
    EXPECT_EQ(count(QStringLiteral("DOWNLOAD_INFO"), QStringLiteral("WHERE CD_CARD_NUMBER STARTING WITH '%1'").arg(ident(2))), 1);
    EXPECT_EQ(count(QStringLiteral("DOWNLOAD_INFO"), QStringLiteral("WHERE VU_VRN IS NOT NULL")), 1);
    EXPECT_EQ(count(QStringLiteral("DRIVERS")), 1);

    // The deletion is committed: another connection sees it.
    Database other;
    other.open(archive->name, archive->user, archive->password);
    Statement q(other.transaction(), QStringLiteral("SELECT COUNT(*) FROM DRIVERS"));
    q.execute();
    q.next();
    EXPECT_EQ(q.asInt(0), 1);
}

TEST_P(TdmArchive, deletingAVehicleEmptiesEveryOverviewTable)
{
    // These rows know their overview but not their vehicle. The cascade has to go from the vehicle
    // to its overviews and then to the details; with the overviews deleted first, the details
    // could no longer be found.
    const char *details[] = {"VEHICLE_ACT",     "VEHICLE_CARD_ACTIVITIES", "VEHICLE_CARD_IW_DATA", "VEHICLE_COMPANY_LOCKS",
                             "VEHICLE_CONTROL_ACTIVITY", "VEHICLE_EVENTS", "VEHICLE_FAULTS",      "VEHICLE_OVER_SPEED",
                             "VEHICLE_PLACES",  "VEHICLE_SPCOND",          "VEHICLE_SPEED",        "VEHICLE_TIME_ADJUST",
                             "VEHICLE_GNSS",    "VEHICLE_IDENTIFICATION",  "VEHICLE_CALIBRATION"};
    // vehicle 1: two overviews (10, 11); vehicle 2: one (20); vehicle 3: none
    const std::pair<int, int> overviews[] = {{1, 10}, {1, 11}, {2, 20}};
    for (int v : {1, 2, 3}) {
        // One arg() call fills all three markers: vehicle 1 gets the chassis number VIN1 and the
        // plate AB1.
        exec(QStringLiteral("INSERT INTO VEHICLES (VEHICLES_ID, VEHICLE_IDENTIFICATION_NUMBER, VEHICLE_REGISTRATION_NUMBER) "
                            "VALUES (%1, 'VIN%1', 'AB%1')").arg(v));
        exec(QStringLiteral("INSERT INTO DOWNLOAD_INFO (VU_VRN, VU_VIN) VALUES ('AB%1', 'VIN%1')").arg(v));
    }
    for (const auto &[v, o] : overviews) {
        exec(QStringLiteral("INSERT INTO VEHICLE_OVERVIEW (VEHICLE_OVERVIEW_ID, VEHICLES_ID) VALUES (%1, %2)").arg(o).arg(v));
        for (const char *t : details)
            exec(QStringLiteral("INSERT INTO %1 (VEHICLE_OVERVIEW_ID) VALUES (%2)").arg(QLatin1String(t)).arg(o));
    }
    ASSERT_TRUE(data->deleteVehicle(1, QStringLiteral("AB1"), QStringLiteral("VIN1")));
    // Vehicle 1 has two overviews, so a cascade that stopped after the first would leave the rows
    // of 11 behind.
    for (const char *t : details) {
        EXPECT_EQ(count(QLatin1String(t), QStringLiteral("WHERE VEHICLE_OVERVIEW_ID IN (10, 11)")), 0) << t;
        EXPECT_EQ(count(QLatin1String(t), QStringLiteral("WHERE VEHICLE_OVERVIEW_ID = 20")), 1) << t;
    }
    EXPECT_EQ(count(QStringLiteral("VEHICLE_OVERVIEW")), 1);
    EXPECT_EQ(count(QStringLiteral("DOWNLOAD_INFO"), QStringLiteral("WHERE VU_VRN = 'AB1'")), 0);

    // A vehicle without overviews still loses its download rows and itself.
    ASSERT_TRUE(data->deleteVehicle(3, QStringLiteral("AB3"), QStringLiteral("VIN3")));
    // Of three vehicles and three download rows, only those of vehicle 2 are left.
    EXPECT_EQ(count(QStringLiteral("VEHICLES")), 1);
    EXPECT_EQ(count(QStringLiteral("DOWNLOAD_INFO")), 1);
}

TEST_P(TdmArchive, deletingAVehicleMatchesItsDownloadRowsByTheWholeIdentification)
{
    // Plates and chassis numbers that begin like the deleted vehicle's, and one of full length.
    const char *const vehicles[][2] = {{"AB1", "VIN1"}, {"AB12", "VIN1"}, {"AB1", "VIN12"}, {"A", "V"},
                                       {"ABCDEFGHIJKLMNOPQRST", "VINVINVINVINVINVIN20"}};
    for (const auto &v : vehicles)
        exec(QStringLiteral("INSERT INTO DOWNLOAD_INFO (VU_VRN, VU_VIN) VALUES ('%1', '%2')").arg(QLatin1String(v[0]), QLatin1String(v[1])));
    // The id 0 matches no vehicle, which is not an error, so the test isolates the download rows.
    // Plate and chassis number must both match in full: AB12/VIN1 and AB1/VIN12 each share one
    // half with the deleted pair and stay.
    ASSERT_TRUE(data->deleteVehicle(0, QStringLiteral("AB1"), QStringLiteral("VIN1")));
    EXPECT_EQ(count(QStringLiteral("DOWNLOAD_INFO")), 4);
    EXPECT_EQ(count(QStringLiteral("DOWNLOAD_INFO"), QStringLiteral("WHERE VU_VRN = 'AB1' AND VU_VIN = 'VIN1'")), 0);
    ASSERT_TRUE(data->deleteVehicle(0, QStringLiteral("ABCDEFGHIJKLMNOPQRST"), QStringLiteral("VINVINVINVINVINVIN20")));
    EXPECT_EQ(count(QStringLiteral("DOWNLOAD_INFO")), 3);
    // A longer identification than the archive holds is no other vehicle's: nothing is deleted.
    EXPECT_FALSE(data->deleteVehicle(0, QStringLiteral("AB12") + QString(20, u'X'), QStringLiteral("VIN1")));
    // The plate passed is 24 characters long. The row AB12/VIN1, whose plate is how it begins, is
    // still among the three.
    EXPECT_EQ(count(QStringLiteral("DOWNLOAD_INFO")), 3);
}

TEST_P(TdmArchive, aFailedCascadeIsRolledBackAsAWhole)
{
    exec(QStringLiteral("INSERT INTO DRIVERS (DRIVERS_ID, DRIVER_IDENTIFICATION) VALUES (5, 'I1')"));
    exec(QStringLiteral("INSERT INTO DRIVER_ACT (DRIVERS_ID) VALUES (5)"));
    // Uncommitted rows would be invisible to the second connection, whose update would then hold
    // nothing.
    data->Transaction1().commitRetaining();
    // Another connection holds the driver row: the last step fails, nothing is deleted.
    Database other;
    other.open(archive->name, archive->user, archive->password);
    Statement hold(other.transaction(), QStringLiteral("UPDATE DRIVERS SET SURNAME = 'X' WHERE DRIVERS_ID = 5"));
    // The update stays uncommitted until the test ends, which keeps the row locked. Both
    // connections run in this one thread, so deleteDriver() must fail rather than wait for a
    // release that cannot come.
    hold.execute();
    EXPECT_FALSE(data->deleteDriver(5, QStringLiteral("I1")));
    // The child row was deleted before the driver row failed; finding it again proves that the
    // earlier steps were undone too.
    EXPECT_EQ(count(QStringLiteral("DRIVER_ACT"), QStringLiteral("WHERE DRIVERS_ID = 5")), 1);
}

TEST_P(TdmArchive, duplicateUserNameIsRefusedWithTheProgramsMessage)
{
    DbRecord first(data->Transaction1(), QStringLiteral("UTENTI"));
    first.append();
    first.setValue(QStringLiteral("USERNAME"), QStringLiteral("mario"));
    first.setValue(QStringLiteral("ABILITATO"), QStringLiteral("S"));
    ASSERT_TRUE(data->CheckUniqueIndex(first, true));
    // The key was not set by the test; it is filled in when the record is posted.
    EXPECT_GT(first.key(), 0);
    EXPECT_TRUE(data->CheckUniqueIndex(first, true)); // nothing to post

    DbRecord second(data->Transaction1(), QStringLiteral("UTENTI"));
    second.append();
    second.setValue(QStringLiteral("USERNAME"), QStringLiteral("mario"));
    // The second argument decides whether the user is told. With false the duplicate is still
    // refused, but no message may appear.
    EXPECT_FALSE(data->CheckUniqueIndex(second, false));
    EXPECT_TRUE(ui.log().empty());
    EXPECT_FALSE(data->CheckUniqueIndex(second, true));
    EXPECT_EQ(ui.texts(ScriptedInteraction::Kind::Information),
              QStringList{QStringLiteral("Impossibile salvare le modifiche.\nCodice-Elemento già presente in archivio.")});
    // A refused record stays in insert state, so the user can correct the name and post the same
    // record again, as happens next.
    EXPECT_EQ(second.state(), DbRecord::State::Insert); // still being edited
    second.setValue(QStringLiteral("USERNAME"), QStringLiteral("Mario")); // names keep their case
    EXPECT_TRUE(data->CheckUniqueIndex(second, true));

    // Other engine errors name the engine code with thousands separators and the SQL code.
    ui.clear();
    DbRecord bad(data->Transaction1(), QStringLiteral("UTENTI"));
    bad.append();
    // Two characters in a flag column make the engine report a truncation, which has nothing to do
    // with duplicates and so takes the other message path.
    bad.setValue(QStringLiteral("ABILITATO"), QStringLiteral("SS"));
    EXPECT_FALSE(data->CheckUniqueIndex(bad, true));
    EXPECT_EQ(ui.texts(ScriptedInteraction::Kind::Warning), QStringList{QStringLiteral("EIBInterBaseError335.544.321 -802")});
}

TEST_P(TdmArchive, aRowHeldByAnotherConnectionIsReportedLocked)
{
    exec(QStringLiteral("INSERT INTO UTENTI (UTENTI_ID, USERNAME) VALUES (3, 'luigi')"));
    data->Transaction1().commitRetaining();
    DbRecord user(data->Transaction1(), QStringLiteral("UTENTI"));
    ASSERT_TRUE(user.locate(3));

    Database other;
    other.open(archive->name, archive->user, archive->password);
    Statement hold(other.transaction(), QStringLiteral("UPDATE UTENTI SET NOME = 'Luigi' WHERE UTENTI_ID = 3"));
    hold.execute();
    // The other update is still uncommitted. The test for a lock has to return at once, since the
    // holder is in this same thread.
    EXPECT_TRUE(data->RecordLocked(user));
    EXPECT_EQ(ui.texts(ScriptedInteraction::Kind::Warning),
              QStringList{QStringLiteral("Il record selezionato è utilizzato da un altro utente!")});
    // Ends the other transaction and frees the row. Without it the second check would find the
    // same lock.
    other.transaction().rollback();

    ui.clear();
    EXPECT_FALSE(data->RecordLocked(user));
    EXPECT_TRUE(ui.log().empty());
    // Now we hold it: the other connection cannot change it.
    Statement again(other.transaction(), QStringLiteral("UPDATE UTENTI SET NOME = 'Luigi' WHERE UTENTI_ID = 3"));
    // RecordLocked() does more than look: when it returns false, it has taken the row for the
    // caller's transaction.
    EXPECT_THROW(again.execute(), DbError);
}

TEST_P(TdmArchive, lookupsRemarksAndOutOfScopeConditions)
{
    exec(QStringLiteral("INSERT INTO DRIVERS (DRIVERS_ID, FIRST_NAME, SURNAME, DRIVER_IDENTIFICATION) "
                        "VALUES (4, 'ANNA', 'BIANCHI', 'I1000000000004')"));
    EXPECT_EQ(data->getDriverName(4), QStringLiteral("ANNA BIANCHI"));
    // An unknown driver gives an empty name, not an error.
    EXPECT_EQ(data->getDriverName(99), QString());
    auto proc = data->creaProc(QStringLiteral("ins_up_driver_act"), 10);
    EXPECT_EQ(proc->parameterNames().size(), 10);
    // Parameters are addressed as P1 to P10. P8 supplies the driver key that the count below looks
    // for, and the parameters not set here stay unset.
    proc->setTimestamp(QStringLiteral("P1"), TDateTime::fromDateTime(2024, 5, 2, 0, 1)).setInt(QStringLiteral("P8"), 4);
    proc->setText(QStringLiteral("P10"), QStringLiteral("000000004020520240000001"));
    proc->execute();
    EXPECT_EQ(count(QStringLiteral("DRIVER_ACT"), QStringLiteral("WHERE DRIVERS_ID = 4")), 1);
    EXPECT_THROW(data->creaProc(QStringLiteral("x\" (1); --"), 0), DbError);
    // No driver has this identification, yet the call returns true: changing no row is not counted
    // as a failure.
    EXPECT_TRUE(data->insertDriverOsservazioni(4, QStringLiteral("I9999999999999"), QStringLiteral("no")));
    EXPECT_TRUE(data->insertDriverOsservazioni(4, QStringLiteral("I1000000000004"), QStringLiteral("ferie ad agosto")));
    EXPECT_EQ(count(QStringLiteral("DRIVERS"), QStringLiteral("WHERE OSSERVAZIONI = 'ferie ad agosto'")), 1);
    // A remark of 51 characters is refused with false instead of being shortened.
    EXPECT_FALSE(data->insertDriverOsservazioni(4, QStringLiteral("I1000000000004"), QString(51, u'x')));
    exec(QStringLiteral("INSERT INTO VEHICLES (VEHICLES_ID, VEHICLE_REGISTRATION_NUMBER) VALUES (8, 'AB123CD')"));
    EXPECT_TRUE(data->insertVehicleOsservazioni(8, QStringLiteral("AB123CD"), QStringLiteral("tagliando")));
    EXPECT_EQ(count(QStringLiteral("VEHICLES"), QStringLiteral("WHERE OSSERVAZIONI = 'tagliando'")), 1);

    // Card sessions of one vehicle: 08:00-12:00 and 13:00-18:00.
    exec(QStringLiteral("INSERT INTO VEHICLE_CARD_IW_DATA (VEHICLE_CARD_IW_DATA_ID, VRN, FULL_CARD_NUMBER, HOLDER_FIRST_NAME, "
                        "HOLDER_SURNAME, CARD_INSERTION_TIME, CARD_WITHDRAWAL_TIME) VALUES "
                        "(1, 'AB123CD', 'I1000000000004', 'ANNA ', ' BIANCHI', '2024-05-02 08:00', '2024-05-02 12:00')"));
    exec(QStringLiteral("INSERT INTO VEHICLE_CARD_IW_DATA (VEHICLE_CARD_IW_DATA_ID, VRN, FULL_CARD_NUMBER, HOLDER_FIRST_NAME, "
                        "HOLDER_SURNAME, CARD_INSERTION_TIME, CARD_WITHDRAWAL_TIME) VALUES "
                        "(2, 'AB123CD', 'I2000000000001', 'PIERO', 'VERDI', '2024-05-02 13:00', '2024-05-02 18:00')"));
    QString card, first, surname;
    // The period must lie wholly inside one card session. 13:30 to 17:00 fits into 13:00 to 18:00,
    // so the key of that row, 2, comes back.
    EXPECT_EQ(data->getHolderCardVehicle(0, QStringLiteral("AB123CD"), TDateTime::fromDateTime(2024, 5, 2, 13, 30),
                                         TDateTime::fromDateTime(2024, 5, 2, 17, 0), card, first, surname), 2);
    EXPECT_EQ(card, QStringLiteral("I2000000000001"));
    EXPECT_EQ(surname, QStringLiteral("VERDI"));
    // 11:00 to 14:00 touches both sessions but fits into neither. The result is 0, and the three
    // output texts, still filled by the previous call, have to be emptied.
    EXPECT_EQ(data->getHolderCardVehicle(0, QStringLiteral("AB123CD"), TDateTime::fromDateTime(2024, 5, 2, 11, 0),
                                         TDateTime::fromDateTime(2024, 5, 2, 14, 0), card, first, surname), 0);
    EXPECT_TRUE(card.isEmpty() && first.isEmpty() && surname.isEmpty());
    // With a zero end only the start moment is looked up, and the insertion time itself belongs to
    // the session. The stored names carry stray spaces, which are trimmed before surname and first
    // name are joined.
    EXPECT_EQ(getDriverInfo(QStringLiteral("AB123CD"), TDateTime::fromDateTime(2024, 5, 2, 8, 0), TDateTime()),
              QStringLiteral("BIANCHI ANNA"));
    EXPECT_EQ(getDriverInfo(QStringLiteral("AB123CD"), TDateTime::fromDateTime(2024, 5, 2, 15, 0), TDateTime()),
              QStringLiteral("VERDI PIERO"));
    EXPECT_EQ(getDriverInfo(QStringLiteral("ZZ999ZZ"), TDateTime::fromDateTime(2024, 5, 2, 15, 0), TDateTime()), QString());

    ActiveUser.FusoOrario = 1;
    ActiveUser.oraLegaleAbilitata = true;
    // The type also serves as the day of July, so each row has its own date. Type 7 goes to driver
    // 5, the others to driver 4.
    for (int type : {1, 2, 3, 7})
        exec(QStringLiteral("INSERT INTO DRIVER_SPCOND (DRIVERS_ID, SPECIFIC_CONDITION_TYPE, ENTRY_TIME) "
                            "VALUES (%1, %2, '2024-07-0%2 10:00')").arg(type == 7 ? 5 : 4).arg(type));
    struct Case {
        int id;
        TDateTime start, end;
        QStringList descr;
    };
    const QString b = QStringLiteral("Escluso dal campo di applicazione - Inizio"), e = QStringLiteral("Escluso dal campo di applicazione - Fine"),
                  t = QStringLiteral("Attraversamento mediante traghetto/treno"), r = QStringLiteral("Riservato");
    // Id 0 selects all drivers, and a zero date leaves that side open. The last case ends exactly
    // at the stored 10:00, so the end is included and the comparison uses the stored UTC time; the
    // local time would be 12:00 and fall outside.
    const Case cases[] = {
        {4, TDateTime(), TDateTime(), {b, e, t}},
        {0, TDateTime(), TDateTime(), {b, e, t, r}},
        {0, TDateTime::fromDate(2024, 7, 2), TDateTime(), {e, t, r}},
        {4, TDateTime::fromDate(2024, 7, 2), TDateTime::fromDateTime(2024, 7, 2, 10, 0), {e}},
    };
    for (const Case &c : cases) {
        // Each call replaces the rows of the previous one; otherwise the lists of the later cases
        // would grow.
        data->SelectDriverOutOfScope(c.id, c.start, c.end);
        QStringList got;
        for (const DriverOutOfScopeRow &row : data->QDriverOutOfScope)
            got << row.SPECIFIC_CONDITION_DESCR;
        EXPECT_EQ(got, c.descr) << c.id;
    }
    data->SelectDriverOutOfScope(4, TDateTime(), TDateTime());
    ASSERT_FALSE(data->QDriverOutOfScope.empty());
    // The row is stored as 10:00 UTC. Zone 1 plus summer time adds two hours.
    EXPECT_EQ(data->QDriverOutOfScope[0].ENTRY_TIME_LOCALE, TDateTime::fromDateTime(2024, 7, 1, 12, 0));
}

// Runs each TEST_P above once per mode, so a difference between the embedded engine and a server
// shows up under the mode's own test name.
INSTANTIATE_TEST_SUITE_P(Modes, TdmArchive, ::testing::Values(ArchiveMode::Embedded, ArchiveMode::Server), modeName);

TEST(DataModule, firstStartCreatesTheArchiveAndAsksForTheAdministrator)
{
    QTemporaryDir dir;
    // The subdirectory does not exist yet, so the start has to create it along with the archive.
    const QString path = dir.path() + QStringLiteral("/dati/TACHO.FDB");
    ScriptedInteraction ui;
    ScopedInteraction guard(&ui);
    {
        Tdm data;
        EXPECT_EQ(dm, &data);
        // No answer is queued, so the password question is abandoned. The same object must then be
        // able to start again, and must still ask because no account was stored.
        EXPECT_FALSE(data.DataModuleCreate(path)); // no password given: the start ends
        EXPECT_FALSE(data.isOpen());
        ui.queueText(QStringLiteral("pw"));
        ui.queueText(QStringLiteral("pw"));
        ASSERT_TRUE(data.DataModuleCreate(path));
        EXPECT_TRUE(fb_embedded);
        EXPECT_TRUE(data.hasUsers());
        ActiveUser.RagSoc = QStringLiteral("Autotrasporti Srl");
        // Only the named setting is written, which is why the address set on the next line stays
        // out of the archive.
        ASSERT_TRUE(data.SaveSettings({QStringLiteral("RAGSOC")})); // stored when changed
        ActiveUser.Indirizzo = QStringLiteral("Via mai salvata 1");  // only in memory
    } // shutdown writes nothing: another seat's changes since this start would be undone
    EXPECT_EQ(dm, nullptr);
    // Without this reset the values would still be in memory and the second start would prove
    // nothing.
    ActiveUser = TUser();
    Tdm data;
    // The answer queue is empty, so this start can succeed only if no password is asked for.
    ASSERT_TRUE(data.DataModuleCreate(path)); // no question this time
    EXPECT_EQ(ActiveUser.RagSoc, QStringLiteral("Autotrasporti Srl"));
    EXPECT_EQ(ActiveUser.Indirizzo, QStringLiteral("Indirizzo azienda"));
    // Closes explicitly; the destructor still runs at the end of the scope and has to cope with a
    // module already shut down.
    data.DataModuleDestroy();
    ActiveUser = TUser();
}

TEST(DataModule, aConnectionFailureIsToldWithTheProgramsMessage)
{
    ScriptedInteraction ui;
    ScopedInteraction guard(&ui);
    QTemporaryDir config;
    // Points the configuration directory at a temporary one before the module starts, so the
    // result does not depend on settings kept by whoever runs the tests.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    ui.queueText(QStringLiteral("tester"));
    ui.queueText(QStringLiteral("x"));
    Tdm data;
    // The host and port in front of the path select server mode, hence fb_embedded is false
    // afterwards. Nothing is expected to listen on port 1, so the connection fails.
    EXPECT_FALSE(data.DataModuleCreate(QStringLiteral("127.0.0.1/1:/nowhere/TACHO.FDB")));
    EXPECT_FALSE(fb_embedded);
    ASSERT_FALSE(ui.texts(ScriptedInteraction::Kind::Warning).isEmpty());
    // Only the beginning is compared, because the rest of the text may vary with the cause of the
    // failure.
    EXPECT_TRUE(ui.texts(ScriptedInteraction::Kind::Warning).last().startsWith(Tdm::connectionErrorText()));
    EXPECT_EQ(ui.texts(ScriptedInteraction::Kind::TextInput),
              (QStringList{QStringLiteral("Utente del server database:"), QStringLiteral("Password del server database:")}));
}

TEST(DataModule, showsAFileInTheFileManagerOnlyWhenItExists)
{
    ScriptedInteraction ui;
    ScopedInteraction guard(&ui);
    RecordingDesktopService desk;
    setDesktopService(&desk);
    QTemporaryDir dir;
    // The space in the name checks that the path reaches the desktop service unchanged.
    const QString file = dir.path() + QStringLiteral("/a b.DDD");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // An empty path is ignored silently: it adds neither a desktop call nor a message to the lists
    // compared below.
    selectFileInExplorer(QString());
    selectFileInExplorer(file);
    selectFileInExplorer(file + QStringLiteral(".gone"));
    // desk is a local object, so the global pointer to it must be cleared before the test returns.
    setDesktopService(nullptr);
    EXPECT_EQ(desk.calls, QStringList{QStringLiteral("show ") + file});
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("Il file potrebbe essere stato rimosso.")});
}

} // namespace
