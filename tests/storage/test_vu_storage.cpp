// VU storage on synthetic downloads: what each table receives, repeated and overlapping
// downloads, archive folders and copies, company locks, download counters, and failures in
// the middle of a file.

#include "StorageFixture.h"
#include "core/Progress.h"
#include "tacho/vu/VuObjects.h"

#include "../tacho/vu/VuFixture.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// The identity used by overviewOf's default callers. The VIN fills the 17-character field exactly
// and the plate has 7 characters, which is why expected archive folders read AB123CD plus six
// underscores: the folder name pads the plate to 13.
const std::string kVin = "WDB9634031L123456";
const std::string kVrn = "AB123CD";

// Expected times go through the same conversion and text form as the stored ones, so a test
// compares plain strings and needs no date parsing.
QString iso(uint32_t t) { return UnixToDateTime(t).toIso(); }

Buf lockRecord(uint32_t in, uint32_t out, const std::string &company)
{
    // The order of the calls is the byte order of the record: lock-in, lock-out, company name,
    // address, company card. An out time of 0xFFFFFFFF marks a lock still open and ends up as a
    // null LOCK_OUT_TIME. The 4 and 26 given to card() come back as CCN_TYPE and CCN_IMS.
    return VuBuf().u32(in).u32(out).name(company).name("Via Roma 1").card(4, 26, "I000000012345600", 1).b;
}

// A first-generation overview of that vehicle at that VU time, with those company locks.
Buf overviewOf(const std::string &vin, const std::string &vrn, uint32_t now,
               const std::vector<Buf> &locks = {lockRecord(kDay, 0xFFFFFFFF, "Trasporti Rossi")})
{
    // The fields are appended in file order, so moving a call shifts whatever follows it. The two
    // fills are placeholder blocks of 194 bytes that come before the VIN.
    VuBuf v;
    v.bytes(tag(0x01)).fill(194, 0x11).fill(194, 0x22).text(vin, 17).registration(26, vrn);
    // The current time, then the downloadable period from 30 days before kDay up to now, then the
    // slot status. 0x10 is read back as 16 in CARD_SLOT_STATUS.
    v.u32(now).u32(kDay - 86400 * 30).u32(now).u8(0x10);
    v.u32(now).card(4, 26, "I000000012345600", 1).name("Trasporti Rossi");
    // The count byte must match the records that follow. An empty list writes 0 and goes straight
    // on to the control records, which is how the test without locks builds its file.
    v.u8(uint32_t(locks.size()));
    for (const Buf &l : locks)
        v.bytes(l);
    v.u8(1).bytes(controlRecord(1));
    return v.signature1().b;
}

// Overview, the days first..last after kDay, events and faults, speed, technical data.
Buf downloadOf(const Buf &overview, int first, int last)
{
    // Both ends of the range are included: first 4 and last 10 give seven activity blocks. The
    // blocks are joined in file order, and the overview has to come first.
    Buf all = overview;
    for (int d = first; d <= last; ++d) {
        // Noon of day d is passed in, not midnight, and it comes back as the special condition's
        // ENTRY_TIME, while ACTIVITY_DATE is stored as midnight. The odometer grows by 100 a day,
        // so day 2 starts at 100200.
        const Buf a = activities1(kDay + 86400u * d + 43200, 100000 + 100 * d);
        all.insert(all.end(), a.begin(), a.end());
    }
    return cat({all, eventsFaults1(), detailedSpeed1(), technical1()});
}

// The VU's clock reads 02:00 of the last downloaded day, as a VU downloaded then would.
uint32_t standardTime(int days = 1) { return kDay + 86400u * uint32_t(days - 1) + 7200; }
// The day count becomes an inclusive range, so 3 days means 0..2, and the clock then reads kDay +
// 2 * 86400 + 7200.
Buf standardDownload(int days = 1) { return downloadOf(overviewOf(kVin, kVrn, standardTime(days)), 0, days - 1); }

// DOWNLOAD_INFO is left out on purpose: after a failed import these tables must be empty while the
// failure record remains, so tests count that table separately. A table added here must have a
// VEHICLE_OVERVIEW_ID column, or be skipped where the first test checks that link.
const char *const kVuTables[] = {
    "VEHICLES", "VEHICLE_OVERVIEW", "VEHICLE_CARD_ACTIVITIES", "VEHICLE_ACT", "VEHICLE_CARD_IW_DATA",
    "VEHICLE_PLACES", "VEHICLE_GNSS", "VEHICLE_SPCOND", "VEHICLE_EVENTS", "VEHICLE_FAULTS", "VEHICLE_OVER_SPEED",
    "VEHICLE_SPEED", "VEHICLE_COMPANY_LOCKS", "VEHICLE_CONTROL_ACTIVITY", "VEHICLE_TIME_ADJUST",
    "VEHICLE_IDENTIFICATION", "VEHICLE_CALIBRATION"};

// A check constraint that makes every write of one table fail, for as long as it lives.
class BrokenTable {
public:
    // The check refuses the rows for which it is false, so a condition can let early rows pass and
    // stop a later one. The constraint name is fixed, so two of these objects on one table would
    // collide.
    BrokenTable(TestArchive &db, const QString &table, const QString &check) : m_db(db), m_table(table)
    {
        // Ends the pending work of Transaction1 before the table definition changes, so the ALTER
        // does not run beside uncommitted rows of the test.
        m_db.tdm->Transaction1().commitRetaining();
        m_db.tdm->Database1().executeImmediate(
            QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT TEST_BROKEN CHECK (%2)").arg(table, check));
    }
    // Dropping the constraint at the end of the scope lets later writes, such as the failure
    // record, reach the table again.
    ~BrokenTable()
    {
        // Whatever is still pending in Transaction1 is committed here, not undone. Rows that a
        // failed import left behind there would therefore show up in the counts that follow.
        m_db.tdm->Transaction1().commitRetaining();
        m_db.tdm->Database1().executeImmediate(QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT TEST_BROKEN").arg(m_table));
    }

private:
    // Held by reference, so the archive must outlive this object: the destructor still uses it.
    TestArchive &m_db;
    QString m_table;
};

// The tests share one path: build bytes, load() them through a real file, call UpdateVehicleDB,
// then compare table contents as text through row() and rows(). Database and archive access comes
// from the base fixture through db().
class VuStorage : public StorageTest {
protected:
    // The download written as a file of that name and decoded.
    std::unique_ptr<TTachoFile> load(const Buf &bytes, const QString &name = QStringLiteral("vu.DDD"))
    {
        // A repeated name overwrites the earlier file, because WriteOnly truncates. Tests that
        // need several source files at once, or that look a record up by its file name, pass
        // different names.
        const QString path = m_files.path() + u'/' + name;
        QFile f(path);
        // EXPECT is used because the ASSERT macros return without a value and so cannot appear in
        // a function that returns a pointer.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size()));
        // Closing flushes Qt's write buffer. Decoding before this could read a file that is still
        // short.
        f.close();
        auto file = decodeDownload(path);
        EXPECT_TRUE(file) << name.toStdString();
        return file;
    }

    // The rows of a query (program constants only), each as its columns joined by "|".
    static QStringList rows(const QString &sql)
    {
        auto q = db().tdm->creaQuery(sql);
        q->execute();
        QStringList out;
        while (q->next()) {
            // A database null becomes the word "null" while an empty text stays empty, so
            // "null|null|||0|0" means two nulls, two empty texts and two zeros.
            QStringList cols;
            for (int i = 0; i < q->columnCount(); ++i)
                cols << (q->isNull(i) ? QStringLiteral("null") : q->asText(i));
            out << cols.join(u'|');
        }
        return out;
    }
    static QString row(const QString &sql)
    {
        const QStringList r = rows(sql);
        return r.isEmpty() ? QStringLiteral("<none>") : r.first();
    }
    static int vuRows()
    {
        // The sum over the import's tables; zero means that none of them holds a row.
        int n = 0;
        for (const char *t : kVuTables)
            n += db().count(QLatin1String(t));
        return n;
    }

    // Removed with its contents when the fixture is destroyed, so the source files last for the
    // whole test.
    QTemporaryDir m_files;
};

TEST_F(VuStorage, storesEachRecordInItsColumns)
{
    auto f = load(standardDownload());
    // The import fills in the generated ids of vehicleCardFileRec, so the overview id below can be
    // read only after this call.
    ASSERT_TRUE(f->UpdateVehicleDB(TDateTime(), TACHO_SUCCESSFULL));
    // The same instant as standardTime(1), which the overview carries as its current time, end of
    // period and download time.
    const QString now = iso(kDay + 7200);
    const QString ov = QString::number(f->vehicleCardFileRec.vehicleOverview_id);

    // The columns selected and the parts of the expected text must stay in the same order, since
    // they are compared as one joined string.
    struct Case { const char *sql; QString expected; };
    // Generated ids cannot be known beforehand, so the lock id is compared with the highest one: a
    // difference of 0 means the vehicle points to the newest lock row. For speed, the detail text
    // 32..3B is hexadecimal for 50 to 59 km/h, repeated six times for the 60 seconds of a minute.
    // The minimum is 50, the maximum 59, and the mean of 54.5 is stored as 54.
    const Case cases[] = {
        {"SELECT VEHICLE_IDENTIFICATION_NUMBER, VEHICLE_REGISTRATION_NATION, VEHICLE_REGISTRATION_NUMBER, "
         "VEHICLE_COMPANY_LOCKS_ID - (SELECT MAX(VEHICLE_COMPANY_LOCKS_ID) FROM VEHICLE_COMPANY_LOCKS), ULTIMO_DOWNLOAD "
         "FROM VEHICLES",
         QStringLiteral("WDB9634031L123456|26|AB123CD|0|") + now},
        {"SELECT VEHICLE_IDENTIFICATION_NUMBER, VEHICLE_REGISTRATION_NATION, VEHICLE_REGISTRATION_NUMBER, "
         "CURRENT_DATE_TIME, MIN_DOWNLOADABLE_PERIOD, MAX_DOWNLOADABLE_PERIOD, CARD_SLOT_STATUS, DOWNLOADING_TIME, "
         "FULL_CARD_NUMBER, COMPANY_OR_WORKSHOP_NAME FROM VEHICLE_OVERVIEW",
         QStringLiteral("WDB9634031L123456|26|AB123CD|%1|%2|%1|16|%1|I000000012345600|Trasporti Rossi")
             .arg(now, iso(kDay - 86400 * 30))},
        {"SELECT VEHICLE_OVERVIEW_ID, VRN, MANUFACTURE_NAME, MANUFACTURE_ADDRESS, PARTNUMBER, SERIALNUMBER, "
         "DATA_ANNO_MESE, EQUIPMENTTYPE, MANUFACTURERCODE, SOFTWARE_VERSION, SOFTINSTALLATIONDATE, MANUFACTURINGDATE, "
         "APPRUVALNUMBER, GENERATION, ABILITY FROM VEHICLE_IDENTIFICATION",
         QStringLiteral("%1|AB123CD|Costruttore|Strada 5|PN-0001|4242|319|6|161|0104|%2|%3|e1-0084|0|0")
             .arg(ov, iso(kDay - 86400 * 400), iso(kDay - 86400 * 500))},
        {"SELECT VEHICLE_OVERVIEW_ID, VRN, VIN, MANUFACTURE_NAME, MANUFACTURE_ADDRESS, FULL_CARD_NUMBER, "
         "CARD_EXPIRE_DATE, W, K, L, TYRESIZE, AUTHORISED_SPEED, OLD_ODOMETER_VALUE, NEW_ODOMETER_VALUE, "
         "OLD_TIME_VALUE, NEW_TIME_VALUE, NEXT_CALIBRATION_DATE, CALIBRATION_PURPOSE FROM VEHICLE_CALIBRATION",
         QStringLiteral("%1|AB123CD|WDB9634031L123456|Officina Verdi|Via Po 3|W000000000007700|%2|7746|7746|22176|"
                        "315/80 R 22.5|90|120000|120010|%3|%4|%5|3")
             .arg(ov, iso(kDay + 86400 * 300), iso(kDay - 86400), iso(kDay - 86400 + 60), iso(kDay + 86400 * 700))},
        {"SELECT EVENT_TYPE, EVENT_RECORD_PURPOSE, BEGIN_TIME, END_TIME, CARD_NUMBER_DRIVER_BEGIN, "
         "CARD_NUMBER_CODRIVER_END, SIMILAR_EVENTS_NUMBER, CND_TYPE_BEGIN, CND_IMS_BEGIN, CNC_TYPE_END, CNC_IMS_END "
         "FROM VEHICLE_EVENTS",
         QStringLiteral("5|3|%1|%2|I100000567890012|I100000567890012|7|1|26|1|26").arg(iso(kDay + 100), iso(kDay + 200))},
        {"SELECT FAULT_TYPE, FAULT_RECORD_PURPOSE, BEGIN_TIME, CARD_NUMBER_DRIVER_END, CND_TYPE_END FROM VEHICLE_FAULTS",
         QStringLiteral("53|3|%1|I100000567890012|1").arg(iso(kDay + 100))},
        {"SELECT EVENT_TYPE, BEGIN_TIME, END_TIME, MAX_SPEED, AVERAGE_SPEED, CARD_NUMBER_DRIVER_BEGIN, "
         "SIMILAR_EVENTS_NUMBER, CND_TYPE_BEGIN, CND_IMS_BEGIN FROM VEHICLE_OVER_SPEED",
         QStringLiteral("7|%1|%2|98|92|I100000567890012|2|1|26").arg(iso(kDay + 500), iso(kDay + 560))},
        {"SELECT OLD_TIME, NEW_TIME, WORKSHOP_NAME, WORKSHOP_ADDRESS, WORKSHOP_CARD_NUMBER, WCN_TYPE, WCN_IMS "
         "FROM VEHICLE_TIME_ADJUST",
         QStringLiteral("%1|%2|Officina Verdi|Via Po 3|W000000000007700|2|26").arg(iso(kDay + 10), iso(kDay + 70))},
        {"SELECT BEGIN_TIME, AVERAGE_SPEED, MAX_SPEED, MIN_SPEED, DETAIL_SPEED FROM VEHICLE_SPEED ORDER BY BEGIN_TIME",
         QStringLiteral("%1|54|59|50|").arg(iso(kDay)) + QStringLiteral("32333435363738393A3B").repeated(6)},
        {"SELECT CONTROL_TYPE, CONTROL_TIME, DP_BEGIN_TIME, DP_END_TIME, CONTROL_CARD_NUMBER, CCN_TYPE, CCN_IMS "
         "FROM VEHICLE_CONTROL_ACTIVITY",
         QStringLiteral("2|%1|%2|%3|C000000000001100|3|26").arg(iso(kDay + 3600), iso(kDay - 86400), iso(kDay))},
        {"SELECT VRN, VIN, LOCK_IN_TIME, LOCK_OUT_TIME, COMPANY_NAME, COMPANY_ADDRESS, COMPANY_CARD_NUMBER, CCN_TYPE, "
         "CCN_IMS FROM VEHICLE_COMPANY_LOCKS",
         QStringLiteral("AB123CD|WDB9634031L123456|%1|null|Trasporti Rossi|Via Roma 1|I000000012345600|4|26").arg(iso(kDay))},
        {"SELECT VRN, ACTIVITY_DATE, ODOMETR_VALUE_AT_MIDNIGHT FROM VEHICLE_CARD_ACTIVITIES",
         QStringLiteral("AB123CD|%1|100000").arg(iso(kDay))},
        {"SELECT HOLDER_SURNAME, HOLDER_FIRST_NAME, FULL_CARD_NUMBER, CARD_EXPIRY_DATE, CARD_INSERTION_TIME, "
         "ODOMETER_AT_INSERTION, CARD_SLOT_NUMBER, CARD_WITHDRAWAL_TIME, ODOMETER_AT_WITHDRAWAL, "
         "PREV_VREGISTRATION_NATION, PREV_VREGISTRATION_NUMBER, PREV_CARD_WITHDRAWAL_TIME, MANUAL_INPUT_FLAG, "
         "FCN_TYPE, FCN_IMS FROM VEHICLE_CARD_IW_DATA",
         QStringLiteral("BIANCHI|MARIO|I100000567890012|2025-12-31T00:00:00Z|%1|123456|0|%2|123500|17|XY987ZZ|%3|1|1|26")
             .arg(iso(kDay + 300), iso(kDay + 4000), iso(kDay - 1000))},
        {"SELECT ENTRY_TIME, DAILY_WP_ID, DAILY_WP_COUNTRY, DAILY_WP_REGION, VEHICLE_ODOMETER_VALUE, FULL_CARD_NUMBER, "
         "FCN_TYPE, FCN_IMS, LATITUDE, LONGITUDE FROM VEHICLE_PLACES",
         QStringLiteral("%1|0|26|0|123456|I100000567890012|1|26|0|0").arg(iso(kDay + 300))},
        {"SELECT ENTRY_TIME, SPECIFIC_CONDITION_TYPE FROM VEHICLE_SPCOND",
         QStringLiteral("%1|1").arg(iso(kDay + 43200))},
    };
    for (const Case &c : cases)
        EXPECT_EQ(row(QLatin1String(c.sql)).toStdString(), c.expected.toStdString()) << c.sql;
    const QString day = iso(kDay);
    // One activity day yields two rows here, and ORDER BY S makes their order predictable. The id
    // difference of 0 ties both to the newest day row, and the literal date shows that kDay is 31
    // January 2016.
    EXPECT_EQ(rows(QStringLiteral("SELECT VEHICLE_CARD_ACTIVITIES_ID - (SELECT MAX(VEHICLE_CARD_ACTIVITIES_ID) FROM "
                                  "VEHICLE_CARD_ACTIVITIES), VRN, S, C, P, A, T, FULL_DATE, SHORT_DATE FROM VEHICLE_ACT "
                                  "ORDER BY S")),
              (QStringList{QStringLiteral("0|AB123CD|0|0|1|0|0|%1|2016-01-31").arg(day),
                           QStringLiteral("0|AB123CD|1|0|1|0|0|%1|2016-01-31").arg(day)}));
    // Every detail row belongs to the download's overview.
    for (const char *t : kVuTables) {
        // The vehicle and the overview itself are not details, so they are skipped. The check
        // counts rows linked to another overview, which means an empty table passes it.
        const QString table = QLatin1String(t);
        if (table == u"VEHICLES" || table == u"VEHICLE_OVERVIEW")
            continue;
        EXPECT_EQ(db().count(table, QStringLiteral("VEHICLE_OVERVIEW_ID <> ") + ov), 0) << t;
    }
}

TEST_F(VuStorage, overlappingDownloadsOfOneVehicleShareItsRows)
{
    // Days 0..6 and 4..10 share days 4, 5 and 6, so the union is 11 days: 11 activity rows and 11
    // * 2 = 22 rows in VEHICLE_ACT. Separate loads of seven days each would have given 14 and 28.
    auto a = load(downloadOf(overviewOf(kVin, kVrn, kDay + 6 * 86400 + 7200), 0, 6), QStringLiteral("a.DDD"));
    // The clock reads day 13 although the last activity is on day 10. This makes the date checked
    // at the end come from the VU time and not from the last day stored.
    auto b = load(downloadOf(overviewOf(kVin, kVrn, kDay + 13 * 86400 + 7200), 4, 10), QStringLiteral("b.DDD"));
    ASSERT_TRUE(a->UpdateVehicleDB(TDateTime(), TACHO_SUCCESSFULL)) << a->failureReason.toStdString();
    ASSERT_TRUE(b->UpdateVehicleDB(TDateTime(), TACHO_SUCCESSFULL)) << b->failureReason.toStdString();

    // The fixture's days repeat the same place and card insertion time; events and controls
    // are the same records in both downloads.
    const std::pair<const char *, int> expected[] = {
        {"VEHICLES", 1}, {"VEHICLE_OVERVIEW", 2}, {"VEHICLE_CARD_ACTIVITIES", 11}, {"VEHICLE_ACT", 22},
        {"VEHICLE_CARD_IW_DATA", 11}, {"VEHICLE_PLACES", 1}, {"VEHICLE_SPCOND", 11}, {"VEHICLE_EVENTS", 1},
        {"VEHICLE_FAULTS", 1}, {"VEHICLE_OVER_SPEED", 1}, {"VEHICLE_TIME_ADJUST", 1}, {"VEHICLE_SPEED", 2},
        {"VEHICLE_CONTROL_ACTIVITY", 1}, {"VEHICLE_COMPANY_LOCKS", 1}, {"VEHICLE_IDENTIFICATION", 1},
        {"VEHICLE_CALIBRATION", 2}, {"DOWNLOAD_INFO", 2}};
    for (const auto &[table, n] : expected)
        EXPECT_EQ(db().count(QLatin1String(table)), n) << table;
    EXPECT_EQ(a->vehicleCardFileRec.vehicles_id, b->vehicleCardFileRec.vehicles_id);
    // The overlapping days now belong to the later download.
    const QString bOverview = QString::number(b->vehicleCardFileRec.vehicleOverview_id);
    // Seven rows are days 4 to 10, including the three that the first download had stored before;
    // that leaves the first download with days 0 to 3.
    EXPECT_EQ(db().count(QStringLiteral("VEHICLE_CARD_ACTIVITIES"), QStringLiteral("VEHICLE_OVERVIEW_ID = ") + bOverview), 7);
    EXPECT_EQ(db().count(QStringLiteral("VEHICLE_CARD_IW_DATA"), QStringLiteral("VEHICLE_OVERVIEW_ID = ") + bOverview), 7);

    // The first download again under another name: rows updated in place, one more record,
    // and the latest download date does not go back.
    auto again = load(downloadOf(overviewOf(kVin, kVrn, kDay + 6 * 86400 + 7200), 0, 6), QStringLiteral("a2.DDD"));
    ASSERT_TRUE(again->UpdateVehicleDB(TDateTime(), TACHO_SUCCESSFULL));
    // The same table of counts serves twice: importing known data again may add a download record,
    // from 2 to 3, and nothing else.
    for (const auto &[table, n] : expected)
        EXPECT_EQ(db().count(QLatin1String(table)), QLatin1String(table) == u"DOWNLOAD_INFO" ? 3 : n) << table;
    // The repeated file carries the clock of day 6, which is older than day 13, so the stored date
    // must stay as it was.
    EXPECT_EQ(row(QStringLiteral("SELECT ULTIMO_DOWNLOAD FROM VEHICLES")), iso(kDay + 13 * 86400 + 7200));
}

TEST_F(VuStorage, vehicleIdentityAndArchiveFolderComeFromTheFileSafely)
{
    // One VIN takes three forms: the vehicle register's, the overview's and the folder's. They
    // differ, so each has its own expected value.
    struct Case {
        std::string vin, vrn;
        const char *registerVin, *overviewVin, *folder;
    };
    // The register keeps dots and the overview cuts the VIN at the first one: WDB96.4031L123456
    // becomes WDB96. An apostrophe is dropped from both columns but kept in the folder. Folder
    // names replace slash, backslash, colon, bar and angle brackets by an underscore and pad the
    // plate to 13 characters, so ../../x becomes .._.._x______ and cannot lead out of the archive.
    const Case cases[] = {
        {"WDB9634031L12345.", "AB123CD", "WDB9634031L12345.", "WDB9634031L12345", "AB123CD______,WDB9634031L12345"},
        {"WDB96.4031L123456", "AB123CDEFGHIJ", "WDB96.4031L123456", "WDB96", "AB123CDEFGHIJ,WDB96"},
        {"WDB'634031L123456", "AB123CD", "WDB634031L123456", "WDB634031L123456", "AB123CD______,WDB'634031L123456"},
        {"VIN/../../ESCAPE", "../../x", "VIN/../../ESCAPE", "VIN/", ".._.._x______,VIN_"},
        {"ESC/..\\..\\X", "..", "ESC/..\\..\\X", "ESC/", "..___________,ESC_"},
        {"C:\\WINDOWS", "A|B<C>D", "C:\\WINDOWS", "C:\\WINDOWS", "A_B_C_D______,C__WINDOWS"},
    };
    for (const Case &c : cases) {
        // Rows of the previous vehicle would make the single-row queries below ambiguous.
        db().wipe();
        auto f = load(downloadOf(overviewOf(c.vin, c.vrn, kDay + 7200), 0, 0));
        ASSERT_TRUE(f->UpdateVehicleDB(TDateTime(), TACHO_SUCCESSFULL)) << c.vin;
        EXPECT_EQ(row(QStringLiteral("SELECT VEHICLE_IDENTIFICATION_NUMBER FROM VEHICLES")).toStdString(), c.registerVin);
        EXPECT_EQ(row(QStringLiteral("SELECT VEHICLE_IDENTIFICATION_NUMBER FROM VEHICLE_OVERVIEW")).toStdString(),
                  c.overviewVin);
        // The folder is plate and VIN, then year and month; January is written as 1, without a
        // leading zero.
        const QString expected = db().backupDir + QStringLiteral("/Veicoli/") + QLatin1String(c.folder) +
                                 QStringLiteral("/2016/1/vu.DDD");
        EXPECT_EQ(row(QStringLiteral("SELECT FNAME_DST FROM DOWNLOAD_INFO")).toStdString(), expected.toStdString()) << c.vin;
        // The path in the record, the path kept by the object and the file on disk have to agree,
        // and the copy must match the source byte for byte.
        EXPECT_EQ(f->archivedCopy.toStdString(), expected.toStdString());
        EXPECT_EQ(readWholeFile(expected), readWholeFile(f->vehicleCardFileRec.fullFileName)) << c.vin;
    }
}

TEST_F(VuStorage, companyLockRowHoldsTheLatestLock)
{
    struct Case {
        const char *name;
        std::vector<Buf> locks;
        QString expected;
    };
    // A download without locks still gives one row of nulls, empty texts and zeros, so that the
    // vehicle has a row to point to. In the last case Gamma stands second in the file, so neither
    // the first nor the last position gives the right answer: the lock-in time 10 days before kDay
    // beats 100 and 300 days.
    const Case cases[] = {
        {"no lock", {}, QStringLiteral("null|null|||0|0")},
        {"one closed", {lockRecord(kDay - 86400 * 9, kDay - 86400 * 3, "Alfa")},
         QStringLiteral("%1|%2|Alfa|I000000012345600|4|26").arg(iso(kDay - 86400 * 9), iso(kDay - 86400 * 3))},
        {"three, the latest still open",
         {lockRecord(kDay - 86400 * 300, kDay - 86400 * 200, "Alfa"), lockRecord(kDay - 86400 * 10, 0xFFFFFFFF, "Gamma"),
          lockRecord(kDay - 86400 * 100, kDay - 86400 * 20, "Beta")},
         QStringLiteral("%1|null|Gamma|I000000012345600|4|26").arg(iso(kDay - 86400 * 10))},
    };
    for (const Case &c : cases) {
        db().wipe();
        auto f = load(downloadOf(overviewOf(kVin, kVrn, kDay + 7200, c.locks), 0, 0));
        ASSERT_TRUE(f->UpdateVehicleDB(TDateTime(), TACHO_SUCCESSFULL)) << c.name;
        // Comparing the whole list, not just the first row, also proves that three locks leave a
        // single row.
        EXPECT_EQ(rows(QStringLiteral("SELECT LOCK_IN_TIME, LOCK_OUT_TIME, COMPANY_NAME, COMPANY_CARD_NUMBER, CCN_TYPE, "
                                      "CCN_IMS FROM VEHICLE_COMPANY_LOCKS")),
                  QStringList{c.expected})
            << c.name;
        // The join finds a row only if the vehicle's lock id really exists, which holds for the
        // placeholder row as well.
        EXPECT_EQ(db().count(QStringLiteral("VEHICLES V JOIN VEHICLE_COMPANY_LOCKS L "
                                            "ON L.VEHICLE_COMPANY_LOCKS_ID = V.VEHICLE_COMPANY_LOCKS_ID")),
                  1)
            << c.name;
    }
}

TEST_F(VuStorage, downloadRecordFollowsTheSettings)
{
    // The first four switches decide whether activities, events, speed and technical data are
    // counted in the record; noFirma sets its CHK_FIRMA_DISABLED column.
    struct Case {
        bool attivita, eventi, speed, tecnici, noFirma;
        int info;
        const char *expected; // VU_OVERVIEW .. VU_TECHNICAL_DATA, DOWNLOAD_STATE, CHK_FIRMA_DISABLED
    };
    // The overview is counted in every case. With activities switched on the number is 3, one for
    // each day in the file, and a switch that is off gives 0 although the block is there. A
    // signature failure is recorded as state 201 and does not stop the import.
    const Case cases[] = {
        {false, false, false, false, false, TACHO_SUCCESSFULL, "1|0|0|0|0|0|0"},
        {true, true, true, true, false, TACHO_SUCCESSFULL, "1|3|1|1|1|0|0"},
        {true, false, false, true, true, TACHO_SUCCESSFULL, "1|3|0|0|1|0|1"},
        {false, true, true, false, false, TACHO_SIGNATURE_FAILURE1, "1|0|1|1|0|201|0"},
    };
    for (const Case &c : cases) {
        db().wipe();
        // ActiveUser is shared global state that the import reads, so it has to be set before
        // UpdateVehicleDB runs. The uid comes back as UTENTI_ID.
        ActiveUser.VU_Attivita = c.attivita;
        ActiveUser.VU_Eventi = c.eventi;
        ActiveUser.VU_Speed = c.speed;
        ActiveUser.VU_Datitecnici = c.tecnici;
        ActiveUser.VU_NoFirma = c.noFirma;
        ActiveUser.uid = 7;
        auto f = load(standardDownload(3));
        ASSERT_TRUE(f->UpdateVehicleDB(TDateTime(), c.info));
        EXPECT_EQ(row(QStringLiteral("SELECT VU_OVERVIEW, VU_ACTIVITIES, VU_EVENTS_FAULTS, VU_DETAILED_SPEED, "
                                     "VU_TECHNICAL_DATA, DOWNLOAD_STATE, CHK_FIRMA_DISABLED FROM DOWNLOAD_INFO"))
                      .toStdString(),
                  c.expected);
        // The data are stored whatever the counters say.
        EXPECT_EQ(db().count(QStringLiteral("VEHICLE_SPEED")), 2);
    }
    // No wipe happens here, so the record of the last case is still in the table. The new file
    // name tre.DDD lets the query below pick out its own row; the uid is still 7 from the loop.
    ActiveUser.VU_Attivita = ActiveUser.VU_Eventi = ActiveUser.VU_Speed = ActiveUser.VU_Datitecnici = false;
    auto f = load(standardDownload(3), QStringLiteral("tre.DDD"));
    // Path and hash are taken before the import, so the record is compared with what decoding
    // produced.
    const QString hash = f->vehicleCardFileRec.fileHash, src = f->vehicleCardFileRec.fullFileName;
    ASSERT_TRUE(f->UpdateVehicleDB(TDateTime(), TACHO_SUCCESSFULL));
    // Three days give an activity range from kDay to kDay + 2 * 86400, both midnights, while the
    // download time is 02:00 of the last day. The driver columns stay null for a vehicle.
    EXPECT_EQ(row(QStringLiteral("SELECT FNAME_SRC, FILE_HASH, UTENTI_ID, DOWNLOAD_DATETIME, VU_VRN, VU_VIN, "
                                 "VU_ACT_BEGIN, VU_ACT_END, DRIVERS_ID, CD_CARD_NUMBER FROM DOWNLOAD_INFO "
                                 "WHERE FNAME_SRC LIKE '%tre.DDD'")),
              QStringLiteral("%1|%2|7|%3|AB123CD|WDB9634031L123456|%4|%5|null|null")
                  .arg(src, hash, iso(standardTime(3)), iso(kDay), iso(kDay + 2 * 86400)));
}

TEST_F(VuStorage, failureInTheMiddleLeavesOnlyTheFailureRecord)
{
    struct Case { const char *table, *check; };
    // Each check breaks the import at a different depth. The special condition of day d is at
    // noon, so 31 January and 1 February pass and 2 February is refused, after two whole days have
    // been written. DOWNLOAD_STATE = 300 refuses the record of a successful import, whose state is
    // 0.
    const Case cases[] = {
        {"VEHICLE_SPEED", "VRN IS NULL"},                // among the overview's details
        {"VEHICLE_ACT", "VRN IS NULL"},                  // inside the stored procedure, first day
        {"VEHICLE_SPCOND", "ENTRY_TIME < '2016-02-02'"}, // third day, last step of a day
        {"DOWNLOAD_INFO", "DOWNLOAD_STATE = 300"},       // the download record: its copy is already made
        {"VEHICLES", "ULTIMO_DOWNLOAD IS NULL"},         // after the download record
    };
    for (const Case &c : cases) {
        db().wipe();
        auto f = load(standardDownload(3));
        {
            // The inner block limits the constraint to the import; it is gone before the failure
            // record is written below, which the DOWNLOAD_INFO and VEHICLES cases depend on.
            BrokenTable broken(db(), QLatin1String(c.table), QLatin1String(c.check));
            EXPECT_FALSE(f->UpdateVehicleDB(TDateTime(), TACHO_SUCCESSFULL)) << c.table;
        }
        EXPECT_FALSE(f->failureReason.isEmpty()) << c.table;
        // The copy's path is cleared even where the copy had already been made, and the list of
        // the unit's copies must no longer be attached to the object.
        EXPECT_TRUE(f->archivedCopy.isEmpty()) << c.table;
        EXPECT_EQ(f->vuUnitCopies, nullptr);
        // What the pipeline does next.
        TDateTime when;
        // Called with an empty time that it fills in from the VU clock, checked at the end of the
        // loop. The commit after it keeps the record.
        ASSERT_TRUE(f->UpdateVehiclesDownloadInfo(when, TACHO_DB_UPDATE_ERROR)) << c.table;
        db().tdm->Transaction1().commitRetaining();

        EXPECT_EQ(vuRows(), 0) << c.table;
        // Exactly one record, with state 300, an empty copy path and the plate from the overview,
        // so the failed file can still be recognised.
        EXPECT_EQ(rows(QStringLiteral("SELECT DOWNLOAD_STATE, FNAME_DST, VU_VRN FROM DOWNLOAD_INFO")),
                  QStringList{QStringLiteral("300||AB123CD")})
            << c.table;
        // Matters most for the last two cases, where the copy was made before the failure and has
        // to be deleted again.
        EXPECT_TRUE(db().backupFiles().isEmpty()) << c.table;
        EXPECT_EQ(when, UnixToDateTime(standardTime(3)));
    }
    // The archive works normally afterwards.
    auto f = load(standardDownload(3), QStringLiteral("dopo.DDD"));
    // Reuses the database after the last failure with its constraint dropped, to show that no
    // broken transaction or leftover state blocks the next import.
    EXPECT_TRUE(f->UpdateVehicleDB(TDateTime(), TACHO_SUCCESSFULL)) << f->failureReason.toStdString();
    EXPECT_EQ(db().count(QStringLiteral("VEHICLE_CARD_ACTIVITIES")), 3);
}

TEST_F(VuStorage, refusedFileRecordOutsideAUnitOfWork)
{
    // The pipeline records refused files on their own: an invalid file keeps its copy, a
    // failed storage none, and a record that cannot be written leaves no copy behind.
    struct Case { int code; bool broken; bool written; bool copied; };
    const Case cases[] = {{TACHO_FILE_INVALID, false, true, true},
                          {TACHO_DB_UPDATE_ERROR, false, true, false},
                          {TACHO_FILE_INVALID, true, false, false}};
    for (const Case &c : cases) {
        db().wipe();
        auto f = load(standardDownload());
        TDateTime when;
        bool written = false;
        {
            // Created only for the broken case, and destroyed at the end of the block, after the
            // commit, so the constraint is dropped before the results are read.
            std::unique_ptr<BrokenTable> broken;
            if (c.broken)
                broken = std::make_unique<BrokenTable>(db(), QStringLiteral("DOWNLOAD_INFO"), QStringLiteral("FILE_HASH IS NULL"));
            written = f->UpdateVehiclesDownloadInfo(when, c.code);
            db().tdm->Transaction1().commitRetaining();
        }
        EXPECT_EQ(written, c.written) << c.code;
        EXPECT_EQ(db().backupFiles().size(), c.copied ? 1 : 0) << c.code;
        // The object's path and the file on disk must tell the same story: a path exactly when a
        // copy exists.
        EXPECT_EQ(f->archivedCopy.isEmpty(), !c.copied) << c.code;
        if (c.written) {
            // With a storage failure archivedCopy is empty, so the expected text is the code
            // followed by a bare separator.
            EXPECT_EQ(row(QStringLiteral("SELECT DOWNLOAD_STATE, FNAME_DST FROM DOWNLOAD_INFO")),
                      QString::number(c.code) + u'|' + f->archivedCopy);
        }
    }
}

TEST_F(VuStorage, downloadWithoutOverviewStoresNothing)
{
    // Detection lets only downloads that begin with an overview through; without one the
    // vehicle would be unknown.
    auto f = load(standardDownload());
    // Removed after decoding, since the decoder would not produce such an object from a file.
    f->VuOverview.reset();
    EXPECT_FALSE(f->UpdateVehicleDB(TDateTime(), TACHO_SUCCESSFULL));
    EXPECT_FALSE(f->failureReason.isEmpty());
    EXPECT_EQ(vuRows(), 0);
    // UpdateVehicleDB writes no failure record itself; recording a refused file is a separate
    // call.
    EXPECT_EQ(db().count(QStringLiteral("DOWNLOAD_INFO")), 0);
    EXPECT_TRUE(db().backupFiles().isEmpty());
}

TEST_F(VuStorage, archiveCopyNeverReplacesAnotherFile)
{
    // Must be the very folder the import builds for this vehicle and month, otherwise the two
    // files would not meet.
    const QString folder = db().backupDir + QStringLiteral("/Veicoli/AB123CD______,WDB9634031L123456/2016/1");
    QDir().mkpath(folder);
    QFile other(folder + QStringLiteral("/vu.DDD"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("another download");
    // Closed before the import, so that the foreign content is on disk when the name is found
    // taken.
    other.close();

    auto f = load(standardDownload());
    ASSERT_TRUE(f->UpdateVehicleDB(TDateTime(), TACHO_SUCCESSFULL));
    EXPECT_EQ(readWholeFile(folder + QStringLiteral("/vu.DDD")), QByteArray("another download"));
    // The taken name gets the suffix _1 before the extension, and the record names the file
    // actually written, not the one first wanted.
    EXPECT_EQ(row(QStringLiteral("SELECT FNAME_DST FROM DOWNLOAD_INFO")), folder + QStringLiteral("/vu_1.DDD"));
    EXPECT_EQ(readWholeFile(folder + QStringLiteral("/vu_1.DDD")), readWholeFile(f->vehicleCardFileRec.fullFileName));

    // With copies switched off nothing is copied and the record names no copy.
    db().wipe();
    // Switched off after the wipe, which also clears the copies of the first half; otherwise the
    // check for an empty backup folder would find them.
    ActiveUser.BackupDisabled = true;
    auto g = load(standardDownload(), QStringLiteral("senza.DDD"));
    ASSERT_TRUE(g->UpdateVehicleDB(TDateTime(), TACHO_SUCCESSFULL));
    EXPECT_EQ(row(QStringLiteral("SELECT FNAME_DST FROM DOWNLOAD_INFO")), QString());
    EXPECT_TRUE(g->archivedCopy.isEmpty());
    EXPECT_TRUE(db().backupFiles().isEmpty());
}

TEST_F(VuStorage, recordChoicesOfTheDownload)
{
    auto f = load(standardDownload());
    // Calibrations: the greatest old time wins, the later of equals.
    auto &cal = f->VuTechnicalData->vuCalibrations;
    // Copied by value because assign() must not be given a reference to an element of the vector
    // it is refilling.
    const TVuCalibrationRecord firstCalibration = cal.front();
    cal.assign(3, firstCalibration);
    // The second and third records tie on kDay - 100. Purposes 1, 2 and 3 tell them apart, so the
    // expected 3 shows that the later one wins.
    const uint32_t times[] = {kDay - 500, kDay - 100, kDay - 100};
    for (size_t i = 0; i < 3; ++i) {
        cal[i].oldTimeValue = times[i];
        cal[i].calibrationPurpose = uint8_t(i + 1);
    }
    // The column is a signed 32-bit integer, so 0xFFFFFFFE, which is 4294967294, is stored as -2.
    // The month and year bytes are read by their hexadecimal digits, month first: 0x12 and 0x05
    // give 1205.
    f->VuTechnicalData->vuSerialNumber.serialNumber = 0xFFFFFFFEu;
    f->VuTechnicalData->vuSerialNumber.date_Month = 0x12;
    f->VuTechnicalData->vuSerialNumber.date_Year = 0x05;
    // A card still inserted (no withdrawal) is not stored; an expiry the card does not hold is null.
    auto &iw = f->VuActivities.front()->vuCardIWData;
    // Both are copies made before the list grows, so changing them leaves the original record as
    // it was.
    TVuCardIWRecord stillInserted = iw.front(), badExpiry = iw.front();
    stillInserted.cardWithdrawalTime = 0;
    // A minute later than the first record, kDay + 360 instead of kDay + 300, so the row has a key
    // of its own. 30 February is a date no calendar holds.
    badExpiry.cardInsertionTime += 60;
    badExpiry.cardExpiryDate = TDatef{2025, 2, 30};
    iw.push_back(stillInserted);
    iw.push_back(badExpiry);

    ASSERT_TRUE(f->UpdateVehicleDB(TDateTime(), TACHO_SUCCESSFULL));
    EXPECT_EQ(rows(QStringLiteral("SELECT CALIBRATION_PURPOSE, OLD_TIME_VALUE FROM VEHICLE_CALIBRATION")),
              QStringList{QStringLiteral("3|") + iso(kDay - 100)});
    EXPECT_EQ(row(QStringLiteral("SELECT SERIALNUMBER, DATA_ANNO_MESE FROM VEHICLE_IDENTIFICATION")),
              QStringLiteral("-2|1205"));
    EXPECT_EQ(rows(QStringLiteral("SELECT CARD_INSERTION_TIME, CARD_EXPIRY_DATE FROM VEHICLE_CARD_IW_DATA "
                                  "ORDER BY CARD_INSERTION_TIME")),
              (QStringList{iso(kDay + 300) + QStringLiteral("|2025-12-31T00:00:00Z"), iso(kDay + 360) + QStringLiteral("|null")}));
    // A key column left null still matches on the next import.
    ASSERT_TRUE(f->UpdateVehicleDB(TDateTime(), TACHO_SUCCESSFULL));
    // In SQL null never equals null, so a plain comparison on the null expiry would miss the row
    // and insert a third one.
    EXPECT_EQ(db().count(QStringLiteral("VEHICLE_CARD_IW_DATA")), 2);
}

TEST_F(VuStorage, secondGenerationPositions)
{
    struct Case { uint32_t latitude24; const char *place, *gnss; };
    // Latitudes are signed 24-bit numbers. 0x0A1B2C is 662316; 0xF00000 has the top bit set, so
    // 15728640 - 16777216 gives -1048576. With latitude 0 the place stores 0 for both coordinates,
    // while the GNSS record is still stored with its own longitude.
    const Case cases[] = {
        {0x0A1B2C, "662316|74565", "662316|256|2|200123"},
        {0xF00000, "-1048576|74565", "-1048576|256|2|200123"},
        {0, "0|0", "0|256|2|200123"}, // a place without a position stores none
    };
    for (const Case &c : cases) {
        db().wipe();
        auto f = load(cat({overview2(), activities2(0x32, kDay + 43200, c.latitude24), detailedSpeed2()}));
        ASSERT_TRUE(f->UpdateVehicleDB(TDateTime(), TACHO_SUCCESSFULL)) << f->failureReason.toStdString();
        EXPECT_EQ(row(QStringLiteral("SELECT LATITUDE, LONGITUDE FROM VEHICLE_PLACES")).toStdString(), c.place);
        EXPECT_EQ(row(QStringLiteral("SELECT LATITUDE, LONGITUDE, GNSS_ACC, VEHICLE_ODOMETER_VALUE FROM VEHICLE_GNSS"))
                      .toStdString(),
                  c.gnss);
        // The entry time and the GNSS time are the same instant, 03:00 of kDay, so one argument
        // fills both places.
        EXPECT_EQ(row(QStringLiteral("SELECT ENTRY_TIME, GNSS_TIME, FULL_CARD_NUMBER1, FCN_TYPE1, FCN_IMS1 FROM VEHICLE_GNSS")),
                  QStringLiteral("%1|%1|F100000000000100|1|17").arg(iso(kDay + 10800)));
    }
    // The counts after the loop look at the last case alone, because each round starts with a
    // wipe.
    EXPECT_EQ(db().count(QStringLiteral("VEHICLE_ACT")), 3);
    // The day's two insertion records differ only in the manual input flag: one row.
    EXPECT_EQ(db().count(QStringLiteral("VEHICLE_CARD_IW_DATA")), 1);
    EXPECT_EQ(db().count(QStringLiteral("VEHICLE_SPEED")), 3);
}

TEST_F(VuStorage, identificationOfTheVersion2UnitsKeepsItsLongApprovalNumber)
{
    // A file with an overview and technical data but no activities is enough to fill the
    // identification row. The plate expected below is the one in overview2, not kVrn.
    auto f = load(cat({overview2(), technical2(0x35, 1, 252, true, kIdentificationV2Size)}));
    ASSERT_TRUE(f->UpdateVehicleDB(TDateTime(), TACHO_SUCCESSFULL)) << f->failureReason.toStdString();
    EXPECT_EQ(row(QStringLiteral("SELECT VRN, PARTNUMBER, SERIALNUMBER, SOFTWARE_VERSION, MANUFACTURINGDATE, "
                                 "APPRUVALNUMBER, GENERATION, ABILITY FROM VEHICLE_IDENTIFICATION")),
              QStringLiteral("FR-123-AB|PN-0001|4242|0104|%1|%2|0|0")
                  .arg(iso(kDay - 86400 * 500), QLatin1String(kLongApprovalNumber)));
}

TEST_F(VuStorage, progressNamesEachStep)
{
    RecordingProgressSink sink;
    // The sink is a local object, so it is unregistered below before it goes out of scope.
    setProgressSink(&sink);
    auto f = load(standardDownload(2));
    {
        ProgressGuard progress(QStringLiteral("Importazione"), QStringLiteral("vu.DDD"), QString());
        ASSERT_TRUE(f->UpdateVehicleDB(TDateTime(), TACHO_SUCCESSFULL));
    }
    setProgressSink(nullptr);
    QStringList infos;
    // The prefix "info " has five characters. Entries with nothing after it are skipped, and
    // mid(5) leaves the bare step name.
    for (const QString &e : sink.events)
        if (e.startsWith(QStringLiteral("info ")) && e.size() > 5)
            infos << e.mid(5);
    // The steps announced for one day, in order. The GNSS step is named even for this
    // first-generation download.
    const QStringList day = {QStringLiteral("Attività giornaliere"), QStringLiteral("Attività dei lettori"),
                             QStringLiteral("Inserimenti ed estrazioni delle carte"), QStringLiteral("Luoghi"),
                             QStringLiteral("Posizioni GNSS"),
                             QStringLiteral("Condizioni particolari")};
    // The overview's details come first, with the events step named both before and after the
    // calibrations, and then the day's steps twice because the download holds two days. The
    // comparison is exact, so a new, moved or repeated step changes the result.
    const QStringList expected =
        QStringList{QStringLiteral("Eventi"), QStringLiteral("Tarature"), QStringLiteral("Eventi"),
                    QStringLiteral("Anomalie"), QStringLiteral("Eccessi di velocità"),
                    QStringLiteral("Regolazioni dell'orario"), QStringLiteral("Velocità dettagliata"),
                    QStringLiteral("Controlli"), QStringLiteral("Blocchi aziendali")} +
        day + day;
    EXPECT_EQ(infos, expected);
}

} // namespace
