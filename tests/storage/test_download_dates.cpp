// The download date of a record and the holder's latest download, when the sources lie: a
// file name dated years ahead, a name or a VU clock before the newest activity of the file, a
// wrong latest download stored by an earlier import.

#include "SmallCard.h"
#include "StorageFixture.h"

#include "core/Clock.h"
#include "tacho/card/CardEFs.h"

#include "../tacho/vu/VuFixture.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <utime.h>

namespace {

// The newest activity of smallcard::card(): 11 January 2024, 09:32 UTC.
const TDateTime newestActivity = TDateTime::fromDateTime(2024, 1, 11, 9, 32);

TDateTime at(int y, int mo, int d, int h = 0, int mi = 0) { return TDateTime::fromDateTime(y, mo, d, h, mi); }

// A modification time t (seconds since 1970) as the storage reads it: the local wall clock.
TDateTime modifiedAsRead(int64_t t) { return TDateTime::fromQDateTime(QDateTime::fromSecsSinceEpoch(t)); }

void setModified(const QString &path, int64_t t)
{
    const utimbuf times{time_t(t), time_t(t)};
    EXPECT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
}

// A first-generation VU download whose clock read vuTime, with the days 0 .. lastDay.
QByteArray vuDownload(uint32_t vuTime, int lastDay)
{
    Buf all = overview1(1, 1, vuTime);
    for (int d = 0; d <= lastDay; ++d) {
        const Buf a = activities1(kDay + 86400u * d + 43200, 100000 + 100 * d);
        all.insert(all.end(), a.begin(), a.end());
    }
    const Buf b = cat({all, eventsFaults1(), detailedSpeed1(), technical1()});
    return QByteArray(reinterpret_cast<const char *>(b.data()), qsizetype(b.size()));
}

class DownloadDates : public StorageTest {
protected:
    QString write(const QString &name, const QByteArray &bytes) { return smallcard::write(m_files.path() + u'/' + name, bytes); }

    // A download of a small card under that name, stored.
    std::unique_ptr<TTachoFile> storeCard(const QString &name, int seed, bool withoutActivity = false,
                                          int64_t modified = 0)
    {
        const QString path = write(name, smallcard::card(seed));
        if (modified > 0)
            setModified(path, modified);
        auto f = decodeDownload(path);
        EXPECT_TRUE(f);
        if (!f)
            return f;
        if (withoutActivity)
            f->EF_Driver_Activity_Data->activityDailyRecords.clear();
        EXPECT_TRUE(f->UpdateDriverCardDB(TDateTime(), TACHO_SUCCESSFULL)) << f->failureReason.toStdString();
        return f;
    }

    // The first value of a query (a program constant); zero for null.
    static TDateTime value(const QString &sql)
    {
        auto q = db().tdm->creaQuery(sql);
        q->execute();
        return q->next() && !q->isNull(0) ? q->asDateTime(0) : TDateTime();
    }
    static TDateTime lastRecordDate()
    {
        return value(QStringLiteral("SELECT DOWNLOAD_DATETIME FROM DOWNLOAD_INFO ORDER BY DOWNLOAD_INFO_ID DESC ROWS 1"));
    }

    QTemporaryDir m_files;
};

} // namespace

TEST_F(DownloadDates, aCardDownloadDateIsTakenFromTheFirstSourceThatCanBeBelieved)
{
    // Imported on 1 February 2024 at noon.
    FixedClock clock(at(2024, 2, 1, 12, 0));
    ScopedClock installed(&clock);
    const int64_t jan25 = at(2024, 1, 25, 8, 0).toUnix();
    struct Case {
        const char *name;
        bool withoutActivity;
        int64_t modified; // 0: as written now
        TDateTime expected; // zero: no date at all
        const char *folder; // the archive copy's folder under the holder's
    };
    const Case cases[] = {
        {"C_20240120_0930_X.DDD", false, 0, at(2024, 1, 20, 9, 30), "/2024/1/"},
        // Years ahead: the newest activity stands for it, and the copy is not filed under 2099.
        {"C_20991231_2359_X.DDD", false, 0, newestActivity, "/"},
        // Before the newest activity the file holds.
        {"C_20240111_0900_X.DDD", false, 0, newestActivity, "/"},
        // Within a day of the import (a name in local time), and just past that day.
        {"C_20240202_1100_X.DDD", false, 0, at(2024, 2, 2, 11, 0), "/2024/2/"},
        {"C_20240202_1300_X.DDD", false, 0, newestActivity, "/"},
        // No activity: the file's modification time, unless that too lies ahead.
        {"C_20991231_2359_Y.DDD", true, jan25, modifiedAsRead(jan25), "/"},
        {"C_20991231_2359_Z.DDD", true, 0, TDateTime(), "/"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        db().wipe();
        auto f = storeCard(QLatin1String(c.name), 1, c.withoutActivity, c.modified);
        ASSERT_TRUE(f);
        EXPECT_EQ(lastRecordDate().toIso().toStdString(), c.expected.toIso().toStdString());
        EXPECT_EQ(value(QStringLiteral("SELECT ULTIMO_DOWNLOAD FROM DRIVERS")).toIso().toStdString(),
                  c.expected.toIso().toStdString());
        EXPECT_TRUE(f->archivedCopy.endsWith(QLatin1String(c.folder) + QLatin1String(c.name))) << f->archivedCopy.toStdString();
    }
}

TEST_F(DownloadDates, aWrongLatestDownloadStoredEarlierIsCorrectedByTheNextImport)
{
    FixedClock clock(at(2024, 2, 1, 12, 0));
    ScopedClock installed(&clock);
    ASSERT_TRUE(storeCard(QStringLiteral("C_20240120_0930_X.DDD"), 1));
    // As an earlier version stored a name dated 2099: in the record and as the latest download.
    auto q = db().tdm->creaQuery(QStringLiteral("UPDATE DOWNLOAD_INFO SET DOWNLOAD_DATETIME = :T"));
    q->setTimestamp(QStringLiteral("T"), at(2099, 12, 31, 23, 59));
    q->execute();
    q = db().tdm->creaQuery(QStringLiteral("UPDATE DRIVERS SET ULTIMO_DOWNLOAD = :T"));
    q->setTimestamp(QStringLiteral("T"), at(2099, 12, 31, 23, 59));
    q->execute();
    db().tdm->Transaction1().commitRetaining();

    // The next download of the same driver (another card of his) sets it right: the 2099
    // record counts with its newest activity, the new one with its own date.
    ASSERT_TRUE(storeCard(QStringLiteral("C_20240105_0800_X.DDD"), 2));
    EXPECT_EQ(db().count(QStringLiteral("DRIVERS")), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT ULTIMO_DOWNLOAD FROM DRIVERS")).toIso().toStdString(), newestActivity.toIso().toStdString());
    ASSERT_TRUE(storeCard(QStringLiteral("C_20240125_0800_X.DDD"), 3));
    EXPECT_EQ(value(QStringLiteral("SELECT ULTIMO_DOWNLOAD FROM DRIVERS")).toIso().toStdString(),
              at(2024, 1, 25, 8, 0).toIso().toStdString());
    // An earlier download imported later does not move it back.
    ASSERT_TRUE(storeCard(QStringLiteral("C_20240115_0800_X.DDD"), 4));
    EXPECT_EQ(value(QStringLiteral("SELECT ULTIMO_DOWNLOAD FROM DRIVERS")).toIso().toStdString(),
              at(2024, 1, 25, 8, 0).toIso().toStdString());
}

TEST_F(DownloadDates, aVuClockAheadOrBehindItsActivitiesGivesWayToTheFileDate)
{
    // Imported five days after the first downloaded day; the file dated three days after it.
    FixedClock clock(UnixToDateTime(kDay + 5 * 86400));
    ScopedClock installed(&clock);
    const int64_t modified = int64_t(kDay) + 3 * 86400;
    struct Case {
        const char *what;
        uint32_t vuTime;
        int lastDay;     // days downloaded: 0 .. lastDay
        bool fromClock;  // the VU's clock is believed
    };
    const Case cases[] = {
        {"clock of the download", kDay + 2 * 86400 + 7200, 2, true},
        {"clock years ahead", 4102444800u /* 2100-01-01 */, 2, false},
        {"clock before the last downloaded day", kDay + 7200, 2, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        db().wipe();
        const QString path = write(QStringLiteral("vu.DDD"), vuDownload(c.vuTime, c.lastDay));
        setModified(path, modified);
        const TDateTime fileDate = modifiedAsRead(modified);
        auto f = decodeDownload(path);
        ASSERT_TRUE(f);
        ASSERT_TRUE(f->UpdateVehicleDB(TDateTime(), TACHO_SUCCESSFULL)) << f->failureReason.toStdString();
        const TDateTime expected = c.fromClock ? UnixToDateTime(c.vuTime) : fileDate;
        EXPECT_EQ(lastRecordDate().toIso().toStdString(), expected.toIso().toStdString());
        EXPECT_EQ(value(QStringLiteral("SELECT ULTIMO_DOWNLOAD FROM VEHICLES")).toIso().toStdString(), expected.toIso().toStdString());
        // Filed by year and month only under a date that was believed.
        EXPECT_EQ(f->archivedCopy.contains(QStringLiteral("/2016/2/")), c.fromClock) << f->archivedCopy.toStdString();
    }
}
