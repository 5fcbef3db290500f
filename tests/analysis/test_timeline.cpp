// The activity timeline of a run: the stored activity changes of a driver expanded into TEST_ACT
// rows, one stretch of one activity inside one UTC day each, annotated with local time, vehicle,
// crew, time out of scope and ferry/train crossings. Every expected row is worked out by hand
// from the fixture rows.

#include "AnalysisFixture.h"
#include "core/Clock.h"

namespace {
// Monday 4 March 2024 and the days after it.
TDateTime day(int n, int h = 0, int mi = 0, int s = 0) { return at(2024, 3, 4, h, mi, s).addDays(n); }

std::string cardState(const TestActRow &r)
{
    return str(QStringLiteral("S%1 C%2 P%3 EQ%4").arg(r.S).arg(r.C).arg(r.P).arg(r.EQUIPAGGIO));
}
} // namespace

class Timeline : public AnalysisTest {};

TEST_F(Timeline, writesEveryStretchAndFillsWholeDaysUpToTheControlEnd)
{
    const int d = addDriver();
    addChanges(d, {{day(0, 0, 0), 0}, {day(0, 6, 0), 3}, {day(0, 10, 0), 2}, {day(0, 10, 30), 0},
                   // after the control end: never read
                   {day(4, 8, 0), 3}});
    // Period 4/3 .. 4/3, latest download 9/3 12:00: the control end is 4/3 + 3 days = 7/3 00:00.
    ASSERT_TRUE(run(d, day(0), day(0), day(5, 12, 0))) << str(engine.failure());
    const auto rows = testAct();
    EXPECT_EQ(stretches(rows), (Lines{
                                   "04/03/2024 00:00 360 0/0",
                                   "04/03/2024 06:00 240 3/3",
                                   "04/03/2024 10:00 30 2/2",
                                   // the last activity to the end of its day (1440 - 630)
                                   "04/03/2024 10:30 810 0/0",
                                   // whole days up to 7/3 00:00, activity unknown
                                   "05/03/2024 00:00 1440 -1/-1",
                                   "06/03/2024 00:00 1440 -1/-1",
                               }));
    // Monday, Monday, ..., Tuesday, Wednesday.
    EXPECT_EQ(linesOf(rows, [](const TestActRow &r) { return std::to_string(r.GIORNO); }),
              (Lines{"2", "2", "2", "2", "3", "4"}));
}

TEST_F(Timeline, readsTheSixWeeksBeforeThePeriodOrEverythingWithoutAStart)
{
    const int d = addDriver();
    // The period starts on 15/4; 42 days before it is 4/3.
    const TDateTime from = at(2024, 4, 15);
    addChanges(d, {{day(-1, 10, 0), 2}, {day(0, 10, 0), 3}, {day(0, 12, 0), 0}, {from.addSecs(8 * 3600), 3}});
    ASSERT_TRUE(run(d, from, from, from.addSecs(9 * 3600))) << str(engine.failure());
    auto rows = testAct();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(stretch(rows.front()), "04/03/2024 10:00 120 3/3");

    ASSERT_TRUE(run(d, TDateTime(), from, from.addSecs(9 * 3600))) << str(engine.failure());
    rows = testAct();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(stretch(rows.front()), "03/03/2024 10:00 840 2/2");
}

TEST_F(Timeline, theLastActivityIsNotWrittenWhenItsDayEndsAfterTheControlEnd)
{
    const int d = addDriver();
    addChanges(d, {{day(0, 8, 0), 3}, {day(0, 10, 0), 0}, {day(1, 9, 0), 2}});
    // 4/3 + 3 days is after the download (5/3 12:00): the control end is the download. The work
    // from 5/3 09:00 would run to 6/3 00:00, past it.
    ASSERT_TRUE(run(d, day(0), day(0), day(1, 12, 0))) << str(engine.failure());
    EXPECT_EQ(stretches(testAct()), (Lines{
                                        "04/03/2024 08:00 120 3/3",
                                        "04/03/2024 10:00 840 0/0",
                                        "05/03/2024 00:00 540 0/0",
                                    }));
}

TEST_F(Timeline, anEmptyEndDateRunsUpToTheLatestDownload)
{
    const int d = addDriver();
    addChanges(d, {{day(0, 8, 0), 3}, {day(0, 12, 0), 0}, {day(2, 8, 0), 2}, {day(2, 10, 0), 0},
                   // after the download's day: not read
                   {day(6, 8, 0), 3}});
    // "Al:" empty: the control end is the download, 9/3 10:00.
    ASSERT_TRUE(run(d, day(0), TDateTime(), day(5, 10, 0))) << str(engine.failure());
    EXPECT_EQ(stretches(testAct()), (Lines{
                                        "04/03/2024 08:00 240 3/3",
                                        "04/03/2024 12:00 720 0/0",
                                        "05/03/2024 00:00 1440 0/-1",
                                        "06/03/2024 00:00 480 0/-1",
                                        "06/03/2024 08:00 120 2/2",
                                        "06/03/2024 10:00 840 0/0",
                                        "07/03/2024 00:00 1440 -1/-1",
                                        "08/03/2024 00:00 1440 -1/-1",
                                    }));
}

TEST_F(Timeline, anEmptyEndDateNeverRunsPastNow)
{
    const int d = addDriver();
    addChanges(d, {{day(0, 8, 0), 3}, {day(0, 12, 0), 0}, {day(2, 8, 0), 2}, {day(2, 10, 0), 0}});
    // A latest download dated 2099 (a lying file name), the analysis made on 7/3 at 10:00: the
    // control end is now, not 2099, and no unknown day is invented up to it.
    FixedClock clock(day(3, 10, 0));
    ScopedClock installed(&clock);
    ASSERT_TRUE(run(d, day(0), TDateTime(), at(2099, 12, 31, 23, 59))) << str(engine.failure());
    EXPECT_EQ(stretches(testAct()), (Lines{
                                        "04/03/2024 08:00 240 3/3",
                                        "04/03/2024 12:00 720 0/0",
                                        "05/03/2024 00:00 1440 0/-1",
                                        "06/03/2024 00:00 480 0/-1",
                                        "06/03/2024 08:00 120 2/2",
                                        "06/03/2024 10:00 840 0/0",
                                    }));
    // Without a download, changes dated ahead of now are not read either.
    addChanges(d, {{at(2099, 1, 1, 8, 0), 3}});
    ASSERT_TRUE(run(d, day(0), TDateTime(), TDateTime())) << str(engine.failure());
    EXPECT_EQ(stretches(testAct()).back(), "06/03/2024 10:00 840 0/0");
}

TEST_F(Timeline, withoutEndDateNorDownloadTheRunStillCompletes)
{
    const int d = addDriver();
    addChanges(d, {{day(0, 8, 0), 3}, {day(0, 12, 0), 0}, {day(1, 7, 0), 2}});
    ASSERT_TRUE(run(d, day(0), TDateTime(), TDateTime())) << str(engine.failure());
    const auto rows = testAct();
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(stretches(rows).at(0), "04/03/2024 08:00 240 3/3");
    EXPECT_EQ(stretches(rows).at(1), "04/03/2024 12:00 720 0/0");
    EXPECT_EQ(stretches(rows).at(2), "05/03/2024 00:00 420 0/0");
    // Nothing is invented after the last recorded change.
    for (const TestActRow &r : rows)
        EXPECT_LE(r.ENTRY_TIME, day(1, 7, 0)) << stretch(r);
}

// Whole days without any change between two changes.
struct DaysWithoutChanges {
    const char *name;
    std::vector<Change> changes;
    Lines expected;
};

TEST_F(Timeline, fillsDaysWithoutChangesWithUnknownActivityUnlessBothSidesAreManualEntries)
{
    const std::vector<DaysWithoutChanges> cases = {
        {"recorded driving, three empty days",
         {{day(0, 8, 0), 3}, {day(4, 6, 0), 0}},
         {"04/03/2024 08:00 960 3/3", "05/03/2024 00:00 1440 3/-1", "06/03/2024 00:00 1440 3/-1",
          "07/03/2024 00:00 1440 3/-1", "08/03/2024 00:00 360 3/-1"}},
        {"manual entries on both sides carry the new activity",
         {{day(0, 18, 0), 2, 0, 1, 1}, {day(4, 6, 0), 0, 0, 1, 1}},
         {"04/03/2024 18:00 360 2/2", "05/03/2024 00:00 1440 0/0", "06/03/2024 00:00 1440 0/0",
          "07/03/2024 00:00 1440 0/0", "08/03/2024 00:00 360 2/0"}},
        {"a manual entry on one side only",
         {{day(0, 18, 0), 2, 0, 1, 1}, {day(4, 6, 0), 0}},
         {"04/03/2024 18:00 360 2/2", "05/03/2024 00:00 1440 2/-1", "06/03/2024 00:00 1440 2/-1",
          "07/03/2024 00:00 1440 2/-1", "08/03/2024 00:00 360 2/-1"}},
        {"the new day's change at midnight",
         {{day(0, 8, 0), 3}, {day(2, 0, 0), 0}},
         {"04/03/2024 08:00 960 3/3", "05/03/2024 00:00 1440 3/-1"}},
        {"next day, no whole day between",
         {{day(0, 22, 0), 0}, {day(1, 5, 0), 3}},
         {"04/03/2024 22:00 120 0/0", "05/03/2024 00:00 300 0/0"}},
        {"next day, the activity unknown since the card was out",
         {{day(0, 22, 0), 2, 0, 0, 1}, {day(1, 5, 0), 3}},
         {"04/03/2024 22:00 120 2/-1", "05/03/2024 00:00 300 2/-1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int d = addDriver();
        addChanges(d, c.changes);
        // The download an hour after the last change: the last activity's day ends after it.
        const TDateTime last = c.changes.back().when;
        ASSERT_TRUE(run(d, day(0), last.date(), last.addSecs(3600))) << str(engine.failure());
        EXPECT_EQ(stretches(testAct()), c.expected);
    }
}

TEST_F(Timeline, zeroMinuteStretchesAndTheUnknownActivityOfACardNotInserted)
{
    const int d = addDriver();
    addChanges(d, {
                      {day(0, 8, 0), 2},
                      {day(0, 10, 0), 3},
                      // same minute, same activity: card out, yet the activity stays known
                      {day(0, 10, 0), 3, 0, 0, 1},
                      {day(0, 11, 0), 0},
                      // same activity after an hour, card out: unknown
                      {day(0, 12, 0), 0, 0, 0, 1},
                      {day(0, 13, 0), 2},
                      // same minute, another activity, card out: unknown
                      {day(0, 13, 0), 1, 0, 0, 1},
                      {day(0, 14, 0), 0},
                  });
    // Download at 5/3 00:00: the last rest runs to the end of 4/3, no day after it.
    ASSERT_TRUE(run(d, day(0), day(0), day(1))) << str(engine.failure());
    const auto rows = testAct();
    EXPECT_EQ(stretches(rows), (Lines{
                                   "04/03/2024 08:00 120 2/2",
                                   "04/03/2024 10:00 0 3/3",
                                   "04/03/2024 10:00 60 3/3",
                                   "04/03/2024 11:00 60 0/0",
                                   "04/03/2024 12:00 60 0/-1",
                                   "04/03/2024 13:00 0 2/2",
                                   "04/03/2024 13:00 60 1/-1",
                                   "04/03/2024 14:00 600 0/0",
                               }));
    EXPECT_EQ(linesOf(rows, [](const TestActRow &r) { return std::to_string(r.P); }),
              (Lines{"0", "0", "1", "0", "1", "0", "1", "0"}));
}

TEST_F(Timeline, copiesSlotCrewAndCardStatusAndFlagsCrewWithTheCardInserted)
{
    const int d = addDriver();
    addChanges(d, {
                      {day(0, 6, 0), 3, 0, 1, 0}, // crew, card in
                      {day(0, 8, 0), 3, 1, 1, 0}, // crew, co-driver slot
                      {day(0, 9, 0), 2, 0, 1, 1}, // manual entry
                      {day(0, 10, 0), 0, 0, 0, 0},
                      {day(0, 11, 0), 1, 0, 0, 1}, // card out
                      {day(0, 12, 0), 0, 0, 0, 0},
                  });
    ASSERT_TRUE(run(d, day(0), day(0), day(1))) << str(engine.failure());
    EXPECT_EQ(linesOf(testAct(), cardState), (Lines{
                                                 "S0 C1 P0 EQ1",
                                                 "S1 C1 P0 EQ1",
                                                 "S0 C1 P1 EQ0",
                                                 "S0 C0 P0 EQ0",
                                                 "S0 C0 P1 EQ0",
                                                 "S0 C0 P0 EQ0",
                                             }));
}

TEST_F(Timeline, aStretchWhoseMinuteAndDateDisagreeIsClampedToZeroMinutes)
{
    const int d = addDriver();
    // The second change is stored at 11:00 with minute 540 (09:00): 540 - 600 < 0.
    addChanges(d, {{day(0, 10, 0), 3}, {day(0, 11, 0), 0, 0, 0, 0, 540}, {day(0, 12, 0), 2}, {day(0, 13, 0), 0}});
    ASSERT_TRUE(run(d, day(0), day(0), day(0, 18, 0))) << str(engine.failure());
    // Lengths come from the minutes, starts from the dates: 720 - 540 = 180 minutes from 11:00.
    EXPECT_EQ(stretches(testAct()), (Lines{
                                        "04/03/2024 10:00 0 3/3",
                                        "04/03/2024 11:00 180 0/0",
                                        "04/03/2024 12:00 60 2/2",
                                    }));
}

TEST_F(Timeline, outOfScopeMinutesOfDrivingSumEveryPeriodInsideTheStretch)
{
    const int d = addDriver();
    addChanges(d, {{day(0, 7, 30), 3}, {day(0, 10, 0), 2}, {day(0, 14, 0), 3}, {day(0, 16, 0), 0},
                   {day(0, 19, 0), 3}, {day(1, 1, 0), 0}});
    // Two periods inside the first driving stretch: 20 + 15 minutes.
    addCondition(d, day(0, 8, 0), 1);
    addCondition(d, day(0, 8, 20), 2);
    addCondition(d, day(0, 9, 0), 1);
    addCondition(d, day(0, 9, 15), 2);
    // 13:00-15:00: overlaps the work (not counted) and the first hour of the 14:00 driving.
    addCondition(d, day(0, 13, 0), 1);
    addCondition(d, day(0, 15, 0), 2);
    // A begin without its end covers the rest of its day: 20:00 to 23:59:59, 239 whole minutes.
    addCondition(d, day(0, 20, 0), 1);
    ASSERT_TRUE(run(d, day(0), day(0), day(1, 12, 0))) << str(engine.failure());
    EXPECT_EQ(linesOf(testAct(), [](const TestActRow &r) { return stretch(r) + " out " + std::to_string(r.OUT_TIME); }),
              (Lines{
                  "04/03/2024 07:30 150 3/3 out 35",
                  "04/03/2024 10:00 240 2/2 out 0",
                  "04/03/2024 14:00 120 3/3 out 60",
                  "04/03/2024 16:00 180 0/0 out 0",
                  "04/03/2024 19:00 300 3/3 out 239",
                  "05/03/2024 00:00 60 3/3 out 0",
              }));
}

// Ferry/train crossings against the stretches rest 08:00-10:01, driving 10:01-11:00, work
// 11:00-12:00 and rest 12:00-24:00 of 4/3.
struct CrossingCase {
    const char *name;
    std::vector<TDateTime> crossings;
    bool workCardOut; // the work recorded with the card out (unknown: tested as rest)
    Lines tra;
};

TEST_F(Timeline, marksStretchesTiedToAFerryOrTrainCrossing)
{
    const std::vector<CrossingCase> cases = {
        // 10:00:31 counts as 10:01: inside the rest, and the start of the driving.
        {"seconds above 30 round up", {day(0, 10, 0, 31)}, false, {"1", "1", "0", "0"}},
        // 10:00:30 counts as 10:00: inside the rest only.
        {"seconds up to 30 are dropped", {day(0, 10, 0, 30)}, false, {"1", "0", "0", "0"}},
        // A pair 1 h apart: the work lies between 11:00 and 12:00:10; 12:00:10 counts as 12:00 in
        // the rest; 11:00 is the end of the driving.
        {"a close pair", {day(0, 11, 0), day(0, 12, 0, 10)}, false, {"0", "1", "1", "1"}},
        // A lone crossing inside work of unknown activity marks it as it would a rest.
        {"unknown activity counts as rest", {day(0, 11, 30)}, true, {"0", "0", "1", "0"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int d = addDriver();
        addChanges(d, {{day(0, 8, 0), 0},
                       {day(0, 10, 1), 3},
                       {day(0, 11, 0), 2, 0, 0, c.workCardOut ? 1 : 0},
                       {day(0, 12, 0), 0}});
        for (TDateTime t : c.crossings)
            addCondition(d, t, 3);
        ASSERT_TRUE(run(d, day(0), day(0), day(1))) << str(engine.failure());
        EXPECT_EQ(linesOf(testAct(), [](const TestActRow &r) { return std::to_string(r.TRA_TIME); }), c.tra);
    }
}

TEST_F(Timeline, findsTheVehicleOfEachStretch)
{
    const int d = addDriver();
    // The 06:00-10:00 driving ends 2 s after this use: still this vehicle.
    addUse(d, day(0, 6, 0), day(0, 9, 59, 58), QStringLiteral("VIN1"));
    // 3 s short of the 11:00-12:00 driving, which takes the next use starting inside it.
    addUse(d, day(0, 11, 0), day(0, 11, 59, 57), QStringLiteral("VIN2"));
    addUse(d, day(0, 11, 30), day(0, 12, 30), QStringLiteral("VIN3"));
    // Across midnight: both days' parts of the night driving.
    addUse(d, day(0, 22, 0), day(1, 3, 0), QStringLiteral("VIN4"));
    addChanges(d, {{day(0, 6, 0), 3}, {day(0, 10, 0), 0}, {day(0, 11, 0), 3}, {day(0, 12, 0), 0},
                   {day(0, 22, 0), 3}, {day(1, 2, 0), 0}});
    ASSERT_TRUE(run(d, day(0), day(1), day(2))) << str(engine.failure());
    EXPECT_EQ(linesOf(testAct(), [](const TestActRow &r) { return stretch(r) + " [" + str(r.VIN) + "]"; }),
              (Lines{
                  "04/03/2024 06:00 240 3/3 [VIN1]",
                  "04/03/2024 10:00 60 0/0 []",
                  "04/03/2024 11:00 60 3/3 [VIN3]",
                  "04/03/2024 12:00 600 0/0 []",
                  "04/03/2024 22:00 120 3/3 [VIN4]",
                  "05/03/2024 00:00 120 3/3 [VIN4]",
                  "05/03/2024 02:00 1320 0/0 []",
              }));
}

TEST_F(Timeline, findsVehicleUsesThatStraddleTheBoundsOfTheRunsWindow)
{
    const int d = addDriver();
    // The period is 15/4; its window reaches back 42 days to 4/3 and forward to 16/4 00:00.
    const TDateTime from = at(2024, 4, 15);
    addUse(d, day(-1, 20, 0), day(0, 2, 0), QStringLiteral("BEFORE"));
    addUse(d, from.addSecs(23 * 3600), from.addDays(1).addSecs(3600), QStringLiteral("AFTER"));
    addChanges(d, {{day(0, 0, 0), 3}, {day(0, 2, 0), 0}, {from.addSecs(23 * 3600), 3}});
    ASSERT_TRUE(run(d, from, from, from.addDays(1))) << str(engine.failure());
    const auto rows = testAct();
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(stretch(rows.front()) + " " + str(rows.front().VIN), "04/03/2024 00:00 120 3/3 BEFORE");
    EXPECT_EQ(stretch(rows.back()) + " " + str(rows.back().VIN), "15/04/2024 23:00 60 3/3 AFTER");
}

// The local time of the rows (and of the crossings they are tested against).
struct LocalTimeCase {
    const char *name;
    int fuso;
    bool summerTime;
    std::vector<TDateTime> changes; // alternately driving and rest, UTC
    TDateTime crossing;            // UTC, or none
    Lines expected;                // local start, minutes, day of week, crossing mark
};

TEST_F(Timeline, writesLocalTimesWithTheTimeZoneAndSummerTime)
{
    const std::vector<LocalTimeCase> cases = {
        {"+1, summer time starts at 01:00 UTC of 31/3",
         1,
         true,
         {at(2024, 3, 31, 0, 30), at(2024, 3, 31, 0, 59), at(2024, 3, 31, 1, 0), at(2024, 3, 31, 2, 0)},
         {},
         {"31/03/2024 01:30 29 d1 t0", "31/03/2024 01:59 1 d1 t0", "31/03/2024 03:00 60 d1 t0",
          "31/03/2024 04:00 1320 d1 t0"}},
        {"+1, summer time ends at 01:00 UTC of 27/10",
         1,
         true,
         {at(2024, 10, 27, 0, 30), at(2024, 10, 27, 0, 59), at(2024, 10, 27, 1, 0), at(2024, 10, 27, 2, 0)},
         {},
         {"27/10/2024 02:30 29 d1 t0", "27/10/2024 02:59 1 d1 t0", "27/10/2024 02:00 60 d1 t0",
          "27/10/2024 03:00 1320 d1 t0"}},
        {"+1 without summer time",
         1,
         false,
         {at(2024, 3, 31, 0, 30), at(2024, 3, 31, 0, 59), at(2024, 3, 31, 1, 0), at(2024, 3, 31, 2, 0)},
         {},
         {"31/03/2024 01:30 29 d1 t0", "31/03/2024 01:59 1 d1 t0", "31/03/2024 02:00 60 d1 t0",
          "31/03/2024 03:00 1320 d1 t0"}},
        // Monday 1/7 03:00 UTC is Sunday 30/6 22:00 five hours west.
        {"-5",
         -5,
         false,
         {at(2024, 7, 1, 3, 0), at(2024, 7, 1, 5, 0)},
         {},
         {"30/06/2024 22:00 120 d1 t0", "01/07/2024 00:00 1140 d2 t0"}},
        // The crossing is compared in local time too: 12:00 UTC is 14:00, the driving's start.
        {"+1 in summer, with a crossing",
         1,
         true,
         {at(2024, 7, 1, 12, 0), at(2024, 7, 1, 13, 0)},
         at(2024, 7, 1, 12, 0),
         {"01/07/2024 14:00 60 d2 t1", "01/07/2024 15:00 660 d2 t0"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ActiveUser.FusoOrario = c.fuso;
        ActiveUser.oraLegaleAbilitata = c.summerTime;
        const int d = addDriver();
        std::vector<Change> changes;
        for (size_t i = 0; i < c.changes.size(); ++i)
            changes.push_back({c.changes[i], i % 2 == 0 ? 3 : 0});
        addChanges(d, changes);
        if (!c.crossing.isZero())
            addCondition(d, c.crossing, 3);
        const TDateTime first = c.changes.front().date();
        // Download at the end of the day: the last stretch runs to midnight UTC.
        ASSERT_TRUE(run(d, first, first, first.addDays(1))) << str(engine.failure());
        EXPECT_EQ(linesOf(testAct(),
                          [](const TestActRow &r) {
                              return str(QStringLiteral("%1 %2 d%3 t%4")
                                             .arg(r.ENTRY_TIME.toItalianDateTime())
                                             .arg(r.ELAPSED_TIME)
                                             .arg(r.GIORNO)
                                             .arg(r.TRA_TIME));
                          }),
                  c.expected);
    }
}

TEST_F(Timeline, keysAreOneToNInTimeOrderForEveryRunAndTheTableHoldsOneDriver)
{
    const int first = addDriver();
    const int second = addDriver();
    addChanges(first, {{day(0, 5, 0), 0}, {day(0, 6, 0), 3}, {day(0, 9, 0), 2}, {day(0, 9, 45), 3},
                       {day(0, 12, 0), 0}, {day(0, 12, 45), 3}, {day(0, 16, 0), 0}, {day(2, 6, 0), 3},
                       {day(2, 8, 0), 0}});
    addChanges(second, {{day(0, 7, 0), 1}, {day(0, 8, 0), 3}, {day(1, 9, 0), 0}});

    ASSERT_TRUE(run(first, day(0), day(2), day(4))) << str(engine.failure());
    auto rows = testAct();
    ASSERT_EQ(rows.size(), engine.timeline().size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(stretch(rows[i]));
        EXPECT_EQ(rows[i].TEST_ACT_ID, int(i) + 1);
        EXPECT_EQ(rows[i].DRIVERS_ID, first);
        // The daily rest check marks the first row of each period: a row with known work.
        EXPECT_TRUE(rows[i].NUOVO_GIORNO == 0 || rows[i].ACT_TYPE_CALC > 0);
        EXPECT_TRUE(rows[i].dailyWpNull);
        // Gap-free: each stretch starts where the one before it ended.
        if (i > 0) {
            EXPECT_EQ(timeText(rows[i].ENTRY_TIME), timeText(rows[i - 1].ENTRY_TIME.addSecs(60 * rows[i - 1].ELAPSED_TIME)));
        }
        // The rows in memory are the rows written.
        EXPECT_EQ(stretch(engine.timeline()[i]), stretch(rows[i]));
        EXPECT_EQ(engine.timeline()[i].TEST_ACT_ID, rows[i].TEST_ACT_ID);
    }
    // The control end is the download, 8/3 00:00 (6/3 + 3 days is after it). Seven stretches on
    // 4/3 up to midnight, 5/3 unknown, 6/3 00:00-06:00, 06:00-08:00, 08:00-24:00, and 7/3 as one
    // whole day before the control end.
    EXPECT_EQ(rows.size(), 12u);

    ASSERT_TRUE(run(second, day(0), day(1), day(2))) << str(engine.failure());
    rows = testAct();
    EXPECT_EQ(stretches(rows), (Lines{"04/03/2024 07:00 60 1/1", "04/03/2024 08:00 960 3/3",
                                      "05/03/2024 00:00 540 3/3", "05/03/2024 09:00 900 0/0"}));
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].TEST_ACT_ID, int(i) + 1);
        EXPECT_EQ(rows[i].DRIVERS_ID, second);
    }
}

// The work tables are written only for a reader that asked, before the run or after it, and a
// later run leaves none of an earlier run's rows behind.
TEST_F(Timeline, writesTheWorkTablesOnlyWhenAsked)
{
    const int d = addDriver();
    addChanges(d, {{day(0, 6, 0), 3}, {day(0, 10, 0), 0}, {day(0, 11, 0), 2}, {day(0, 16, 0), 0}, {day(1, 6, 0), 3},
                   {day(1, 10, 0), 0}});
    const auto count = [&](const char *table) {
        auto q = data().creaQuery(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)));
        q->execute();
        return q->next() ? int(q->asInt64(0)) : -1;
    };
    const auto counts = [&] {
        return QStringLiteral("%1 %2 %3 %4 %5")
            .arg(count("TEST_ACT"))
            .arg(count("TEST_GUIDA_GG") > 0)
            .arg(count("TEST_GUIDA_WEEK") > 0)
            .arg(count("TEST_ORE") > 0)
            .arg(count("TEST_RIPOSO") > 0)
            .toStdString();
    };
    engine.requestWorkTables(AnalysisEngine::NoWorkTables);
    ASSERT_TRUE(run(d, day(0), day(1), day(3))) << str(engine.failure());
    const int rows = int(engine.timeline().size());
    ASSERT_GT(rows, 0);
    EXPECT_EQ(counts(), "0 0 0 0 0");

    // Asked after the run: written from it, once.
    engine.writeWorkTables(AnalysisEngine::TestAct | AnalysisEngine::TestOre);
    engine.writeWorkTables(AnalysisEngine::TestAct);
    EXPECT_EQ(counts(), std::to_string(rows) + " 0 0 1 0");

    // Asked before: only those tables; the ones written before are emptied.
    engine.requestWorkTables(AnalysisEngine::TestGuidaGG | AnalysisEngine::TestGuidaWeek | AnalysisEngine::TestRiposo);
    ASSERT_TRUE(run(d, day(0), day(1), day(3))) << str(engine.failure());
    EXPECT_EQ(counts(), "0 1 1 0 1");

    engine.requestWorkTables(AnalysisEngine::AllWorkTables);
    ASSERT_TRUE(run(d, day(0), day(1), day(3))) << str(engine.failure());
    EXPECT_EQ(counts(), std::to_string(rows) + " 1 1 1 1");
    engine.requestWorkTables(AnalysisEngine::NoWorkTables);
    ASSERT_TRUE(run(d, day(0), day(1), day(3))) << str(engine.failure());
    EXPECT_EQ(counts(), "0 0 0 0 0");
}

TEST_F(Timeline, aStopRequestEndsTheRunWithoutResultsAndClosesTheProgress)
{
    const int d = addDriver(QStringLiteral("Anna"), QStringLiteral("Bianchi"));
    addChanges(d, {{day(0, 6, 0), 3}, {day(0, 10, 0), 0}, {day(1, 6, 0), 3}, {day(1, 10, 0), 0}});
    ASSERT_TRUE(run(d, day(0), day(1), day(2))) << str(engine.failure());
    ASSERT_GT(testActCount(), 0);

    RecordingProgressSink sink;
    sink.stopAfterPolls(1);
    setProgressSink(&sink);
    EXPECT_FALSE(run(d, day(0), day(1), day(2)));
    setProgressSink(nullptr);
    // The rows of the earlier run are gone too: the table is empty, not stale.
    EXPECT_EQ(testActCount(), 0);
    EXPECT_FALSE(ProgressIsOpen());
    ASSERT_FALSE(sink.events.isEmpty());
    EXPECT_EQ(sink.events.front(), QStringLiteral("start Analisi Attività Anna Bianchi||"));
    EXPECT_EQ(sink.events.back(), QStringLiteral("stop"));

    // The engine runs again afterwards.
    EXPECT_TRUE(run(d, day(0), day(1), day(2))) << str(engine.failure());
    EXPECT_GT(testActCount(), 0);
}

TEST_F(Timeline, progressAdvancesAndEndsFull)
{
    const int d = addDriver();
    addChanges(d, {{day(0, 6, 0), 3}, {day(0, 10, 0), 0}, {day(1, 6, 0), 3}, {day(1, 10, 0), 0}});
    RecordingProgressSink sink;
    setProgressSink(&sink);
    ASSERT_TRUE(run(d, day(0), day(1), day(2))) << str(engine.failure());
    setProgressSink(nullptr);
    int high = -1;
    for (const QString &e : sink.events) {
        if (e.startsWith(QStringLiteral("limits ")))
            high = e.section(u' ', 2, 2).toInt();
        if (e.startsWith(QStringLiteral("step "))) {
            EXPECT_GE(e.section(u' ', 1, 1).toInt(), 0) << str(e);
        }
    }
    ASSERT_GT(high, 0);
    EXPECT_EQ(sink.position, high) << str(sink.events.join(u';'));
}

TEST_F(Timeline, resetEmptiesEveryResultListIncludingTheWorkingDayOnes)
{
    engine.glbRapportoLavoro.superamentoGuidaGiornaliera.emplace_back();
    engine.glbRapportoLavoro.riposoSettimanaleAnomalie.emplace_back();
    engine.glbRapportoLavoro.mancatoinserimentopaeseAnomalie.emplace_back();
    engine.glbRapportoLavoro.guidaGiornaliera = 500;
    engine.glbRapportoLavoro.tipoRiposo = 3;
    engine.glbRapportoGiornata.guidaContinuataAnomalie.emplace_back();
    engine.glbRapportoGiornata.mancanzaRiposoGiornaliero.emplace_back();
    engine.glbRapportoGiornata.guidaGiornaliera = 100;
    engine.glbRiposiSettimanaLavorativa.dettaglioRiposoGiornaliero.emplace_back();
    engine.glbPeriodoGuida.dettaglioGiornoGuida.emplace_back();
    engine.glbRiposiPriodo24H.emplace_back();

    engine.ResetRapportoLavoro();
    EXPECT_TRUE(engine.glbRapportoLavoro.superamentoGuidaGiornaliera.empty());
    EXPECT_TRUE(engine.glbRapportoLavoro.riposoSettimanaleAnomalie.empty());
    EXPECT_TRUE(engine.glbRapportoLavoro.mancatoinserimentopaeseAnomalie.empty());
    EXPECT_EQ(engine.glbRapportoLavoro.guidaGiornaliera, 0);
    EXPECT_EQ(engine.glbRapportoLavoro.tipoRiposo, -1);
    EXPECT_TRUE(engine.glbRapportoGiornata.guidaContinuataAnomalie.empty());
    EXPECT_TRUE(engine.glbRapportoGiornata.mancanzaRiposoGiornaliero.empty());
    EXPECT_EQ(engine.glbRapportoGiornata.guidaGiornaliera, 0);
    EXPECT_TRUE(engine.glbRiposiSettimanaLavorativa.dettaglioRiposoGiornaliero.empty());
    EXPECT_TRUE(engine.glbPeriodoGuida.dettaglioGiornoGuida.empty());
    EXPECT_TRUE(engine.glbRiposiPriodo24H.empty());

    // Clearing one working day keeps what the day's checks found, and only that.
    engine.glbRapportoGiornata.guidaContinuataAnomalie.emplace_back();
    engine.glbRapportoGiornata.guidaGiornaliera = 100;
    engine.glbRapportoGiornata.clearState();
    EXPECT_EQ(engine.glbRapportoGiornata.guidaContinuataAnomalie.size(), 1u);
    EXPECT_EQ(engine.glbRapportoGiornata.guidaGiornaliera, 0);
}

// An archive whose specific conditions cannot be read: the suite has an archive of its own.
class TimelineOnABrokenArchive : public AnalysisTest {};

TEST_F(TimelineOnABrokenArchive, aStepThatFailsFailsTheRunAndLeavesNoRows)
{
    const int d = addDriver();
    addChanges(d, {{day(0, 6, 0), 3}, {day(0, 10, 0), 0}});
    ASSERT_TRUE(run(d, day(0), day(0), day(1))) << str(engine.failure());
    ASSERT_EQ(testActCount(), 2);

    data().Transaction1().commitRetaining();
    data().creaQuery(QStringLiteral("DROP TABLE DRIVER_SPCOND"))->execute();
    data().Transaction1().commitRetaining();
    EXPECT_FALSE(run(d, day(0), day(0), day(1)));
    EXPECT_FALSE(engine.failure().isEmpty());
    EXPECT_EQ(testActCount(), 0);
}
