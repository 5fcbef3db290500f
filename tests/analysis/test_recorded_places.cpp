// Recorded places: the daily work periods of a driver or a vehicle with their countries, and the
// countries and position asked for a period.

#include "AnalysisFixture.h"
#include "analysis/TLuoghiRegistrati.h"

namespace {
// Checks how TLuoghiRegistrati turns begin and end entries into work periods, and which countries
// and position it answers for a queried interval. The plain tests hand entries straight to
// buildFromEntries, while the archive tests insert rows and let the constructor read them for one
// driver or vehicle. Both routes fill countryList, which periods() renders as text, and the
// queries then work from the lists held in the object. Building therefore comes before querying,
// and gnssList may be filled separately. Times are offsets from 4 March 2024, and the local-time
// test changes the shared ActiveUser settings.
TDateTime day(int n, int h = 0, int mi = 0, int s = 0) { return at(2024, 3, 4, h, mi, s).addDays(n); }

// Entry types of a daily work period: 1, 3 and 5 end one, every other value begins one.
enum { BeginEntry = 0, BeginEntry2 = 2, EndEntry = 1, EndEntry3 = 3, EndEntry5 = 5 };

// Renders the periods in list order, so one string comparison covers their number, order, bounds,
// countries and regions. A country and its region are joined by a dot: country 1 with region 10
// reads 1.10. Coordinates are left out and need checks of their own.
std::string periods(const TLuoghiRegistrati &l)
{
    std::string out;
    for (const TLuogoPeriodoDiLavoroRecord &p : l.countryList)
        out += "[" + timeText(p.inizio) + " " + std::to_string(p.paese_inizio) + "." + std::to_string(p.regione_inizio) +
               " -> " + timeText(p.fine) + " " + std::to_string(p.paese_fine) + "." + std::to_string(p.regione_fine) + "]";
    return out;
}

// Joins both elements of an answer, so a failed comparison shows the whole pair instead of one
// half.
std::string pairText(int a, int b) { return std::to_string(a) + "," + std::to_string(b); }

// One entry list with the results expected after a single build.
struct WalkCase {
    const char *name;
    // Time, type and country, then optionally region and coordinates; a region left out is
    // expected as 0.
    std::vector<TLuogoEntry> entries;
    std::string periods;
    // Expected dwpCountry: in these rows, the last country other than 0. Countries 0, 4, 0, 0 give
    // 4.
    int country;
    // Expected dwpExtraCountry: true in the rows whose entries name two different countries other
    // than 0. Countries 0 and 4 leave it false, 1 and 2 set it.
    bool extra;
};

// An interval to ask about and the expected answer as pairText writes it, start country first.
struct CountryQuery {
    TDateTime start, end;
    std::string countries;
};
} // namespace

TEST(RecordedPlaces, buildsWorkPeriodsFromBeginAndEndEntries)
{
    // An end with no period open continues from the previous period's end, taking over its end
    // country: after an end at 18:00 in country 1, an end at 20:00 gives 18:00 to 20:00. At the
    // same instant that period would have no length, so it is kept just when the country differs.
    // With no previous period, the start is midnight with the entry's own country and region. A
    // begin met while a period is open supplies that period's end time and country as well as the
    // next one's start.
    const std::vector<WalkCase> cases = {
        {"a begin and an end",
         {{day(0, 6, 0), BeginEntry, 1, 10}, {day(0, 18, 0), EndEntry, 2, 20}},
         "[04/03/2024 06:00:00 1.10 -> 04/03/2024 18:00:00 2.20]",
         2,
         true},
        {"two end entries at the same instant and country add one period",
         {{day(0, 6, 0), BeginEntry, 1}, {day(0, 18, 0), EndEntry, 1}, {day(0, 18, 0), EndEntry3, 1}},
         "[04/03/2024 06:00:00 1.0 -> 04/03/2024 18:00:00 1.0]",
         1,
         false},
        {"a second end at the same instant in another country",
         {{day(0, 6, 0), BeginEntry, 1}, {day(0, 18, 0), EndEntry, 1}, {day(0, 18, 0), EndEntry5, 2}},
         "[04/03/2024 06:00:00 1.0 -> 04/03/2024 18:00:00 1.0][04/03/2024 18:00:00 1.0 -> 04/03/2024 18:00:00 2.0]",
         2,
         true},
        {"a later end continues from the earlier end",
         {{day(0, 6, 0), BeginEntry, 1}, {day(0, 18, 0), EndEntry, 1}, {day(0, 20, 0), EndEntry, 1}},
         "[04/03/2024 06:00:00 1.0 -> 04/03/2024 18:00:00 1.0][04/03/2024 18:00:00 1.0 -> 04/03/2024 20:00:00 1.0]",
         1,
         false},
        {"a period still open closes at 23:59:59 of its day",
         {{day(0, 6, 0), BeginEntry, 5, 3}},
         "[04/03/2024 06:00:00 5.3 -> 04/03/2024 23:59:59 5.3]",
         5,
         false},
        {"a begin while a period is open ends it and opens another",
         {{day(0, 6, 0), BeginEntry, 1}, {day(0, 10, 0), BeginEntry2, 2}, {day(0, 12, 0), EndEntry, 2}},
         "[04/03/2024 06:00:00 1.0 -> 04/03/2024 10:00:00 2.0][04/03/2024 10:00:00 2.0 -> 04/03/2024 12:00:00 2.0]",
         2,
         true},
        {"an end without any period starts at midnight",
         {{day(0, 8, 0), EndEntry, 3, 7}},
         "[04/03/2024 00:00:00 3.7 -> 04/03/2024 08:00:00 3.7]",
         3,
         false},
        {"country 0 is no country",
         {{day(0, 6, 0), BeginEntry, 0}, {day(0, 18, 0), EndEntry, 4}, {day(0, 19, 0), BeginEntry, 0},
          {day(0, 20, 0), EndEntry, 0}},
         "[04/03/2024 06:00:00 0.0 -> 04/03/2024 18:00:00 4.0][04/03/2024 19:00:00 0.0 -> 04/03/2024 20:00:00 0.0]",
         4,
         false},
    };
    for (const auto &c : cases) {
        // The expectations below print no row name, so the trace tells which row failed.
        SCOPED_TRACE(c.name);
        // A new object for each row keeps periods and country flags of one row out of the next.
        TLuoghiRegistrati l;
        l.buildFromEntries(c.entries);
        EXPECT_EQ(periods(l), c.periods);
        EXPECT_EQ(l.dwpCountry, c.country);
        EXPECT_EQ(l.dwpExtraCountry, c.extra);
    }
}

// The answer depends on all the periods, not just on one that contains the interval. The gap at
// 13:00 still answers with the first period, 19:00 with the last one, and 05:00, before both,
// gives 0,0. The interval 11:00-15:00 touches both periods and the later one wins, giving 2,3.
TEST(RecordedPlaces, countriesOfAPeriod)
{
    // 06:00 country 1 -> 12:00 country 2, 14:00 country 2 -> 18:00 country 3.
    const std::vector<TLuogoEntry> twoPeriods = {{day(0, 6, 0), BeginEntry, 1},
                                                 {day(0, 12, 0), EndEntry, 2},
                                                 {day(0, 14, 0), BeginEntry, 2},
                                                 {day(0, 18, 0), EndEntry, 3}};
    // Each period is tested in turn and every test that holds overwrites the answer.
    const std::vector<CountryQuery> queries = {
        {day(0, 7, 0), day(0, 8, 0), "1,2"},
        {day(0, 13, 0), day(0, 13, 30), "1,2"},
        {day(0, 15, 0), day(0, 16, 0), "2,3"},
        {day(0, 19, 0), day(0, 20, 0), "2,3"},
        {day(0, 11, 0), day(0, 15, 0), "2,3"},
        {day(0, 5, 0), day(0, 5, 30), "0,0"},
    };
    TLuoghiRegistrati l;
    l.buildFromEntries(twoPeriods);
    for (const auto &q : queries) {
        const TCountryArray c = l.getWPCountry(q.start, q.end);
        EXPECT_EQ(pairText(c[0], c[1]), q.countries) << timeText(q.start) << " - " << timeText(q.end);
    }

    // One country only: that country at both ends, whatever the period.
    TLuoghiRegistrati one;
    // The query lies five days after the entries, so the 7,7 cannot come from an overlap with the
    // period.
    one.buildFromEntries({{day(0, 6, 0), BeginEntry, 7}, {day(0, 18, 0), EndEntry, 7}});
    const TCountryArray c1 = one.getWPCountry(day(5, 10, 0), day(5, 11, 0));
    EXPECT_EQ(pairText(c1[0], c1[1]), "7,7");

    // No country: unknown.
    TLuoghiRegistrati none;
    none.buildFromEntries({{day(0, 6, 0), BeginEntry, 0}, {day(0, 18, 0), EndEntry, 0}});
    const TCountryArray c0 = none.getWPCountry(day(0, 7, 0), day(0, 8, 0));
    EXPECT_EQ(pairText(c0[0], c0[1]), "0,0");

    // The period's end is taken without seconds: 12:00:40 is at or before a start of 12:00.
    TLuoghiRegistrati seconds;
    // With its 40 seconds the end would put the query 12:00:00-12:00:30 inside the period, and an
    // interval inside gives both countries, here 1,2. The expected 2,2 shows that the end counted
    // as 12:00.
    seconds.buildFromEntries({{day(0, 6, 0), BeginEntry, 1}, {day(0, 12, 0, 40), EndEntry, 2}});
    const TCountryArray cs = seconds.getWPCountry(day(0, 12, 0), day(0, 12, 0, 30));
    EXPECT_EQ(pairText(cs[0], cs[1]), "2,2");
}

TEST(RecordedPlaces, countriesOfAPeriodAreComparedInLocalTime)
{
    // Two hours ahead of UTC with summer time off, so the shift is the same on any date. Entries
    // stay in UTC, while the query times are read as local.
    ActiveUser.FusoOrario = 2;
    ActiveUser.oraLegaleAbilitata = false;
    TLuoghiRegistrati l;
    l.buildFromEntries({{day(0, 6, 0), BeginEntry, 1}, {day(0, 12, 0), EndEntry, 2}});
    // The period is 08:00-14:00 local: 07:00-07:30 lies before it, 09:00-10:00 inside it.
    const TCountryArray before = l.getWPCountry(day(0, 7, 0), day(0, 7, 30));
    // This interval lies inside the period in UTC and in local time alike. The query before it is
    // the one that proves the shift: 07:00 would be inside 06:00-12:00 UTC, but is before 08:00
    // local.
    const TCountryArray inside = l.getWPCountry(day(0, 9, 0), day(0, 10, 0));
    // Reset once both queries are done; ActiveUser is shared, and the offset would otherwise stay
    // set after this test.
    ActiveUser.FusoOrario = 0;
    EXPECT_EQ(pairText(before[0], before[1]), "0,0");
    EXPECT_EQ(pairText(inside[0], inside[1]), "1,2");
}

TEST(RecordedPlaces, positionOfAPeriod)
{
    TLuoghiRegistrati l;
    // The two entries carry different coordinates, so the answer tells which end of the period was
    // matched.
    l.buildFromEntries({{day(0, 6, 0, 40), BeginEntry, 1, 0, 100, 200}, {day(0, 12, 0), EndEntry, 1, 0, 300, 400}});
    // Without GNSS positions, coordinates are given when the interval starts at the period's begin
    // or finishes at its end. Merely lying inside is not enough: 08:00-09:00 gives 0,0.
    const std::vector<std::pair<std::pair<TDateTime, TDateTime>, std::string>> withoutGnss = {
        {{day(0, 6, 0), day(0, 6, 30)}, "100,200"}, // begin, seconds dropped
        {{day(0, 11, 0), day(0, 12, 0)}, "300,400"},
        {{day(0, 6, 0), day(0, 12, 0)}, "300,400"}, // the end is tested after the begin
        {{day(0, 8, 0), day(0, 9, 0)}, "0,0"},
    };
    for (const auto &[q, expected] : withoutGnss) {
        const TGNSSArray g = l.getWPGNSS(q.first, q.second);
        EXPECT_EQ(pairText(g[0], g[1]), expected) << timeText(q.first) << " - " << timeText(q.second);
    }
    // Filled by hand on the same object, so the period stays as built and differences from the
    // answers above come from the positions.
    l.gnssList = {{day(0, 7, 0, 59), 1, 2}, {day(0, 7, 30), 3, 4}};
    // Seconds are dropped here too: 07:00:59 counts as 07:00. The interval's end is included, so
    // moving it from 07:29 to 07:30 changes the answer from 1,2 to 3,4.
    const std::vector<std::pair<std::pair<TDateTime, TDateTime>, std::string>> withGnss = {
        {{day(0, 7, 0), day(0, 7, 29)}, "1,2"},
        {{day(0, 7, 0), day(0, 7, 30)}, "3,4"}, // the last position wins
        {{day(0, 6, 0), day(0, 12, 0)}, "3,4"}, // positions overwrite the period's
        {{day(0, 8, 0), day(0, 9, 0)}, "0,0"},
    };
    for (const auto &[q, expected] : withGnss) {
        const TGNSSArray g = l.getWPGNSS(q.first, q.second);
        EXPECT_EQ(pairText(g[0], g[1]), expected) << timeText(q.first) << " - " << timeText(q.second);
    }
}

// Adds insert helpers for the place and position tables, so each test states its rows in one line
// apiece.
class RecordedPlacesArchive : public AnalysisTest {
protected:
    static void addDriverPlace(int driver, TDateTime t, int wpId, int country, int region = 0)
    {
        auto q = data().creaQuery(QStringLiteral("INSERT INTO DRIVER_PLACES (DRIVERS_ID, ENTRY_TIME, DAILY_WP_ID, "
                                                 "DAILY_WP_COUNTRY, DAILY_WP_REGION) VALUES (:ID, :T, :WP, :C, :R)"));
        q->setInt(QStringLiteral("ID"), driver)
            .setTimestamp(QStringLiteral("T"), t)
            .setInt(QStringLiteral("WP"), wpId)
            .setInt(QStringLiteral("C"), country)
            .setInt(QStringLiteral("R"), region);
        q->execute();
    }
    // Rows hang on the overview id, not on the vehicle id. A test must pass the second number
    // given to addVehicle, such as 700 for vehicle 70. The region is fixed at 0 in the statement.
    static void addVehiclePlace(int overview, TDateTime t, int wpId, int country, int lat, int lon)
    {
        auto q = data().creaQuery(QStringLiteral("INSERT INTO VEHICLE_PLACES (VEHICLE_OVERVIEW_ID, ENTRY_TIME, DAILY_WP_ID, "
                                                 "DAILY_WP_COUNTRY, DAILY_WP_REGION, LATITUDE, LONGITUDE) "
                                                 "VALUES (:O, :T, :WP, :C, 0, :LAT, :LON)"));
        q->setInt(QStringLiteral("O"), overview)
            .setTimestamp(QStringLiteral("T"), t)
            .setInt(QStringLiteral("WP"), wpId)
            .setInt(QStringLiteral("C"), country)
            .setInt(QStringLiteral("LAT"), lat)
            .setInt(QStringLiteral("LON"), lon);
        q->execute();
    }
    static void addGnss(int overview, TDateTime t, int lat, int lon)
    {
        auto q = data().creaQuery(QStringLiteral("INSERT INTO VEHICLE_GNSS (VEHICLE_OVERVIEW_ID, ENTRY_TIME, LATITUDE, "
                                                 "LONGITUDE) VALUES (:O, :T, :LAT, :LON)"));
        q->setInt(QStringLiteral("O"), overview)
            .setTimestamp(QStringLiteral("T"), t)
            .setInt(QStringLiteral("LAT"), lat)
            .setInt(QStringLiteral("LON"), lon);
        q->execute();
    }
};

// The range is 4/3 to 5/3, yet the entries of 3/3 are expected as well. Rows two days before,
// after the range, or of another driver would add periods to the text or change the countries.
TEST_F(RecordedPlacesArchive, readsTheDriversEntriesFromTheDayBeforeTheRange)
{
    const int d = addDriver();
    const int other = addDriver();
    addDriverPlace(d, day(-2, 10, 0), BeginEntry, 9); // before the day before the range
    addDriverPlace(d, day(-1, 10, 0), BeginEntry, 1);
    addDriverPlace(d, day(-1, 18, 0), EndEntry, 1);
    addDriverPlace(d, day(0, 6, 0), BeginEntry, 2, 4);
    addDriverPlace(d, day(0, 18, 0), EndEntry, 2, 4);
    addDriverPlace(d, day(1, 6, 0), BeginEntry, 3); // after the range
    addDriverPlace(other, day(0, 10, 0), BeginEntry, 5);

    TLuoghiRegistrati l(TLuoghiRegistrati::Driver, d, day(0), day(1));
    EXPECT_EQ(periods(l), "[03/03/2024 10:00:00 1.0 -> 03/03/2024 18:00:00 1.0]"
                          "[04/03/2024 06:00:00 2.4 -> 04/03/2024 18:00:00 2.4]");
    EXPECT_EQ(l.dwpCountry, 2);
    // Country 1 occurs on the day before the range alone, so that day counts towards the flag too.
    EXPECT_TRUE(l.dwpExtraCountry);
    EXPECT_TRUE(l.gnssList.empty());
    const TCountryArray c = l.getWPCountry(day(0, 7, 0), day(0, 8, 0));
    EXPECT_EQ(pairText(c[0], c[1]), "2,2");
}

TEST_F(RecordedPlacesArchive, aDriverWithoutCountryNeverTakesAVehiclesCountries)
{
    const int d = addDriver();
    addDriverPlace(d, day(0, 6, 0), BeginEntry, 0);
    addDriverPlace(d, day(0, 18, 0), EndEntry, 0);
    // A vehicle whose id happens to be the driver's.
    addVehicle(d, 900);
    addVehiclePlace(900, day(0, 8, 0), BeginEntry, 7, 1, 1);

    TLuoghiRegistrati l(TLuoghiRegistrati::Driver, d, day(0), day(1));
    EXPECT_EQ(periods(l), "[04/03/2024 06:00:00 0.0 -> 04/03/2024 18:00:00 0.0]");
    EXPECT_EQ(l.dwpCountry, 0);
    const TCountryArray c = l.getWPCountry(day(0, 7, 0), day(0, 8, 0));
    EXPECT_EQ(pairText(c[0], c[1]), "0,0");
}

TEST_F(RecordedPlacesArchive, readsAVehiclesEntriesWithCoordinatesAndItsPositions)
{
    addVehicle(70, 700);
    addVehicle(71, 710);
    addVehiclePlace(700, day(0, 6, 0), BeginEntry, 1, 4512, 912);
    addVehiclePlace(700, day(0, 12, 0), EndEntry, 2, 4613, 1013);
    addVehiclePlace(710, day(0, 7, 0), BeginEntry, 5, 1, 1);
    // A position of the previous day must stay out, although a driver's place entries are read
    // from that day; the list size of 1 below checks it.
    addGnss(700, day(-1, 10, 0), 11, 11); // positions start at the range itself
    addGnss(700, day(0, 9, 0), 22, 33);
    addGnss(710, day(0, 9, 0), 44, 55);

    TLuoghiRegistrati l(TLuoghiRegistrati::Vehicle, 70, day(0), day(1));
    EXPECT_EQ(periods(l), "[04/03/2024 06:00:00 1.0 -> 04/03/2024 12:00:00 2.0]");
    // Stops the test on a wrong count, since front() on an empty list is undefined.
    ASSERT_EQ(l.countryList.size(), 1u);
    const auto &p = l.countryList.front();
    EXPECT_EQ(pairText(p.latitude_inizio, p.longitude_inizio), "4512,912");
    EXPECT_EQ(pairText(p.latitude_fine, p.longitude_fine), "4613,1013");
    ASSERT_EQ(l.gnssList.size(), 1u);
    // Start and end are the same instant, so both bounds of the interval must be inclusive for the
    // position to be found.
    const TGNSSArray g = l.getWPGNSS(day(0, 9, 0), day(0, 9, 0));
    EXPECT_EQ(pairText(g[0], g[1]), "22,33");
    // No position falls in 06:00-07:00, so the answer comes from the begin entry's coordinates.
    const TGNSSArray b = l.getWPGNSS(day(0, 6, 0), day(0, 7, 0));
    EXPECT_EQ(pairText(b[0], b[1]), "4512,912");
}
