// Classification of infringements (fine, level, points, legal reference) and the report's
// section tables filled from whole runs.

#include "CheckFixture.h"

#include "analysis/TInfrazione.h"
#include "analysis/TabelleViolazioni.h"

namespace {

// One row of the band table: a kind of infringement, a duration in minutes and the text describe
// must return for them. For kinds 0 to 3 and 10 a duration above the limit is the infringement
// (kind 0: 540 passes, 541 does not); for kinds 4 to 8 it is one below the limit (kind 4: 660
// passes, 659 does not). A new band needs a row on both sides of its edge, or a limit moved by one
// minute goes unnoticed.
struct ClassCase {
    int tipo, durata;
    bool notturno;
    const char *expected; // "valid norm min-max points level fine/reduced/increased" in cents, or "-" + norm
};

// Turns one classification into a single line, so that a failed comparison shows every wrong
// amount at once. There are three outcomes: a kind that is not known, a duration within the limit,
// and an infringement with its amounts.
QString describe(int tipo, int durata, bool notturno)
{
    TInfrazione i;
    // A false return means the kind itself is not known, as with 9, 11 and -1. A duration within
    // the limit still returns true, so the two cases need separate checks.
    if (!calcolaInfrazione(tipo, durata, notturno, i))
        return QStringLiteral("unknown");
    // The norm is filled in even when nothing is infringed, and the rows starting with a dash
    // check it. The amounts are left out of this text, so these rows say nothing about them.
    if (!i.valida)
        return QStringLiteral("- ") + i.normaViolata;
    // The statutory limits are divided down to whole euros, while the three fines stay in cents
    // because their rounding is under test: 41 euro at night must read 5467, reduced 3827,
    // increased 11002. The night rate changes the fines but not the limits, which stay 41-161.
    return QStringLiteral("%1 %2-%3 p%4 l%5 %6/%7/%8")
        .arg(i.normaViolata)
        .arg(i.limitiEdittaliDa / 100)
        .arg(i.limitiEdittaliA / 100)
        .arg(i.punti)
        .arg(i.livello)
        .arg(i.sanzione)
        .arg(i.sanzioneRidotta)
        .arg(i.sanzioneEstesa);
}

// Both edges of every band and the first value outside on each side. Reduced fines are 70 %,
// increased ones 201.25 %, to the cent with ties to even (326 euro: 656.075 -> 656.08; 434
// euro: 873.425 -> 873.42); night fines are one third more (41 -> 54.67).
const ClassCase classCases[] = {
    {0, 540, false, "- CDS art.174 c.4"},
    {0, 541, false, "CDS art.174 c.4 41-161 p0 l0 4100/2870/8251"},
    {0, 594, false, "CDS art.174 c.4 41-161 p0 l0 4100/2870/8251"},
    {0, 595, false, "CDS art.174 c.5 326-1276 p2 l1 32600/22820/65608"},
    {0, 648, false, "CDS art.174 c.5 326-1276 p2 l1 32600/22820/65608"},
    {0, 649, false, "CDS art.174 c.6 434-1701 p10 l2 43400/30380/87342"},
    {1, 600, false, "- CDS art.174 c.4"},
    {1, 601, false, "CDS art.174 c.4 41-161 p0 l0 4100/2870/8251"},
    {1, 660, false, "CDS art.174 c.4 41-161 p0 l0 4100/2870/8251"},
    {1, 661, false, "CDS art.174 c.5 326-1276 p2 l1 32600/22820/65608"},
    {1, 690, false, "CDS art.174 c.5 326-1276 p2 l1 32600/22820/65608"},
    {1, 720, false, "CDS art.174 c.5 326-1276 p2 l1 32600/22820/65608"},
    {1, 721, false, "CDS art.174 c.6 434-1701 p10 l2 43400/30380/87342"},
    {2, 3360, false, "- CDS art.174 c.4"},
    {2, 3361, false, "CDS art.174 c.4 41-161 p0 l0 4100/2870/8251"},
    {2, 3696, false, "CDS art.174 c.4 41-161 p0 l0 4100/2870/8251"},
    {2, 3697, false, "CDS art.174 c.7/1° p 272-1063 p1 l1 27200/19040/54740"},
    {2, 4032, false, "CDS art.174 c.7/1° p 272-1063 p1 l1 27200/19040/54740"},
    {2, 4033, false, "CDS art.174 c.7/2° p 434-1701 p2 l2 43400/30380/87342"},
    {3, 5400, false, "- CDS art.174 c.4"},
    {3, 5401, false, "CDS art.174 c.4 41-161 p0 l0 4100/2870/8251"},
    {3, 5940, false, "CDS art.174 c.4 41-161 p0 l0 4100/2870/8251"},
    {3, 5941, false, "CDS art.174 c.7/1° p 272-1063 p1 l1 27200/19040/54740"},
    {3, 6480, false, "CDS art.174 c.7/1° p 272-1063 p1 l1 27200/19040/54740"},
    {3, 6481, false, "CDS art.174 c.7/2° p 434-1701 p2 l2 43400/30380/87342"},
    {4, 660, false, "- CDS art.174 c.4"},
    {4, 659, false, "CDS art.174 c.4 218-851 p0 l0 21800/15260/43872"},
    {4, 594, false, "CDS art.174 c.4 218-851 p0 l0 21800/15260/43872"},
    {4, 593, false, "CDS art.174 c.5 380-1489 p5 l1 38000/26600/76475"},
    {4, 528, false, "CDS art.174 c.5 380-1489 p5 l1 38000/26600/76475"},
    {4, 527, false, "CDS art.174 c.5 434-1701 p10 l2 43400/30380/87342"},
    {4, 0, false, "CDS art.174 c.5 434-1701 p10 l2 43400/30380/87342"},
    {5, 720, false, "- CDS art.174 c.4"},
    {5, 719, false, "CDS art.174 c.4 218-851 p0 l0 21800/15260/43872"},
    {5, 648, false, "CDS art.174 c.4 218-851 p0 l0 21800/15260/43872"},
    {5, 647, false, "CDS art.174 c.5 380-1489 p5 l1 38000/26600/76475"},
    {5, 576, false, "CDS art.174 c.5 380-1489 p5 l1 38000/26600/76475"},
    {5, 575, false, "CDS art.174 c.5 434-1701 p10 l2 43400/30380/87342"},
    {6, 540, false, "- CDS art.174 c.4"},
    {6, 539, false, "CDS art.174 c.4 218-851 p0 l0 21800/15260/43872"},
    {6, 486, false, "CDS art.174 c.4 218-851 p0 l0 21800/15260/43872"},
    {6, 485, false, "CDS art.174 c.5 380-1489 p5 l1 38000/26600/76475"},
    {6, 432, false, "CDS art.174 c.5 380-1489 p5 l1 38000/26600/76475"},
    {6, 431, false, "CDS art.174 c.5 434-1701 p10 l2 43400/30380/87342"},
    {7, 2700, false, "- CDS art.174 c.7"},
    {7, 2699, false, "CDS art.174 c.7 1° Periodo 0-0 p0 l0 0/0/0"},
    {7, 2430, false, "CDS art.174 c.7 1° Periodo 0-0 p0 l0 0/0/0"},
    {7, 2429, false, "CDS art.174 c.7 2° Periodo 380-1489 p3 l1 38000/26600/76475"},
    {7, 2160, false, "CDS art.174 c.7 2° Periodo 380-1489 p3 l1 38000/26600/76475"},
    {7, 2159, false, "CDS art.174 c.7 3° Periodo 434-1701 p5 l2 43400/30380/87342"},
    {7, 0, false, "CDS art.174 c.7 3° Periodo 434-1701 p5 l2 43400/30380/87342"},
    {8, 1440, false, "- CDS art.174 c.7"},
    {8, 1439, false, "CDS art.174 c.7 1° Periodo 0-0 p0 l0 0/0/0"},
    {8, 1296, false, "CDS art.174 c.7 1° Periodo 0-0 p0 l0 0/0/0"},
    {8, 1295, false, "CDS art.174 c.7 2° Periodo 380-1489 p3 l1 38000/26600/76475"},
    {8, 1152, false, "CDS art.174 c.7 2° Periodo 380-1489 p3 l1 38000/26600/76475"},
    {8, 1151, false, "CDS art.174 c.7 3° Periodo 434-1701 p5 l2 43400/30380/87342"},
    {10, 270, false, "- CDS art.174 c.8"},
    {10, 271, false, "CDS art.174 c.8 168-673 p2 l0 16800/11760/33810"},
    {10, 299, false, "CDS art.174 c.8 168-673 p2 l0 16800/11760/33810"},
    {10, 300, false, "CDS art.174 c.8 168-673 p2 l1 16800/11760/33810"},
    {10, 359, false, "CDS art.174 c.8 168-673 p2 l1 16800/11760/33810"},
    {10, 360, false, "CDS art.174 c.8 168-673 p2 l2 16800/11760/33810"},
    // Night amounts: 41 -> 54.67, 326 -> 434.67, 434 -> 578.67, 272 -> 362.67, 218 -> 290.67,
    // 380 -> 506.67, 168 -> 224.
    {0, 541, true, "CDS art.174 c.4 41-161 p0 l0 5467/3827/11002"},
    {0, 595, true, "CDS art.174 c.5 326-1276 p2 l1 43467/30427/87477"},
    {0, 649, true, "CDS art.174 c.6 434-1701 p10 l2 57867/40507/116457"},
    {2, 3697, true, "CDS art.174 c.7/1° p 272-1063 p1 l1 36267/25387/72987"},
    {4, 594, true, "CDS art.174 c.4 218-851 p0 l0 29067/20347/58497"},
    {4, 528, true, "CDS art.174 c.5 380-1489 p5 l1 50667/35467/101967"},
    {10, 271, true, "CDS art.174 c.8 168-673 p2 l0 22400/15680/45080"},
    {9, 600, false, "unknown"},
    {11, 600, false, "unknown"},
    {-1, 600, false, "unknown"},
};

TEST(Classification, everyBandOfEveryKind)
{
    // EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run reports every
    // wrong band; the message names the row, since the rows have no names.
    for (const ClassCase &c : classCases)
        EXPECT_EQ(describe(c.tipo, c.durata, c.notturno).toStdString(), std::string(c.expected))
            << "type " << c.tipo << ", " << c.durata << " minutes" << (c.notturno ? ", night" : "");
}

// Continuous driving keeps its amounts when the duration is no infringement.
TEST(Classification, continuousDrivingSetsItsAmountsBeforeTheBand)
{
    // The table cannot show this case, because describe drops the amounts when valida is false.
    // Here 200 minutes is below the 270-minute limit, yet the fine of 168 euro and the 2 points
    // are already set. Code that reads sanzione or punti must therefore check valida first.
    TInfrazione i;
    ASSERT_TRUE(calcolaInfrazione(InfGuidaContinuata, 200, false, i));
    EXPECT_FALSE(i.valida);
    EXPECT_EQ(i.sanzione, 16800);
    EXPECT_EQ(i.punti, 2);
}

// The function divides its first argument by the second and sends an exact half to the even
// neighbour: 5/2 = 2.5 gives 2, 7/2 = 3.5 gives 4.
TEST(Classification, roundsHalfToEven)
{
    EXPECT_EQ(roundHalfEven(5, 2), 2);
    EXPECT_EQ(roundHalfEven(7, 2), 4);
    // 32600 cents at 201.25 % is 65607.5, which goes up to the even 65608; 43400 cents gives
    // 87342.5, which goes down to 87342. Plain rounding up would make the second one 87343.
    EXPECT_EQ(roundHalfEven(656075, 10), 65608);
    EXPECT_EQ(roundHalfEven(873425, 10), 87342);
    // No tie here: 5467 cents, the night fine for 41 euro, times 7 is 38269, and a tenth of it,
    // 3826.9, goes to the nearest cent.
    EXPECT_EQ(roundHalfEven(38269, 10), 3827);
}

// Runs the whole chain: steps written to an archive, the engine's analysis, then the section
// tables. The archive is created once and shared by the tests, so each test has to wipe it before
// writing. The expected times equal the UTC times written, which holds only with a time offset of
// zero and summer time off.
class Sections : public ::testing::Test {
protected:
    static void SetUpTestSuite() { archive = std::make_unique<CheckArchive>(); }
    static void TearDownTestSuite() { archive.reset(); }
    inline static std::unique_ptr<CheckArchive> archive;
};

// Monday and Tuesday 10 h 30 of driving, Wednesday to Friday 9 h 30: the two days over 10 hours
// against the 10-hour norm, Friday's 9 h 30 without an extension left, the week with three
// extended days; no country entered on any of the five days.
TEST_F(Sections, extendedWeekGivesItsSectionsFinesAndCounts)
{
    archive->wipe();
    const TDateTime start = at("2024-03-04 06:00");
    // Monday and Tuesday last 720 minutes, 06:00 to 18:00, and the other days 660, 06:00 to 17:00;
    // each rest brings the next start back to 06:00. The 45-minute breaks keep continuous driving
    // at 270 minutes, its limit, and the rests of 12 and 13 hours exceed the 11-hour norm, so only
    // daily driving and the missing countries are left to report.
    archive->write(start, QStringLiteral("D270 R45 D270 R45 D90 R720 D270 R45 D270 R45 D90 R720 D270 R45 D270 R45 D30 R780 "
                                         "D270 R45 D270 R45 D30 R780 D270 R45 D270 R45 D30 R780"));
    const TDateTime dal = at("2024-03-04 00:00"), al = at("2024-03-08 00:00"), ldown = at("2024-03-11 12:00");
    AnalysisEngine engine;
    engine.ResetRapportoLavoro();
    // ASSERT stops the test here if the analysis fails, since the tables below are filled from the
    // engine's results.
    ASSERT_TRUE(engine.ElaboraViolazioniDriver(1, dal, al, ldown, false, true));
    TabelleViolazioni t;
    t.riempi(engine, 1, dal, al, ldown);
    EXPECT_EQ(tableText(t.mtArt6_1).toStdString(),
              "04/03/2024 06:00|04/03/2024 18:00|630|600| |1|1|10:30|10:00|00:30|41|0|0\n"
              "05/03/2024 06:00|05/03/2024 18:00|630|600| |1|1|10:30|10:00|00:30|41|0|0");
    EXPECT_EQ(tableText(t.mtArt6_1_1_1).toStdString(), "08/03/2024 06:00|08/03/2024 17:00|570|540| |1|1|09:30|09:00|00:30|41|0|0");
    // Three extended days, two allowed, one too many. Monday and Tuesday are not among the three,
    // being judged against the 10-hour norm instead.
    EXPECT_EQ(tableText(t.mtArt6_1_1).toStdString(), "04/03/2024|10/03/2024|3|2|1| |1|1|0");
    EXPECT_EQ(t.mtArt19_1.rowCount(), 5);
    // Only the first of the five rows is compared. Its second time, 16:30, is 630 minutes after
    // 06:00, where the last driving of the day begins, not 18:00 where it ends.
    EXPECT_EQ(tableText(t.mtArt19_1).section(u'\n', 0, 0).toStdString(), "04/03/2024 06:00|04/03/2024 16:30|NO|NO|1|52|0|1|0");
    EXPECT_EQ(t.mtAttivitaD.rowCount(), 0);
    const QJsonObject counts = AnalysisJson::counts(t);
    EXPECT_EQ(counts.value(QStringLiteral("N261")).toInt(), 2);
    EXPECT_EQ(counts.value(QStringLiteral("N2612")).toInt(), 1);
    EXPECT_EQ(counts.value(QStringLiteral("MIP")).toInt(), 5);
    // 2 + 1 + 5: the row of the week is not part of the total, as it restates Friday's excess.
    EXPECT_EQ(counts.value(QStringLiteral("NTOT")).toInt(), 8);
    // Three daily driving fines of 41 euro and five missing-country fines of 52 make 383 euro; the
    // week adds nothing.
    EXPECT_EQ(t.totaleSanzioni(), 3 * 4100 + 5 * 5200);

    // Deselecting Friday, the week's only day without an extension, takes the week away too.
    t.mtArt6_1_1_1.setValue(0, QStringLiteral("Abil"), 0);
    // With true as second argument the count leaves out rows whose Abil is 0, even before
    // applicaCorrezioni has run.
    EXPECT_EQ(t.count(QStringLiteral("6_1_1_1"), true), 0);
    // Removes the deselected row and then whatever depended on it. The total drops by one only,
    // from 8 to 7, because the week was never counted.
    t.applicaCorrezioni();
    EXPECT_EQ(t.mtArt6_1_1_1.rowCount(), 0);
    EXPECT_EQ(t.mtArt6_1_1.rowCount(), 0);
    EXPECT_EQ(t.mtArt6_1.rowCount(), 2);
    EXPECT_EQ(t.totale(), 7);
}

// A late daily rest (2 h 30) is held to the 9-hour norm, its start allowed two hours later
// with no more than three reduced rests: 21:00 against 21:30. Unknown days before the download
// are unrecorded periods.
TEST_F(Sections, lateRestAndUnrecordedDays)
{
    archive->wipe();
    const TDateTime start = at("2024-03-04 06:00");
    // The work adds up to 930 minutes, so the rest starts at 21:30, 2 h 30 after 19:00, the latest
    // start for 11 hours of rest. Driving totals 540 minutes, exactly the 9-hour limit, so it adds
    // no infringement.
    archive->write(start, QStringLiteral("W60 D270 R45 D270 W285 R660 W60 R600"));
    // Entries at the start and at the end of Monday's work keep that day out of the
    // missing-country section, which leaves Tuesday as its only row.
    archive->place(at("2024-03-04 06:00"), 0);
    archive->place(at("2024-03-04 21:30"), 1);
    const TDateTime dal = at("2024-03-04 00:00"), ldown = at("2024-03-07 12:00");
    AnalysisEngine engine;
    engine.ResetRapportoLavoro();
    ASSERT_TRUE(engine.ElaboraViolazioniDriver(1, dal, TDateTime(), ldown, false, true));
    TabelleViolazioni t;
    t.riempi(engine, 1, dal, TDateTime(), ldown);
    // riposoValido 510 (21:30 to 06:00) against the 9-hour bands: 486-539, 218 euro, no points.
    EXPECT_EQ(tableText(t.mtArt8_2).toStdString(), "04/03/2024 06:00|04/03/2024 21:30|30|04/03/2024 21:00|No|1|1|218|0");
    // Tuesday 09:30 (end of the work) to Wednesday 00:00 is rest; Wednesday, the only whole
    // day before the download on Thursday at noon, is unknown.
    EXPECT_EQ(tableText(t.mtAttivitaD).section(u'|', 0, 4).toStdString(), "06/03/2024|07/03/2024|-1|1440|24:00");
    // Tuesday's day has no country entered.
    EXPECT_EQ(t.mtArt19_1.rowCount(), 1);
    EXPECT_EQ(t.count(QStringLiteral("MI")), 1);
    // One late rest, one unrecorded period and one day without a country.
    EXPECT_EQ(t.totale(), 3);
}
} // namespace
