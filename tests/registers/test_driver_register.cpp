// The driver register's work over a real archive: the day statuses and the months of the
// calendar, the working list, the bulk update of remarks with a failing row, the deletion of
// drivers with all their rows, the downloads page and the printed calendar.

#include "RegisterFixture.h"
#include "../reports/ReportTestSupport.h"

#include "archive/db/Database.h"
#include "archive/db/Statement.h"
#include "core/Clock.h"
#include "core/Interaction.h"
#include "core/Progress.h"
#include "registers/DriverRegister.h"
#include "reports/ReportEngine.h"

#include <gtest/gtest.h>

using namespace DriverRegister;

namespace {

// The tests' fixed present moment. A calendar without an end date runs to this month, so the
// expected texts that end in 2024-06 depend on it.
const TDateTime Today = day(2024, 6, 28, 12, 0);

// Writes each row as "yyyy-mm-dd:status" in the order given, so {2024, 3, 4, 1} becomes
// "2024-03-04:1" and a comparison also checks the order of the rows.
std::string summaryText(const std::vector<DaySummaryRow> &rows)
{
    QStringList out;
    for (const DaySummaryRow &r : rows)
        out << QStringLiteral("%1-%2-%3:%4").arg(r.yy).arg(r.mm, 2, 10, QChar(u'0')).arg(r.dd, 2, 10, QChar(u'0')).arg(r.status);
    return out.join(u' ').toStdString();
}

// The statuses of a shown calendar, "yyyy-mm:d=s,d=s" per month.
std::string calendarText(const CalendarGrid &g)
{
    // A month's array holds the year at 0, the month at 1 and the status of day d at d + 1, so day
    // 1 is at index 2 and day 31 at index 32. Days with status 0 are left out, but their month is
    // still written, as in "2023-12:".
    QStringList out;
    for (const auto &m : g.stDays) {
        QStringList days;
        for (int d = 1; d <= 31; ++d)
            if (m[size_t(d + 1)])
                days << QStringLiteral("%1=%2").arg(d).arg(m[size_t(d + 1)]);
        out << QStringLiteral("%1-%2:%3").arg(m[0]).arg(m[1], 2, 10, QChar(u'0')).arg(days.join(u','));
    }
    return out.join(u' ').toStdString();
}

// A case gives each day's date, number of records and whether any is an activity. Without a
// download a day is 1 (rest only) or 2 (activity). A download makes it 3 when its one record is a
// rest, and 4 when there are more records or an activity. A day without records gets a row, with
// status 3, only if the latest download falls on it; the download of 1 February is therefore
// dropped. The latest is found by date, whichever place it has in the list.
TEST(DaySummary, statusesFollowTheRecordsAndTheDownloads)
{
    struct Case {
        const char *name;
        std::vector<DayRecords> days;
        std::vector<TDateTime> downloads;
        const char *expected;
    };
    const Case cases[] = {
        {"rest only, activity", {{2024, 3, 4, 2, false}, {2024, 3, 5, 3, true}}, {}, "2024-03-04:1 2024-03-05:2"},
        {"download on a day with one rest record", {{2024, 3, 4, 1, false}}, {day(2024, 3, 4, 17)}, "2024-03-04:3"},
        {"download on a day with two rest records", {{2024, 3, 4, 2, false}}, {day(2024, 3, 4, 17)}, "2024-03-04:4"},
        {"download on a day with activity", {{2024, 3, 4, 1, true}}, {day(2024, 3, 4, 17)}, "2024-03-04:4"},
        {"latest download after the last record",
         {{2024, 3, 4, 1, true}},
         {day(2024, 2, 1, 9), day(2024, 3, 9, 8)},
         "2024-03-04:2 2024-03-09:3"},
        {"latest download on a recorded day adds nothing", {{2024, 3, 9, 4, true}}, {day(2024, 3, 9, 8)}, "2024-03-09:4"},
        {"downloads only", {}, {day(2024, 5, 2, 8), day(2024, 4, 1, 8)}, "2024-05-02:3"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(summaryText(daySummary(c.days, c.downloads)), c.expected) << c.name;
}

// With the filter off the period's dates are ignored: March 2024 is passed, yet the range is
// 2023-11 to 2024-06. With it on, a missing start becomes the first month in the summary and a
// missing end becomes today's month.
TEST(CalendarMonths, rangeFollowsThePeriodAndTheData)
{
    const std::vector<DaySummaryRow> summary = {{2023, 11, 3, 2}, {2024, 2, 10, 1}};
    struct Case {
        const char *name;
        CalendarPeriod period;
        const char *expected; // first and last month
    };
    const Case cases[] = {
        {"Tutto: first recorded month to today's", {false, day(2024, 3, 1), day(2024, 3, 31)}, "2023-11..2024-06"},
        {"filter with both dates", {true, day(2024, 1, 15), day(2024, 3, 2)}, "2024-01..2024-03"},
        {"filter with only Alla data", {true, TDateTime(), day(2024, 4, 2)}, "2023-11..2024-04"},
        {"filter with only Dalla data", {true, day(2024, 2, 2), TDateTime()}, "2024-02..2024-06"},
        {"first after last: no month", {true, day(2024, 9, 1), TDateTime()}, "2024-09..2024-06"},
    };
    for (const Case &c : cases) {
        const TDatiAtt r = CalendarGrid::monthRange(c.period, summary, Today);
        EXPECT_EQ(QStringLiteral("%1-%2..%3-%4")
                      .arg(r.annoI)
                      .arg(r.meseI, 2, 10, QChar(u'0'))
                      .arg(r.annoF)
                      .arg(r.meseF, 2, 10, QChar(u'0'))
                      .toStdString(),
                  c.expected)
            << c.name;
    }
    // monthRange does not refuse a start after the end, it returns the reversed range as it is.
    // fill must then make no month at all.
    CalendarGrid g;
    g.fill(CalendarGrid::monthRange({true, day(2024, 9, 1), TDateTime()}, summary, Today), summary);
    EXPECT_EQ(g.stMonths(), 0);
    g.fill(CalendarGrid::monthRange({false, {}, {}}, {}, Today), {});
    EXPECT_EQ(g.stMonths(), 6) << "no data: January to the current month";
    // A range across the turn of the year: November to February gives four months, the two without
    // data included.
    g.fill({2023, 11, 2024, 2}, summary);
    EXPECT_EQ(calendarText(g), "2023-11:3=2 2023-12: 2024-01: 2024-02:10=1");
    // The first argument is the month's row counted from 0, so 3 is February 2024, and the second
    // is the day of the month. A day the month lacks gives a zero date; the 29th exists because
    // 2024 is a leap year.
    EXPECT_EQ(g.dateOf(3, 30), TDateTime()) << "30 February is no day";
    EXPECT_EQ(g.dateOf(3, 29), TDateTime::fromDate(2024, 2, 29));
}

// All tests share one archive, made once for the suite and emptied before each test, so no test
// may count on rows left by another. Clock, user answers and progress are replaced for the length
// of a test.
class DriverRegisterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { archive = std::make_unique<RegisterArchive>(); }
    static void TearDownTestSuite() { archive.reset(); }
    void SetUp() override
    {
        // Emptying here and not in TearDown gives a test a clean start whatever the one before it
        // left behind.
        archive->wipe();
        setAppClock(&clock);
        setUserInteraction(&ui);
        setProgressSink(&progress);
    }
    void TearDown() override
    {
        // The three globals point at members of this fixture object, which is destroyed after each
        // test, so they have to be reset here or they would dangle.
        setAppClock(nullptr);
        setUserInteraction(nullptr);
        setProgressSink(nullptr);
    }

    // Adds a driver and returns the DRIVERS_ID. His DRIVERS_CARD row is made along with him, which
    // the deletion test relies on.
    int driver(const char *surname, const char *ident, const QString &remarks = QString())
    {
        return archive->addDriver({QString::fromUtf8(surname), QStringLiteral("Nome"), QString::fromLatin1(ident),
                                   Today.addDays(-3), remarks, QStringLiteral("PAT"), {}});
    }

    // Each call replaces the model, so a pointer from an earlier call is no longer valid. All rows
    // are fetched, so that row numbers and key lookups cover every driver.
    GridModel *list()
    {
        model = std::make_unique<GridModel>(driversQuery(), driversColumns());
        // EXPECT and not ASSERT, since the ASSERT macros can only be used in functions that return
        // void.
        EXPECT_TRUE(model->refresh());
        model->fetchAll();
        return model.get();
    }

    inline static std::unique_ptr<RegisterArchive> archive;
    std::unique_ptr<GridModel> model;
    FixedClock clock{Today, Today};
    ScriptedInteraction ui;
    RecordingProgressSink progress;
};

TEST_F(DriverRegisterTest, calendarStatusesComeFromTheArchive)
{
    const int id = driver("Verdi", "I2000000000001");
    const int other = driver("Neri", "I2000000000002");
    archive->addDay(id, day(2024, 3, 4), {0});        // one rest record, downloaded that day: 3
    archive->addDay(id, day(2024, 3, 5), {0, 0});     // two rest records, downloaded: 4
    archive->addDay(id, day(2024, 3, 6), {0, 3, 0});  // driving: 2
    archive->addDay(id, day(2024, 3, 7), {0, 0});     // rest: 1
    // The calendar expected below has nothing on 8 March, which shows that the records are picked
    // by driver.
    archive->addDay(other, day(2024, 3, 8), {3});     // someone else's day
    archive->addDownload(id, QStringLiteral("I2000000000001"), day(2024, 3, 4, 18));
    archive->addDownload(id, QStringLiteral("I2000000000001"), day(2024, 3, 5, 18));
    archive->addDownload(id, QStringLiteral("I2000000000001"), day(2024, 2, 20, 18)); // no record, not the latest
    archive->addDownload(id, QStringLiteral("I2000000000001"), day(2024, 4, 2, 9));   // latest, after the last record

    std::vector<DaySummaryRow> rows;
    ASSERT_TRUE(buildTempAttivita(id, QStringLiteral("I2000000000001"), {}, rows));
    EXPECT_EQ(summaryText(rows), "2024-03-04:3 2024-03-05:4 2024-03-06:2 2024-03-07:1 2024-04-02:3");

    CalendarGrid g;
    EXPECT_EQ(buildAttivita(g, id, QStringLiteral("I2000000000001"), {false, {}, {}}, Today), CalendarOutcome::Built);
    // Without a filter the months run on to today's, so May and June appear though they are empty.
    EXPECT_EQ(calendarText(g), "2024-03:4=3,5=4,6=2,7=1 2024-04:2=3 2024-05: 2024-06:");

    // By filter: only the period's records; the latest download is still added.
    EXPECT_EQ(buildAttivita(g, id, QStringLiteral("I2000000000001"), {true, day(2024, 3, 6), day(2024, 3, 31)}, Today),
              CalendarOutcome::Built);
    // 4 and 5 March disappear although files were downloaded on those days: their records are
    // outside the period, and neither download is the latest. The latest one, of 2 April, is in
    // the summary but has no month here to show it.
    EXPECT_EQ(calendarText(g), "2024-03:6=2,7=1");
    // The latest download shows when its month is shown.
    EXPECT_EQ(buildAttivita(g, id, QStringLiteral("I2000000000001"), {true, TDateTime(), day(2024, 4, 30)}, Today),
              CalendarOutcome::Built);
    EXPECT_EQ(calendarText(g), "2024-03:4=3,5=4,6=2,7=1 2024-04:2=3");

    // Dates in the wrong order leave the calendar as it was.
    EXPECT_EQ(buildAttivita(g, id, QStringLiteral("I2000000000001"), {true, day(2024, 4, 1), day(2024, 3, 1)}, Today),
              CalendarOutcome::BadPeriod);
    // buildAttivita checks the order of the dates before it touches the grid, so the result of the
    // previous call is still there.
    EXPECT_EQ(calendarText(g), "2024-03:4=3,5=4,6=2,7=1 2024-04:2=3");
}

TEST_F(DriverRegisterTest, workingListHoldsADriverOnce)
{
    driver("Verdi", "I2000000000001");
    driver("Neri", "I2000000000002");
    driver("Gialli", "I2000000000003");
    GridModel *m = list();
    MemTable lista = newWorkingList();
    EXPECT_EQ(addToWorkingList(lista, *m, {0, 1}), 2);
    // Row 1 is in the list from the first call and row 2 is given twice, so of the three numbers
    // only one adds a driver.
    EXPECT_EQ(addToWorkingList(lista, *m, {1, 2, 2}), 1) << "a driver already listed is neither added nor counted";
    EXPECT_EQ(lista.rowCount(), 3);
    QStringList names;
    for (int r = 0; r < lista.rowCount(); ++r)
        names << lista.asText(r, QStringLiteral("SURNAME")) + u'/' + lista.asText(r, QStringLiteral("DRIVER_IDENTIFICATION"));
    // The list comes out by surname, not in the order in which the drivers were created.
    EXPECT_EQ(names, QStringList({"Gialli/I2000000000003", "Neri/I2000000000002", "Verdi/I2000000000001"}));
}

TEST_F(DriverRegisterTest, bulkRemarksGoOnAfterARowThatFails)
{
    driver("Verdi", "I2000000000001");
    const int held = driver("Neri", "I2000000000002");
    driver("Gialli", "I2000000000003");
    GridModel *m = list();
    MemTable lista = newWorkingList();
    addToWorkingList(lista, *m, {0, 1, 2});

    // Another workstation holds Neri's row: his update fails at once.
    Database other;
    // A second connection has its own transaction, so its uncommitted change blocks the update
    // made by the code under test.
    other.open(archive->path);
    // Setting the surname to itself changes no data but still locks the row until the rollback.
    Statement hold(other.transaction(), QStringLiteral("UPDATE DRIVERS SET SURNAME = SURNAME WHERE DRIVERS_ID = :ID"));
    hold.setInt(QStringLiteral("ID"), held);
    hold.execute();

    // 23 characters plus 60 make 83, more than the 50 that are stored, so the saved remark ends
    // after 27 of the x's.
    const QString text = QStringLiteral("Corso ADR a settembre, ") + QString(60, u'x');
    const BulkOutcome out = insertOsservazioni(lista, text);
    // The lock has to last through the whole bulk update, or Neri's row would not fail; it is
    // released before the archive is checked.
    other.transaction().rollback();
    EXPECT_EQ(out.done, 2);
    EXPECT_EQ(out.failed, 1);
    // The bulk run empties the list even when a row failed, unlike the run for a single driver in
    // the next test.
    EXPECT_EQ(lista.rowCount(), 0);
    // The failing row brings up no message of its own; it is only counted in the closing one.
    ASSERT_EQ(ui.log().size(), 1u);
    EXPECT_EQ(ui.log()[0].text, QStringLiteral("Procedura di inserimento terminata.\nInserite 2 di 3 Osservazioni\n"
                                               "Osservazioni non inserite per un errore: 1"));
    EXPECT_EQ(ui.log()[0].title, QStringLiteral("Inserisci Osservazioni"));
    EXPECT_TRUE(progress.events.contains(QStringLiteral("file 3 di 3")));
    EXPECT_TRUE(progress.events.contains(QStringLiteral("info Gialli Nome")));
    // Committed, first 50 characters only, the held row untouched.
    Database check;
    // A new connection sees only what was committed, so this proves that the remarks were really
    // saved.
    check.open(archive->path);
    Statement q(check.transaction(), QStringLiteral("SELECT SURNAME, OSSERVAZIONI FROM DRIVERS ORDER BY SURNAME"));
    q.execute();
    QStringList got;
    // Null is written out as a word, to tell a remark never set from an empty one.
    while (q.next())
        got << q.asText(0) + u'=' + (q.isNull(1) ? QStringLiteral("null") : q.asText(1));
    EXPECT_EQ(got, QStringList({"Gialli=" + text.left(50), "Neri=null", "Verdi=" + text.left(50)}));
}

// A list with a single driver has its own title and error text, and after a failure the driver
// stays in the list.
TEST_F(DriverRegisterTest, oneRemarkThatFailsKeepsTheList)
{
    const int held = driver("Neri", "I2000000000002");
    GridModel *m = list();
    MemTable lista = newWorkingList();
    addToWorkingList(lista, *m, {0});
    Database other;
    other.open(archive->path);
    Statement hold(other.transaction(), QStringLiteral("UPDATE DRIVERS SET SURNAME = SURNAME WHERE DRIVERS_ID = :ID"));
    hold.setInt(QStringLiteral("ID"), held);
    hold.execute();
    EXPECT_EQ(insertOsservazioni(lista, QStringLiteral("x")).done, 0);
    other.transaction().rollback();
    EXPECT_EQ(lista.rowCount(), 1);
    EXPECT_EQ(ui.texts(), QStringList({"Errore durante l'operazione di inserimento.\nOperazione annullata"}));
    EXPECT_EQ(ui.log()[0].title, QStringLiteral("Inserimento Osservazione"));
}

TEST_F(DriverRegisterTest, deletingDriversEmptiesAllTheirRows)
{
    const char *children[] = {"DRIVERS_CARD",  "DRIVER_ACT",    "DRIVER_EVENTS",       "DRIVER_FAULTS",
                              "DRIVER_PLACES", "DRIVER_SPCOND", "DRIVER_USEDVEHICLES", "DRIVER_ACTIVITIES", "DOWNLOAD_INFO"};
    const int a = driver("Verdi", "I2000000000001");
    const int b = driver("Neri", "I2000000000002");
    const int kept = driver("Gialli", "I2000000000003");
    for (int id : {a, b, kept}) {
        for (const char *t : children) {
            // driver() has already made the card row; a second one would break the count of
            // exactly one row per table expected for the driver who is kept.
            if (QLatin1String(t) != QLatin1String("DRIVERS_CARD"))
                archive->exec(QStringLiteral("INSERT INTO %1 (DRIVERS_ID) VALUES (%2)").arg(QLatin1String(t)).arg(id));
        }
    }
    archive->addDownload(0, QStringLiteral("I2000000000001"), day(2024, 3, 1)); // no driver key, his card
    GridModel *m = list();
    // The rows are looked up by key, since the grid need not show the drivers in the order they
    // were created.
    std::vector<DriverRef> chosen = {driverAt(*m, m->rowOfKey(a)), driverAt(*m, m->rowOfKey(b))};

    ui.queueAnswer(false);
    EXPECT_EQ(deleteDriversAsking(chosen), 0);
    EXPECT_EQ(archive->count(QStringLiteral("DRIVERS")), 3);
    EXPECT_EQ(ui.log()[0].title, QStringLiteral("Elimina conducenti"));
    EXPECT_TRUE(ui.log()[0].defaultYes) << "Yes is the default where the dialog names none";

    ui.clear();
    ui.queueAnswer(true);
    EXPECT_EQ(deleteDriversAsking(chosen), 2);
    EXPECT_EQ(ui.texts(), QStringList({"Sei sicuro di voler eliminare i 2 conducenti selezionati ?",
                                       "Procedura di eliminazione terminata.\nEliminati 2 di 2 conducenti"}));
    for (const char *t : children) {
        EXPECT_EQ(archive->count(QLatin1String(t), QStringLiteral("WHERE DRIVERS_ID IN (%1, %2)").arg(a).arg(b)), 0) << t;
        EXPECT_EQ(archive->count(QLatin1String(t), QStringLiteral("WHERE DRIVERS_ID = %1").arg(kept)), 1) << t;
    }
    // Four downloads were stored: one for each driver and one that carries only Verdi's card
    // number. One is left, Gialli's, so the deletion also finds files by card number.
    EXPECT_EQ(archive->count(QStringLiteral("DOWNLOAD_INFO")), 1);
    EXPECT_EQ(archive->count(QStringLiteral("DRIVERS")), 1);

    // One driver: its own question and title.
    ui.clear();
    ui.queueAnswer(true);
    // The grid still holds the rows read before the deletion, so it is built again; Gialli is then
    // the only driver and is at row 0.
    m = list();
    EXPECT_TRUE(deleteDriverAsking(driverAt(*m, 0)));
    EXPECT_EQ(ui.log()[0].text, QStringLiteral("Sei sicuro di voler eliminare il conducente\nGialli Nome ?"));
    EXPECT_EQ(ui.log()[0].title, QStringLiteral("Elimina conducente"));
    EXPECT_EQ(archive->count(QStringLiteral("DRIVERS")), 0);
}

TEST_F(DriverRegisterTest, downloadsPageListsTheDriversCardFiles)
{
    const int id = driver("Verdi", "I2000000000001");
    driver("Neri", "I2000000000002");
    // The newer file is added first and has a Windows path, to check both the order by date and
    // the cutting of the path at either kind of separator.
    archive->addDownload(id, QStringLiteral("I2000000000001"), day(2024, 3, 5, 18), QStringLiteral("C:\\scarichi\\B.DDD"));
    archive->addDownload(id, QStringLiteral("I2000000000001"), day(2024, 3, 4, 18), QStringLiteral("/scarichi/A.DDD"));
    archive->addDownload(0, QStringLiteral("I2000000000002"), day(2024, 3, 4, 18), QStringLiteral("/scarichi/N.DDD"));
    GridModel m(downloadsQuery(), downloadsColumns());
    m.setParameter(QStringLiteral("IDENT"), QStringLiteral("I2000000000001"));
    ASSERT_TRUE(m.refresh()) << m.lastError().toStdString();
    QStringList rows;
    for (int r = 0; r < m.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m.columnCount(); ++c)
            cells << m.data(m.index(r, c), Qt::DisplayRole).toString();
        rows << cells.join(u'|');
    }
    EXPECT_EQ(rows, QStringList({"04/03/2024 18:00|04/03/2024|04/03/2024|A.DDD", "05/03/2024 18:00|05/03/2024|05/03/2024|B.DDD"}));
    // Without an identification the page must be empty, not list the files of every driver.
    m.setParameter(QStringLiteral("IDENT"), QString());
    ASSERT_TRUE(m.refresh());
    EXPECT_EQ(m.rowCount(), 0);
}

TEST_F(DriverRegisterTest, printedCalendarHasTheDriversMonthsAndPictures)
{
    CalendarGrid g;
    g.fill({2024, 2, 2024, 3}, {{2024, 2, 29, 2}, {2024, 3, 2, 1}});
    CalendarPictures pictures;
    MemTable t = buildGriglia(g, pictures);
    ASSERT_EQ(t.rowCount(), 2);
    EXPECT_EQ(t.asText(0, QStringLiteral("Mese")), QStringLiteral("feb,2024"));
    // A picture is chosen by status and by day of the week, counted from Sunday as 1: 29 February
    // 2024 is a Thursday, so 5, and 2 March a Saturday, so 7. Status 0 is a day with nothing
    // recorded.
    EXPECT_EQ(t.asBytes(0, QStringLiteral("gg29")), pictures.bytes(2, 5));
    EXPECT_TRUE(t.isNull(0, t.fieldIndex(QStringLiteral("gg30")))) << "February has no 30th";
    EXPECT_EQ(t.asBytes(1, QStringLiteral("gg2")), pictures.bytes(1, 7));
    EXPECT_EQ(t.asBytes(1, QStringLiteral("gg3")), pictures.bytes(0, 1)) << "an idle Sunday";
    EXPECT_NE(pictures.bytes(0, 1), pictures.bytes(0, 2)) << "weekend and weekday idle pictures differ";
    EXPECT_FALSE(pictures.bmIdle().isNull());

    ReportEngine rep;
    // The end of the period is passed before its start. Here the end is open and prints as a row
    // of dots in AL, while DAL gets 1 February.
    ASSERT_TRUE(reportGriglia(7, QStringLiteral("Numero della carta I200000000000101"), TDateTime(), day(2024, 2, 1),
                              QStringLiteral("Conducente: Nome Verdi"), t, rep));
    EXPECT_EQ(rep.variableValue(QStringLiteral("AL")), FieldValue(QStringLiteral("...............")));
    EXPECT_EQ(rep.variableValue(QStringLiteral("DAL")), FieldValue(QStringLiteral("01/02/2024")));
    ASSERT_EQ(rep.prepared().pageCount(), 1);
    const QString text = rep.prepared().pageText(0);
    EXPECT_TRUE(text.contains(QStringLiteral("Conducente: Nome Verdi"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("mar,2024")));
    // The legend: every picture the calendar may show, each with its meaning.
    for (const char *meaning : {"Legenda", "Disponibilità/lavoro/guida", "Riposo", "Nessuna attività (da lunedì a venerdì)",
                                "Nessuna attività (sabato e domenica)", "Giorno di scarico, con disponibilità/lavoro/guida",
                                "Giorno di scarico, con solo riposo"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(meaning))) << meaning;
    int images = 0;
    for (const PageItem &item : rep.prepared().pages[0].items)
        images += item.kind == PageItem::Kind::Image;
    // Days without a status count too, because they have an idle picture; the cells for 30 and 31
    // February are null and print none. That makes 66 images in all.
    EXPECT_EQ(images, 29 + 31 + 6) << "a picture per day of the two months, and six in the legend";
}

} // namespace
