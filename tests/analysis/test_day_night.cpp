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
