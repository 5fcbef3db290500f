// Driving, break and daily rest checks over activity sequences whose outcome was worked out by
// hand: every result list of the run is compared, so a missing and a spurious record both fail.

#include "CheckFixture.h"

#include <map>

namespace {

struct CheckCase {
    const char *name;
    const char *start; // first change, UTC = local
    const char *steps;
    std::map<QString, const char *> expected; // list name -> JSON array of its records
    std::vector<const char *> crossings = {};
    // The download at the last change itself (its activity is not written), else three days later.
    bool downloadAtEnd = false;
};

void PrintTo(const CheckCase &c, std::ostream *os) { *os << c.name; }

const CheckCase cases[] = {
    // Continuous driving: 270 minutes are allowed, 271 are not.
    {"continuousDrivingOf4h30IsAllowed", "2024-03-04 06:00", "W30 D270 R45 D60 R600", {}},
    {"continuousDrivingOf4h31IsRecorded", "2024-03-04 06:00", "W30 D271 R45 D60 R600",
     {{"guidaContinuataAnomalie",
       R"([{"inizio":"2024-03-04T06:30:00","fine":"2024-03-04T11:01:00","durata":271,"norma":270,"equipaggio":""}])"}}},
    // 15 then 30 minutes make a break; 30 then 15 do not (the 30 count as a first part only).
    {"breakSplit15Then30Qualifies", "2024-03-04 06:00", "D100 R15 D170 R30 D200 R600", {}},
    {"breakSplit30Then15DoesNotQualify", "2024-03-04 06:00", "D100 R30 D170 R15 D100 R45 W10 R600",
     {{"guidaContinuataAnomalie",
       R"([{"inizio":"2024-03-04T06:00:00","fine":"2024-03-04T12:55:00","durata":370,"norma":270,"equipaggio":""}])"}}},
    // Availability counts as a break, work does not.
    {"availabilityIsABreak", "2024-03-04 06:00", "D270 V45 D200 R600", {}},
    {"workIsNoBreak", "2024-03-04 06:00", "D270 W45 D10 R600",
     {{"guidaContinuataAnomalie",
       R"([{"inizio":"2024-03-04T06:00:00","fine":"2024-03-04T11:25:00","durata":280,"norma":270,"equipaggio":""}])"}}},
    // A pending stretch is judged at the overnight rest even when the next day opens with
    // availability.
    {"overnightRestClosesPendingContinuousDriving", "2024-03-04 14:00", "D300 R660 V10 W60 R600",
     {{"guidaContinuataAnomalie",
       R"([{"inizio":"2024-03-04T14:00:00","fine":"2024-03-04T19:00:00","durata":300,"norma":270,"equipaggio":""}])"}}},
    // Three days of 9 h 30 in one week: the two extensions are used up by the first two.
    {"thirdExtendedDayOfTheWeekIsRecorded", "2024-03-04 06:00",
     "D270 R45 D270 R45 D30 R780 D270 R45 D270 R45 D30 R780 D270 R45 D270 R45 D30 R780",
     {{"superamentoPeriodoLavoroSettimanale",
       R"([{"inizio":"2024-03-04T00:00:00","fine":"2024-03-10T00:00:00","giorni":3,"norma":2}])"},
      {"superamentoGuidaGiornaliera",
       R"([{"inizio":"2024-03-06T06:00:00","fine":"2024-03-06T17:00:00","durata":570,"norma":540,"equipaggio":"",
            "bonus10H_esaurito":true,"indice":2}])"}}},
    // Two days of 10 h 30 (norm 600) and three of 9 h 30: the days over 10 hours and the days
    // of 9 to 10 hours count their two extensions apart, so only the third 9 h 30 day is over.
    {"daysOver10HoursAndExtendedDaysCountApart", "2024-03-04 06:00",
     "D270 R45 D270 R45 D90 R720 D270 R45 D270 R45 D90 R720 D270 R45 D270 R45 D30 R780 "
     "D270 R45 D270 R45 D30 R780 D270 R45 D270 R45 D30 R780",
     {{"superamentoPeriodoLavoroSettimanale",
       R"([{"inizio":"2024-03-04T00:00:00","fine":"2024-03-10T00:00:00","giorni":3,"norma":2}])"},
      {"superamentoGuidaGiornaliera",
       R"([{"inizio":"2024-03-04T06:00:00","fine":"2024-03-04T18:00:00","durata":630,"norma":600,"equipaggio":"",
            "bonus10H_esaurito":false,"indice":0},
           {"inizio":"2024-03-05T06:00:00","fine":"2024-03-05T18:00:00","durata":630,"norma":600,"equipaggio":"",
            "bonus10H_esaurito":false,"indice":1},
           {"inizio":"2024-03-08T06:00:00","fine":"2024-03-08T17:00:00","durata":570,"norma":540,"equipaggio":"",
            "bonus10H_esaurito":true,"indice":4}])"}}},
    // Seven days of 8 h 05: 3395 minutes in ISO week 10 of 2024.
    {"weeklyDrivingOver56Hours", "2024-03-04 06:00",
     "D270 R45 D215 R910 D270 R45 D215 R910 D270 R45 D215 R910 D270 R45 D215 R910 D270 R45 D215 R910 "
     "D270 R45 D215 R910 D270 R45 D215 R910",
     {{"guidaSettimanaleAnomalie",
       R"([{"settimana1":10,"settimana2":0,"anno":2024,"inizio":"2024-03-04T00:00:00","fine":"2024-03-10T00:00:00",
            "durata":3395,"norma":3360}])"}}},
    // Week 53 of 2020 (45 h) and week 1 of 2021 (45 h 06): the weeks follow each other across
    // the year; exactly 90 h would not be over.
    {"twoWeekDrivingOver90HoursAcrossTheYear", "2020-12-28 06:00",
     "D270 R45 D180 R945 D270 R45 D180 R945 D270 R45 D180 R945 D270 R45 D180 R945 D270 R45 D180 R945 "
     "D270 R45 D180 R2385 "
     "D270 R45 D181 R944 D270 R45 D181 R944 D270 R45 D181 R944 D270 R45 D181 R944 D270 R45 D181 R944 "
     "D270 R45 D181 R944",
     {{"guidaQuindicinaleAnomalie",
       R"([{"settimana1":53,"settimana2":1,"anno":2020,"inizio":"2020-12-28T00:00:00","fine":"2021-01-10T00:00:00",
            "durata":5406,"norma":5400}])"}}},
    {"twoWeekDrivingOfExactly90HoursIsAllowed", "2020-12-28 06:00",
     "D270 R45 D180 R945 D270 R45 D180 R945 D270 R45 D180 R945 D270 R45 D180 R945 D270 R45 D180 R945 "
     "D270 R45 D180 R2385 "
     "D270 R45 D180 R945 D270 R45 D180 R945 D270 R45 D180 R945 D270 R45 D180 R945 D270 R45 D180 R945 "
     "D270 R45 D180 R945",
     {}},
    // An 11-hour rest started at 21:30 for a period begun at 06:00: 2 h 30 after 19:00.
    {"dailyRestStartedLate", "2024-03-04 06:00", "W60 D270 R45 D270 W285 R660 W60 R600",
     {{"riposoGiornalieroAnomalie7",
       R"([{"inizioAttivita":"2024-03-04T06:00:00","fineAttivita":"2024-03-05T06:00:00","inizio":"2024-03-04T21:30:00",
            "norma":"2024-03-04T19:00:00","differenza":150,"equipaggio":"N","riposoValido":660,"tipo":0}])"},
      {"riposoGiornalieroAnomalie",
       R"([{"inizioAttivita":"2024-03-04T06:00:00","fineAttivita":"2024-03-04T21:30:00","inizio":"2024-03-04T21:30:00",
            "norma":"2024-03-04T19:00:00","differenza":150,"equipaggio":"N","riposoValido":510,"tipo":0}])"}}},
    // Four rests 1 h 30 late (reduced to 570 minutes each) before a rest of 25 hours.
    {"fourReducedRestsBetweenWeeklyRests", "2024-03-04 06:00",
     "W60 D270 R45 D180 W315 R660 W60 D270 R45 D180 W315 R660 W60 D270 R45 D180 W315 R660 "
     "W60 D270 R45 D180 W315 R660 W60 R1500 W60 R600",
     {{"superamentoRiposiRidotti",
       R"([{"inizio":"2024-03-04T06:00:00","fine":"2024-03-08T13:00:00","count":4,"norma":3}])"},
      {"riposiRidotti",
       R"([{"inizioAttivita":"2024-03-04T06:00:00","fineAttivita":"2024-03-04T20:30:00","inizioRiposo":"2024-03-04T20:30:00",
            "fineRiposo":"2024-03-05T07:30:00","durata":570,"equipaggio":"N"},
           {"inizioAttivita":"2024-03-05T07:30:00","fineAttivita":"2024-03-05T22:00:00","inizioRiposo":"2024-03-05T22:00:00",
            "fineRiposo":"2024-03-06T09:00:00","durata":570,"equipaggio":"N"},
           {"inizioAttivita":"2024-03-06T09:00:00","fineAttivita":"2024-03-06T23:30:00","inizioRiposo":"2024-03-06T23:30:00",
            "fineRiposo":"2024-03-07T10:30:00","durata":570,"equipaggio":"N"},
           {"inizioAttivita":"2024-03-07T10:30:00","fineAttivita":"2024-03-08T01:00:00","inizioRiposo":"2024-03-08T01:00:00",
            "fineRiposo":"2024-03-08T12:00:00","durata":570,"equipaggio":"N"}])"},
      {"riposiRidottiExtra",
       R"([{"inizioAttivita":"2024-03-07T10:30:00","fineAttivita":"2024-03-08T01:00:00","inizioRiposo":"2024-03-08T01:00:00",
            "fineRiposo":"2024-03-08T12:00:00","durata":570,"equipaggio":"N"}])"}}},
    {"threeReducedRestsAreAllowed", "2024-03-04 06:00",
     "W60 D270 R45 D180 W315 R660 W60 D270 R45 D180 W315 R660 W60 D270 R45 D180 W315 R660 W60 R1500 W60 R600", {}},
    // 8 hours of rest in one piece: too short for the period.
    {"insufficientRegularRest", "2024-03-04 06:00", "W60 D270 R45 D270 W135 R480 W60 R360 W60 R600",
     {{"riposoGiornalieroAnomalie7",
       R"([{"inizioAttivita":"2024-03-04T06:00:00","fineAttivita":"2024-03-05T06:00:00","inizio":"2024-03-04T19:00:00",
            "norma":"2024-03-04T19:00:00","differenza":0,"equipaggio":"N","riposoValido":480,"tipo":0}])"},
      {"mancanzaRiposoGiornaliero",
       R"([{"inizioAttivita":"2024-03-04T06:00:00","inizio":"2024-03-04T19:00:00","fine":"2024-03-05T03:00:00",
            "durata":480,"norma":660,"differenza":180,"equipaggio":"N"}])"}}},
    // A split rest of 3 + 8 hours: the second part is short of 9 hours.
    {"insufficientSplitRest", "2024-03-04 06:00", "W60 D270 R180 D270 W180 R480 W60 R600",
     {{"riposoGiornalieroAnomalie7",
       R"([{"inizioAttivita":"2024-03-04T06:00:00","fineAttivita":"2024-03-05T06:00:00","inizio":"2024-03-04T22:00:00",
            "norma":"2024-03-04T19:00:00","differenza":180,"equipaggio":"N","riposoValido":480,"tipo":0}])"},
      {"mancanzaRiposoGiornaliero",
       R"([{"inizioAttivita":"2024-03-04T06:00:00","inizio":"2024-03-04T22:00:00","fine":"2024-03-05T06:00:00",
            "durata":480,"norma":660,"differenza":180,"equipaggio":"N"}])"}}},
    {"splitRest3Plus9IsRegular", "2024-03-04 06:00", "W60 D270 R180 D270 W120 R540 W60 R600", {}},
    // Crew driving: the period is 30 hours and a 9-hour rest may start up to 21 hours after it
    // began (03:00); started at 04:00 it is one hour late.
    {"multiMannedRestStartedLate", "2024-03-04 06:00", "D270c V270c D270c V330c W180c R540c W60c R600c",
     {{"riposoGiornalieroAnomalie",
       R"([{"inizioAttivita":"2024-03-04T06:00:00","fineAttivita":"2024-03-05T04:00:00","inizio":"2024-03-05T04:00:00",
            "norma":"2024-03-05T03:00:00","differenza":60,"equipaggio":"S","riposoValido":480,"tipo":2}])"}}},
    // The same day driven alone: the 9-hour rest is far later than 21:00.
    {"singleMannedSameDayIsLate", "2024-03-04 06:00", "D270 V270 D270 V330 W180 R540 W60 R600",
     {{"riposoGiornalieroAnomalie7",
       R"([{"inizioAttivita":"2024-03-04T06:00:00","fineAttivita":"2024-03-05T06:00:00","inizio":"2024-03-05T04:00:00",
            "norma":"2024-03-04T19:00:00","differenza":540,"equipaggio":"N","riposoValido":540,"tipo":0}])"},
      {"riposoGiornalieroAnomalie",
       R"([{"inizioAttivita":"2024-03-04T06:00:00","fineAttivita":"2024-03-05T04:00:00","inizio":"2024-03-05T04:00:00",
            "norma":"2024-03-04T19:00:00","differenza":540,"equipaggio":"N","riposoValido":120,"tipo":0}])"}}},
    // 4 h of rest in the driver slot and 3 h 20 in the co-driver slot end the working day: the
    // next 200 minutes of driving are a day of their own (else 670 minutes in one day). For the
    // daily rest the 440 minutes are one piece of at least 7 hours.
    {"restInBothSlotsEndsTheWorkingDay", "2024-03-04 06:00", "D270 R45 D200 R240 R200s D200 R600",
     {{"riposoGiornalieroAnomalie7",
       R"([{"inizioAttivita":"2024-03-04T06:00:00","fineAttivita":"2024-03-05T06:00:00","inizio":"2024-03-04T14:35:00",
            "norma":"2024-03-04T19:00:00","differenza":265,"equipaggio":"N","riposoValido":440,"tipo":0}])"}}},
    // 9 h of rest, 30 minutes of work to board a ferry, 2 h more rest: one 11-hour rest.
    {"ferryCrossingInsideADailyRest", "2024-03-04 06:00", "W60 D270 R45 D270 W135 R540 W30 R120 W60 R600",
     {},
     {"2024-03-05 04:00", "2024-03-05 04:30"}},
    // Weekly rests. The first rest of the data is the reference, whatever its length; only
    // rests over 9 hours take part.
    // A 30-hour weekly rest (5-6 March) accepted after a full reference, then another 30-hour
    // one (12-13 March) as the next weekly rest: two reduced ones in a row. The first is
    // compensated by the 72-hour rest at the end (offer 4320 - 2700 = 1620).
    {"twoReducedWeeklyRestsInARow", "2024-03-04 06:00",
     "W600 R840 W600 R1800 W600 R840 W600 R840 W600 R840 W600 R840 W600 R840 W600 R1800 W600 R840 W600 R600",
     {{"riposoSettimanaleAnomalie",
       R"([{"durata":1800,"durata2":45,"recupero":0,"intervallo":7800,"inizio":"2024-03-06T22:00:00",
            "riferimento":"2024-03-12T08:00:00","fine":"2024-03-12T08:00:00","Tag":1}])"}}},
    // No rest of 24 hours within six periods of the rest that ended on 5 March 06:00: missing
    // up to the 30-hour rest of 12 March 16:00 (7 days 10 hours).
    {"weeklyRestMissingWithin144Hours", "2024-03-04 06:00",
     "W600 R840 W600 R840 W600 R840 W600 R840 W600 R840 W600 R840 W600 R840 W600 R840 W600 R1800 W600 R600",
     {{"riposoSettimanaleAnomalie",
       R"([{"durata":10680,"durata2":45,"recupero":0,"intervallo":10680,"inizio":"2024-03-05T06:00:00",
            "riferimento":"2024-03-11T06:00:00","fine":"2024-03-12T16:00:00","Tag":2}])"}}},
    // A 30-hour weekly rest (short by 900 minutes), then a 45-hour one, a 24-hour rest that is
    // not a weekly rest (offer 1440 - 540 = 900) and another 45-hour one: compensated.
    {"reducedWeeklyRestCompensated", "2024-03-04 06:00",
     "W600 R840 W600 R1800 W600 R840 W600 R840 W600 R840 W600 R840 W600 R2700 W600 R1440 W600 R2700 W60",
     {}, {}, true},
    // The same with 20 hours instead of 24 (offer 660): not compensated by 31 March 23:59:59,
    // the end of the rest's week plus three weeks.
    {"reducedWeeklyRestCompensatedTooLittle", "2024-03-04 06:00",
     "W600 R840 W600 R1800 W600 R840 W600 R840 W600 R840 W600 R840 W600 R2700 W600 R1200 W600 R2700 W60",
     {{"riposoSettimanaleAnomalie",
       R"([{"durata":1800,"durata2":45,"recupero":660,"intervallo":0,"inizio":"2024-03-05T16:00:00",
            "riferimento":"2024-03-31T23:59:59","fine":"2024-03-06T22:00:00","Tag":3}])"}}},
};

class DrivingAndRestChecks : public ::testing::TestWithParam<CheckCase> {
protected:
    static void SetUpTestSuite() { archive = std::make_unique<CheckArchive>(); }
    static void TearDownTestSuite() { archive.reset(); }
    inline static std::unique_ptr<CheckArchive> archive;
};

TEST_P(DrivingAndRestChecks, recordsExactlyTheExpectedInfringements)
{
    const CheckCase &c = GetParam();
    archive->wipe();
    const TDateTime start = at(c.start);
    const TDateTime end = archive->write(start, QString::fromLatin1(c.steps));
    for (const char *t : c.crossings)
        archive->crossing(at(t));
    AnalysisEngine engine;
    engine.ResetRapportoLavoro();
    // The whole record, and a download three days after its last change.
    const TDateTime lastDown = c.downloadAtEnd ? end : end.date().addDays(3).addSecs(12 * 3600);
    ASSERT_TRUE(engine.ElaboraViolazioniDriver(1, start.date(), TDateTime(), lastDown, false, false))
        << engine.failure().toStdString();
    EXPECT_EQ(nonEmptyLists(engine).toStdString(), expectedText(c.expected).toStdString());
}

INSTANTIATE_TEST_SUITE_P(Sequences, DrivingAndRestChecks, ::testing::ValuesIn(cases),
                         [](const auto &info) { return std::string(info.param.name); });

class RunResults : public ::testing::Test {
protected:
    static void SetUpTestSuite() { archive = std::make_unique<CheckArchive>(); }
    static void TearDownTestSuite() { archive.reset(); }
    inline static std::unique_ptr<CheckArchive> archive;
};

// The first row of every 24-hour period is marked in TEST_ACT; work on a ferry inside a rest
// does not start one.
TEST_F(RunResults, marksTheFirstRowOfEveryPeriod)
{
    archive->wipe();
    const TDateTime start = at("2024-03-04 06:00");
    const TDateTime end = archive->write(start, QStringLiteral("W60 D270 R45 D270 W135 R540 W30 R120 W60 R600"));
    archive->crossing(at("2024-03-05 04:00"));
    archive->crossing(at("2024-03-05 04:30"));
    AnalysisEngine engine;
    engine.requestWorkTables(AnalysisEngine::TestAct);
    engine.ResetRapportoLavoro();
    ASSERT_TRUE(engine.ElaboraViolazioniDriver(1, start.date(), TDateTime(), end.addDays(2), false, false));
    auto q = archive->tdm->creaQuery(
        QStringLiteral("SELECT ENTRY_TIME, TRA_TIME FROM TEST_ACT WHERE NUOVO_GIORNO = 1 ORDER BY TEST_ACT_ID"));
    q->execute();
    QStringList marked;
    while (q->next())
        marked << q->asDateTime(0).toItalianDateTime() + u' ' + QString::number(q->asInt(1));
    EXPECT_EQ(marked.join(u',').toStdString(), std::string("04/03/2024 06:00 0,05/03/2024 06:30 0"));
}

// The daily and weekly driving totals go to their work tables: one block per working day, one
// row per ISO week, a stretch across midnight cut between two weeks.
TEST_F(RunResults, writesDailyAndWeeklyDrivingTotals)
{
    archive->wipe();
    // Sunday 10 March 22:00 to Monday 11 March 01:00 of driving, after a day on Saturday.
    const TDateTime start = at("2024-03-09 06:00");
    const TDateTime end = archive->write(start, QStringLiteral("D240 R45 D60 R2055 D180 R600"));
    AnalysisEngine engine;
    engine.requestWorkTables(AnalysisEngine::TestGuidaGG | AnalysisEngine::TestGuidaWeek);
    engine.ResetRapportoLavoro();
    ASSERT_TRUE(engine.ElaboraViolazioniDriver(1, start.date(), TDateTime(), end.addDays(2), false, false));
    auto gg = archive->tdm->creaQuery(QStringLiteral(
        "SELECT INIZIO_ATTIVITA, FINE_ATTIVITA, DURATA, DWEEK, WEEK_OF_YEAR FROM TEST_GUIDA_GG ORDER BY TEST_GUIDA_GG_ID"));
    gg->execute();
    QStringList days;
    while (gg->next())
        days << QStringLiteral("%1-%2 %3 %4 %5")
                    .arg(gg->asDateTime(0).toItalianDateTime(), gg->asDateTime(1).toItalianDateTime())
                    .arg(gg->asInt(2))
                    .arg(gg->asInt(3))
                    .arg(gg->asInt(4));
    EXPECT_EQ(days.join(u'|').toStdString(), std::string("09/03/2024 06:00-09/03/2024 11:45 300 7 10|"
                                              "10/03/2024 22:00-11/03/2024 01:00 180 1 10"));
    auto week = archive->tdm->creaQuery(
        QStringLiteral("SELECT ANNO, SETTIMANA, TEMPO_GUIDA, INIZIO FROM TEST_GUIDA_WEEK ORDER BY TEST_GUIDA_WEEK_ID"));
    week->execute();
    QStringList weeks;
    while (week->next())
        weeks << QStringLiteral("%1/%2 %3 %4").arg(week->asInt(0)).arg(week->asInt(1)).arg(week->asInt(2)).arg(
                     week->asDateTime(3).toItalianDateTime());
    EXPECT_EQ(weeks.join(u'|').toStdString(), std::string("2024/10 420 09/03/2024 06:00|2024/11 60 11/03/2024 00:00"));
}

struct HoursCase {
    const char *name;
    bool h24;
    int nightStart, nightEnd, fuso;
    const char *expected;
};

class WorkingHours : public ::testing::TestWithParam<HoursCase> {
protected:
    static void SetUpTestSuite() { archive = std::make_unique<CheckArchive>(); }
    static void TearDownTestSuite()
    {
        archive.reset();
        ActiveUser.Notturno_Iniz = 22, ActiveUser.Notturno_Fine = 6, ActiveUser.FusoOrario = 0;
    }
    inline static std::unique_ptr<CheckArchive> archive;
};

void PrintTo(const HoursCase &c, std::ostream *os) { *os << c.name; }

// Monday 20:00 UTC: work 1 h, driving 21:00-24:00 and 00:45-02:45 in vehicle VEH-A (used until
// 02:00), a 10-hour rest, then half an hour of work that opens the next working day.
TEST_P(WorkingHours, splitsTheActivitiesByDayAndNight)
{
    const HoursCase &c = GetParam();
    archive->wipe();
    ActiveUser.Notturno_Iniz = c.nightStart, ActiveUser.Notturno_Fine = c.nightEnd, ActiveUser.FusoOrario = c.fuso;
    const TDateTime start = at("2024-03-04 20:00");
    const TDateTime end = archive->write(start, QStringLiteral("W60 D180 R45 D120 R600 W30 R600"));
    archive->vehicleUse(start, at("2024-03-05 02:00"), QStringLiteral("VEH-A"));
    AnalysisEngine engine;
    engine.requestWorkTables(AnalysisEngine::TestOre);
    engine.ResetRapportoLavoro();
    ASSERT_TRUE(engine.ElaboraViolazioniDriver(1, start.date(), TDateTime(), end.addDays(2), c.h24, false));
    QStringList rows;
    for (const TestOreRow &o : engine.oreRows())
        rows << oreText(o);
    EXPECT_EQ(rows.join(u'\n').toStdString(), std::string(c.expected));
    auto q = archive->tdm->creaQuery(QStringLiteral("SELECT COUNT(*) FROM TEST_ORE"));
    q->execute();
    ASSERT_TRUE(q->next());
    EXPECT_EQ(q->asInt(0), rows.size());
}

const HoursCase hoursCases[] = {
    // By working day: the last one (the 30 minutes of Tuesday) is written too. The rest column
    // holds the last activity and the rest before it (120 + 45).
    {"byWorkingDay", false, 22, 6, 0,
     "04/03/2024 20:00-05/03/2024 02:45 405 r165 v0/0/0 l60/60/0 g300/60/240 t360/120/240 d120/240 [VEH-A] [] []\n"
     "05/03/2024 12:45-05/03/2024 13:15 30 r0 v0/0/0 l30/30/0 g0/0/0 t30/30/0 d30/0 [VEH-A] [] []"},
    // Night from midnight (hour 24) to 06:00: the evening is day time.
    {"byWorkingDayNightFromMidnight", false, 24, 6, 0,
     "04/03/2024 20:00-05/03/2024 02:45 405 r165 v0/0/0 l60/60/0 g300/180/120 t360/240/120 d240/120 [VEH-A] [] []\n"
     "05/03/2024 12:45-05/03/2024 13:15 30 r0 v0/0/0 l30/30/0 g0/0/0 t30/30/0 d30/0 [VEH-A] [] []"},
    {"byCalendarDay", true, 22, 6, 0,
     "04/03/2024 00:00-04/03/2024 23:59 1440 r0 v0/0/0 l60/60/0 g180/60/120 t240/120/120 d120/120 [VEH-A] [] []\n"
     "05/03/2024 00:00-05/03/2024 23:59 1440 r0 v0/0/0 l30/30/0 g120/0/120 t150/30/120 d30/120 [VEH-A] [] []"},
    // One hour east of UTC the drive of 22:00-01:00 local time is cut at local midnight; the work
    // of 21:00-22:00 is day time.
    {"byCalendarDayCutAtLocalMidnight", true, 22, 6, 1,
     "04/03/2024 00:00-04/03/2024 23:59 1440 r0 v0/0/0 l60/60/0 g120/0/120 t180/60/120 d60/120 [VEH-A] [] []\n"
     "05/03/2024 00:00-05/03/2024 23:59 1440 r0 v0/0/0 l30/30/0 g180/0/180 t210/30/180 d30/180 [VEH-A] [] []"},
};

INSTANTIATE_TEST_SUITE_P(Layouts, WorkingHours, ::testing::ValuesIn(hoursCases),
                         [](const auto &info) { return std::string(info.param.name); });

struct CountryCase {
    const char *name;
    const char *start; // UTC
    bool summerTime;
    std::vector<std::pair<const char *, int>> places; // UTC time, entry type
    const char *expected;
};

void PrintTo(const CountryCase &c, std::ostream *os) { *os << c.name; }

class CountryEntries : public ::testing::TestWithParam<CountryCase> {
protected:
    static void SetUpTestSuite() { archive = std::make_unique<CheckArchive>(); }
    static void TearDownTestSuite()
    {
        archive.reset();
        ActiveUser.FusoOrario = 0, ActiveUser.oraLegaleAbilitata = false;
    }
    inline static std::unique_ptr<CheckArchive> archive;
};

// Italian time (one hour east, summer time on): a working day from 06:00 to 17:00 UTC, whose
// last activity starts at 15:35 UTC; the next day lies outside the period asked.
TEST_P(CountryEntries, needsTheCountryAtStartAndEnd)
{
    const CountryCase &c = GetParam();
    archive->wipe();
    ActiveUser.FusoOrario = 1, ActiveUser.oraLegaleAbilitata = c.summerTime;
    const TDateTime start = at(c.start);
    archive->write(start, QStringLiteral("W60 D270 R45 D200 W85 R840 W60 R600"));
    for (const auto &[when, type] : c.places)
        archive->place(at(when), type);
    AnalysisEngine engine;
    engine.ResetRapportoLavoro();
    ASSERT_TRUE(engine.ElaboraViolazioniDriver(1, start.date(), start.date(), start.addDays(10), false, true));
    const QJsonArray records = AnalysisJson::lists(engine).value(QStringLiteral("mancatoinserimentopaeseAnomalie")).toArray();
    EXPECT_EQ(QJsonDocument(records).toJson(QJsonDocument::Compact).toStdString(),
              QJsonDocument::fromJson(QByteArray(c.expected)).toJson(QJsonDocument::Compact).toStdString());
}

const CountryCase countryCases[] = {
    {"bothEntriesInSummerTime", "2024-07-01 06:00", true, {{"2024-07-01 06:00", 0}, {"2024-07-01 17:00", 1}}, "[]"},
    {"noEndEntryInSummerTime", "2024-07-01 06:00", true, {{"2024-07-01 06:00", 0}},
     R"([{"inizioAttivita":"2024-07-01T08:00:00","fineAttivita":"2024-07-01T17:35:00","inizio":0,"fine":-1}])"},
    {"noEndEntryInWinter", "2024-01-08 06:00", false, {{"2024-01-08 06:00", 0}},
     R"([{"inizioAttivita":"2024-01-08T07:00:00","fineAttivita":"2024-01-08T16:35:00","inizio":0,"fine":-1}])"},
    // Entered hours after the start: outside the window of the first activity.
    {"beginEnteredHoursLater", "2024-01-08 06:00", false, {{"2024-01-08 10:00", 0}, {"2024-01-08 17:00", 1}},
     R"([{"inizioAttivita":"2024-01-08T07:00:00","fineAttivita":"2024-01-08T16:35:00","inizio":-1,"fine":1}])"},
};

INSTANTIATE_TEST_SUITE_P(Days, CountryEntries, ::testing::ValuesIn(countryCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

#include "TestSupport.h"

#include <QProcess>

namespace {
// The command line prints the same lists as JSON; the driver is found by id or identification.
TEST(AnalyseCommand, printsTheRecordsOfARun)
{
    QString path;
    QTemporaryDir keep;
    {
        CheckArchive a;
        a.write(at("2024-03-04 06:00"), QStringLiteral("W30 D271 R45 D60 W115 R660 W60 R600"));
        path = keep.path() + QStringLiteral("/T.FDB");
        ASSERT_TRUE(a.tdm->createAdminAccount(QStringLiteral("una password di prova")));
        a.tdm->DataModuleDestroy();
        QFile::copy(a.path, path);
    }
    for (const QString &driver : {QStringLiteral("1"), QStringLiteral("I1000000000000")}) {
        QProcess p;
        p.start(binDir() + QStringLiteral("/cronarca"), {QStringLiteral("--archive"), path, QStringLiteral("analyse"),
                                                          QStringLiteral("--driver"), driver, QStringLiteral("--from"),
                                                          QStringLiteral("04/03/2024"), QStringLiteral("--to"),
                                                          QStringLiteral("05/03/2024")});
        ASSERT_TRUE(p.waitForFinished(60000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        const QJsonObject out = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        EXPECT_EQ(out.value(QStringLiteral("driver")).toObject().value(QStringLiteral("id")).toInt(), 1);
        EXPECT_EQ(out.value(QStringLiteral("from")).toString(), QStringLiteral("2024-03-04T00:00:00"));
        EXPECT_EQ(out.value(QStringLiteral("to")).toString(), QStringLiteral("2024-03-05T00:00:00"));
        EXPECT_TRUE(out.value(QStringLiteral("completed")).toBool());
        const QJsonObject lists = out.value(QStringLiteral("lists")).toObject();
        EXPECT_EQ(lists.size(), 14);
        const QJsonArray gc = lists.value(QStringLiteral("guidaContinuataAnomalie")).toArray();
        ASSERT_EQ(gc.size(), 1);
        EXPECT_EQ(gc[0].toObject().value(QStringLiteral("durata")).toInt(), 271);
        EXPECT_EQ(gc[0].toObject().value(QStringLiteral("inizio")).toString(), QStringLiteral("2024-03-04T06:30:00"));
        // 06:00 + 30 + 271 + 45 + 60 + 115 = 14:41: the 11-hour rest starts in time.
        EXPECT_TRUE(lists.value(QStringLiteral("riposoGiornalieroAnomalie")).toArray().isEmpty());
    }
    // --infringements adds the report's sections and counts.
    {
        QProcess p;
        p.start(binDir() + QStringLiteral("/cronarca"),
                {QStringLiteral("--archive"), path, QStringLiteral("analyse"), QStringLiteral("--driver"), QStringLiteral("1"),
                 QStringLiteral("--from"), QStringLiteral("04/03/2024"), QStringLiteral("--to"), QStringLiteral("05/03/2024"),
                 QStringLiteral("--infringements")});
        ASSERT_TRUE(p.waitForFinished(60000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        const QJsonObject out = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        const QJsonObject sections = out.value(QStringLiteral("sections")).toObject();
        EXPECT_EQ(sections.size(), 14);
        const QJsonArray art7 = sections.value(QStringLiteral("Art7")).toArray();
        ASSERT_EQ(art7.size(), 1);
        EXPECT_EQ(art7[0].toObject().value(QStringLiteral("Inizio")).toString(), QStringLiteral("2024-03-04T06:30:00"));
        EXPECT_EQ(art7[0].toObject().value(QStringLiteral("DurataHM")).toString(), QStringLiteral("04:31"));
        EXPECT_EQ(art7[0].toObject().value(QStringLiteral("Sanzione")).toDouble(), 168.0);
        EXPECT_EQ(art7[0].toObject().value(QStringLiteral("Punti")).toInt(), 2);
        // No country entered on either working day (Monday 06:00, Tuesday 01:41).
        EXPECT_EQ(sections.value(QStringLiteral("Art19_1")).toArray().size(), 2);
        const QJsonObject counts = out.value(QStringLiteral("counts")).toObject();
        EXPECT_EQ(counts.value(QStringLiteral("N27")).toInt(), 1);
        EXPECT_EQ(counts.value(QStringLiteral("MIP")).toInt(), 2);
        EXPECT_EQ(counts.value(QStringLiteral("NTOT")).toInt(), 3);
    }
    // --hours adds the working-hours rows as the table holds them.
    QProcess p;
    p.start(binDir() + QStringLiteral("/cronarca"),
            {QStringLiteral("--archive"), path, QStringLiteral("analyse"), QStringLiteral("--driver"), QStringLiteral("1"),
             QStringLiteral("--from"), QStringLiteral("04/03/2024"), QStringLiteral("--hours")});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QJsonArray hours = QJsonDocument::fromJson(p.readAllStandardOutput()).object().value(QStringLiteral("hours")).toArray();
    ASSERT_EQ(hours.size(), 2);
    const QJsonObject first = hours[0].toObject();
    EXPECT_EQ(first.value(QStringLiteral("INIZIO")).toString(), QStringLiteral("2024-03-04T06:00:00"));
    EXPECT_EQ(first.value(QStringLiteral("GUIDA")).toInt(), 331);
    EXPECT_EQ(first.value(QStringLiteral("LAVORO")).toInt(), 145);
    EXPECT_EQ(first.value(QStringLiteral("DURATA")).toInt(), 521);
}
} // namespace
