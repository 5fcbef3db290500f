// The fleet analysis over the three drivers of FleetFixture.h: each driver's figures worked by
// hand from the rules, the same as a single driver's analysis gives them; a driver that cannot
// be analysed fails with its reason and the others go on; a stop keeps what ended; and the run
// on worker threads, each with its own attachment, gives exactly what one thread gives.

#include "ArchiveFixture.h"
#include "FleetFixture.h"

#include "analysis/FleetAnalysis.h"
#include "analysis/TabelleViolazioni.h"
#include "core/Progress.h"

#include <map>
#include <set>

namespace {

using fleet::FleetArchiveFixture;

// "N261 1 N27 1 | 494.00 4 pt | 2350 240": the counts that are not 0, NTOT, the fines, the
// points, the minutes of driving and of work.
std::string describe(const DriverFigures &f)
{
    if (!f.completed)
        return "not completed: " + f.failure.toStdString();
    QStringList counts;
    for (const QString &v : DriverFigures::countVars())
        if (f.count(v) != 0)
            counts << QStringLiteral("%1 %2").arg(v).arg(f.count(v));
    return QStringLiteral("%1 | NTOT %2 | %3.%4 %5 pt | %6 %7%8")
        .arg(counts.join(u' '))
        .arg(f.ntot)
        .arg(f.fineCents / 100)
        .arg(f.fineCents % 100, 2, 10, QChar(u'0'))
        .arg(f.points)
        .arg(f.drivingMinutes)
        .arg(f.workMinutes)
        .arg(f.activity ? QString() : QStringLiteral(" no activity"))
        .toStdString();
}

std::vector<FleetDriver> threeDrivers()
{
    std::vector<FleetDriver> out;
    for (const fleet::FleetDriverData &d : fleet::drivers)
        out.push_back({d.id, QStringLiteral("%1 %2").arg(QLatin1String(d.firstName), QLatin1String(d.surname)),
                       fleet::lastDownload()});
    return out;
}

const std::vector<FleetPeriod> bothPeriods = {{fleet::dal(), fleet::al()}, {fleet::dalPrec(), fleet::alPrec()}};

// The figures worked by hand, [driver][period], period asked first. Fines (Italian highway
// code, art. 174): daily driving over the 10-hour norm of an extended day, 661-720 minutes:
// 326 euro, 2 points; continuous driving 300-359 minutes: 168 euro, 2 points; an unrecorded
// period and a day without its countries: 52 euro each, no points.
//
// Driver 1, 04/03 to 10/03: L C N N N.
//   6_1  Monday 670 min against 600 (the week's first extension): 326,00, 2 pt     N261 1
//   7    Tuesday 300 min without a break (06:30-11:30): 168,00, 2 pt              N27 1
//   NTOT 2, 326 + 168 = 494,00 euro, 4 points; driving 670 + 420 + 3 x 420 = 2350 min,
//   work 0 + 60 + 3 x 60 = 240 min.
// Driver 1, 26/02 to 03/03: five N days: nothing; driving 5 x 420 = 2100, work 5 x 60 = 300.
// Driver 2, 04/03 to 10/03: N N N(no places) U N.
//   19_1 Wednesday without its begin and end countries: 52,00                         MIP 1
//   MI   Thursday's break unrecorded, 10:30-11:15 (it counts as rest for the breaks): 52,00  MI 1
//   NTOT 2, 104,00 euro, 0 points; driving 5 x 420 = 2100, work 5 x 60 = 300.
// Driver 2, 26/02 to 03/03: C C N N N.
//   7    Monday and Tuesday 300 min each: 2 x 168,00, 2 x 2 pt                         N27 2
//   NTOT 2, 336,00 euro, 4 points; driving 2100, work 300.
// Driver 3, 04/03 to 10/03: L L C C N.
//   6_1  Monday and Tuesday 670 min against 600 (two extensions are allowed a week):
//        2 x 326,00, 2 x 2 pt                                                           N261 2
//   7    Wednesday and Thursday 300 min: 2 x 168,00, 2 x 2 pt                          N27 2
//   NTOT 4, 652 + 336 = 988,00 euro, 8 points; driving 2 x 670 + 3 x 420 = 2600, work
//   0 + 0 + 3 x 60 = 180.
// Driver 3, 26/02 to 03/03: L N N N N.
//   6_1  Monday 670 min: 326,00, 2 pt                                                  N261 1
//   NTOT 1, 326,00 euro, 2 points; driving 670 + 4 x 420 = 2350, work 4 x 60 = 240.
// The daily rests are 680 minutes after L and 915 after the others, the weekends 63 h 15:
// no rest section has rows.
const char *const handWorked[3][2] = {
    {"N261 1 N27 1 | NTOT 2 | 494.00 4 pt | 2350 240", " | NTOT 0 | 0.00 0 pt | 2100 300"},
    {"MI 1 MIP 1 | NTOT 2 | 104.00 0 pt | 2100 300", "N27 2 | NTOT 2 | 336.00 4 pt | 2100 300"},
    {"N261 2 N27 2 | NTOT 4 | 988.00 8 pt | 2600 180", "N261 1 | NTOT 1 | 326.00 2 pt | 2350 240"},
};

class FleetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { archive = std::make_unique<FleetArchiveFixture>(); }
    static void TearDownTestSuite() { archive.reset(); }
    void TearDown() override { setProgressSink(nullptr); }

    static FleetOutcome run(int workers, const std::vector<FleetDriver> &drivers,
                            std::vector<std::pair<size_t, size_t>> *order = nullptr)
    {
        return FleetAnalysis(workers).run(drivers, bothPeriods, QStringLiteral("Riepilogo violazioni"),
                                          [&](size_t d, size_t p, const DriverFigures &) {
                                              if (order)
                                                  order->emplace_back(d, p);
                                          });
    }

    inline static std::unique_ptr<FleetArchiveFixture> archive;
};

TEST_F(FleetTest, eachDriversFiguresAreTheHandWorkedOnesAndTheSingleDriverAnalysesOnes)
{
    const FleetOutcome out = run(1, threeDrivers());
    ASSERT_FALSE(out.stopped);
    ASSERT_EQ(out.figures.size(), 3u);
    for (size_t d = 0; d < 3; ++d) {
        for (size_t p = 0; p < 2; ++p) {
            const DriverFigures &f = out.figures[d][p];
            EXPECT_EQ(describe(f), handWorked[d][p]) << "driver " << d + 1 << ", period " << p;
            // The single driver's analysis, as its infringement report makes it.
            AnalysisEngine engine;
            engine.ResetRapportoLavoro();
            ASSERT_TRUE(engine.ElaboraViolazioniDriver(int(d) + 1, bothPeriods[p].dal, bothPeriods[p].al,
                                                       fleet::lastDownload(), false, true));
            TabelleViolazioni tables;
            tables.riempi(engine, int(d) + 1, bothPeriods[p].dal, bothPeriods[p].al, fleet::lastDownload());
            EXPECT_EQ(f, figuresOf(engine, tables, bothPeriods[p].dal, bothPeriods[p].al, fleet::lastDownload()));
            const QJsonObject counts = AnalysisJson::counts(tables);
            for (const QString &v : DriverFigures::countVars())
                EXPECT_EQ(f.count(v), counts.value(v).toInt()) << v.toStdString();
            EXPECT_EQ(f.ntot, counts.value(QStringLiteral("NTOT")).toInt());
        }
    }
}

// Three drivers over two periods on three workers (and on more workers than runs) against the
// same on the calling thread: every figure equal, every run handed over once.
TEST_F(FleetTest, workersGiveExactlyTheSingleThreadedFigures)
{
    const std::vector<FleetDriver> drivers = threeDrivers();
    const FleetOutcome one = run(1, drivers);
    for (int workers : {2, 3, 16}) {
        std::vector<std::pair<size_t, size_t>> order;
        const FleetOutcome many = run(workers, drivers, &order);
        EXPECT_FALSE(many.stopped);
        EXPECT_EQ(many.figures, one.figures) << workers << " workers";
        const std::set<std::pair<size_t, size_t>> distinct(order.begin(), order.end());
        EXPECT_EQ(distinct.size(), 6u);
        EXPECT_EQ(order.size(), 6u);
    }
    for (size_t d = 0; d < 3; ++d)
        EXPECT_EQ(describe(one.figures[d][0]), handWorked[d][0]);
}

// The progress window counts the drivers done, with each one's name, and a step per run.
TEST_F(FleetTest, theWindowCountsTheDriversDone)
{
    for (int workers : {1, 3}) {
        RecordingProgressSink sink;
        setProgressSink(&sink);
        run(workers, threeDrivers());
        setProgressSink(nullptr);
        EXPECT_EQ(sink.events.first().toStdString(), "start Riepilogo violazioni||");
        EXPECT_TRUE(sink.events.contains(QStringLiteral("limits 0 6")));
        EXPECT_TRUE(sink.events.contains(QStringLiteral("file 0 di 3")));
        EXPECT_TRUE(sink.events.contains(QStringLiteral("file 3 di 3")));
        for (const char *name : {"Mario Rossi", "Anna Bianchi", "Luca Verdi"})
            EXPECT_TRUE(sink.events.contains(QStringLiteral("info ") + QLatin1String(name))) << name;
        EXPECT_EQ(sink.position, 6);
        EXPECT_EQ(sink.events.last(), QStringLiteral("stop"));
        // The runs' own windows are not shown.
        EXPECT_EQ(sink.events.filter(QStringLiteral("start ")).size(), 1);
    }
}

// A driver that is no longer in the archive (removed since the list was made) is listed with
// its reason; the drivers before and after it are analysed as ever.
TEST_F(FleetTest, aDriverThatCannotBeAnalysedFailsWithItsReasonAndTheOthersGoOn)
{
    std::vector<FleetDriver> drivers = threeDrivers();
    drivers.insert(drivers.begin() + 1, FleetDriver{44, QStringLiteral("Rimosso"), fleet::lastDownload()});
    for (int workers : {1, 3}) {
        const FleetOutcome out = run(workers, drivers);
        ASSERT_EQ(out.figures.size(), 4u);
        EXPECT_FALSE(out.stopped);
        for (size_t p = 0; p < 2; ++p) {
            EXPECT_EQ(describe(out.figures[1][p]), "not completed: " + conducenteNonPresente().toStdString());
            EXPECT_EQ(describe(out.figures[0][p]), handWorked[0][p]);
            EXPECT_EQ(describe(out.figures[2][p]), handWorked[1][p]);
            EXPECT_EQ(describe(out.figures[3][p]), handWorked[2][p]);
        }
    }
}

// A stop asked in the window ends the runs: those that ended keep their figures, the others
// are neither completed nor failed.
TEST_F(FleetTest, aStopKeepsTheRunsThatEnded)
{
    for (int workers : {1, 3}) {
        RecordingProgressSink sink;
        sink.stopAfterPolls(2);
        setProgressSink(&sink);
        const FleetOutcome out = run(workers, threeDrivers());
        setProgressSink(nullptr);
        EXPECT_TRUE(out.stopped) << workers;
        int ended = 0, notRun = 0;
        for (size_t d = 0; d < 3; ++d) {
            for (size_t p = 0; p < 2; ++p) {
                const DriverFigures &f = out.figures[d][p];
                EXPECT_TRUE(f.failure.isEmpty()) << f.failure.toStdString();
                if (f.completed) {
                    ++ended;
                    EXPECT_EQ(describe(f), handWorked[d][p]);
                } else {
                    ++notRun;
                }
            }
        }
        EXPECT_GT(notRun, 0) << workers;
        EXPECT_EQ(ended + notRun, 6);
    }
}

// On a server archive each worker has a connection of its own, under the program's login.
TEST(FleetOnAServer, workersWithAConnectionEachGiveTheSingleThreadedFigures)
{
    SKIP_OR_FAIL_WITHOUT_SERVER(ArchiveMode::Server);
    const std::shared_ptr<TestArchive> server = TestArchive::create(ArchiveMode::Server);
    const TUser saved = ActiveUser;
    {
        FleetArchiveFixture archive(server->name);
        const auto run = [](int workers) {
            return FleetAnalysis(workers).run(threeDrivers(), bothPeriods, QStringLiteral("Riepilogo violazioni"));
        };
        const FleetOutcome one = run(1), many = run(3);
        EXPECT_EQ(many.figures, one.figures);
        for (size_t d = 0; d < 3; ++d)
            for (size_t p = 0; p < 2; ++p)
                EXPECT_EQ(describe(many.figures[d][p]), handWorked[d][p]) << d << " " << p;
    }
    ActiveUser = saved;
}

} // namespace
