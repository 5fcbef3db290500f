// Specific conditions: out-of-scope periods and ferry/train crossings of a driver or a vehicle.

#include "AnalysisFixture.h"
#include "analysis/TCondizioniSpecifiche.h"

namespace {
// Checks how TCondizioniSpecifiche turns typed rows into out-of-scope periods and ferry/train
// crossings, and how AnalysisEngine::crossingMark applies crossings to a stretch of activity. Rows
// reach the object through BuildFromRows or, in the archive tests, through the constructor and
// RefreshDataSet, which read them from the database. Both fill outOfScopeList and
// farryTrainCrossingList, and getTimeOutOfScope then counts minutes from the periods. The crossing
// mark is tested apart, on lists made by hand in local time.
TDateTime day(int n, int h = 0, int mi = 0, int s = 0) { return at(2024, 3, 4, h, mi, s).addDays(n); }

using Rows = std::vector<std::pair<TDateTime, int>>;
// The condition types as stored in the rows. The value 4 appears below as a type outside these
// three.
enum { Begin = 1, End = 2, Crossing = 3 };

struct Query {
    TDateTime s, e;
    // Whole minutes expected out of scope between s and e.
    int minutes;
};

// Rows to build from, the number of periods they must give and the intervals to count on the
// result.
struct ConditionsCase {
    const char *name;
    Rows rows;
    size_t periods;
    std::vector<Query> queries;
};

// Shows the periods in list order, both as an expected value and as the message when a count is
// wrong.
std::string periodsText(const TCondizioniSpecifiche &c)
{
    std::string out;
    for (const TOutOfScope &p : c.outOfScopeList)
        out += "[" + timeText(p.inizio) + " - " + timeText(p.fine) + "]";
    return out;
}
} // namespace

TEST(SpecificConditions, buildsOutOfScopePeriodsAndCountsTheirMinutes)
{
    // A begin stays pending until the next row: an end completes it, another begin replaces it,
    // and a crossing or other type drops it. Periods are cut to the interval before counting. With
    // 08:00-08:20 and 09:00-09:15, the interval 08:10-09:10 takes 10 minutes from each, 20 in all.
    // Division by 60 comes last, so 30 s + 30 s make 1 minute while 59 s make 0.
    const std::vector<ConditionsCase> cases = {
        {"begin 08:00, end 10:00",
         {{day(0, 8, 0), Begin}, {day(0, 10, 0), End}},
         1,
         {{day(0, 9, 0), day(0, 11, 0), 60},
          {day(0, 7, 0), day(0, 8, 0), 0},   // the period starts where the interval ends
          {day(0, 10, 0), day(0, 11, 0), 0}, // the period ends where the interval starts
          {day(0, 8, 30), day(0, 9, 30), 60},
          {day(0, 7, 0), day(0, 11, 0), 120}}},
        // up to 23:59:59: 3 h 59 min 59 s
        {"a begin without end covers the rest of its day",
         {{day(0, 20, 0), Begin}},
         1,
         {{day(0, 20, 0), day(1, 2, 0), 239}, {day(1, 0, 0), day(1, 2, 0), 0}}},
        {"two begins in a row: the second counts",
         {{day(0, 8, 0), Begin}, {day(0, 9, 0), Begin}, {day(0, 10, 0), End}},
         1,
         {{day(0, 7, 0), day(0, 11, 0), 60}}},
        {"a crossing between begin and end discards the period",
         {{day(0, 8, 0), Begin}, {day(0, 9, 0), Crossing}, {day(0, 10, 0), End}},
         0,
         {{day(0, 7, 0), day(0, 11, 0), 0}}},
        {"an end without a begin is ignored",
         {{day(0, 7, 0), End}, {day(0, 8, 0), Begin}, {day(0, 9, 0), End}},
         1,
         {{day(0, 6, 0), day(0, 10, 0), 60}}},
        {"any other type closes a pending begin",
         {{day(0, 8, 0), Begin}, {day(0, 8, 30), 4}, {day(0, 9, 0), End}},
         0,
         {{day(0, 7, 0), day(0, 10, 0), 0}}},
        {"every period inside the interval counts",
         {{day(0, 8, 0), Begin}, {day(0, 8, 20), End}, {day(0, 9, 0), Begin}, {day(0, 9, 15), End}},
         2,
         {{day(0, 7, 30), day(0, 10, 0), 35}, {day(0, 8, 10), day(0, 9, 10), 20}}},
        {"a period starting inside the interval and ending after it",
         {{day(0, 9, 30), Begin}, {day(0, 12, 0), End}},
         1,
         {{day(0, 9, 0), day(0, 10, 0), 30}}},
        // 30 s + 30 s: the seconds are summed before the division
        {"seconds are summed, then truncated",
         {{day(0, 8, 0, 0), Begin}, {day(0, 8, 0, 30), End}, {day(0, 8, 10, 0), Begin}, {day(0, 8, 10, 30), End}},
         2,
         {{day(0, 8, 0), day(0, 9, 0), 1}}},
        {"59 seconds are no minute",
         {{day(0, 8, 0, 0), Begin}, {day(0, 8, 0, 59), End}},
         1,
         {{day(0, 7, 0), day(0, 9, 0), 0}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each row, so the count cannot include periods of an earlier one.
        TCondizioniSpecifiche cond;
        cond.BuildFromRows(c.rows);
        EXPECT_EQ(cond.outOfScopeList.size(), c.periods) << periodsText(cond);
        for (const Query &q : c.queries)
            EXPECT_EQ(cond.getTimeOutOfScope(q.s, q.e), q.minutes) << timeText(q.s) << " - " << timeText(q.e);
    }
}

TEST(SpecificConditions, crossingsAreKeptInLocalTime)
{
    ActiveUser.FusoOrario = 2;
    ActiveUser.oraLegaleAbilitata = false;
    TCondizioniSpecifiche cond;
    // The odd 31 seconds must survive the build; rounding to the minute belongs to the crossing
    // test of a stretch.
    cond.BuildFromRows({{day(0, 9, 0, 31), Crossing}, {day(0, 17, 0), Crossing}});
    // The offset is back to 0 before the times are read, so the expected 11:00:31 shows that the
    // conversion took place while building.
    ActiveUser.FusoOrario = 0;
    // The elements are indexed next, so a wrong size has to end the test here.
    ASSERT_EQ(cond.farryTrainCrossingList.size(), 2u);
    EXPECT_EQ(timeText(cond.farryTrainCrossingList[0].attivazione_tempo), "04/03/2024 11:00:31");
    EXPECT_EQ(timeText(cond.farryTrainCrossingList[1].attivazione_tempo), "04/03/2024 19:00:00");
    EXPECT_TRUE(cond.outOfScopeList.empty());
}

// The crossing test of a stretch, on local times of 4/3.
struct CrossingMarkCase {
    const char *name;
    int activity;
    TDateTime start, end;
    // Local times in ascending order; neighbours less than eight hours apart act as a pair.
    std::vector<TDateTime> crossings;
    bool marked;
};

// Each activity has its own rule. A rest is marked when it holds a crossing, bounds included. Work
// and availability need to lie wholly within a close pair. Driving is marked when it starts or
// ends at a crossing, or lies within a close pair.
TEST(SpecificConditions, crossingMarkOfAStretch)
{
    // 10:00:31 counts as 10:01; 12:00:00 is 1 h 59 min later: a close pair.
    const std::vector<TDateTime> pair = {day(0, 10, 0, 31), day(0, 12, 0)};
    // Rounding moves a crossing up a minute above 30 seconds, so 10:00:31 marks a rest ending at
    // 10:01 but not one ending at 10:00. For work the pair's second crossing keeps its seconds:
    // work until 12:00 is not within 10:00-11:59:50, though a rest until 12:00 holds the same
    // crossing rounded. From 10:00, a second crossing at 17:59 still makes a pair and one at 18:00
    // does not.
    const CrossingMarkCase cases[] = {
        {"rest before the rounded crossing", ActRest, day(0, 9, 0), day(0, 10, 0), pair, false},
        {"rest up to the rounded crossing", ActRest, day(0, 9, 0), day(0, 10, 1), pair, true},
        {"rest from the second crossing", ActRest, day(0, 12, 0), day(0, 13, 0), pair, true},
        {"work between the pair", ActWork, day(0, 10, 1), day(0, 12, 0), pair, true},
        {"work starting before the rounded first", ActWork, day(0, 10, 0), day(0, 12, 0), pair, false},
        {"work inside the pair", ActWork, day(0, 10, 30), day(0, 11, 30), pair, true},
        {"work ending after the second", ActWork, day(0, 10, 30), day(0, 12, 1), pair, false},
        {"availability inside the pair", ActAvailability, day(0, 10, 30), day(0, 11, 30), pair, true},
        {"driving from the first", ActDriving, day(0, 10, 1), day(0, 10, 30), pair, true},
        {"driving inside the pair", ActDriving, day(0, 11, 0), day(0, 12, 0), pair, true},
        {"driving from the second", ActDriving, day(0, 12, 0), day(0, 13, 0), pair, true},
        {"driving up to the first", ActDriving, day(0, 8, 0), day(0, 10, 1), pair, true},
        {"driving apart from both", ActDriving, day(0, 12, 30), day(0, 13, 0), pair, false},
        {"no crossings", ActRest, day(0, 0, 0), day(1, 0, 0), {}, false},
        // The second of a pair is compared unrounded: 11:59:50 is before 12:00.
        {"work ending after the unrounded second", ActWork, day(0, 10, 30), day(0, 12, 0),
         {day(0, 10, 0), day(0, 11, 59, 50)}, false},
        {"rest holding the rounded 11:59:50", ActRest, day(0, 11, 0), day(0, 12, 0), {day(0, 11, 59, 50)}, true},
        {"10:00:30 is 10:00", ActDriving, day(0, 10, 0), day(0, 10, 30), {day(0, 10, 0, 30)}, true},
        {"10:00:31 is not 10:00", ActDriving, day(0, 10, 0), day(0, 10, 30), {day(0, 10, 0, 31)}, false},
        // Eight whole hours apart: no pair.
        {"8 hours apart: work", ActWork, day(0, 10, 0), day(0, 11, 0), {day(0, 10, 0), day(0, 18, 0)}, false},
        {"8 hours apart: driving from the first", ActDriving, day(0, 10, 0), day(0, 11, 0),
         {day(0, 10, 0), day(0, 18, 0)}, true},
        {"8 hours apart: driving inside", ActDriving, day(0, 10, 30), day(0, 11, 0),
         {day(0, 10, 0), day(0, 18, 0)}, false},
        {"7 h 59 min apart: work", ActWork, day(0, 10, 0), day(0, 11, 0), {day(0, 10, 0), day(0, 17, 59)}, true},
        {"a lone crossing does not mark work", ActWork, day(0, 10, 0), day(0, 11, 0), {day(0, 10, 30)}, false},
    };
    for (const auto &c : cases) {
        // Both times of a record get the same value: the cases are already local, so no conversion
        // is wanted.
        std::vector<TFarryTrainCrossing> list;
        for (TDateTime t : c.crossings)
            list.push_back({t, t});
        EXPECT_EQ(AnalysisEngine::crossingMark(c.activity, c.start, c.end, list), c.marked) << c.name;
    }
}

// Adds nothing to the fixture; it gives the tests that read from the database a suite name of
// their own.
class SpecificConditionsArchive : public AnalysisTest {};

TEST_F(SpecificConditionsArchive, loadsTheDriversRowsOfThePeriodInTimeAndTypeOrder)
{
    const int d = addDriver();
    const int other = addDriver();
    // Left out by the bounds, so the end at 08:00 finds no begin and gives no period.
    addCondition(d, day(0, 6, 0), Begin); // before the period
    addCondition(d, day(0, 8, 0), End);
    addCondition(d, day(0, 9, 0), Begin);
    addCondition(d, day(0, 10, 0), End);
    // At one instant a begin sorts before a crossing, which then closes it.
    addCondition(d, day(0, 11, 0), Crossing);
    // Inserted after the crossing of the same instant on purpose. In insertion order the rows
    // would read crossing, begin, end and give a period 11:00-11:30. Sorted by type, the crossing
    // follows the begin and drops it.
    addCondition(d, day(0, 11, 0), Begin);
    addCondition(d, day(0, 11, 30), End);
    addCondition(d, day(0, 12, 0), Crossing); // on the bound
    addCondition(d, day(0, 14, 0), Begin);    // after the period
    addCondition(other, day(0, 9, 30), Begin);
    addCondition(other, day(0, 9, 45), End);

    // The first argument chooses the owner: 0 reads a driver's rows, 1 a vehicle's, as in the next
    // test.
    TCondizioniSpecifiche cond(0, d, day(0, 8, 0), day(0, 12, 0));
    EXPECT_EQ(periodsText(cond), "[04/03/2024 09:00:00 - 04/03/2024 10:00:00]");
    ASSERT_EQ(cond.farryTrainCrossingList.size(), 2u);
    EXPECT_EQ(timeText(cond.farryTrainCrossingList[1].attivazione_tempo), "04/03/2024 12:00:00");
    // The interval is wider than the loaded range, yet counting uses the loaded periods alone: 60
    // minutes from 09:00-10:00.
    EXPECT_EQ(cond.getTimeOutOfScope(day(0, 5, 0), day(0, 15, 0)), 60);

    // Bounds of 1.0 day or less mean no bound: 06-08, 09-10 and 14:00 to the end of the day,
    // 120 + 60 + 599 min 59 s.
    cond.RefreshDataSet(TDateTime::fromDays(1), TDateTime());
    EXPECT_EQ(cond.outOfScopeList.size(), 3u) << periodsText(cond);
    // 7200 + 3600 + 35999 seconds are 46799, which is 779 whole minutes.
    EXPECT_EQ(cond.getTimeOutOfScope(day(0), day(1)), 779);
    // Loading again must replace the lists. If it appended, this one period would come on top of
    // the three before.
    cond.RefreshDataSet(day(0, 8, 0), day(0, 12, 0));
    EXPECT_EQ(cond.outOfScopeList.size(), 1u) << periodsText(cond);
}

TEST_F(SpecificConditionsArchive, loadsAVehiclesRowsThroughItsDownloads)
{
    // Stores a row under the overview id; the vehicle id itself is not in the row.
    const auto condition = [](int overviewId, TDateTime t, int type) {
        auto q = data().creaQuery(QStringLiteral("INSERT INTO VEHICLE_SPCOND (VEHICLE_OVERVIEW_ID, ENTRY_TIME, "
                                                 "SPECIFIC_CONDITION_TYPE) VALUES (:O, :T, :TYPE)"));
        q->setInt(QStringLiteral("O"), overviewId).setTimestamp(QStringLiteral("T"), t).setInt(QStringLiteral("TYPE"), type);
        q->execute();
    };
    addVehicle(50, 60);
    addVehicle(51, 61);
    condition(60, day(0, 8, 0), Begin);
    condition(60, day(0, 9, 0), End);
    condition(60, day(0, 10, 0), Crossing);
    // These rows lie inside the first vehicle's period, so a mix-up would show. Read together, the
    // begin at 08:30 would replace the one at 08:00 and leave 08:30-08:45, 15 minutes instead of
    // 60.
    condition(61, day(0, 8, 30), Begin);
    condition(61, day(0, 8, 45), End);

    // Asks for vehicle 50 while its rows are stored under overview 60, so the link between the two
    // must be followed.
    TCondizioniSpecifiche cond(1, 50, day(0), day(1));
    EXPECT_EQ(periodsText(cond), "[04/03/2024 08:00:00 - 04/03/2024 09:00:00]");
    EXPECT_EQ(cond.farryTrainCrossingList.size(), 1u);
    EXPECT_EQ(cond.getTimeOutOfScope(day(0), day(1)), 60);
}
