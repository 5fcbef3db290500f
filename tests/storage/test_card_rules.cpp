// Rules of the card storage that need no archive: activity keys, validity days, which
// download rows count as imported, which vehicle records are stored, activity-date widening.

#include "storage/CardStorage.h"
#include "storage/DownloadCommon.h"

#include "core/Constants.h"
#include "tacho/TTachoFile.h"
#include "tacho/card/CardRecords.h"

#include <gtest/gtest.h>

// The key is driver (9 digits), day (2), month (2), year (4), slot (2) and minute (5). Driver 57
// on 3 March 2024, slot 0, minute 480 gives 000000057 03 03 2024 00 00480 without the blanks.
TEST(CardRules, matchFieldIsDriverDayMonthYearSlotMinute)
{
    struct Case { int driver; int y, m, d; int slot, minute; const char *key; };
    const Case cases[] = {
        {57, 2024, 3, 3, 0, 480, "000000057030320240000480"},
        // minute and month differ: a minutes-for-months slip would show here
        {1, 2024, 11, 5, 1, 7, "000000001051120240100007"},
        {123456789, 1999, 12, 31, 1, 1439, "123456789311219990101439"},
    };
    for (const Case &c : cases) {
        const QString key = cardActivityMatchField(c.driver, TDateTime::fromDate(c.y, c.m, c.d), c.slot, c.minute);
        EXPECT_EQ(key.toStdString(), c.key);
        // Padding fixes the length at 9 + 2 + 2 + 4 + 2 + 5 = 24, so two different sets of values
        // cannot run together into one key.
        EXPECT_EQ(key.size(), 24);
    }
}

// Times of day are left out at both ends, so the day on which validity begins and the day it
// expires both count as within. A missing date at either end makes the day invalid.
TEST(CardRules, validityComparesCalendarDays)
{
    const TDateTime day = TDateTime::fromDate(2024, 3, 3);
    struct Case { TDateTime begin, expiry; bool within; const char *what; };
    const Case cases[] = {
        {TDateTime::fromDateTime(2024, 3, 3, 10, 0), TDateTime::fromDate(2029, 3, 2), true, "validity begins at 10:00 that day"},
        {TDateTime::fromDate(2024, 3, 4), TDateTime::fromDate(2029, 3, 2), false, "validity begins the next day"},
        {TDateTime::fromDate(2019, 3, 3), TDateTime::fromDate(2024, 3, 3), true, "expires that day at midnight"},
        {TDateTime::fromDate(2019, 3, 3), TDateTime::fromDateTime(2024, 3, 2, 23, 59), false, "expired the day before"},
        {TDateTime(), TDateTime::fromDate(2029, 3, 2), false, "no validity begin"},
        {TDateTime::fromDate(2019, 3, 3), TDateTime(), false, "no expiry"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cardDayWithinValidity(day, c.begin, c.expiry), c.within) << c.what;
}

// Success counts whatever the flags say. A signature failure counts while the setting is the same
// as at the import (chk equals noFirma), so changing the setting lets the file in again. The other
// two states do not count.
TEST(CardRules, onlyStoredDownloadsCountAsImported)
{
    struct Case { int state; int chk; bool noFirma; bool imported; };
    const Case cases[] = {
        {TACHO_SUCCESSFULL, 0, false, true},        {TACHO_SUCCESSFULL, 1, false, true},
        {TACHO_SIGNATURE_FAILURE, 0, false, true},  {TACHO_SIGNATURE_FAILURE, 1, true, true},
        {TACHO_SIGNATURE_FAILURE, 0, true, false},  {TACHO_SIGNATURE_FAILURE, 1, false, false},
        {TACHO_FILE_INVALID, 0, false, false},      {TACHO_FILE_INVALID, 1, true, false},
        {TACHO_DB_UPDATE_ERROR, 0, false, false},   {TACHO_DB_UPDATE_ERROR, 1, true, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(downloadCountsAsImported(c.state, c.chk, c.noFirma), c.imported)
            << "state " << c.state << " chk " << c.chk << " noFirma " << c.noFirma;
}

// Equal times pass, reversed ones do not. Both 0 and 0xFFFFFFFF mean an empty value: 1000 to
// 0xFFFFFFFF is in order as numbers and is refused all the same.
TEST(CardRules, vehicleRecordsNeedBothUsesInOrder)
{
    struct Case { uint32_t first, last; bool stored; };
    const Case cases[] = {{1000, 2000, true}, {1000, 1000, true}, {2000, 1000, false}, {0, 2000, false},
                          {1000, 0, false}, {0xFFFFFFFFu, 2000, false}, {1000, 0xFFFFFFFFu, false}};
    for (const Case &c : cases) {
        TCardVehicleRecord r;
        r.vehicleFirstUse = c.first;
        r.vehicleLastUse = c.last;
        EXPECT_EQ(cardVehicleRecordStored(r), c.stored) << c.first << " " << c.last;
    }
}

TEST(CardRules, activityDatesWidenAndIgnoreEmptyValues)
{
    TTachoFile f;
    // The first real value sets both ends to 5000, then 3000 lowers the start and 9000 raises the
    // end. Without skipping the empty values the range would become 0 to 0xFFFFFFFF.
    for (uint32_t v : {0u, 5000u, 0xFFFFFFFFu, 3000u, 9000u, 0u})
        f.UpdateActivityDataInfo(0, v);
    EXPECT_EQ(f.driverCardFileRec.firstActivityRecordDate, 3000u);
    EXPECT_EQ(f.driverCardFileRec.lastActivityRecordDate, 9000u);
    EXPECT_EQ(f.vehicleCardFileRec.firstActivityRecordDate, 0u);
    // The first argument picks the record: 0 the driver card's, 1 the vehicle's. The two ranges
    // must not affect each other.
    f.UpdateActivityDataInfo(1, 7000);
    EXPECT_EQ(f.vehicleCardFileRec.firstActivityRecordDate, 7000u);
    EXPECT_EQ(f.vehicleCardFileRec.lastActivityRecordDate, 7000u);
    EXPECT_EQ(f.driverCardFileRec.lastActivityRecordDate, 9000u);
}
