// Storing only what is new: a sequence of overlapping downloads imported with rows compared
// against the archive must leave every table exactly as the same sequence does when every
// row goes through its update-or-insert (rows, values and keys), also over stored rows that
// differ only by a trailing blank, a null, or a key held by two rows. A download stored again
// sends no row at all.

#include "StorageFixture.h"

#include "storage/StoredRows.h"
#include "tacho/card/CardEFs.h"
#include "tacho/vu/VuObjects.h"
#include "../tacho/vu/VuFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <map>

namespace {

const char *const cardTables[] = {"DRIVERS",       "DRIVERS_CARD",  "DRIVER_ACT",          "DRIVER_EVENTS",
                                  "DRIVER_FAULTS", "DRIVER_PLACES", "DRIVER_USEDVEHICLES", "DRIVER_SPCOND",
                                  "DOWNLOAD_INFO"};
const char *const vuTables[] = {
    "VEHICLES", "VEHICLE_OVERVIEW", "VEHICLE_CARD_ACTIVITIES", "VEHICLE_ACT", "VEHICLE_CARD_IW_DATA",
    "VEHICLE_PLACES", "VEHICLE_GNSS", "VEHICLE_SPCOND", "VEHICLE_EVENTS", "VEHICLE_FAULTS", "VEHICLE_OVER_SPEED",
    "VEHICLE_SPEED", "VEHICLE_COMPANY_LOCKS", "VEHICLE_CONTROL_ACTIVITY", "VEHICLE_TIME_ADJUST",
    "VEHICLE_IDENTIFICATION", "VEHICLE_CALIBRATION", "DOWNLOAD_INFO"};

class StoredRowsTest : public StorageTest {
protected:
    void TearDown() override { StoredRows::setWriteEveryRow(false); }

    static void exec(const QString &sql)
    {
        db().tdm->creaQuery(sql)->execute();
        db().tdm->Transaction1().commitRetaining();
    }

    // Every row of the tables, keys included, in key order; each column named, null apart
    // from empty text. The import's own clock (DOWNLOAD_INFO.OP_DATE) is left out.
    using TableDump = std::map<QString, QStringList>;
    template <size_t N>
    static TableDump dump(const char *const (&tables)[N])
    {
        TableDump out;
        for (const char *t : tables) {
            const QString table = QLatin1String(t);
            auto q = db().tdm->creaQuery(QStringLiteral("SELECT * FROM %1 ORDER BY %1_ID").arg(table));
            q->execute();
            while (q->next()) {
                QStringList cols;
                for (int i = 0; i < q->columnCount(); ++i) {
                    if (q->columnName(i) == u"OP_DATE")
                        continue;
                    cols << q->columnName(i) + u'=' +
                                (q->isNull(i) ? QStringLiteral("<null>") : u'[' + q->asText(i) + u']');
                }
                out[table] << cols.join(u'|');
            }
        }
        return out;
    }

    // The tables emptied and their keys restarted, so that both ways number rows alike.
    template <size_t N>
    static void restart(const char *const (&tables)[N])
    {
        db().wipe();
        for (const char *t : tables)
            ASSERT_TRUE(db().tdm->SetGenerator(QStringLiteral("GEN_%1_ID").arg(QLatin1String(t)), 0)) << t;
        db().tdm->Transaction1().commitRetaining();
    }

    // Runs the steps once with every row written and once with rows compared: both must
    // leave the same tables.
    template <size_t N>
    static void expectSameBothWays(const char *const (&tables)[N], const std::function<void()> &steps)
    {
        TableDump every, compared;
        for (bool everyRow : {true, false}) {
            SCOPED_TRACE(everyRow ? "every row" : "rows compared");
            restart(tables);
            StoredRows::setWriteEveryRow(everyRow);
            steps();
            StoredRows::setWriteEveryRow(false);
            (everyRow ? every : compared) = dump(tables);
        }
        for (const char *t : tables) {
            const QString table = QLatin1String(t);
            EXPECT_EQ(every[table].join(u'\n').toStdString(), compared[table].join(u'\n').toStdString()) << t;
        }
    }

    std::unique_ptr<TTachoFile> card(int sample, const QString &name)
    {
        const QString path = files.path() + u'/' + name;
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(anonCard(sample), path));
        auto f = decodeDownload(path);
        EXPECT_TRUE(f);
        return f;
    }

    std::unique_ptr<TTachoFile> vu(const Buf &bytes, const QString &name)
    {
        const QString path = files.path() + u'/' + name;
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size()));
        out.close();
        auto f = decodeDownload(path);
        EXPECT_TRUE(f);
        return f;
    }

    QTemporaryDir files;
};

// Rows the archive holds that the imports themselves would not have left: a value with a
// trailing blank (also in a key column), a null, and a key held by two rows that differ.
void disturbStoredCardRows()
{
    auto run = [](const char *sql) {
        dm->creaQuery(QLatin1String(sql))->execute();
        dm->Transaction1().commitRetaining();
    };
    run("UPDATE DRIVER_EVENTS SET VRI = VRI || ' ' WHERE DRIVER_EVENTS_ID = (SELECT MAX(DRIVER_EVENTS_ID) FROM DRIVER_EVENTS)");
    run("UPDATE DRIVER_PLACES SET DAILY_WP_REGION = NULL WHERE DRIVER_PLACES_ID = (SELECT MAX(DRIVER_PLACES_ID) FROM DRIVER_PLACES)");
    run("UPDATE DRIVER_USEDVEHICLES SET VIN = VIN || ' ' WHERE DRIVER_USEDVEHICLES_ID = "
        "(SELECT MAX(DRIVER_USEDVEHICLES_ID) FROM DRIVER_USEDVEHICLES)");
    run("INSERT INTO DRIVER_ACT (DRIVERS_ID, DRIVERS_CARD_ID, SHORT_DATE, FULL_DATE, S, C, P, A, T, MATCH_FIELD) "
        "SELECT FIRST 1 DRIVERS_ID, DRIVERS_CARD_ID, SHORT_DATE, FULL_DATE, S, C, P, 3 - A, T, MATCH_FIELD "
        "FROM DRIVER_ACT ORDER BY FULL_DATE DESC, DRIVER_ACT_ID DESC");
    run("UPDATE DRIVER_ACT SET C = 1 - C WHERE DRIVER_ACT_ID = (SELECT MIN(DRIVER_ACT_ID) FROM DRIVER_ACT "
        "WHERE FULL_DATE = (SELECT MAX(FULL_DATE) FROM DRIVER_ACT))");
}

TEST_F(StoredRowsTest, overlappingCardDownloadsLeaveWhatEveryRowWouldLeave)
{
    SKIP_WITHOUT_SAMPLES();
    // A second- and a first-generation card, each: the first 60 % of its days, then (after
    // the archive was disturbed) the last 60 %, the same again under another name, and again
    // with an activity, an event's vehicle and a place's odometer changed.
    expectSameBothWays(cardTables, [&] {
        for (int sample : {3, 0}) {
            SCOPED_TRACE(sample);
            auto early = card(sample, QStringLiteral("early.DDD"));
            auto late = card(sample, QStringLiteral("late.DDD"));
            auto again = card(sample, QStringLiteral("again.DDD"));
            auto changed = card(sample, QStringLiteral("changed.DDD"));
            ASSERT_TRUE(early && late && again && changed);
            keepDays(*early, true);
            for (TTachoFile *f : {late.get(), again.get(), changed.get()})
                keepDays(*f, false);
            for (TEF_Driver_Activity_Data *ef : {changed->EF_Driver_Activity_Data.get(),
                                                 static_cast<TEF_Driver_Activity_Data *>(changed->EF_Driver_Activity_Data2.get())})
                if (ef && !ef->activityDailyRecords.empty() && !ef->activityDailyRecords.back().activityChangeInfos.empty()) {
                    auto &c = ef->activityDailyRecords.back().activityChangeInfos.front();
                    c.activity = uint8_t((c.activity + 1) % 4);
                }
            if (changed->EF_Events_Data)
                for (auto &group : changed->EF_Events_Data->cardEventRecords)
                    for (auto &r : group)
                        r.eventVehicleRegistration.vehicleRegistrationNumber.vehicleRegNumber[0] = 'Z';
            if (changed->EF_Places && !changed->EF_Places->placeRecords.empty())
                changed->EF_Places->placeRecords.front().vehicleOdometerValue += 7;

            ASSERT_TRUE(early->UpdateDriverCardDB(TDateTime(), TACHO_SUCCESSFULL)) << early->failureReason.toStdString();
            disturbStoredCardRows();
            for (TTachoFile *f : {late.get(), again.get(), changed.get()})
                ASSERT_TRUE(f->UpdateDriverCardDB(TDateTime(), TACHO_SUCCESSFULL)) << f->failureReason.toStdString();
        }
    });
    EXPECT_GT(db().count(QStringLiteral("DRIVER_ACT")), 1000);
}

TEST_F(StoredRowsTest, overlappingVuDownloadsLeaveWhatEveryRowWouldLeave)
{
    // Days 0-3, then (after the archive was disturbed) days 2-6 of a later download, the same
    // again under another name, and a busier one of days 5-8.
    auto download = [](uint32_t now, int first, int last) {
        Buf all = overview1(1, 1, now);
        for (int d = first; d <= last; ++d) {
            std::vector<uint16_t> changes;
            for (uint16_t m = 0; m < 1440; m += 120)
                changes.push_back(uint16_t(((m / 120 % 4) << 11) | m));
            const Buf a = activities1(kDay + 86400u * d + 43200, 100000 + 100 * d, changes, 2, 2, 2);
            all.insert(all.end(), a.begin(), a.end());
        }
        return cat({all, eventsFaults1(2, 3, 2, 1), detailedSpeed1(30), technical1()});
    };
    expectSameBothWays(vuTables, [&] {
        auto first = vu(download(kDay + 4 * 86400, 0, 3), QStringLiteral("first.DDD"));
        auto later = vu(download(kDay + 7 * 86400, 2, 6), QStringLiteral("later.DDD"));
        auto again = vu(download(kDay + 7 * 86400, 2, 6), QStringLiteral("again.DDD"));
        auto busier = vu(download(kDay + 9 * 86400, 5, 8), QStringLiteral("busier.DDD"));
        ASSERT_TRUE(first && later && again && busier);
        ASSERT_TRUE(first->UpdateVehicleDB(TDateTime(), TACHO_SUCCESSFULL)) << first->failureReason.toStdString();
        for (const char *sql :
             {"UPDATE VEHICLE_SPEED SET DETAIL_SPEED = DETAIL_SPEED || ' ' WHERE VEHICLE_SPEED_ID = "
              "(SELECT MIN(VEHICLE_SPEED_ID) FROM VEHICLE_SPEED)",
              "UPDATE VEHICLE_PLACES SET DAILY_WP_REGION = NULL",
              "INSERT INTO VEHICLE_EVENTS (VEHICLE_OVERVIEW_ID, VRN, EVENT_TYPE, BEGIN_TIME, END_TIME, "
              "SIMILAR_EVENTS_NUMBER) SELECT FIRST 1 VEHICLE_OVERVIEW_ID, VRN, EVENT_TYPE, BEGIN_TIME, END_TIME, 99 "
              "FROM VEHICLE_EVENTS ORDER BY VEHICLE_EVENTS_ID",
              "INSERT INTO VEHICLE_ACT (VEHICLE_CARD_ACTIVITIES_ID, VEHICLE_OVERVIEW_ID, VRN, FULL_DATE, S, C, P, A, T, "
              "SHORT_DATE) SELECT FIRST 1 VEHICLE_CARD_ACTIVITIES_ID, VEHICLE_OVERVIEW_ID, VRN, FULL_DATE, S, 1 - C, P, "
              "A, T, SHORT_DATE FROM VEHICLE_ACT ORDER BY FULL_DATE DESC"})
            exec(QLatin1String(sql));
        for (TTachoFile *f : {later.get(), again.get(), busier.get()})
            ASSERT_TRUE(f->UpdateVehicleDB(TDateTime(), TACHO_SUCCESSFULL)) << f->failureReason.toStdString();
    });
    EXPECT_GT(db().count(QStringLiteral("VEHICLE_ACT")), 100);
    EXPECT_GT(db().count(QStringLiteral("VEHICLE_SPEED")), 10);
}

TEST_F(StoredRowsTest, aDownloadStoredAgainSendsNoRow)
{
    // The same VU download under two names; then, with samples, a card.
    const Buf bytes = cat({overview1(), activities1(kDay + 43200, 100000), eventsFaults1(), detailedSpeed1(), technical1()});
    auto a = vu(bytes, QStringLiteral("a.DDD"));
    auto b = vu(bytes, QStringLiteral("b.DDD"));
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(a->UpdateVehicleDB(TDateTime(), TACHO_SUCCESSFULL));
    uint64_t before = StoredRows::rowsSent();
    ASSERT_TRUE(b->UpdateVehicleDB(TDateTime(), TACHO_SUCCESSFULL));
    EXPECT_EQ(StoredRows::rowsSent() - before, 0u);

    if (!samplesAvailable())
        return;
    auto c1 = card(3, QStringLiteral("c1.DDD"));
    auto c2 = card(3, QStringLiteral("c2.DDD"));
    ASSERT_TRUE(c1 && c2);
    ASSERT_TRUE(c1->UpdateDriverCardDB(TDateTime(), TACHO_SUCCESSFULL));
    before = StoredRows::rowsSent();
    ASSERT_TRUE(c2->UpdateDriverCardDB(TDateTime(), TACHO_SUCCESSFULL));
    EXPECT_EQ(StoredRows::rowsSent() - before, 0u);
}

// Statements kept prepared from one file to the next must store what fresh ones store: a run
// of card and VU downloads through one connection leaves the same tables as the same run with
// every statement prepared again for each file, and as the same run with the archive closed
// and reopened between files.
TEST_F(StoredRowsTest, filesInARowThroughKeptStatementsStoreWhatFreshOnesStore)
{
    auto download = [](uint32_t now, int first, int last) {
        Buf all = overview1(1, 1, now);
        for (int d = first; d <= last; ++d) {
            std::vector<uint16_t> changes;
            for (uint16_t m = 0; m < 1440; m += 180)
                changes.push_back(uint16_t(((m / 180 % 4) << 11) | m));
            const Buf a = activities1(kDay + 86400u * d + 43200, 100000 + 100 * d, changes, 2, 2, 2);
            all.insert(all.end(), a.begin(), a.end());
        }
        return cat({all, eventsFaults1(2, 3, 2, 1), detailedSpeed1(20), technical1()});
    };
    const bool withCards = samplesAvailable();
    Database &database = db().tdm->Database1();
    // One pass over the files; between() runs before each file but the first.
    auto run = [&](const std::function<void()> &between) {
        std::vector<std::unique_ptr<TTachoFile>> files;
        files.push_back(vu(download(kDay + 4 * 86400, 0, 3), QStringLiteral("v1.DDD")));
        files.push_back(vu(download(kDay + 7 * 86400, 2, 6), QStringLiteral("v2.DDD")));
        if (withCards) {
            files.push_back(card(3, QStringLiteral("c1.DDD")));
            keepDays(*files.back(), true);
            files.push_back(card(3, QStringLiteral("c2.DDD")));
        }
        files.push_back(vu(download(kDay + 9 * 86400, 5, 8), QStringLiteral("v3.DDD")));
        if (withCards)
            files.push_back(card(0, QStringLiteral("c3.DDD")));
        for (size_t i = 0; i < files.size(); ++i) {
            ASSERT_TRUE(files[i]) << i;
            if (i > 0)
                between();
            TTachoFile &f = *files[i];
            const bool ok = f.srcType == SRC_TYPE_CARD ? f.UpdateDriverCardDB(TDateTime(), TACHO_SUCCESSFULL)
                                                       : f.UpdateVehicleDB(TDateTime(), TACHO_SUCCESSFULL);
            ASSERT_TRUE(ok) << i << ' ' << f.failureReason.toStdString();
        }
    };
    auto storedBy = [&](const std::function<void()> &between) {
        restart(cardTables);
        restart(vuTables);
        run(between);
        TableDump out = dump(cardTables);
        out.merge(dump(vuTables));
        return out;
    };

    const TableDump fresh = storedBy([&] { database.clearStatementCache(); });

    const uint64_t preparedBefore = database.statementCache().prepared();
    const TableDump kept = storedBy([] {});
    EXPECT_GT(database.statementCache().size(), 10);
    // Files after the first of each kind prepare little or nothing: the second VU download
    // runs the first one's statements again.
    const uint64_t preparedKept = database.statementCache().prepared() - preparedBefore;

    const TableDump reopened = storedBy([&] {
        db().tdm->openArchive(db().path);
        EXPECT_EQ(database.statementCache().size(), 0);
        ASSERT_TRUE(db().tdm->LoadSettings());
        db().resetSettings();
    });
    const uint64_t preparedReopened = database.statementCache().prepared() - preparedBefore - preparedKept;
    EXPECT_LT(preparedKept, preparedReopened);

    for (const auto &[table, rows] : fresh) {
        EXPECT_EQ(rows.join(u'\n').toStdString(), kept.at(table).join(u'\n').toStdString()) << table.toStdString();
        EXPECT_EQ(rows.join(u'\n').toStdString(), reopened.at(table).join(u'\n').toStdString()) << table.toStdString();
    }
    EXPECT_GT(db().count(QStringLiteral("VEHICLE_ACT")), 50);
    EXPECT_EQ(db().count(QStringLiteral("DOWNLOAD_INFO")), withCards ? 6 : 3);
}

} // namespace
