// Day and night minutes of an interval, night running from hour N1 to hour N2.

#include "AnalysisFixture.h"

namespace {
TDateTime day(int n, int h = 0, int mi = 0, int s = 0) { return at(2024, 3, 4, h, mi, s).addDays(n); }

struct DayNightCase {
    const char *name;
    TDateTime start, end;
    int n1, n2;
    int day, night;
};

std::string split(TDateTime start, TDateTime end, int n1, int n2)
{
    int d = -1, n = -1;
    Tdm::splitDayNight(start, end, n1, n2, d, n);
    return "day " + std::to_string(d) + " night " + std::to_string(n);
}
} // namespace

TEST(DayNight, splitsAnIntervalIntoDayAndNightMinutes)
{
    const DayNightCase cases[] = {
        {"21:30-23:00 with 22/6", day(0, 21, 30), day(0, 23, 0), 22, 6, 30, 60},
        // 20-22 and 06-08 day, 22-06 night
        {"across midnight", day(0, 20, 0), day(1, 8, 0), 22, 6, 240, 480},
        {"night inside one day, 1..5", day(0, 0, 0), day(0, 6, 0), 1, 5, 120, 240},
        {"night inside one day, 1..5, from 04:00", day(0, 4, 0), day(0, 23, 0), 1, 5, 1080, 60},
        // 22-01 day, 01-03 night
        {"night inside one day, 1..5, across midnight", day(0, 22, 0), day(1, 3, 0), 1, 5, 180, 120},
        {"equal hours: all day", day(0, 21, 30), day(0, 23, 0), 5, 5, 90, 0},
        {"0 and 0: all day", day(0, 12, 0), day(1, 12, 0), 0, 0, 1440, 0},
        {"24 and 24: all day", day(0, 12, 0), day(1, 12, 0), 24, 24, 1440, 0},
        // night begins at 00:00 of the next day: 00-06 night, 22-24 and 06-07 day
        {"night from 24", day(0, 22, 0), day(1, 7, 0), 24, 6, 180, 360},
        {"night from 24, evening only", day(0, 20, 0), day(0, 23, 59), 24, 6, 239, 0},
        // night 22-24 only; 00-01 of the next day is day
        {"night up to 24", day(0, 21, 0), day(1, 1, 0), 22, 24, 120, 120},
        {"night from 0", day(0, 23, 0), day(1, 7, 0), 0, 6, 120, 360},
        {"night from 6 to midnight", day(0, 5, 0), day(0, 7, 0), 6, 0, 60, 60},
        {"ending on the boundary", day(0, 22, 0), day(1, 6, 0), 22, 6, 0, 480},
        // three nights of 8 hours in 72 hours
        {"three days", day(0, 12, 0), day(3, 12, 0), 22, 6, 2880, 1440},
        // 90 s of day and 105 s of night, each total truncated on its own
        {"seconds", day(0, 21, 58, 30), day(0, 22, 1, 45), 22, 6, 1, 1},
        {"empty interval", day(0, 10, 0), day(0, 10, 0), 22, 6, 0, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(split(c.start, c.end, c.n1, c.n2),
                  "day " + std::to_string(c.day) + " night " + std::to_string(c.night))
            << c.name;
}

TEST(DayNight, everyPairOfHoursEndsAndSplitsThreeWholeDays)
{
    // From midnight to midnight three days later each day holds the same night: N2 - N1 hours
    // when the night lies inside the day, (24 - N1) + N2 when it runs across midnight.
    for (int n1 = 0; n1 <= 24; ++n1)
        for (int n2 = 0; n2 <= 24; ++n2) {
            const int nightHours = n1 < n2 ? n2 - n1 : n1 > n2 ? 24 - n1 + n2 : 0;
            const int night = 3 * 60 * nightHours;
            EXPECT_EQ(split(day(0), day(3), n1, n2),
                      "day " + std::to_string(3 * 1440 - night) + " night " + std::to_string(night))
                << n1 << "/" << n2;
        }
}

class DayNightSettings : public AnalysisTest {};

TEST_F(DayNightSettings, theArchiveSplitUsesTheNightHoursOfTheSettings)
{
    ActiveUser.Notturno_Iniz = 21;
    ActiveUser.Notturno_Fine = 5;
    int d = -1, n = -1;
    // 20-21 and 05-07 day, 21-05 night
    data().CalcolaOrarioGiornoNotte(day(0, 20, 0), day(1, 7, 0), d, n);
    EXPECT_EQ(d, 180);
    EXPECT_EQ(n, 480);
}

// Italian time (one hour east, summer time on): the clock changes at 01:00 UTC of Sunday 31/3/2024
// (02:00 CET becomes 03:00 CEST) and of Sunday 27/10/2024 (03:00 CEST becomes 02:00 CET). A real
// interval is split on its local readings; the minutes stay real.
TEST(DayNight, theLocalClockTellsTheNightAcrossTheChangesOfTheClock)
{
    struct Case {
        const char *name;
        TDateTime utcStart, utcEnd;
        bool summerTime;
        int day, night;
    };
    const Case cases[] = {
        // 01:00-02:00 CET and 03:00-08:00 CEST: night 60 + 180, day 120 (06:00-08:00).
        {"march, six hours from midnight UTC", at(2024, 3, 31, 0, 0), at(2024, 3, 31, 6, 0), true, 120, 240},
        // 02:00-03:00 CEST and 02:00-07:00 CET: night 60 + 240, day 60 (06:00-07:00).
        {"october, six hours from midnight UTC", at(2024, 10, 27, 0, 0), at(2024, 10, 27, 6, 0), true, 60, 300},
        // 22:00 CET to 06:00 CEST: a night of 7 real hours.
        {"march, the whole night", at(2024, 3, 30, 21, 0), at(2024, 3, 31, 4, 0), true, 0, 420},
        // 22:00 CEST to 06:00 CET: a night of 9 real hours.
        {"october, the whole night", at(2024, 10, 26, 20, 0), at(2024, 10, 27, 5, 0), true, 0, 540},
        // Without summer time the clock reads 01:00-07:00: night 300, day 60.
        {"march without summer time", at(2024, 3, 31, 0, 0), at(2024, 3, 31, 6, 0), false, 60, 300},
        // 30/3 00:00 UTC to 2/4 00:00 UTC, 4320 real minutes: nights 01:00-06:00 CET (300),
        // 22:00 CET-06:00 CEST (420), 22:00-06:00 CEST (480), 22:00-02:00 CEST (240).
        {"three days across the march change", at(2024, 3, 30, 0, 0), at(2024, 4, 2, 0, 0), true, 2880, 1440},
        // Summer all along: 12:00-14:00 CEST, day.
        {"july", at(2024, 7, 1, 10, 0), at(2024, 7, 1, 12, 0), true, 120, 0},
    };
    for (const Case &c : cases) {
        int d = -1, n = -1;
        Tdm::splitDayNightUtc(c.utcStart, c.utcEnd, 22, 6, 1, c.summerTime, d, n);
        EXPECT_EQ("day " + std::to_string(d) + " night " + std::to_string(n),
                  "day " + std::to_string(c.day) + " night " + std::to_string(c.night))
            << c.name;
    }
}

TEST(DayNight, findsTheChangesOfTheClockAndTheUtcOfALocalReading)
{
    // The first change after an instant, or the end of the search.
    EXPECT_EQ(timeText(Tdm::nextClockChange(at(2024, 1, 1), at(2024, 12, 31), 1, true)), "31/03/2024 01:00:00");
    EXPECT_EQ(timeText(Tdm::nextClockChange(at(2024, 3, 31, 1, 0), at(2024, 12, 31), 1, true)), "27/10/2024 01:00:00");
    EXPECT_EQ(timeText(Tdm::nextClockChange(at(2024, 4, 1), at(2024, 7, 1), 1, true)), "01/07/2024 00:00:00");
    EXPECT_EQ(timeText(Tdm::nextClockChange(at(2024, 1, 1), at(2024, 12, 31), 1, false)), "31/12/2024 00:00:00");
    // Local readings: 02:30 of 27/10 is shown twice and taken at its first showing (CEST); 02:30
    // of 31/3 is skipped and taken as standard time.
    EXPECT_EQ(timeText(Tdm::utcFromLocal(at(2024, 10, 27, 2, 30), 1, true)), "27/10/2024 00:30:00");
    EXPECT_EQ(timeText(Tdm::utcFromLocal(at(2024, 10, 27, 3, 30), 1, true)), "27/10/2024 02:30:00");
    EXPECT_EQ(timeText(Tdm::utcFromLocal(at(2024, 10, 27, 1, 30), 1, true)), "26/10/2024 23:30:00");
    EXPECT_EQ(timeText(Tdm::utcFromLocal(at(2024, 3, 31, 2, 30), 1, true)), "31/03/2024 01:30:00");
    EXPECT_EQ(timeText(Tdm::utcFromLocal(at(2024, 3, 31, 3, 0), 1, true)), "31/03/2024 01:00:00");
    EXPECT_EQ(timeText(Tdm::utcFromLocal(at(2024, 7, 1, 12, 0), 1, true)), "01/07/2024 10:00:00");
    EXPECT_EQ(timeText(Tdm::utcFromLocal(at(2024, 1, 15, 12, 0), 1, true)), "15/01/2024 11:00:00");
    EXPECT_EQ(timeText(Tdm::utcFromLocal(at(2024, 7, 1, 12, 0), 1, false)), "01/07/2024 11:00:00");
}
