// The vehicle reports over a fixture archive of known vehicle unit rows: the type scan and its
// check boxes' flags, the type conditions, the events report by "Selezione" and by types, the
// over-speeding and out-of-scope rows with the driver and the activities, the GNSS report, the
// loop of several vehicles with its file names, and `cronarca report eventi|gnss`.
// Local time = UTC; plates, names and cards are invented.

#include "DayDetailFixture.h"

#include "core/Clock.h"
#include "core/FileAccess.h"
#include "core/Progress.h"
#include "reports/PagePainter.h"
#include "reports/ReportEventiAnomalieV.h"
#include "reports/ReportEventiGNSS.h"
#include "reports/VehicleReports.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// The one driver card of the fixture. It is on the events and the over-speeding as well as on the
// two card insertions, so a row can be matched to its driver by this number.
const QString Rossi = QStringLiteral("I100000000000000");

// "group:entries ..." of the flags that are on, as the boxes of "Eventi/Anomalie" would show.
QString flagsText(const EventiAnomalieFlags &f)
{
    // A group with no flag on is left out, so an empty text means that nothing at all is on.
    QStringList groups;
    for (int g = 0; g < 5; ++g) {
        QStringList on;
        // The bound comes from the group itself, since the groups differ in their number of
        // entries; asking for a flag past it would read an entry the group does not have.
        for (int e = 0; e < typeGroups()[size_t(g)].entries(); ++e)
            if (f.get(g, e))
                on << QString::number(e);
        if (!on.isEmpty())
            groups << QStringLiteral("%1:%2").arg(QLatin1String(typeGroups()[size_t(g)].name), on.join(u','));
    }
    return groups.join(u' ');
}

// The TIPO column in row order, so a comparison checks the order of the rows along with the types.
// A table without rows gives an empty text.
QString types(const MemTable &t)
{
    QStringList out;
    for (int r = 0; r < t.rowCount(); ++r)
        out << t.asText(r, QStringLiteral("TIPO"));
    return out.join(u',');
}

// One text per row with the fields in the order asked, joined by "|". A table without rows gives
// an empty list, so a caller taking front() needs at least one row.
QStringList rowsOf(const MemTable &t, const QStringList &fields)
{
    QStringList rows;
    for (int r = 0; r < t.rowCount(); ++r) {
        QStringList cells;
        for (const QString &f : fields)
            cells << t.asText(r, f);
        rows << cells.join(u'|');
    }
    return rows;
}

// Both ends are inclusive minutes of March 2024, which keeps the event of 1 February out. The id
// and the plate are independent here: the batch tests pass id 0, or a plate that belongs to no
// vehicle.
VehicleReportInput march(int id, const char *vrn)
{
    VehicleReportInput in;
    in.vehicleId = id;
    in.vrn = QString::fromLatin1(vrn);
    in.dal = at("2024-03-01 00:00");
    in.al = at("2024-03-31 23:59");
    return in;
}
} // namespace

// One archive serves the whole suite, filled once and then only read by the tests, except the last
// one, which changes a vehicle and closes the archive. A new test that uses the archive must
// therefore stand before commandLineReportsOneLinePerVehicle, and one that adds rows would change
// the lists the others expect.
class VehicleReportsArchive : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Copied before the archive is created, so that TearDownTestSuite can put back the user as
        // it was before any of this set-up.
        savedUser = ActiveUser;
        archive = std::make_unique<CheckArchive>();
        VehicleRows v(*archive->tdm);
        v.vehicle(1, QStringLiteral("AB123CD"), QStringLiteral("ZFA00000000000001"));
        v.download(1, "2024-04-02 10:00");
        // General events 3, 5 and 7; security breaches of the vehicle unit (18, reserved 29) and
        // of the sensor (reserved 40); faults of the equipment (49, reserved 60) and of cards
        // (64, reserved 70); an event before the period.
        v.event(3, "2024-03-05 08:00", "2024-03-05 08:10", Rossi);
        v.event(5, "2024-03-05 09:00", "2024-03-05 09:01", Rossi);
        v.event(7, "2024-03-06 10:00", "2024-03-06 10:05");
        // Begins and ends in the same minute: an event of no length must still be found by the
        // scan and listed by the report.
        v.event(18, "2024-03-06 11:00", "2024-03-06 11:00");
        v.event(29, "2024-03-07 12:00", "2024-03-07 12:30");
        v.event(40, "2024-03-07 13:00", "2024-03-07 13:30");
        v.event(49, "2024-03-08 08:00", "2024-03-08 09:00");
        v.event(60, "2024-03-08 09:00", "2024-03-08 10:00");
        v.event(64, "2024-03-09 08:00", "2024-03-09 08:05");
        v.event(70, "2024-03-09 09:00", "2024-03-09 09:05");
        // The one event outside March. The scan of January and February must find it, and the
        // March reports must not.
        v.event(2, "2024-02-01 08:00", "2024-02-01 08:05");
        // Kept apart from the general events although its row shows type 7: the events table
        // expects a single 7, the one of 6 March 10:00.
        v.overSpeed("2024-03-06 14:00", "2024-03-06 14:05", 98, 91, Rossi);
        // Out of scope from 08:00 to 10:00 on 10 March with Rossi's card in from 07:00 to 18:00,
        // and on 12 March without any card.
        v.condition("2024-03-10 08:00", 1);
        // Condition 1 opens an out-of-scope period and condition 2 closes it, so the four rows
        // make two periods.
        v.condition("2024-03-10 10:00", 2);
        v.condition("2024-03-12 08:00", 1);
        v.condition("2024-03-12 09:00", 2);
        v.card(0, QStringLiteral("Rossi"), QStringLiteral("Mario"), at("2024-03-10 07:00"), at("2024-03-10 18:00"), Rossi);
        // Covers the places and the position of 5 March. No card covers 6 March, which is why the
        // GNSS report leaves the driver of that day's row empty.
        v.card(0, QStringLiteral("Rossi"), QStringLiteral("Mario"), at("2024-03-05 05:30"), at("2024-03-05 19:30"), Rossi);
        // The second value is the activity: 0 rest, 2 work, 3 driving. Driving from 07:30 is thus
        // already running when the out-of-scope period begins at 08:00, and work starts inside it
        // at 09:00.
        v.act({"2024-03-10 00:00", 0, 0, 0, 0});
        v.act({"2024-03-10 07:30", 3, 0, 0, 0});
        v.act({"2024-03-10 09:00", 2, 0, 0, 0});
        // Places and positions of 5 and 6 March, and a place without a position.
        v.place("2024-03-05 06:00", 0, 26, 45276, 9114, 1000);
        // Coordinates are degrees followed by minutes and tenths: 45300 is 45 degrees 30.0
        // minutes, or 45.5, and 9200 is 9 degrees 20.0 minutes, or 9.3333.
        v.gnss("2024-03-05 12:00", 45300, 9200, 1100, 26);
        v.place("2024-03-05 18:00", 1, 26, 45400, 9300, 1250);
        // Zero for both coordinates stands for no position, and the GNSS report is expected to
        // leave this row out.
        v.place("2024-03-05 19:00", 0, 26, 0, 0, 1250);
        // Kind 2 is shown as "Inizio" just like kind 0, while kind 1 is "Fine". The odometer has
        // not moved since the evening before, so the distance of this row is 0.
        v.place("2024-03-06 07:00", 2, 26, 45400, 9300, 1250);
        // A vehicle with no rows of any kind, for the cases where a scan or a report finds
        // nothing.
        v.vehicle(2, QStringLiteral("EF456GH"), QStringLiteral("ZFA00000000000002"));
        v.commit();
    }
    static void TearDownTestSuite()
    {
        archive.reset();
        ActiveUser = savedUser;
    }

    // Fills new tables on each call, so rows of one selection cannot show up in the next.
    static EventiAnomalieTables build(const EventiAnomalieSelection &sel, const VehicleReportInput &in)
    {
        EventiAnomalieTables t;
        buildEventiAnomalieV(sel, in, t);
        return t;
    }

    // Static because SetUpTestSuite fills it before the first test object exists; inline lets it
    // be defined here in the class.
    static inline std::unique_ptr<CheckArchive> archive;
    static inline TUser savedUser;
};

TEST_F(VehicleReportsArchive, typeScanTurnsOnExactlyTheTypesFound)
{
    // Each flag is the code less the first code of its group: 18 is entry 2 of the group from 16,
    // and 49 is entry 1 of the group from 48. The reserved codes 29, 40, 60 and 70 turn on the
    // last entry of theirs. Over-speeding and out-of-scope have no type boxes, so they turn on
    // nothing.
    const struct {
        int selez;
        const char *flags;
    } cases[] = {
        {Selez::All, "Eventi:3,5,7 Anomalie:2,12 AnomalieSens:6 Guasti:1,10 GuastiCarta:0,1"},
        // "Eventi" alone still offers the security breaches, stored with the events.
        {Selez::Eventi, "Eventi:3,5,7 Anomalie:2,12 AnomalieSens:6"},
        {Selez::Anomalie, "Guasti:1,10 GuastiCarta:0,1"},
        {Selez::Velocita | Selez::Out, ""},
    };
    for (const auto &c : cases) {
        EventiAnomalieFlags f;
        scanEventiAnomalieV(QStringLiteral("AB123CD"), at("2024-03-01 00:00"), at("2024-03-31 23:59"), c.selez, f);
        EXPECT_EQ(flagsText(f), QString::fromLatin1(c.flags)) << c.selez;
    }
    // Before the period only type 2 is there; the vehicle without rows offers nothing.
    EventiAnomalieFlags f;
    scanEventiAnomalieV(QStringLiteral("AB123CD"), at("2024-01-01 00:00"), at("2024-02-29 23:59"), Selez::All, f);
    EXPECT_EQ(flagsText(f), QStringLiteral("Eventi:2"));
    // Clears "Eventi:2" of the scan before, so the empty text below speaks for the vehicle without
    // rows alone.
    f.clear();
    scanEventiAnomalieV(QStringLiteral("EF456GH"), TDateTime(), TDateTime(), Selez::All, f);
    EXPECT_EQ(flagsText(f), QString());
}

TEST_F(VehicleReportsArchive, reservedCodesBelongToTheLastEntryOfTheirGroup)
{
    // The groups start at 0, 16, 32, 48 and 64. From the second group on, the last entry takes the
    // rest of the codes: 28 to 31, 38 to 47, 58 to 63 and 65 to 79. The cases sit on both sides of
    // these borders, and 80, past the last group, gives -1 for both numbers.
    const struct {
        int code, group, entry;
    } cases[] = {{0, 0, 0}, {15, 0, 15}, {16, 1, 0}, {27, 1, 11}, {28, 1, 12}, {31, 1, 12}, {37, 2, 5}, {38, 2, 6},
                 {47, 2, 6},  {57, 3, 9}, {58, 3, 10}, {60, 3, 10}, {63, 3, 10}, {64, 4, 0}, {65, 4, 1}, {79, 4, 1}, {80, -1, -1}};
    for (const auto &c : cases)
        EXPECT_EQ(entryOfCode(c.code), std::make_pair(c.group, c.entry)) << c.code;
}

TEST_F(VehicleReportsArchive, typeConditionsBindEveryCode)
{
    // Puts the SQL and its parameters in one text, so each case checks that every placeholder has
    // its value and that the names agree.
    const auto cond = [](std::vector<int> codes, int group) {
        // The codes go through the flags first, so a reserved code comes back as the whole range
        // of its entry and not as the code given.
        const TypeCondition c = typeCondition(group, EventiAnomalieFlags::ofCodes(codes));
        QStringList params;
        for (const auto &[name, code] : c.params)
            params << QStringLiteral("%1=%2").arg(name).arg(code);
        return c.sql + u' ' + params.join(u',');
    };
    // Two single codes need the outer brackets: without them the "or" would escape the "and" that
    // joins the condition to the rest of the query.
    EXPECT_EQ(cond({3, 5}, GroupEventi), QStringLiteral(" and ((EVENT_TYPE = :firstEvt) or (EVENT_TYPE = :firstEvt_1)) firstEvt=3,firstEvt_1=5"));
    EXPECT_EQ(cond({3}, GroupEventi), QStringLiteral(" and (EVENT_TYPE = :firstEvt) firstEvt=3"));
    // 15 is the last entry of the general events but stands for one code, so it is compared with
    // "=" and not as a range.
    EXPECT_EQ(cond({15}, GroupEventi), QStringLiteral(" and (EVENT_TYPE = :firstEvt) firstEvt=15"));
    // Four codes, one entry: 28 to 31 share a single flag and become one range with two
    // parameters.
    EXPECT_EQ(cond({28, 29, 30, 31}, GroupAnomalie),
              QStringLiteral(" and ((EVENT_TYPE >= :firstEvt) and (EVENT_TYPE <= :firstEvt_1)) firstEvt=28,firstEvt_1=31"));
    // Faults use their own column and their own parameter prefix, so events and faults can be
    // bound in one query without a clash. Code 60 widens to 58 to 63, and the numbering of the
    // names runs on through single codes and ranges alike.
    EXPECT_EQ(cond({49, 60}, GroupGuasti),
              QStringLiteral(" and ((FAULT_TYPE = :firstEvt2) or ((FAULT_TYPE >= :firstEvt2_1) and (FAULT_TYPE <= :firstEvt2_2))) "
                             "firstEvt2=49,firstEvt2_1=58,firstEvt2_2=63"));
    // Code 3 is not in the group of card faults, so the condition is empty; the space comes from
    // the helper above. An empty condition adds no filter, so a caller must see for itself that
    // nothing of the group is wanted.
    EXPECT_EQ(cond({3}, GroupGuastiCarta), QStringLiteral(" "));
}

TEST_F(VehicleReportsArchive, eventsReportListsWhatSelezioneAndTheTypesKeep)
{
    const auto all = EventiAnomalieFlags::all();
    // The types narrow the events and the anomalies but not the other two parts: with 3 and 5
    // alone, over-speeding and out-of-scope are still found and go unmentioned. Type 28 keeps the
    // event of code 29, because both belong to one entry. Each message but that of "Out" carries
    // its own "; ", hence the separator at the end of the last two results.
    const struct {
        EventiAnomalieSelection sel;
        const char *eventi, *anomalie, *result;
    } cases[] = {
        {{all, Selez::All}, "3,5,7", "18,29,40,49,60,64,70", ""},
        // "Anomalie" alone: the security breaches and all faults, no general events.
        {{all, Selez::Anomalie}, "", "18,29,40,49,60,64,70", "Eventi: non rilevati; Limiti di velocità: non rilevati; Out: non rilevati"},
        // "Eventi" alone: the general events only, though the scan offers the breaches too.
        {{all, Selez::Eventi}, "3,5,7", "", "Anomalie: non rilevate; Limiti di velocità: non rilevati; Out: non rilevati"},
        {{EventiAnomalieFlags::ofCodes({3, 5}), Selez::All}, "3,5", "", "Anomalie: non rilevate; "},
        {{EventiAnomalieFlags::ofCodes({28}), Selez::All}, "", "29", "Eventi: non rilevati; "},
    };
    for (const auto &c : cases) {
        const EventiAnomalieTables t = build(c.sel, march(1, "AB123CD"));
        // The result text is printed on a failure because it differs in each case and so tells
        // which one failed.
        EXPECT_EQ(types(t.mtQEventiV), QString::fromLatin1(c.eventi)) << c.result;
        EXPECT_EQ(types(t.mtQAnomalieV), QString::fromLatin1(c.anomalie)) << c.result;
        EXPECT_EQ(t.result(), QString::fromUtf8(c.result));
    }
    const EventiAnomalieTables t = build({all, Selez::All}, march(1, "AB123CD"));
    EXPECT_EQ(rowsOf(t.mtQEventiV, {"INIZ", "FINE", "DRINIZ"}).front(), QStringLiteral("05/03/2024 08:00|05/03/2024 08:10|%1").arg(Rossi));
    // With every part chosen and nothing found, all four messages appear, in the order of the
    // report.
    EXPECT_EQ(build({all, Selez::All}, march(2, "EF456GH")).result(),
              QStringLiteral("Eventi: non rilevati; Anomalie: non rilevate; Limiti di velocità: non rilevati; Out: non rilevati"));
}

TEST_F(VehicleReportsArchive, overSpeedingAndOutOfScopePeriodsWithDriverAndActivities)
{
    // Only the two parts without types are chosen here, so the events cannot hide a mistake in
    // them.
    const EventiAnomalieTables t = build({EventiAnomalieFlags::all(), Selez::Velocita | Selez::Out}, march(1, "AB123CD"));
    EXPECT_EQ(rowsOf(t.mtQVelocitaV, {"TIPO", "INIZ", "FINE", "DRINIZ", "MAX_SPEED", "AVERAGE_SPEED"}),
              QStringList{QStringLiteral("7|06/03/2024 14:00|06/03/2024 14:05|%1|98|91").arg(Rossi)});
    // The first period lies within Rossi's card of 10 March. On 12 March there is neither a card
    // nor an activity, so the driver and the activities stay empty and the activity code is -1.
    EXPECT_EQ(rowsOf(t.mtVeicoliOut, {"idOut", "inizio", "fine", "durata", "attivita", "conducente", "attivita_str"}),
              (QStringList{QStringLiteral("1|10/03/2024 08:00|10/03/2024 10:00|0|2|Rossi Mario [%1]|Interruzione/Riposo; Lavoro; Guida").arg(Rossi),
                           QStringLiteral("2|12/03/2024 08:00|12/03/2024 09:00|0|-1||")}));
}

TEST_F(VehicleReportsArchive, activitiesOfAnIntervalInTheOrderOfTheirTime)
{
    QString text;
    // The return value is the activity in force at the end of the interval: work, 2, since 09:00.
    // The names of the activities go into the text.
    EXPECT_EQ(getActivitiesVehicle(QStringLiteral("AB123CD"), text, at("2024-03-10 08:00"), at("2024-03-10 10:00")), 2);
    EXPECT_EQ(text, QStringLiteral("Interruzione/Riposo; Lavoro; Guida"));
    // Starting on a change: that one; before the first work only the pending driving.
    EXPECT_EQ(getActivitiesVehicle(QStringLiteral("AB123CD"), text, at("2024-03-10 09:00"), at("2024-03-10 10:00")), 2);
    // The interval ends at 08:30, before work starts at 09:00, so "Lavoro" is not named and
    // driving, 3, is returned.
    EXPECT_EQ(getActivitiesVehicle(QStringLiteral("AB123CD"), text, at("2024-03-10 08:00"), at("2024-03-10 08:30")), 3);
    EXPECT_EQ(text, QStringLiteral("Interruzione/Riposo; Guida"));
    // A vehicle without activities returns -1 and empties the text, which still held the names of
    // the call before.
    EXPECT_EQ(getActivitiesVehicle(QStringLiteral("EF456GH"), text, at("2024-03-10 08:00"), at("2024-03-10 10:00")), -1);
    EXPECT_EQ(text, QString());
}

TEST_F(VehicleReportsArchive, gnssReportListsPlacesAndPositionsWithDistances)
{
    MemTable t = newEventiGNSSTable();
    buildEventiGNSS(march(1, "AB123CD"), t);
    // The distance is the odometer less that of the row before: 1100 - 1000 = 100, then 1250 -
    // 1100 = 150, then 0. The place of 19:00 without a position is not listed. 45400 is 45 degrees
    // 40 minutes, 45.6666..., and is cut to 45.666, not rounded.
    EXPECT_EQ(rowsOf(t, {"act_entrytime", "act_activity", "act_driver", "act_country", "act_lat", "act_lon", "act_odometro", "act_distanza"}),
              (QStringList{"05/03/2024 06:00|Inizio|Rossi Mario|Italy|45.46|9.19|1000|0",
                           "05/03/2024 12:00|Guida|Rossi Mario|Italy|45.5|9.3333|1100|100",
                           "05/03/2024 18:00|Fine|Rossi Mario|Italy|45.666|9.5|1250|150",
                           "06/03/2024 07:00|Inizio||Italy|45.666|9.5|1250|0"}));
    // Without "Al:" everything from "Dal:" on; the first row's distance is always 0.
    VehicleReportInput in = march(1, "AB123CD");
    // Starts after the place of 06:00, so the position of 12:00 becomes the first row and its
    // distance goes from 100 to 0.
    in.dal = at("2024-03-05 10:00");
    in.al = TDateTime();
    // Builds into the table already filled above: the three rows expected show that the earlier
    // ones are replaced, not added to.
    buildEventiGNSS(in, t);
    EXPECT_EQ(rowsOf(t, {"act_activity", "act_distanza"}), (QStringList{"Guida|0", "Fine|150", "Inizio|0"}));
}

TEST_F(VehicleReportsArchive, printedReportsShowTheirRows)
{
    QTemporaryDir out;
    ReportEngine &rep = frxRep1();
    setExampleCompany();
    // The report is only prepared in the engine here; writeReportPdf then makes the file from it.
    // The second report below uses the same engine, so the events must be written before it is
    // prepared.
    ASSERT_TRUE(reportEventiAnomalieV({EventiAnomalieFlags::all(), Selez::All}, march(1, "AB123CD"), rep, nullptr));
    const QString events = out.filePath(QStringLiteral("e.pdf"));
    ASSERT_TRUE(writeReportPdf(rep, events));
    const QString e = pdfText(events);
    // Each text is looked for by itself, so the layout may change as long as the values of a row
    // stay next to each other.
    for (const char *s : {"Eventi e anomalie del veicolo", "Targa AB123CD", "dal 01/03/2024 al 31/03/2024",
                          "3 - Anomalie generali: Sovrapposizione di orari 05/03/2024 08:00 05/03/2024 08:10",
                          "Superamenti della velocità", "98 km/h 91 km/h", "Rossi Mario [I100000000000000]",
                          "Interruzione/Riposo; Lavoro; Guida", "Periodi OUT: 2"})
        EXPECT_TRUE(e.contains(QString::fromUtf8(s))) << s << "\n" << e.toStdString();

    ASSERT_TRUE(reportEventiGNSS(march(1, "AB123CD"), rep, nullptr));
    const QString gnss = out.filePath(QStringLiteral("g.pdf"));
    ASSERT_TRUE(writeReportPdf(rep, gnss));
    const QString g = pdfText(gnss);
    // The total is the sum of the distances of the rows: 0 + 100 + 150 + 0 = 250.
    for (const char *s : {"Luoghi e posizioni GNSS del veicolo", "05/03/2024 06:00 Inizio", "05/03/2024 12:00 Guida",
                          "45.666 9.5 1250 150", "Totale 250"})
        EXPECT_TRUE(g.contains(QString::fromUtf8(s))) << s << "\n" << g.toStdString();
    if (const QString dir = qEnvironmentVariable("CRONARCA_SCREENSHOTS"); !dir.isEmpty()) {
        // Page 1 only, at 60 dpi; -singlefile keeps the page number out of the picture's name, so
        // the name stays the same from run to run.
        runTool(QStringLiteral("pdftoppm"), {"-png", "-r", "60", "-f", "1", "-l", "1", "-singlefile", events, dir + "/eventi-veicolo"});
        runTool(QStringLiteral("pdftoppm"), {"-png", "-r", "60", "-f", "1", "-l", "1", "-singlefile", gnss, dir + "/gnss-veicolo"});
    }
}

TEST_F(VehicleReportsArchive, filesPerVehicleAreNamedByRemarksCodeAndPlate)
{
    // The file names end in the date and time, so the clock is held at 10:15:00 to make them
    // known: 05042024101500.
    FixedClock clock(at("2024-04-05 10:15"));
    ScopedClock useClock(&clock);
    QTemporaryDir dir;
    // The third vehicle has a plate with path separators, and its remarks get one below; both end
    // up in a file name.
    VehicleReportInput a = march(1, "AB123CD"), b = march(2, "EF456GH"), c = march(2, "../../etc");
    a.osservazioni = QStringLiteral("Linea nord");
    c.osservazioni = QStringLiteral("A/B");
    const VehicleBatch batch{.code = QStringLiteral("EVAN"), .folder = dir.path()};
    const VehicleReportBuilder events = eventiAnomalieBuilder({EventiAnomalieFlags::all(), Selez::All});
    // A vehicle that failed gives its reason in place of a name, so a failed comparison shows why.
    const auto names = [](const BatchOutcome &out) {
        QStringList n;
        for (const BatchItem &i : out.items)
            n << (i.done ? QFileInfo(i.file).fileName() : i.failure);
        return n;
    };
    // Each "/" becomes "_", so "../../etc" is ".._.._etc" and "A/B" is "A_B". Without remarks the
    // name starts with the code, with no "_" before it.
    BatchOutcome out = runVehicleBatch({a, b, c}, events, batch, frxRep1());
    // Remarks and plates that would lead out of the folder stay inside it.
    EXPECT_EQ(names(out), (QStringList{"Linea nord_EVAN_AB123CD_05042024101500.pdf", "EVAN_EF456GH_05042024101500.pdf",
                                       "A_B_EVAN_.._.._etc_05042024101500.pdf"}));
    EXPECT_TRUE(pdfText(out.items[1].file).contains(QStringLiteral("Eventi: non rilevati; Anomalie: non rilevate")));
    // The same second again: the files written before are kept.
    out = runVehicleBatch({a}, events, batch, frxRep1());
    EXPECT_EQ(names(out), QStringList{"Linea nord_EVAN_AB123CD_05042024101500_2.pdf"});
    // Three files of the first run and one of the second: nothing was overwritten, and all four
    // are in the folder itself.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 4);
    EXPECT_EQ(VehicleReports::summaryStem(at("2024-04-05 10:15")), QStringLiteral("ATTRIEPILOGO_05042024101500"));
}

TEST_F(VehicleReportsArchive, loopShowsProgressStopsWhenAskedAndAtTheFirstFailure)
{
    RecordingProgressSink sink;
    setProgressSink(&sink);
    QStringList built;
    // Stands in for a real report so that the loop is tested by itself. It notes the plate and the
    // reset flag of each call, and can fail in two ways: by returning false with a reason, or by
    // throwing.
    const VehicleReportBuilder fake = [&](const VehicleReportInput &in, ReportEngine &, QString *why) {
        built << QStringLiteral("%1 %2").arg(in.vrn).arg(in.reset);
        if (in.vrn == u"BAD") {
            *why = QStringLiteral("rotto");
            return false;
        }
        if (in.vrn == u"DB")
            throw DbError(QStringLiteral("archivio non raggiungibile"));
        return true;
    };
    std::vector<VehicleReportInput> five;
    for (const char *v : {"V1", "V2", "V3", "V4", "V5"})
        five.push_back(march(0, v));
    // No folder is given, so the vehicles go into one report: reset is 1 for the first vehicle and
    // 0 for the next, which adds to what is prepared.
    const VehicleBatch batch{.code = QStringLiteral("EVAN"), .progressTitle = QStringLiteral("Rapporti veicoli")};
    // The third time the loop asks, the answer is to stop. By then V1 and V2 are done, and V3 must
    // not be built.
    sink.stopAfterPolls(3);
    BatchOutcome out = runVehicleBatch(five, fake, batch, frxRep1());
    EXPECT_TRUE(out.stopped);
    EXPECT_EQ(out.prepared(), 2);
    EXPECT_EQ(built, (QStringList{"V1 1", "V2 0"}));
    EXPECT_TRUE(sink.events.contains(QStringLiteral("file 2 di 5")));
    EXPECT_TRUE(sink.events.contains(QStringLiteral("info V2")));

    for (const char *bad : {"BAD", "DB"}) {
        // Zero turns the stop off, so that the loop ends because of the failure and not because it
        // was asked to.
        sink.stopAfterPolls(0);
        built.clear();
        five[1].vrn = QString::fromLatin1(bad);
        out = runVehicleBatch(five, fake, batch, frxRep1());
        // The lines below use the pointer, so the test has to end here if there is no failure.
        ASSERT_NE(out.firstFailure(), nullptr);
        EXPECT_EQ(out.prepared(), 1);
        EXPECT_EQ(out.firstFailure()->name, QString::fromLatin1(bad));
        // Both kinds of failure end as a text of the item: the exception must not leave
        // runVehicleBatch.
        EXPECT_EQ(out.firstFailure()->failure, QString::fromLatin1(bad) == u"BAD" ? QStringLiteral("rotto") : QStringLiteral("archivio non raggiungibile"));
        EXPECT_EQ(built, (QStringList{"V1 1", QStringLiteral("%1 0").arg(QLatin1String(bad))}));
    }
    // The sink is a local of this test, so it must be taken out before it goes out of scope.
    setProgressSink(nullptr);
}

TEST_F(VehicleReportsArchive, speedReportChecksAndChoices)
{
    using VehicleReports::speedPeriodProblem;
    EXPECT_EQ(speedPeriodProblem(TDateTime(), at("2024-03-31 23:59")), QStringLiteral("Selezionare una data di inizio"));
    // 1 January to 31 March 2024 is 90 whole days and 23:59; one day more is too long.
    EXPECT_EQ(speedPeriodProblem(at("2024-01-01 00:00"), at("2024-04-01 23:59")), QStringLiteral("Il periodo non deve superare i 90 giorni."));
    EXPECT_EQ(speedPeriodProblem(at("2024-01-01 00:00"), at("2024-03-31 23:59")), QString());
    // A missing end is no problem at this point; only the start is required.
    EXPECT_EQ(speedPeriodProblem(at("2024-01-01 00:00"), TDateTime()), QString());
    EXPECT_TRUE(VehicleReports::isChoiceA(VehicleReports::tipoVelocitaChoices()[0]));
    // The check goes by the start of the text, so what follows the letter does not matter.
    EXPECT_TRUE(VehicleReports::isChoiceA(QStringLiteral("a-qualcosa")));
    EXPECT_FALSE(VehicleReports::isChoiceA(VehicleReports::tipoAttivitaChoices()[1]));
}

// Last: the program opens the archive itself.
TEST_F(VehicleReportsArchive, commandLineReportsOneLinePerVehicle)
{
    // Gives the first vehicle remarks, which must then lead the name of its file; the second
    // vehicle keeps none.
    archive->tdm->creaQuery(QStringLiteral("UPDATE VEHICLES SET OSSERVAZIONI = 'Linea nord' WHERE VEHICLES_ID = 1"))->execute();
    archive->tdm->Transaction1().commitRetaining();
    ASSERT_TRUE(archive->tdm->createAdminAccount(QStringLiteral("a-test-password")));
    // Closes the archive in this process before the program opens it. The object stays, as its
    // path is still needed, but its data module can no longer be used.
    archive->tdm->DataModuleDestroy();
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("e.pdf"));
    const QStringList base = {"--archive", archive->path, "report"};
    // The plate is given in lower case and must find AB123CD. Both --types and --eventi apply:
    // type 7 is dropped by the first, the anomalies, over-speeding and out-of-scope by the second.
    ProgramRun r = runProgram(base + QStringList{"eventi", "--vehicle", "ab123cd", "--from", "01/03/2024", "--to", "31/03/2024",
                                                 "--types", "3,5", "--eventi", "--out", pdf});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed().split(u'\n'), (QStringList{"AB123CD: 1 pages", pdf + ": 1 pages, 1 vehicles"}));
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("3 - Anomalie generali")));
    EXPECT_TRUE(text.contains(QStringLiteral("5 - Anomalie generali")));
    EXPECT_FALSE(text.contains(QStringLiteral("7 - Anomalie generali")));
    EXPECT_TRUE(text.contains(QStringLiteral("Anomalie: non rilevate; Limiti di velocità: non rilevati; Out: non rilevati")));

    const QString folder = out.filePath(QStringLiteral("files"));
    // Made by the test, so that the run depends on the reports alone and not on how a missing
    // folder is treated.
    QDir().mkpath(folder);
    r = runProgram(base + QStringList{"gnss", "--all", "--from", "05/03/2024", "--out-dir", folder, "--format", "xlsx"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList lines = r.out.trimmed().split(u'\n');
    ASSERT_EQ(lines.size(), 2);
    // Only the start of the name is compared: the program runs with its own clock, so the time in
    // the name is not known here.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("AB123CD: ") + folder + QStringLiteral("/Linea nord_EVGNSS_AB123CD_"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("EF456GH: ") + folder + QStringLiteral("/EVGNSS_EF456GH_"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(".xlsx")));

    // Code 2 is for a request that cannot be carried out as written: an unknown plate, options
    // that exclude each other, type 99, hour 25, or --eventi for the GNSS report. Code 1 is for a
    // sound request whose file cannot be written, here into a folder that does not exist.
    const struct {
        QStringList args;
        int code;
    } failures[] = {
        {{"eventi", "--vehicle", "ZZ999ZZ", "--out", pdf}, 2},
        {{"eventi", "--all", "--vehicle", "AB123CD", "--out", pdf}, 2},
        {{"eventi", "--all", "--types", "3,99", "--out", pdf}, 2},
        {{"eventi", "--all", "--to", "31/03/2024 25:00", "--out", pdf}, 2},
        {{"eventi", "--all", "--out", pdf, "--out-dir", folder}, 2},
        {{"gnss", "--all", "--eventi", "--out", pdf}, 2},
        {{"gnss", "--all", "--out", out.filePath("missing/g.pdf")}, 1},
    };
    for (const auto &f : failures)
        EXPECT_EQ(runProgram(base + f.args).code, f.code) << f.args.join(u' ').toStdString();
}

// The sample vehicle unit downloads imported by the program, then reported: every vehicle gets
// its events report and its GNSS report. Prints nothing of the files' contents.
TEST(VehicleReportsSamples, sampleDownloadsGiveEveryVehicleItsReports)
{
    // Skipped, not failed, where the sample folder is absent.
    if (!samplesAvailable())
        GTEST_SKIP() << "no samples folder at " << samplesDir().toStdString();
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("TACHO.FDB")), password = dir.filePath(QStringLiteral("pw"));
    QFile pw(password);
    ASSERT_TRUE(pw.open(QIODevice::WriteOnly));
    pw.write("a-test-password\n");
    // Closed before the program is started, so that the password has reached the file when it is
    // read.
    pw.close();
    ASSERT_EQ(runProgram({"--archive", db, "init", "--admin-password-file", password}).code, 0);
    ASSERT_EQ(runProgram({"--archive", db, "import", samplesDir() + QStringLiteral("/vu")}).code, 0);
    const QString folder = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(folder);
    for (const char *report : {"eventi", "gnss"}) {
        const ProgramRun r = runProgram({"--archive", db, "report", report, "--all", "--out-dir", folder});
        ASSERT_EQ(r.code, 0) << report;
        // One line for each vehicle: the sample downloads hold three.
        EXPECT_EQ(r.out.trimmed().split(u'\n').size(), 3) << report;
    }
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    // Three vehicles with two reports each. An assertion that ends the test, since the lines below
    // take the first file of the list.
    ASSERT_EQ(files.size(), 6);
    for (const QString &f : files)
        EXPECT_FALSE(pdfText(QDir(folder).filePath(f)).isEmpty()) << "an empty report";
    const QString events = QDir(folder).filePath(files.filter(QStringLiteral("EVAN_")).front());
    EXPECT_TRUE(pdfText(events).contains(QStringLiteral("Eventi e anomalie del veicolo")));
}
