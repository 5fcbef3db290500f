// Data module services that need no archive: time conversion, minute texts, coordinates,
// interval tests, password hashes.

#include "archive/PasswordHash.h"
#include "archive/Tdm.h"

#include <gtest/gtest.h>

namespace {

// Table-driven checks that call the conversion, formatting and comparison functions directly, with
// no database opened. The time zone test is the one that depends on shared state: it sets the zone
// and the summer-time flag in the global ActiveUser, converts through a Tdm, and puts the saved
// copy back at the end. The password test depends on its order, because it hashes first and later
// takes that result apart to build damaged variants.
TDateTime at(int y, int mo, int d, int h, int mi) { return TDateTime::fromDateTime(y, mo, d, h, mi); }

TEST(LocalTime, followsTheZoneAndBothSummerTimeChanges)
{
    struct Case {
        int fuso;
        bool legale;
        TDateTime utc, local;
    };
    // Both changes fall at 02:00 standard time of the configured zone, on the last Sunday of March
    // and of October. In zone 1 that is 01:00 UTC, so 00:59 gives 01:59 and 01:00 gives 03:00. In
    // zone -5 it is 07:00 UTC, so 06:59 gives 01:59 and 07:00 gives 03:00.
    const Case cases[] = {
        {1, true, at(2024, 3, 31, 0, 59), at(2024, 3, 31, 1, 59)},
        {1, true, at(2024, 3, 31, 1, 0), at(2024, 3, 31, 3, 0)},
        {1, true, at(2024, 10, 27, 0, 59), at(2024, 10, 27, 2, 59)},
        {1, true, at(2024, 10, 27, 1, 0), at(2024, 10, 27, 2, 0)},
        {1, true, at(2024, 7, 1, 12, 0), at(2024, 7, 1, 14, 0)},
        {1, true, at(2024, 3, 30, 12, 0), at(2024, 3, 30, 13, 0)},  // Saturday before
        {1, true, at(2024, 10, 28, 12, 0), at(2024, 10, 28, 13, 0)}, // Monday after
        {1, true, at(2023, 3, 27, 12, 0), at(2023, 3, 27, 14, 0)},   // Monday after the 26th
        {1, false, at(2024, 7, 1, 12, 0), at(2024, 7, 1, 13, 0)},
        {1, false, at(2024, 3, 31, 1, 0), at(2024, 3, 31, 2, 0)},
        {-5, false, at(2024, 7, 1, 12, 0), at(2024, 7, 1, 7, 0)},
        {-5, false, at(2024, 1, 1, 3, 0), at(2023, 12, 31, 22, 0)},
        {-5, true, at(2024, 3, 31, 6, 59), at(2024, 3, 31, 1, 59)},
        {-5, true, at(2024, 3, 31, 7, 0), at(2024, 3, 31, 3, 0)},
        {-5, true, at(2024, 10, 27, 6, 59), at(2024, 10, 27, 2, 59)},
        {-5, true, at(2024, 10, 27, 7, 0), at(2024, 10, 27, 2, 0)},
    };
    // The loop changes a global that later tests also read. It uses EXPECT rather than ASSERT, so
    // a failing row cannot leave the function before the copy is restored.
    const TUser saved = ActiveUser;
    Tdm data;
    for (const Case &c : cases) {
        ActiveUser.FusoOrario = c.fuso;
        ActiveUser.oraLegaleAbilitata = c.legale;
        EXPECT_EQ(data.LocalDateTimeFromUTCDateTime(c.utc).toIso(), c.local.toIso())
            << c.fuso << (c.legale ? " summer " : " ") << c.utc.toIso().toStdString();
    }
    ActiveUser = saved;
}

TEST(MinuteTexts, mkHMAndmkHM2)
{
    // Hours neither wrap at 24 nor stop at two digits: 1500 / 60 is 25. Division truncates toward
    // zero, so -61 splits into -1 hour and -1 minute and both parts carry the sign.
    const std::tuple<int, const char *, const char *> cases[] = {
        {0, "00:00", ""}, {61, "01:01", "01:01"}, {5, "00:05", "00:05"}, {1500, "25:00", "25:00"},
        {6000, "100:00", "100:00"}, {-61, "-01:-01", "-01:-01"},
    };
    for (const auto &[m, hm, hm2] : cases) {
        EXPECT_EQ(Tdm::mkHM(m), QLatin1String(hm)) << m;
        EXPECT_EQ(Tdm::mkHM2(m), QLatin1String(hm2)) << m;
    }
}

TEST(Coordinates, packedDegreesAndMinutesBecomeDecimalText)
{
    // The last three digits are tenths of a minute: 45123 is 45 degrees and 12.3 minutes, and 12.3
    // / 60 = 0.205. The text is cut, not rounded, at six characters including the sign, which
    // turns -45.205 into -45.20. Values outside the accepted range give "0".
    const std::tuple<bool, double, const char *> cases[] = {
        {true, 0, "0"},          {true, 90002, "0"},       {true, -90001, "0"},      {true, 90001, "90.001"},
        {true, -90000, "-90"},   {true, 45123, "45.205"},  {true, -45123, "-45.20"}, {true, 5, "0.0083"},
        {false, 12345, "12.575"}, {false, 5300, "5.5"},    {false, 180002, "0"},     {false, -180000, "-180"},
        {false, 180001, "180.00"}, {false, -1234567, "0"},
    };
    for (const auto &[lat, v, text] : cases)
        EXPECT_EQ(lat ? convLatitude(v) : convLongitude(v), QLatin1String(text)) << (lat ? "lat " : "lon ") << v;
}

TEST(Intervals, openPeriodsAndBounds)
{
    const TDateTime s = at(2024, 5, 1, 0, 0), e = at(2024, 5, 31, 0, 0), zero;
    const TDateTime dayOne = TDateTime::fromDays(1);
    struct Case {
        TDateTime t, start, end;
        bool in;
    };
    // Both bounds belong to the interval. A zero end or one equal to day 1 means the period is
    // still open, but its start still applies.
    const Case cases[] = {
        {s, s, e, true},  {e, s, e, true},          {s.addSecs(-1), s, e, false}, {e.addSecs(1), s, e, false},
        {e.addDays(400), s, zero, true}, {e.addDays(400), s, dayOne, true}, {s.addSecs(-1), s, zero, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(IsInInterval(c.t, c.start, c.end), c.in) << c.t.toIso().toStdString();
        // the anomaly's start plays no part
        EXPECT_EQ(CheckIntervalloAnomalia(at(1990, 1, 1, 0, 0), c.t, c.start, c.end), c.in) << c.t.toIso().toStdString();
    }
}

TEST(Passwords, storedAsSaltedScryptAndCheckedAgainstIt)
{
    const QString h1 = PasswordHash::hash(QStringLiteral("Segreta è"));
    const QString h2 = PasswordHash::hash(QStringLiteral("Segreta è"));
    ASSERT_TRUE(h1.startsWith(QStringLiteral("$scrypt$ln=15,r=8,p=1$"))) << h1.toStdString();
    EXPECT_NE(h1, h2); // fresh salt
    EXPECT_LE(h1.size(), 255);
    // Starts true so that the check below proves verify() writes the flag instead of leaving it
    // alone.
    bool rehash = true;
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("Segreta è"), h1, &rehash));
    EXPECT_FALSE(rehash);
    EXPECT_FALSE(PasswordHash::verify(QStringLiteral("segreta è"), h1));
    EXPECT_FALSE(PasswordHash::verify(QString(), h1));

    // Older plain-text passwords: compared as text, flagged for rehashing.
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("vecchia"), QStringLiteral("vecchia"), &rehash));
    EXPECT_TRUE(rehash);
    EXPECT_FALSE(PasswordHash::verify(QStringLiteral("altra"), QStringLiteral("vecchia"), &rehash));
    // The flag was true after the previous match, so a failed comparison has to clear it.
    EXPECT_FALSE(rehash);
    // An empty stored value is not a password that empty input could match.
    EXPECT_FALSE(PasswordHash::verify(QString(), QString()));

    // Damaged or hostile stored values never verify and never run an unbounded derivation.
    const QString salt = h1.section(u'$', 3, 3), hash = h1.section(u'$', 4, 4);
    // The first two variants keep the genuine salt and hash, so only the cost parameters can cause
    // the refusal. The cost is 2 to the power ln, and memory is 128 * r * cost: 32 MiB for ln=15,
    // but 1 PiB for ln=40.
    for (const QString &bad : {QStringLiteral("$scrypt$ln=40,r=8,p=1$%1$%2").arg(salt, hash),
                               QStringLiteral("$scrypt$ln=15,r=999,p=1$%1$%2").arg(salt, hash),
                               QStringLiteral("$scrypt$ln=15,r=8,p=1$%1").arg(salt), QStringLiteral("$scrypt$")})
        EXPECT_FALSE(PasswordHash::verify(QStringLiteral("Segreta è"), bad)) << bad.toStdString();
}

} // namespace
