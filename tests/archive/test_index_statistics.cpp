// The index statistics: recomputed once the archive has grown by a fifth, not before, and
// without stopping another seat that is writing or reading the same tables meanwhile.

#include "ArchiveFixture.h"
#include "archive/IndexStatistics.h"
#include "archive/db/Database.h"
#include "archive/db/DbError.h"
#include "archive/db/Statement.h"
#include "core/TDateTime.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

class IndexStatisticsTest : public ::testing::TestWithParam<ArchiveMode> {
protected:
    void SetUp() override
    {
        SKIP_OR_FAIL_WITHOUT_SERVER(GetParam());
        archive = TestArchive::create(GetParam());
        db.open(archive->name, archive->user, archive->password);
    }

    // n activity changes of three drivers, a minute apart after the ones already there, in the
    // seat's transaction (not committed).
    static void addChanges(Database &to, int n)
    {
        Statement count(to.transaction(), QStringLiteral("SELECT COUNT(*) FROM DRIVER_ACT"));
        count.execute();
        const int before = count.next() ? count.asInt(0) : 0;
        Statement ins(to.transaction(), QStringLiteral("INSERT INTO DRIVER_ACT (DRIVERS_ID, FULL_DATE, SHORT_DATE, T, A) "
                                                       "VALUES (:D, :F, :S, 0, 3)"));
        const TDateTime first = TDateTime::fromDate(2024, 1, 1);
        for (int i = before; i < before + n; ++i) {
            ins.setInt(QStringLiteral("D"), i % 3 + 1)
                .setTimestamp(QStringLiteral("F"), first.addSecs(int64_t(i) * 60))
                .setDate(QStringLiteral("S"), first);
            ins.execute();
        }
    }

    double selectivity(const char *index)
    {
        Statement q(db.transaction(), QStringLiteral("SELECT RDB$STATISTICS FROM RDB$INDICES WHERE RDB$INDEX_NAME = '%1'")
                                          .arg(QLatin1String(index)));
        q.execute();
        return q.next() && !q.isNull(0) ? q.asDouble(0) : -1;
    }

    std::shared_ptr<TestArchive> archive;
    Database db;
};

} // namespace

TEST(IndexStatistics, staleOnceAFifthOfTheRowsIsNew)
{
    const struct {
        int64_t now, atLast;
        bool stale;
    } cases[] = {
        {0, 0, false},        {1999, 0, false},     {2000, 0, true},       {10000, 8000, true},
        {10000, 8001, false}, {10000, 10000, false}, {1000000, 800000, true}, {1000000, 900000, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IndexStatistics::stale(c.now, c.atLast), c.stale) << c.now << " " << c.atLast;
}

TEST_P(IndexStatisticsTest, recomputedWhenTheArchiveHasGrownEnoughAndNotBefore)
{
    addChanges(db, 1500);
    db.transaction().commitRetaining();
    EXPECT_FALSE(IndexStatistics::refreshWhenGrown(db)); // too few rows to matter
    addChanges(db, 1500);
    db.transaction().commitRetaining();
    EXPECT_EQ(selectivity("DRIVER_ACT_DRIVER_TIME"), 0); // as the index was made: on an empty table
    EXPECT_TRUE(IndexStatistics::refreshWhenGrown(db));
    // 3000 distinct keys: the engine keeps 1 / 3000.
    EXPECT_NEAR(selectivity("DRIVER_ACT_DRIVER_TIME"), 1.0 / 3000, 1e-6);
    EXPECT_EQ(IndexStatistics::rowsAtLastRefresh(db), IndexStatistics::rowsGiven(db));
    EXPECT_FALSE(IndexStatistics::refreshWhenGrown(db));

    addChanges(db, 500); // 500 of 3500: not yet a fifth
    db.transaction().commitRetaining();
    EXPECT_FALSE(IndexStatistics::refreshWhenGrown(db));
    addChanges(db, 400); // 900 of 3900
    db.transaction().commitRetaining();
    EXPECT_TRUE(IndexStatistics::refreshWhenGrown(db));
    EXPECT_NEAR(selectivity("DRIVER_ACT_DRIVER_TIME"), 1.0 / 3900, 1e-6);
}

TEST_P(IndexStatisticsTest, anotherSeatWritingAndReadingIsNotStopped)
{
    addChanges(db, 3000);
    db.transaction().commitRetaining();
    // The other seat holds new rows it has not committed, and a cursor open on the table.
    Database other;
    other.open(archive->name, archive->user, archive->password);
    addChanges(other, 200);
    Statement reading(other.transaction(), QStringLiteral("SELECT DRIVERS_ID, FULL_DATE FROM DRIVER_ACT "
                                                          "WHERE DRIVERS_ID = 2 ORDER BY FULL_DATE"));
    reading.execute();
    ASSERT_TRUE(reading.next());

    QElapsedTimer t;
    t.start();
    // The indexes of the one table holding rows: its key and the driver's time order.
    EXPECT_EQ(IndexStatistics::refresh(db), 2);
    // Well under the time a seat waits for another's lock: nothing was waited for.
    EXPECT_LT(t.elapsed(), Database::LockTimeout * 1000 / 2);

    // The other seat goes on reading and commits its rows.
    int rows = 1;
    while (reading.next())
        ++rows;
    EXPECT_EQ(rows, 1000 + 67);
    EXPECT_NO_THROW(other.transaction().commitRetaining());
    Statement count(db.transaction(), QStringLiteral("SELECT COUNT(*) FROM DRIVER_ACT"));
    db.transaction().commitRetaining();
    count.execute();
    ASSERT_TRUE(count.next());
    EXPECT_EQ(count.asInt(0), 3200);
}

INSTANTIATE_TEST_SUITE_P(Modes, IndexStatisticsTest, ::testing::Values(ArchiveMode::Embedded, ArchiveMode::Server),
                         modeName);
