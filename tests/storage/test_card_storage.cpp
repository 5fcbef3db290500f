// Driver card storage against a real embedded archive and the sample card downloads: complete
// storage, duplicates, overlapping downloads, failures leaving nothing behind, archive copies.
// Messages name the real sample files only by number: their names carry personal data.

#include "StorageFixture.h"

#include "storage/CardStorage.h"
#include "core/Codec.h"
#include "core/Progress.h"
#include "tacho/card/CardEFs.h"

#include <QFile>
#include <QTemporaryDir>
#include <set>
#include <tuple>

namespace {

QStringList sampleCards()
{
    QStringList out;
    const QDir d(samplesDir() + QStringLiteral("/cards"));
    for (const QString &n : d.entryList({QStringLiteral("*.DDD"), QStringLiteral("*.TGD")}, QDir::Files, QDir::Name))
        out << d.filePath(n);
    return out;
}

// Only a name starting with "anon_" is returned as it is. Anything else becomes its index, for
// example "real sample #4", because the text ends up in test output.
QString sampleLabel(const QString &path, int index)
{
    const QString n = QFileInfo(path).fileName();
    return n.startsWith(QLatin1String("anon_")) ? n : QStringLiteral("real sample #%1").arg(index);
}

// The second-generation file wins when both are present, and the result is null when neither is.
// expectedRows takes the validity dates from here.
const TEF_Identification *identification(const TTachoFile &f)
{
    return f.EF_Identification2 ? f.EF_Identification2.get() : f.EF_Identification.get();
}

// Rows a complete import must leave, counted by each table's natural key.
struct Expected {
    size_t act = 0, events = 0, faults = 0, places = 0, vehicles = 0, spcond = 0;
};

// Puts the records of both generations into one set per table, so a record present in both is
// counted once, and returns the set sizes. It reads only the decoded file in memory, so a test
// that alters the file must decide whether to call this before or after the change.
Expected expectedRows(const TTachoFile &f)
{
    Expected e;
    // Events and faults are the same when type, begin and end all agree. The casts below give both
    // list elements one pointer type, without which the braced list could not be looped over.
    std::set<std::tuple<int, uint32_t, uint32_t>> ev, fa;
    for (const TEF_Events_Data *ef : {static_cast<const TEF_Events_Data *>(f.EF_Events_Data.get()),
                                      static_cast<const TEF_Events_Data *>(f.EF_Events_Data2.get())})
        if (ef)
            for (const auto &g : ef->cardEventRecords)
                for (const auto &r : g)
                    ev.insert({r.eventType, r.eventBeginTime, r.eventEndTime});
    for (const TEF_Faults_Data *ef : {static_cast<const TEF_Faults_Data *>(f.EF_Faults_Data.get()),
                                      static_cast<const TEF_Faults_Data *>(f.EF_Faults_Data2.get())})
        if (ef)
            for (const auto &g : ef->cardFaultRecords)
                for (const auto &r : g)
                    fa.insert({r.faultType, r.faultBeginTime, r.faultEndTime});
    // Two entries at the same second count as two rows if their types differ. The place itself is
    // not part of the key.
    std::set<std::pair<uint32_t, int>> pl;
    for (const TEF_Places *ef : {static_cast<const TEF_Places *>(f.EF_Places.get()), static_cast<const TEF_Places *>(f.EF_Places2.get())})
        if (ef)
            for (const auto &r : ef->placeRecords)
                pl.insert({r.entryTime, r.entryTypeDailyWorkPeriod});
    // All five values make the key, so two records of one vehicle that differ only in the final
    // odometer or last use are two expected rows.
    std::set<std::tuple<QString, uint32_t, uint32_t, uint32_t, uint32_t>> ve;
    // The two vehicle files are looped over separately, and the shared lambda keeps the filter and
    // the key the same for both. Records that cardVehicleRecordStored rejects are not expected in
    // the table.
    auto addVehicle = [&](const TCardVehicleRecord &r) {
        if (cardVehicleRecordStored(r))
            ve.insert({registrationNumberText(r.vehicleRegistration.vehicleRegistrationNumber), r.vehicleOdometerBegin,
                       r.vehicleOdometerEnd, r.vehicleFirstUse, r.vehicleLastUse});
    };
    if (f.EF_Vehicles_Used)
        for (const auto &r : f.EF_Vehicles_Used->cardVehicleRecords)
            addVehicle(r);
    if (f.EF_Vehicles_Used2)
        for (const auto &r : f.EF_Vehicles_Used2->cardVehicleRecords)
            addVehicle(r);
    // The entry time alone is the key, so two conditions at the same second count once. Times of 0
    // and 0xFFFFFFFF are skipped as unset.
    std::set<uint32_t> sc;
    for (const TEF_Specific_Conditions *ef : {static_cast<const TEF_Specific_Conditions *>(f.EF_Specific_Conditions.get()),
                                              static_cast<const TEF_Specific_Conditions *>(f.EF_Specific_Conditions2.get())})
        if (ef)
            for (const auto &r : ef->specificConditionRecords)
                if (r.entryTime != 0 && r.entryTime != 0xFFFFFFFFu)
                    sc.insert(r.entryTime);
    // The key is day, slot and minute. The activity value is left out on purpose: two changes with
    // equal keys but different activities share one row, which theLastChangeWrittenForAKeyWins
    // relies on.
    std::set<std::tuple<int64_t, int, int>> act;
    const TEF_Identification *id = identification(f);
    // Without an identification file both limits are default-constructed dates, and
    // cardDayWithinValidity decides what that means.
    const TDateTime begin = id ? UnixToDateTime(id->cardIdentification.cardValidityBegin) : TDateTime();
    const TDateTime expiry = id ? UnixToDateTime(id->cardIdentification.cardExpiryDate) : TDateTime();
    for (const TEF_Driver_Activity_Data *ef : {static_cast<const TEF_Driver_Activity_Data *>(f.EF_Driver_Activity_Data.get()),
                                               static_cast<const TEF_Driver_Activity_Data *>(f.EF_Driver_Activity_Data2.get())})
        if (ef)
            for (const auto &day : ef->activityDailyRecords) {
                const TDateTime d = UnixToDateTime(day.activityRecordDate);
                // The test is made per day record, so a day is counted with all its changes or not
                // at all.
                if (cardDayWithinValidity(d, begin, expiry))
                    for (const auto &c : day.activityChangeInfos)
                        act.insert({d.dayNumber(), c.slot, c.time_});
            }
    e.act = act.size();
    e.events = ev.size();
    e.faults = fa.size();
    e.places = pl.size();
    e.vehicles = ve.size();
    e.spcond = sc.size();
    return e;
}

// DOWNLOAD_INFO is kept out because a failed import legitimately leaves a row there while these
// tables must stay empty.
const char *const cardTables[] = {"DRIVERS",       "DRIVERS_CARD",  "DRIVER_ACT",          "DRIVER_EVENTS",
                                  "DRIVER_FAULTS", "DRIVER_PLACES", "DRIVER_USEDVEHICLES", "DRIVER_SPCOND"};

// Adds an input folder to the shared archive. The archive lives for the whole suite and is emptied
// before each test, while googletest builds a new fixture object, and so a new input folder, for
// each test.
class CardStorage : public StorageTest {
protected:
    // The base call empties the tables and the backup folder and restores the default settings, so
    // a test changes ActiveUser only after this point. A fatal failure here keeps the test body
    // from running.
    void SetUp() override
    {
        StorageTest::SetUp();
        ASSERT_TRUE(in.isValid());
    }

    // A copy of a sample under another name, decoded as the pipeline would.
    std::unique_ptr<TTachoFile> decodeAs(const QString &sample, const QString &name)
    {
        // QFile::copy refuses to overwrite, and loops reuse the same name for several cases, so an
        // earlier copy has to go first.
        const QString path = in.path() + u'/' + name;
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(sample, path));
        auto f = decodeDownload(path);
        EXPECT_TRUE(f) << "decoding failed";
        return f;
    }

    // The snapshot is a map so that a test can compare all tables before and after with a single
    // equality check.
    std::map<QString, int> tableCounts()
    {
        std::map<QString, int> m;
        for (const char *t : cardTables)
            m[QLatin1String(t)] = db().count(QLatin1String(t));
        m[QStringLiteral("DOWNLOAD_INFO")] = db().count(QStringLiteral("DOWNLOAD_INFO"));
        return m;
    }

    int cardRows() // every card table except DOWNLOAD_INFO
    {
        int n = 0;
        for (const char *t : cardTables)
            n += db().count(QLatin1String(t));
        return n;
    }

    // What the pipeline does after a failed storage step: a row with state 300 of its own.
    void recordFailure(TTachoFile &f)
    {
        // The date is passed by reference and starts out unset. The commit afterwards is needed
        // because the tests commit this step themselves, and it would also make permanent any rows
        // a failed import had left pending.
        TDateTime dt;
        EXPECT_TRUE(f.UpdateDriversDownloadInfo(dt, TACHO_DB_UPDATE_ERROR));
        db().tdm->Transaction1().commitRetaining();
    }

    // Schema changes outlast wipe(), which deletes only rows. A trigger created here must be
    // dropped by the same test or it would affect later ones on the shared archive.
    void exec(const QString &ddl) { db().tdm->Database1().executeImmediate(ddl); }

    // Kept apart from the archive's own temporary folder, whose exact contents
    // holderNamesCannotLeadTheCopyOutOfTheBackupFolder checks.
    QTemporaryDir in;
};

// Imports each sample into an emptied archive and compares the row counts with those worked out
// from the decoded file, then checks the download row and the archive copy.
TEST_F(CardStorage, everySampleCardIsStoredCompletely)
{
    SKIP_WITHOUT_SAMPLES();
    const QStringList files = sampleCards();
    // Guards against a nearly empty sample folder, with which the loop would pass while testing
    // little.
    ASSERT_GE(files.size(), 10);
    for (int i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(sampleLabel(files[i], i).toStdString());
        db().wipe();
        // The neutral name has no date in it, which the DOWNLOAD_DATETIME check below depends on,
        // and it gives away nothing about the holder.
        auto f = decodeAs(files[i], QStringLiteral("card_%1.DDD").arg(i));
        ASSERT_TRUE(f);
        // Taken before the import, so the expectation cannot be influenced by anything the import
        // does to the object.
        const Expected e = expectedRows(*f);
        ASSERT_TRUE(f->UpdateDriverCardDB(TDateTime(), TACHO_SUCCESSFULL)); // the reason may name the holder: not printed

        EXPECT_EQ(db().count(QStringLiteral("DRIVERS")), 1);
        EXPECT_EQ(db().count(QStringLiteral("DRIVERS_CARD")), 1);
        // Without this, a card that decoded to no activities would satisfy the next comparison
        // with 0 equal to 0.
        EXPECT_GT(e.act, 0u);
        EXPECT_EQ(db().count(QStringLiteral("DRIVER_ACT")), int(e.act));
        EXPECT_EQ(db().count(QStringLiteral("DRIVER_EVENTS")), int(e.events));
        EXPECT_EQ(db().count(QStringLiteral("DRIVER_FAULTS")), int(e.faults));
        EXPECT_EQ(db().count(QStringLiteral("DRIVER_PLACES")), int(e.places));
        EXPECT_EQ(db().count(QStringLiteral("DRIVER_USEDVEHICLES")), int(e.vehicles));
        EXPECT_EQ(db().count(QStringLiteral("DRIVER_SPCOND")), int(e.spcond));

        // Every activity row agrees with its key: day as day-month-year, instant = day + T minutes.
        EXPECT_EQ(db().count(QStringLiteral("DRIVER_ACT"),
                             QStringLiteral("MATCH_FIELD <> LPAD(DRIVERS_ID, 9, '0') || LPAD(EXTRACT(DAY FROM SHORT_DATE), 2, '0') || "
                                            "LPAD(EXTRACT(MONTH FROM SHORT_DATE), 2, '0') || EXTRACT(YEAR FROM SHORT_DATE) || "
                                            "LPAD(S, 2, '0') || LPAD(T, 5, '0') "
                                            "OR FULL_DATE <> DATEADD(T MINUTE TO CAST(SHORT_DATE AS TIMESTAMP))")),
                  0);
        // Needed besides the query above: in SQL a comparison with NULL is neither true nor false,
        // so a row without a driver would not be counted there.
        EXPECT_EQ(db().count(QStringLiteral("DRIVER_ACT"), QStringLiteral("DRIVERS_ID IS NULL OR DRIVERS_CARD_ID IS NULL")), 0);

        // One download row, stored, with its copy and the activity period it covered.
        auto q = db().tdm->creaQuery(QStringLiteral("SELECT * FROM DOWNLOAD_INFO"));
        q->execute();
        ASSERT_TRUE(q->next());
        EXPECT_EQ(q->asInt(QStringLiteral("DOWNLOAD_STATE")), TACHO_SUCCESSFULL);
        EXPECT_EQ(q->asInt(QStringLiteral("CHK_FIRMA_DISABLED")), 0);
        EXPECT_EQ(q->asText(QStringLiteral("FILE_HASH")), f->driverCardFileRec.fileHash);
        // Compared without printing: the real samples' paths and bytes carry personal data.
        EXPECT_TRUE(q->asText(QStringLiteral("FNAME_DST")) == f->archivedCopy);
        EXPECT_TRUE(f->archivedCopy.startsWith(db().backupDir + QStringLiteral("/Conducenti/")));
        // Compared with the original sample rather than the renamed input, so both copying steps
        // are covered.
        EXPECT_TRUE(readWholeFile(f->archivedCopy) == readWholeFile(files[i]));
        EXPECT_EQ(q->asInt(QStringLiteral("CD_DRIVER_ACTIVITY")), f->driverCardFileRec.ef_Driver_Activity_Data);
        EXPECT_EQ(q->asInt(QStringLiteral("CD_IDENTIFICATION")), f->driverCardFileRec.ef_Identification);
        EXPECT_EQ(q->asDateTime(QStringLiteral("CD_ACT_END")), UnixToDateTime(f->driverCardFileRec.lastActivityRecordDate));
        // Equality is allowed, since a download may cover a single day.
        EXPECT_LE(q->asDateTime(QStringLiteral("CD_ACT_BEGIN")), q->asDateTime(QStringLiteral("CD_ACT_END")));
        // No date in these names: the download date is the last activity, also the driver's latest.
        EXPECT_EQ(q->asDateTime(QStringLiteral("DOWNLOAD_DATETIME")), q->asDateTime(QStringLiteral("CD_ACT_END")));
        EXPECT_FALSE(q->next());
        // The archive holds one download at this point, so the maximum is that download's own
        // period end.
        EXPECT_EQ(db().count(QStringLiteral("DRIVERS"), QStringLiteral("ULTIMO_DOWNLOAD = (SELECT MAX(CD_ACT_END) FROM DOWNLOAD_INFO)")), 1);
        // Exactly one file also shows that no partial or temporary copy stays behind.
        EXPECT_EQ(db().backupFiles().size(), 1);
    }
}

// An import is recognised by hash and name together. The same content under another name is
// imported again and adds a download row, but the data rows merge by their keys.
TEST_F(CardStorage, sameFileAgainIsFoundAndAnotherNameMergesByKeys)
{
    SKIP_WITHOUT_SAMPLES();
    for (int sample : {0, 3}) {
        SCOPED_TRACE(sample);
        db().wipe();
        auto first = decodeAs(anonCard(sample), QStringLiteral("primo.DDD"));
        ASSERT_TRUE(first->UpdateDriverCardDB(TDateTime(), TACHO_SUCCESSFULL));
        const auto before = tableCounts();
        const QString hash = first->driverCardFileRec.fileHash;

        // An object that has decoded nothing is enough: the look-up works from hash and name and
        // fills archivedCopy from the stored row.
        TTachoFile again;
        // Starts as true so that the check below proves the call cleared it.
        bool dbError = true;
        EXPECT_TRUE(again.FileHasImported(hash, QStringLiteral("primo.DDD"), &dbError));
        EXPECT_FALSE(dbError);
        EXPECT_EQ(again.archivedCopy, first->archivedCopy);
        // The name is compared exactly: another spelling is another file.
        EXPECT_FALSE(TTachoFile().FileHasImported(hash, QStringLiteral("PRIMO.DDD")));
        // Looking a file up must not write anything.
        EXPECT_EQ(tableCounts(), before);

        auto other = decodeAs(anonCard(sample), QStringLiteral("secondo.DDD"));
        EXPECT_FALSE(other->FileHasImported(hash, QStringLiteral("secondo.DDD")));
        ASSERT_TRUE(other->UpdateDriverCardDB(TDateTime(), TACHO_SUCCESSFULL));
        auto after = tableCounts();
        EXPECT_EQ(after[QStringLiteral("DOWNLOAD_INFO")], 2);
        // The extra download row has just been checked, so its count is put back to 1 and the
        // remaining tables can be compared with the snapshot in one go.
        after[QStringLiteral("DOWNLOAD_INFO")] = 1;
        EXPECT_EQ(after, before);
    }
}

// Only some stored states count as already imported. An invalid file or a failed update may be
// retried, while a signature failure blocks a retry only as long as signature checks are on.
TEST_F(CardStorage, refusedDownloadsCanBeImportedAgain)
{
    SKIP_WITHOUT_SAMPLES();
    auto f = decodeAs(anonCard(1), QStringLiteral("file.DDD"));
    const QString hash = f->driverCardFileRec.fileHash;
    // The setting is given twice because it may change between the import and the look-up. The two
    // TACHO_SIGNATURE_FAILURE cases differ only in noFirmaNow, and that alone turns the answer
    // from true to false.
    struct Case { int state; bool noFirmaAtImport; bool noFirmaNow; bool imported; };
    const Case cases[] = {
        {TACHO_FILE_INVALID, false, false, false},
        {TACHO_DB_UPDATE_ERROR, false, false, false},
        {TACHO_SIGNATURE_FAILURE, false, false, true},
        {TACHO_SIGNATURE_FAILURE, false, true, false},
        {TACHO_SUCCESSFULL, true, false, true},
    };
    for (const Case &c : cases) {
        db().wipe();
        // Has to come after wipe(), which sets VU_NoFirma back to false.
        ActiveUser.VU_NoFirma = c.noFirmaAtImport;
        TDateTime dt;
        // Writes the download row alone, without card data, so one decoded file can serve all the
        // cases.
        ASSERT_TRUE(f->UpdateDriversDownloadInfo(dt, c.state));
        db().tdm->Transaction1().commitRetaining();
        ActiveUser.VU_NoFirma = c.noFirmaNow;
        bool dbError = true;
        EXPECT_EQ(f->FileHasImported(hash, QStringLiteral("file.DDD"), &dbError), c.imported) << "state " << c.state;
        EXPECT_FALSE(dbError);
    }
}

// A look-up that cannot be carried out must answer "not imported" and raise dbError, so that the
// caller can tell it from a file that is really new.
TEST_F(CardStorage, databaseErrorWhileTestingIsNotAlreadyImported)
{
    // An archive without the download log stands for one that fails: the query raises.
    const QString emptyPath = in.path() + QStringLiteral("/empty.fdb");
    {
        // The inner block ends the life of this connection before the data module opens the same
        // file.
        Database raw;
        raw.create(emptyPath);
    }
    // The shared archive's module has to be put back at the end for the tests that follow. The
    // checks in between are EXPECT and not ASSERT, because an early return would skip that step.
    Tdm *saved = dm;
    // Both start with the opposite of the expected answer, so a call that left them alone would be
    // noticed.
    bool imported = true, dbError = false;
    {
        Tdm broken; // becomes dm while it lives
        broken.openArchive(emptyPath);
        TTachoFile f;
        imported = f.FileHasImported(QStringLiteral("AB"), QStringLiteral("x.DDD"), &dbError);
    }
    EXPECT_FALSE(imported);
    EXPECT_TRUE(dbError);

    // No archive at all: the same answer, and the storage steps refuse without a statement.
    dm = nullptr;
    TTachoFile g;
    dbError = false;
    EXPECT_FALSE(g.FileHasImported(QStringLiteral("AB"), QStringLiteral("x.DDD"), &dbError));
    EXPECT_TRUE(dbError);
    EXPECT_FALSE(g.UpdateDriverCardDB(TDateTime(), TACHO_SUCCESSFULL));
    TDateTime dt;
    EXPECT_FALSE(g.UpdateDriversDownloadInfo(dt, TACHO_DB_UPDATE_ERROR));
    dm = saved;
}

// Two downloads that share some days must together leave the same activity rows as the complete
// card. With 10 days, the first keeps days 1 to 6 and the second days 5 to 10, so days 5 and 6
// arrive twice.
TEST_F(CardStorage, overlappingDownloadsLeaveEachChangeOnce)
{
    SKIP_WITHOUT_SAMPLES();
    for (int sample : {0, 4}) {
        SCOPED_TRACE(sample);
        db().wipe();
        auto full = decodeAs(anonCard(sample), QStringLiteral("full.DDD"));
        // Computed from the uncut file, as neither of the two halves holds all the days.
        const Expected e = expectedRows(*full);
        // Two downloads of the same card: the first 60 % of the days, then the last 60 %.
        auto early = decodeAs(anonCard(sample), QStringLiteral("early.DDD"));
        auto late = decodeAs(anonCard(sample), QStringLiteral("late.DDD"));
        keepDays(*early, true);
        keepDays(*late, false);
        ASSERT_TRUE(early->UpdateDriverCardDB(TDateTime(), TACHO_SUCCESSFULL));
        const int earlyRows = db().count(QStringLiteral("DRIVER_ACT"));
        ASSERT_TRUE(late->UpdateDriverCardDB(TDateTime(), TACHO_SUCCESSFULL));
        // Shows that the first download really was incomplete, so the equality below can only come
        // from the second one adding rows.
        EXPECT_LT(earlyRows, int(e.act));
        EXPECT_EQ(db().count(QStringLiteral("DRIVER_ACT")), int(e.act));
        EXPECT_EQ(db().count(QStringLiteral("DRIVERS")), 1);
        EXPECT_EQ(db().count(QStringLiteral("DOWNLOAD_INFO")), 2);
    }
}

// Makes the import fail at a different step in each case, then checks that nothing of it remains,
// that the failure can be recorded and that the same file can be imported afterwards.
TEST_F(CardStorage, storageFailureLeavesOnlyTheFailureRecordAndNoCopy)
{
    SKIP_WITHOUT_SAMPLES();
    // Created once, before the loop, because wipe() does not remove it and a second CREATE would
    // fail.
    exec(QStringLiteral("CREATE EXCEPTION CARDSTORE_TEST_FAIL 'guasto di prova'"));
    // A null table marks the case that blocks the backup folder instead of installing a trigger.
    struct Case { const char *what; const char *table; const char *when; };
    const Case cases[] = {
        {"backup folder not writable", nullptr, nullptr},
        {"events", "DRIVER_EVENTS", "BEFORE INSERT"},
        {"vehicles used", "DRIVER_USEDVEHICLES", "BEFORE INSERT"},
        {"activities", "DRIVER_ACT", "BEFORE INSERT"},
        {"download record", "DOWNLOAD_INFO", "BEFORE INSERT"},
        {"latest download, after the copy", "DRIVERS", "BEFORE UPDATE"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        db().wipe();
        // An ordinary file stands where a folder would be needed. Creating a folder below it fails
        // whatever rights the user has, which a read-only folder would not guarantee.
        QFile blocker(in.path() + QStringLiteral("/blocker"));
        if (!c.table) {
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
            blocker.close();
            ActiveUser.BackupDir = blocker.fileName() + QStringLiteral("/BACKUP"); // a folder under a file
        } else {
            // The last case lets the driver row be written and fails only on ULTIMO_DOWNLOAD.
            exec(QStringLiteral("CREATE TRIGGER CARDSTORE_FAIL FOR %1 %2 AS BEGIN "
                                "IF (%3) THEN EXCEPTION CARDSTORE_TEST_FAIL; END")
                     .arg(QLatin1String(c.table), QLatin1String(c.when),
                          QLatin1String(QByteArray(c.table) == "DRIVERS"
                                            ? "NEW.ULTIMO_DOWNLOAD IS DISTINCT FROM OLD.ULTIMO_DOWNLOAD"
                                            : "1 = 1")));
        }
        auto f = decodeAs(anonCard(3), QStringLiteral("C_20240315_0812_X.DDD"));
        EXPECT_FALSE(f->UpdateDriverCardDB(TDateTime(), TACHO_SUCCESSFULL));
        EXPECT_FALSE(f->failureReason.isEmpty());
        // Matters most in the last case, where the copy had already been made and must be taken
        // back.
        EXPECT_TRUE(f->archivedCopy.isEmpty());
        EXPECT_TRUE(db().backupFiles().isEmpty());

        // Cause gone; the pipeline's failure record is written once it can be.
        if (!c.table) {
            QFile::remove(blocker.fileName());
            ActiveUser.BackupDir = db().backupDir;
        } else {
            // Must come before recordFailure: in the DOWNLOAD_INFO case the trigger would also
            // reject the failure row. The next case creates a trigger of the same name.
            exec(QStringLiteral("DROP TRIGGER CARDSTORE_FAIL"));
        }
        recordFailure(*f);
        // Checked after the commit in recordFailure. Rows the failed import had left pending would
        // have been committed with it and would show up here.
        EXPECT_EQ(cardRows(), 0);
        EXPECT_EQ(db().count(QStringLiteral("DOWNLOAD_INFO")), 1);
        // The failure row must name neither a copy nor a driver, since neither exists any more.
        EXPECT_EQ(db().count(QStringLiteral("DOWNLOAD_INFO"),
                             QStringLiteral("DOWNLOAD_STATE = 300 AND FNAME_DST = '' AND DRIVERS_ID IS NULL AND CD_EVENTS = 0")),
                  1);
        EXPECT_TRUE(db().backupFiles().isEmpty());

        // Decoded afresh, as the pipeline would on a retry. The row with state 300 must not make
        // the file look already imported.
        auto again = decodeAs(anonCard(3), QStringLiteral("C_20240315_0812_X.DDD"));
        EXPECT_FALSE(again->FileHasImported(again->driverCardFileRec.fileHash, QStringLiteral("C_20240315_0812_X.DDD")));
        ASSERT_TRUE(again->UpdateDriverCardDB(TDateTime(), TACHO_SUCCESSFULL)) << again->failureReason.toStdString();
        EXPECT_EQ(db().count(QStringLiteral("DRIVER_ACT")), int(expectedRows(*again).act));
        EXPECT_EQ(db().backupFiles().size(), 1);
    }
}

// The holder's surname goes into the name of the copy's folder, so separators and dots in it must
// not change where the copy lands.
TEST_F(CardStorage, holderNamesCannotLeadTheCopyOutOfTheBackupFolder)
{
    SKIP_WITHOUT_SAMPLES();
    // The archive's temporary folder, one level above the backup folder, where a path with one
    // step too many upwards would show.
    const QString outside = QFileInfo(db().backupDir).absolutePath();
    for (const char *surname : {"../x", "../../../../tmp/x", "..", "a/b\\c"}) {
        SCOPED_TRACE(surname);
        db().wipe();
        auto f = decodeAs(anonCard(0), QStringLiteral("card.DDD"));
        TName &n = f->EF_Identification->driverCardHolderIdentification.cardHolderName.holderSurname;
        // The field has a fixed width and is padded with blanks, so the old surname is cleared
        // first. The copy below has no bounds check; the longest surname here is 17 bytes.
        std::fill(std::begin(n.name), std::end(n.name), uint8_t(' '));
        const QByteArray s(surname);
        std::copy(s.begin(), s.end(), n.name);
        ASSERT_TRUE(f->UpdateDriverCardDB(TDateTime(), TACHO_SUCCESSFULL)) << f->failureReason.toStdString();
        // The canonical path has ".." and symbolic links resolved, so a path that merely begins
        // with the right text does not pass. It is empty for a missing file, which would fail the
        // check too.
        const QString copy = QFileInfo(f->archivedCopy).canonicalFilePath();
        const QString root = QFileInfo(db().backupDir).canonicalFilePath() + QStringLiteral("/Conducenti/");
        EXPECT_TRUE(copy.startsWith(root));
        // The root ends in a slash, so one more means holder folder and then file. The name
        // card.DDD has no date and therefore adds no year and month folders.
        EXPECT_EQ(copy.count(u'/'), root.count(u'/') + 1); // one holder folder, then the file
        // The database keeps the surname with its dots and slashes, in upper case. Only the folder
        // name is changed.
        EXPECT_EQ(db().count(QStringLiteral("DRIVERS"), QStringLiteral("SURNAME STARTING WITH '..' OR SURNAME STARTING WITH 'A/'")), 1);
    }
    // Nothing beside the archive and the backup folder.
    EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
              QStringList({QStringLiteral("BACKUP"), QStringLiteral("dati")}));
}

// A valid date and time in the file name becomes the download date and adds year and month
// folders. Otherwise the last activity date is used and the copy goes straight into the holder's
// folder.
TEST_F(CardStorage, archiveCopyNamesAndDatesFromTheFileName)
{
    SKIP_WITHOUT_SAMPLES();
    struct Case { const char *name; bool dated; };
    // The second name has letters in place of the month. The third is all digits, but 24:60 is not
    // a time of day.
    const Case cases[] = {{"C_20240315_0812_X.DDD", true}, {"C_2024XX15_0812.DDD", false}, {"C_20240315_2460.DDD", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        db().wipe();
        auto f = decodeAs(anonCard(2), QLatin1String(c.name));
        ASSERT_TRUE(f->UpdateDriverCardDB(TDateTime(), TACHO_SUCCESSFULL));
        auto q = db().tdm->creaQuery(QStringLiteral("SELECT DOWNLOAD_DATETIME, CD_ACT_END, FNAME_DST FROM DOWNLOAD_INFO"));
        q->execute();
        ASSERT_TRUE(q->next());
        const QString dst = q->asText(QStringLiteral("FNAME_DST"));
        EXPECT_TRUE(dst.endsWith(u'/' + QLatin1String(c.name)));
        if (c.dated) {
            EXPECT_EQ(q->asDateTime(0), TDateTime::fromDateTime(2024, 3, 15, 8, 12));
            // The month folder has no leading zero: March is 3, not 03.
            EXPECT_TRUE(dst.endsWith(QStringLiteral("/2024/3/") + QLatin1String(c.name)));
        } else {
            EXPECT_EQ(q->asDateTime(0), q->asDateTime(1));
            // Two levels up from the file is the Conducenti folder, so nothing but the holder's
            // folder lies between.
            EXPECT_EQ(QFileInfo(QFileInfo(dst).absolutePath()).absolutePath(), db().backupDir + QStringLiteral("/Conducenti"));
        }
    }
}

// Covers the three outcomes for a copy: reused when the same content is there, numbered when the
// name is taken by other content, and left out when backups are disabled.
TEST_F(CardStorage, archiveCopyNeverOverwritesAndCanBeSwitchedOff)
{
    SKIP_WITHOUT_SAMPLES();
    auto f = decodeAs(anonCard(5), QStringLiteral("card.DDD"));
    ASSERT_TRUE(f->UpdateDriverCardDB(TDateTime(), TACHO_SUCCESSFULL));
    const QString firstCopy = f->archivedCopy;

    // The same content there already: no second copy.
    auto same = decodeAs(anonCard(5), QStringLiteral("card.DDD"));
    // Called without FileHasImported, which would have reported this file as known. That way the
    // second import reaches the copying step.
    ASSERT_TRUE(same->UpdateDriverCardDB(TDateTime(), TACHO_SUCCESSFULL));
    EXPECT_EQ(same->archivedCopy, firstCopy);
    EXPECT_EQ(db().backupFiles().size(), 1);

    // Another file of that name: kept, and the new copy gets a numbered name.
    QFile other(firstCopy);
    // Replaces the content of the first copy in place, so the next import finds its target name
    // taken by a different file.
    ASSERT_TRUE(other.open(QIODevice::WriteOnly | QIODevice::Truncate));
    other.write("un altro file");
    other.close();
    auto changed = decodeAs(anonCard(5), QStringLiteral("card.DDD"));
    ASSERT_TRUE(changed->UpdateDriverCardDB(TDateTime(), TACHO_SUCCESSFULL));
    EXPECT_TRUE(changed->archivedCopy.endsWith(QStringLiteral("/card_1.DDD")));
    EXPECT_EQ(readWholeFile(firstCopy), QByteArray("un altro file"));
    // The underscore in LIKE matches any one character, but the earlier rows end in card.DDD and
    // do not fit the pattern either way.
    EXPECT_EQ(db().count(QStringLiteral("DOWNLOAD_INFO"), QStringLiteral("FNAME_DST LIKE '%card_1.DDD'")), 1);

    ActiveUser.BackupDisabled = true;
    db().wipe();
    // wipe() ends by restoring the default settings, which turns backups on again, so the switch
    // has to be set after it.
    ActiveUser.BackupDisabled = true;
    auto off = decodeAs(anonCard(5), QStringLiteral("card.DDD"));
    ASSERT_TRUE(off->UpdateDriverCardDB(TDateTime(), TACHO_SUCCESSFULL));
    EXPECT_TRUE(off->archivedCopy.isEmpty());
    // Without a copy the import still succeeds and is logged, with an empty destination.
    EXPECT_EQ(db().count(QStringLiteral("DOWNLOAD_INFO"), QStringLiteral("FNAME_DST = ''")), 1);
    EXPECT_TRUE(db().backupFiles().isEmpty());
}

// With the names unchanged, an equal birth date or an equal identification is enough to find the
// existing driver. A second driver appears only when both differ.
TEST_F(CardStorage, driverMatchingByNamesAndBirthDateOrIdentification)
{
    SKIP_WITHOUT_SAMPLES();
    // The flags say what changes in the second download; drivers and cards are the totals
    // afterwards. A changed identification or renewal index makes a new card, a changed birth date
    // alone does not.
    struct Case { const char *what; bool newBirthDate; bool newIdentification; bool newIndex; int drivers; int cards; };
    const Case cases[] = {
        {"same card again", false, false, false, 1, 1},
        {"renewed card", false, false, true, 1, 2},
        {"other birth date, same identification", true, false, false, 1, 1},
        {"same birth date, other identification", false, true, false, 1, 2},
        {"other birth date and identification", true, true, false, 2, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        db().wipe();
        auto base = decodeAs(anonCard(1), QStringLiteral("a.DDD"));
        ASSERT_TRUE(base->UpdateDriverCardDB(TDateTime(), TACHO_SUCCESSFULL));
        auto next = decodeAs(anonCard(1), QStringLiteral("b.DDD"));
        TEF_Identification &id = *next->EF_Identification;
        if (c.newBirthDate)
            id.driverCardHolderIdentification.cardHolderBirthDate.year -= 1;
        // Flipping the lowest bit turns a digit into its neighbour, 4 into 5 or 5 into 4, so the
        // character stays a digit.
        if (c.newIdentification)
            id.cardIdentification.cardNumber.driverIdentification[13] ^= 1;
        if (c.newIndex)
            id.cardIdentification.cardNumber.cardRenewalIndex ^= 1;
        ASSERT_TRUE(next->UpdateDriverCardDB(TDateTime(), TACHO_SUCCESSFULL)) << next->failureReason.toStdString();
        EXPECT_EQ(db().count(QStringLiteral("DRIVERS")), c.drivers);
        EXPECT_EQ(db().count(QStringLiteral("DRIVERS_CARD")), c.cards);
        // A second card row must get a higher id than the first, and an unchanged card must come
        // back with the same one.
        EXPECT_EQ(next->driverCardFileRec.drivers_card_id > base->driverCardFileRec.drivers_card_id, c.cards == 2);
    }
}

// A card whose driver cannot be determined is refused as a whole, before any row or copy remains.
TEST_F(CardStorage, cardWithoutValidDriverDataFailsAndStoresNothing)
{
    SKIP_WITHOUT_SAMPLES();
    // Lambdas without captures convert to plain function pointers, so each case can carry its own
    // change.
    struct Case { const char *what; void (*spoil)(TTachoFile &); };
    const Case cases[] = {
        {"no identification", [](TTachoFile &f) { f.EF_Identification.reset(); f.EF_Identification2.reset(); }},
        {"birth date not a date", [](TTachoFile &f) { f.EF_Identification->driverCardHolderIdentification.cardHolderBirthDate.month = 13; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        db().wipe();
        auto f = decodeAs(anonCard(0), QStringLiteral("x.DDD"));
        // Alters only the decoded object; the file on disk stays a valid card.
        c.spoil(*f);
        EXPECT_FALSE(f->UpdateDriverCardDB(TDateTime(), TACHO_SUCCESSFULL));
        EXPECT_EQ(cardRows(), 0);
        // No download row either: the failure record is a separate step, which this test does not
        // take.
        EXPECT_EQ(db().count(QStringLiteral("DOWNLOAD_INFO")), 0);
        EXPECT_TRUE(db().backupFiles().isEmpty());
    }
}

// Validity is compared by day. A card valid from 10:00 keeps that whole day, including changes
// before 10:00, and drops the day when validity begins on the next one.
TEST_F(CardStorage, activitiesOfTheFirstValidityDayAreKept)
{
    SKIP_WITHOUT_SAMPLES();
    auto probe = decodeAs(anonCard(0), QStringLiteral("p.DDD"));
    const auto &days = probe->EF_Driver_Activity_Data->activityDailyRecords;
    ASSERT_FALSE(days.empty());
    // Validity begins at 10:00 on the oldest day with changes.
    uint32_t oldest = 0xFFFFFFFFu;
    // The search makes no assumption about the order of the day records, and skips days without
    // changes because they could never produce a row.
    size_t oldestChanges = 0;
    for (const auto &d : days)
        if (!d.activityChangeInfos.empty() && d.activityRecordDate < oldest) {
            oldest = d.activityRecordDate;
            oldestChanges = d.activityChangeInfos.size();
        }
    struct Case { uint32_t begin; bool keepsOldest; };
    // 10 * 3600 seconds is 10:00 on the oldest day; 86400 seconds is the start of the following
    // day.
    for (const Case c : {Case{oldest + 10 * 3600, true}, Case{oldest + 86400, false}}) {
        db().wipe();
        auto f = decodeAs(anonCard(0), QStringLiteral("v.DDD"));
        f->EF_Identification->cardIdentification.cardValidityBegin = c.begin;
        ASSERT_TRUE(f->UpdateDriverCardDB(TDateTime(), TACHO_SUCCESSFULL));
        auto q = db().tdm->creaQuery(QStringLiteral("SELECT COUNT(*) FROM DRIVER_ACT WHERE SHORT_DATE = :D"));
        q->setDate(QStringLiteral("D"), UnixToDateTime(oldest));
        q->execute();
        ASSERT_TRUE(q->next());
        EXPECT_EQ(int(q->asInt64(0)) > 0, c.keepsOldest);
        // May be lower than the number of changes, since changes with the same slot and minute
        // share one row.
        EXPECT_LE(size_t(int(q->asInt64(0))), oldestChanges);
    }
}

// The progress texts must name the imported groups in the order they are stored, leaving out
// optional groups that have no records.
TEST_F(CardStorage, progressNamesEachGroup)
{
    SKIP_WITHOUT_SAMPLES();
    RecordingProgressSink sink;
    // The sink is a local object behind a global setting. It is removed before the first ASSERT,
    // whose early return would otherwise leave a dangling pointer; that is why the result is kept
    // in ok.
    setProgressSink(&sink);
    auto f = decodeAs(anonCard(3), QStringLiteral("g2.DDD"));
    ProgressInfoStart(QStringLiteral("Importazione"), QStringLiteral("g2.DDD"), QString());
    const bool ok = f->UpdateDriverCardDB(TDateTime(), TACHO_SUCCESSFULL);
    ProgressStop();
    setProgressSink(nullptr);
    ASSERT_TRUE(ok);
    QStringList infos;
    // The prefix is five characters long, so "info Eventi" yields "Eventi". Entries with nothing
    // after the prefix are dropped.
    for (const QString &e : sink.events)
        if (e.startsWith(QLatin1String("info ")) && e.size() > 5)
            infos << e.mid(5);
    QStringList expected = {QStringLiteral("Eventi"), QStringLiteral("Anomalie")};
    // The last four only for an EF with records (either generation).
    if (cardPlacesCount(*f) > 0)
        expected << QStringLiteral("Luoghi");
    if ((f->EF_Vehicles_Used && !f->EF_Vehicles_Used->cardVehicleRecords.empty()) ||
        (f->EF_Vehicles_Used2 && !f->EF_Vehicles_Used2->cardVehicleRecords.empty()))
        expected << QStringLiteral("Veicoli utilizzati");
    // This group is expected unconditionally, and its place between vehicles and conditions
    // matters because the lists are compared in order.
    expected << QStringLiteral("Attività del conducente");
    if ((f->EF_Specific_Conditions && !f->EF_Specific_Conditions->specificConditionRecords.empty()) ||
        (f->EF_Specific_Conditions2 && !f->EF_Specific_Conditions2->specificConditionRecords.empty()))
        expected << QStringLiteral("Condizioni particolari");
    // Three groups are always expected, so at least two of the three optional ones must be present
    // for this sample to be a useful test.
    EXPECT_GE(expected.size(), 5);
    EXPECT_EQ(infos, expected);
}

// Both generations write to the same key, and the row must end up with the value written last.
TEST_F(CardStorage, theLastChangeWrittenForAKeyWins)
{
    SKIP_WITHOUT_SAMPLES();
    // Second generation first, then the first: a first-generation change that differs from
    // its second-generation twin leaves its own values, in the same single row.
    auto f = decodeAs(anonCard(3), QStringLiteral("g2.DDD"));
    ASSERT_TRUE(f->EF_Driver_Activity_Data && f->EF_Driver_Activity_Data2);
    // Taken before the activity is changed; the result would be the same afterwards, as the
    // activity is not part of the key.
    const Expected e = expectedRows(*f);
    TCardActivityDailyRecord *day = nullptr;
    // Runs to the end without a break, so day is left pointing to the last record that has
    // changes.
    for (auto &d : f->EF_Driver_Activity_Data->activityDailyRecords)
        if (!d.activityChangeInfos.empty())
            day = &d;
    ASSERT_TRUE(day);
    TCardActivityChangeInfo &c = day->activityChangeInfos.back(); // the very last change written
    // Steps to the next of the four values and wraps from 3 to 0, so the result differs from the
    // original value.
    c.activity = uint8_t((c.activity + 1) % 4);
    ASSERT_TRUE(f->UpdateDriverCardDB(TDateTime(), TACHO_SUCCESSFULL));
    EXPECT_EQ(db().count(QStringLiteral("DRIVER_ACT")), int(e.act));
    auto q = db().tdm->creaQuery(QStringLiteral("SELECT A FROM DRIVER_ACT WHERE MATCH_FIELD = :M"));
    // The key needs the driver's id, which is known only after the import has filled it in.
    q->setText(QStringLiteral("M"), cardActivityMatchField(int(f->driverCardFileRec.drivers_id),
                                                         UnixToDateTime(day->activityRecordDate), c.slot, c.time_));
    q->execute();
    ASSERT_TRUE(q->next());
    // The changed value shows that the first-generation write replaced the earlier one instead of
    // being skipped as a duplicate.
    EXPECT_EQ(q->asInt64(0), c.activity);
    EXPECT_FALSE(q->next());
}

} // namespace
