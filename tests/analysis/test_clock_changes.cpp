// The nights the clock changes, in Italian time (one hour east of UTC, summer time on): the
// clock goes from 02:00 to 03:00 on Sunday 31 March 2024 and from 03:00 back to 02:00 on Sunday
// 27 October 2024, both at 01:00 UTC. Limits and durations are real elapsed time; local time
// only shows instants and cuts calendar days and night hours (22 to 6). Every outcome was worked
// out by hand; the comment of each case shows the arithmetic.

#include "CheckFixture.h"

#include "analysis/TabelleViolazioni.h"

#include <map>

namespace {

class ClockChangeArchive : public ::testing::Test {
protected:
    static void SetUpTestSuite() { archive = std::make_unique<CheckArchive>(); }
    static void TearDownTestSuite() { archive.reset(); }
    void SetUp() override
    {
        archive->wipe();
        ActiveUser.FusoOrario = 1;
        ActiveUser.oraLegaleAbilitata = true;
        ActiveUser.Notturno_Iniz = 22;
        ActiveUser.Notturno_Fine = 6;
    }
    void TearDown() override
    {
        ActiveUser.FusoOrario = 0;
        ActiveUser.oraLegaleAbilitata = false;
    }
    inline static std::unique_ptr<CheckArchive> archive;
};

// The reduced daily rests of the last working week: start of the period, rest start, rest end,
// counted minutes.
std::vector<std::string> reducedRests(const AnalysisEngine &e)
{
    std::vector<std::string> out;
    for (const TDettaglioRiposoGiornaliero &d : e.glbRiposiSettimanaLavorativa.dettaglioRiposoGiornaliero)
        out.push_back(QStringLiteral("%1 %2 %3 %4")
                          .arg(d.inizioAttivita.toItalianDateTime(), d.inizioRiposo.toItalianDateTime(),
                               d.fineRiposo.toItalianDateTime())
                          .arg(d.durata)
                          .toStdString());
    return out;
}

// The rows of every non-empty section, "sigla: row"; the unrecorded periods without the picture.
std::vector<std::string> sectionRows(const TabelleViolazioni &t)
{
    std::vector<std::string> out;
    for (const SezioneViolazioni &s : t.sezioni()) {
        const MemTable &m = *s.table;
        for (int r = 0; r < m.rowCount(); ++r) {
            QStringList cells;
            for (int f = 0; f < m.fieldCount(); ++f)
                if (m.field(f).name != u"Grafico")
                    cells << m.asText(r, f);
            out.push_back((s.sigla + QStringLiteral(": ") + cells.join(u'|')).toStdString());
        }
    }
    return out;
}

struct InfringementCase {
    const char *name;
    const char *start; // UTC
    const char *steps;
    std::map<QString, const char *> lists; // the non-empty result lists
    std::vector<std::string> reduced;
    std::vector<std::string> sections;
    int64_t fineCents;
};

void PrintTo(const InfringementCase &c, std::ostream *os) { *os << c.name; }

// A period opens on Saturday at 18:00 UTC; its 11-hour rest starts on Sunday, after the change:
// W60 D270 R45 D180 then W315 (rest at 08:30 UTC) or W375 (rest at 09:30 UTC). L11, the latest
// start of an 11-hour rest, is the period start + 13 real hours: Sunday 07:00 UTC. The download
// is at the end of the steps.
const InfringementCase infringementCases[] = {
    // March. P0 Sat 30/3 18:00 UTC = 19:00 CET; L11 Sun 07:00 UTC = 09:00 CEST. The rest starts
    // 08:30 UTC = 10:30 CEST: 1 h 30 late in real time (the local readings 19:00 + 13 h = 08:00
    // to 10:30 would make it 2 h 30 and fine it 218 euro). Not more than 2 hours late: a reduced
    // rest of (39600 - 5400) / 60 = 570 minutes, no infringement. The rest ends 19:30 UTC =
    // 21:30 CEST.
    {"marchRestLateByOneHourAndAHalfIsAReducedRest", "2024-03-30 18:00", "W60 D270 R45 D180 W315 R660 W60 R600",
     {},
     {"30/03/2024 19:00 31/03/2024 10:30 31/03/2024 21:30 570"},
     {},
     0},
    // March, rest at 09:30 UTC = 11:30 CEST: 2 h 30 late in real time (150 minutes; the local
    // readings would say 3 h 30). P24 = Sun 18:00 UTC = 20:00 CEST; the rest (09:30-20:30 UTC)
    // counts up to P24 for 510 minutes (the local readings 11:30 to 19:00 would give 450 and
    // the higher band, 380 euro). The report allows the start 2 hours later with at most three
    // reduced rests: norm 09:00 UTC = 11:00 CEST, 30 minutes late; 510 minutes against the
    // 9-hour bands (486-539): 218 euro, no points.
    {"marchRestLateByTwoHoursAndAHalfIsFinedOnRealTime", "2024-03-30 18:00", "W60 D270 R45 D180 W375 R660 W60 R600",
     {{"riposoGiornalieroAnomalie",
       R"([{"inizioAttivita":"2024-03-30T19:00:00","fineAttivita":"2024-03-31T11:30:00","inizio":"2024-03-31T11:30:00",
            "norma":"2024-03-31T09:00:00","differenza":150,"equipaggio":"N","riposoValido":510,"tipo":0}])"},
      {"riposoGiornalieroAnomalie7",
       R"([{"inizioAttivita":"2024-03-30T19:00:00","fineAttivita":"2024-03-31T20:00:00","inizio":"2024-03-31T11:30:00",
            "norma":"2024-03-31T09:00:00","differenza":150,"equipaggio":"N","riposoValido":660,"tipo":0}])"}},
     {},
     {"8_2: 30/03/2024 19:00|31/03/2024 11:30|30|31/03/2024 11:00|No|1|1|218|0"},
     21800},
    // October. P0 Sat 26/10 18:00 UTC = 20:00 CEST; L11 Sun 07:00 UTC = 08:00 CET. The rest
    // starts 09:30 UTC = 10:30 CET: 2 h 30 late in real time (the local readings 20:00 + 13 h =
    // 09:00 to 10:30 would make it 1 h 30, a reduced rest and no fine). P24 = Sun 18:00 UTC =
    // 19:00 CET; valid rest 09:30 to 18:00 UTC = 510 minutes: 218 euro. Norm in the report
    // 09:00 UTC = 10:00 CET, 30 minutes late.
    {"octoberRestLateByTwoHoursAndAHalfIsFined", "2024-10-26 18:00", "W60 D270 R45 D180 W375 R660 W60 R600",
     {{"riposoGiornalieroAnomalie",
       R"([{"inizioAttivita":"2024-10-26T20:00:00","fineAttivita":"2024-10-27T10:30:00","inizio":"2024-10-27T10:30:00",
            "norma":"2024-10-27T08:00:00","differenza":150,"equipaggio":"N","riposoValido":510,"tipo":0}])"},
      {"riposoGiornalieroAnomalie7",
       R"([{"inizioAttivita":"2024-10-26T20:00:00","fineAttivita":"2024-10-27T19:00:00","inizio":"2024-10-27T10:30:00",
            "norma":"2024-10-27T08:00:00","differenza":150,"equipaggio":"N","riposoValido":660,"tipo":0}])"}},
     {},
     {"8_2: 26/10/2024 20:00|27/10/2024 10:30|30|27/10/2024 10:00|No|1|1|218|0"},
     21800},
    // October, rest at 08:30 UTC = 09:30 CET: 1 h 30 late in real time (the local readings
    // would say 30 minutes and count 630 minutes): reduced rest of 570 minutes, ending 19:30
    // UTC = 20:30 CET.
    {"octoberRestLateByOneHourAndAHalfIsAReducedRestOf570", "2024-10-26 18:00", "W60 D270 R45 D180 W315 R660 W60 R600",
     {},
     {"26/10/2024 20:00 27/10/2024 09:30 27/10/2024 20:30 570"},
     {},
     0},
    // The card is out from Saturday 19:00 UTC to Monday 19:00 UTC: one unrecorded stretch of
    // 2880 real minutes, in three timeline rows (cut at midnight UTC). March: 20:00 CET on
    // 30/3 to 21:00 CEST on 1/4. Joined on the local readings the row of 31/3 (01:00 CET + 1440
    // minutes = 01:00) would not meet the one of 1/4 (02:00 CEST): two periods of 52 euro.
    {"marchUnrecordedStretchIsOnePeriod", "2024-03-30 18:00", "W60 U2880 W60 R600",
     {},
     {},
     {"MI: 30/03/2024 20:00|01/04/2024 21:00|-1|2880|48:00|52|1"},
     5200},
    // October: 21:00 CEST on 26/10 to 20:00 CET on 28/10, 2880 minutes. On the local readings
    // the row of 27/10 (02:00 CEST + 1440 = 02:00) would not meet the one of 28/10 (01:00 CET).
    {"octoberUnrecordedStretchIsOnePeriod", "2024-10-26 18:00", "W60 U2880 W60 R600",
     {},
     {},
     {"MI: 26/10/2024 21:00|28/10/2024 20:00|-1|2880|48:00|52|1"},
     5200},
};

class ClockChangeInfringements : public ClockChangeArchive, public ::testing::WithParamInterface<InfringementCase> {};

TEST_P(ClockChangeInfringements, areJudgedOnRealElapsedTime)
{
    const InfringementCase &c = GetParam();
    const TDateTime start = at(c.start);
    const TDateTime end = archive->write(start, QString::fromLatin1(c.steps));
    AnalysisEngine engine;
    engine.ResetRapportoLavoro();
    ASSERT_TRUE(engine.ElaboraViolazioniDriver(1, start.date(), TDateTime(), end, false, false))
        << engine.failure().toStdString();
    EXPECT_EQ(nonEmptyLists(engine).toStdString(), expectedText(c.lists).toStdString());
    EXPECT_EQ(reducedRests(engine), c.reduced);
    TabelleViolazioni t;
    t.riempi(engine, 1, start.date(), TDateTime(), end);
    EXPECT_EQ(sectionRows(t), c.sections);
    EXPECT_EQ(t.totaleSanzioni(), c.fineCents);
}

INSTANTIATE_TEST_SUITE_P(ChangeNights, ClockChangeInfringements, ::testing::ValuesIn(infringementCases),
                         [](const auto &info) { return std::string(info.param.name); });

struct HoursCase {
    const char *name;
    const char *start; // UTC
    const char *steps;
    bool h24;
    const char *expected;
};

void PrintTo(const HoursCase &c, std::ostream *os) { *os << c.name; }

const HoursCase hoursCases[] = {
    // By working day, steps from Sunday 31/3 00:00 UTC: W360 00:00-06:00, R45, D135 06:45-09:00,
    // R660, W30 20:00-20:30 UTC. The first working day runs 00:00-09:00 UTC, 9 real hours: 540
    // minutes (its local readings, 01:00 CET to 11:00 CEST, are 10 hours apart). The work reads
    // 01:00-02:00 CET and 03:00-08:00 CEST: night 60 + 180, day 120. The driving, 08:45-11:00
    // CEST, is day. Rest column: the last activity and the rest before it, 135 + 45. The second
    // day, 22:00-22:30 CEST, is night.
    {"marchWorkingDayOfNineRealHours", "2024-03-31 00:00", "W360 R45 D135 R660 W30 R600", false,
     "31/03/2024 01:00-31/03/2024 11:00 540 r180 v0/0/0 l360/120/240 g135/135/0 t495/255/240 d255/240 [] [] []\n"
     "31/03/2024 22:00-31/03/2024 22:30 30 r0 v0/0/0 l30/0/30 g0/0/0 t30/0/30 d0/30 [] [] []"},
    // October, the same steps from Sunday 27/10 00:00 UTC: 02:00 CEST to 10:00 CET, 8 hours on
    // the local readings, 540 real minutes. The work reads 02:00-03:00 CEST and 02:00-07:00
    // CET: night 60 + 240, day 60. The driving, 07:45-10:00 CET, is day; the second day,
    // 21:00-21:30 CET, too.
    {"octoberWorkingDayOfNineRealHours", "2024-10-27 00:00", "W360 R45 D135 R660 W30 R600", false,
     "27/10/2024 02:00-27/10/2024 10:00 540 r180 v0/0/0 l360/60/300 g135/135/0 t495/195/300 d195/300 [] [] []\n"
     "27/10/2024 21:00-27/10/2024 21:30 30 r0 v0/0/0 l30/30/0 g0/0/0 t30/30/0 d30/0 [] [] []"},
    // By calendar day, from Saturday 30/3 22:30 UTC: W60 22:30-23:30 UTC (23:30 CET to 00:30
    // CET), R60, W360 00:30-06:30 UTC (01:30 CET to 08:30 CEST), R900, W60 21:30-22:30 UTC
    // (23:30 CEST to 00:30 CEST). Each work hour across local midnight gives 30 night minutes
    // to each of two days. 31/3 runs from 30/3 23:00 to 31/3 22:00 UTC: 1380 minutes. Its
    // work: 30 + 360 + 30 = 420, night 30 + (30 + 180) + 30 = 270, day 150 (06:00-08:30 CEST).
    {"marchCalendarDayOf23Hours", "2024-03-30 22:30", "W60 R60 W360 R900 W60 R600", true,
     "30/03/2024 00:00-30/03/2024 23:59 1440 r0 v0/0/0 l30/0/30 g0/0/0 t30/0/30 d0/30 [] [] []\n"
     "31/03/2024 00:00-31/03/2024 23:59 1380 r0 v0/0/0 l420/150/270 g0/0/0 t420/150/270 d150/270 [] [] []\n"
     "01/04/2024 00:00-01/04/2024 23:59 1440 r0 v0/0/0 l30/0/30 g0/0/0 t30/0/30 d0/30 [] [] []"},
    // October, from Saturday 26/10 21:30 UTC: W60 21:30-22:30 UTC (23:30 CEST to 00:30 CEST),
    // R60, W360 23:30-05:30 UTC (01:30 CEST to 03:00 CEST, then 02:00 CET to 06:30 CET), R1020,
    // W60 22:30-23:30 UTC (23:30 CET to 00:30 CET). 27/10 runs from 26/10 22:00 to 27/10 23:00
    // UTC: 1500 minutes. Its work: 30 + 360 + 30 = 420, night 30 + (90 + 240) + 30 = 390, day
    // 30 (06:00-06:30 CET).
    {"octoberCalendarDayOf25Hours", "2024-10-26 21:30", "W60 R60 W360 R1020 W60 R600", true,
     "26/10/2024 00:00-26/10/2024 23:59 1440 r0 v0/0/0 l30/0/30 g0/0/0 t30/0/30 d0/30 [] [] []\n"
     "27/10/2024 00:00-27/10/2024 23:59 1500 r0 v0/0/0 l420/30/390 g0/0/0 t420/30/390 d30/390 [] [] []\n"
     "28/10/2024 00:00-28/10/2024 23:59 1440 r0 v0/0/0 l30/0/30 g0/0/0 t30/0/30 d0/30 [] [] []"},
};

class ClockChangeHours : public ClockChangeArchive, public ::testing::WithParamInterface<HoursCase> {};

TEST_P(ClockChangeHours, countRealMinutesAndReadTheNightOnTheLocalClock)
{
    const HoursCase &c = GetParam();
    const TDateTime start = at(c.start);
    const TDateTime end = archive->write(start, QString::fromLatin1(c.steps));
    AnalysisEngine engine;
    engine.ResetRapportoLavoro();
    ASSERT_TRUE(engine.ElaboraViolazioniDriver(1, start.date(), TDateTime(), end.addDays(2), c.h24, false))
        << engine.failure().toStdString();
    QStringList rows;
    for (const TestOreRow &o : engine.oreRows())
        rows << oreText(o);
    EXPECT_EQ(rows.join(u'\n').toStdString(), std::string(c.expected));
}

INSTANTIATE_TEST_SUITE_P(ChangeNights, ClockChangeHours, ::testing::ValuesIn(hoursCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
