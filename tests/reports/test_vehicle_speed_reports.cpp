// The vehicle reports of speed and odometer over an archive filled by importing a small VU
// download of ours (known speed blocks and odometer readings): the per-second values and
// descriptions, the speed line of a whole day and of the day the clock changes, the daily
// odometer with the day before and a day stored twice, the period summary, driving without a
// card from the vehicle register (stopped between vehicles, an empty date), the printed pages
// and the command line; and the same reports over the sample VU downloads when
// ../shared/samples is there.
// CRONARCA_SCREENSHOTS=folder keeps the first page of each report as a PNG for the README.

#include "ReportTestSupport.h"
#include "StorageFixture.h"
#include "XlsxReader.h"

#include "../tacho/vu/VuFixture.h"

#include "archive/TUser.h"
#include "core/AppPaths.h"
#include "core/Clock.h"
#include "core/DesktopService.h"
#include "core/Interaction.h"
#include "core/Progress.h"
#include "registers/VehicleRegister.h"
#include "reports/GuidaSenzaCarta.h"
#include "reports/PagePainter.h"
#include "reports/ReportDataset.h"
#include "reports/ReportDatasets.h"
#include "reports/ReportFunctions.h"
#include "reports/VehicleActivityReports.h"
#include "reports/VehicleSpeedReports.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// Texts in failure messages as text.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// The imported download holds this plate too, so input() finds its rows; the four vehicles added
// by hand have other ones.
const QString Vrn = QStringLiteral("AB123CD");

// 31 January 2016 (kDay) at hh:mm UTC.
uint32_t at(int hour, int minute, int second = 0) { return kDay + uint32_t(hour * 3600 + minute * 60 + second); }

// A block of the speeds given, the rest of its minute at standstill.
Buf speedBlockOf(uint32_t begin, const std::vector<int> &speeds)
{
    // A block is its start in four bytes and then 60 speeds of one byte each, 64 bytes in all.
    // Speeds past the 60th are ignored, and a shorter list is filled with zeros.
    VuBuf v;
    v.u32(begin);
    for (size_t i = 0; i < 60; ++i)
        v.u8(i < speeds.size() ? uint32_t(speeds[i]) : 0u);
    return v.b;
}

// The edge cases of the per-second report, then two seconds with decimals.
const std::vector<int> FirstMinute = {36, 0, 0, 0, 72, 72, 0, 36, 50, 45};

// An activity change of a slot without a card: slot, activity, minute of the day.
uint16_t noCard(int slot, int activity, int minute) { return uint16_t(slot << 15 | 1 << 13 | activity << 11 | minute); }

// Overview; the days 30 January to 2 February with their odometers, and on 31 January driving
// from 08:00 to 09:00 with the driver slot empty; three minutes of speed on 31 January: 08:00
// (the edge cases), 08:01 (72 km/h throughout) and 10:30 (50 km/h).
Buf fixtureDownload()
{
    // The overview is dated 68 hours after 31 January 00:00, that is 2 February 20:00, after
    // everything else in the download.
    Buf all = overview1(1, 1, at(24 * 2 + 20, 0));
    // Odometer at midnight of 30 January, 31 January, 1 February and 2 February. The differences,
    // 100, 250 and 350 km, all differ, so a day mixed up with another shows in the reports.
    const int odometers[] = {99900, 100000, 100250, 100600};
    for (int d = 0; d < 4; ++d) {
        // Index 1 is 31 January: slot 0 drives from minute 480 (08:00) to 540 (09:00). On the
        // other days both slots keep activity 0 throughout.
        const std::vector<uint16_t> changes =
            d == 1 ? std::vector<uint16_t>{noCard(0, 0, 0), noCard(0, 3, 480), noCard(0, 0, 540), noCard(1, 0, 0)}
                   : std::vector<uint16_t>{noCard(0, 0, 0), noCard(1, 0, 0)};
        // Noon of the day: for d = 0 it is kDay less a day plus 12 hours, 30 January 12:00.
        const Buf a = activities1(kDay + 86400u * uint32_t(d) - 86400u + 43200u, uint32_t(odometers[d]), changes);
        all.insert(all.end(), a.begin(), a.end());
    }
    VuBuf speed;
    // The 3 is the number of blocks that follow; it must change together with them, or the
    // download is read wrongly.
    speed.bytes(tag(0x04)).u16(3);
    speed.bytes(speedBlockOf(at(8, 0), FirstMinute));
    speed.bytes(speedBlockOf(at(8, 1), std::vector<int>(60, 72)));
    speed.bytes(speedBlockOf(at(10, 30), std::vector<int>(60, 50)));
    return cat({all, speed.signature1().b});
}

// A lock-in date without a lock-out date, which the printed page shows as "al" followed by dots.
// Id 1 is the imported vehicle, the first one stored.
VehicleReportInput input(TDateTime dal, TDateTime al)
{
    VehicleReportInput in;
    in.vehicleId = 1;
    in.vrn = Vrn;
    in.companyName = QStringLiteral("Trasporti Rossi");
    in.lockIn = UnixToDateTime(kDay);
    in.dal = dal;
    in.al = al;
    return in;
}

// Counts from 31 January: day(0) is that day, day(1) is 1 February and day(0, 23, 59) the last
// minute of 31 January.
TDateTime day(int d, int hour = 0, int minute = 0) { return UnixToDateTime(kDay).addDays(d).addSecs(hour * 3600 + minute * 60); }

// The rows of a dataset of the engine, their fields joined by "|".
// With CRONARCA_SCREENSHOTS=folder, the first page of a PDF as folder/name.png (60 dpi).
void keepFirstPage(const QString &pdf, const QString &name)
{
    // Nothing is done unless the variable is set, so normal runs need neither the folder nor this
    // picture.
    const QString keep = qEnvironmentVariable("CRONARCA_SCREENSHOTS");
    if (!keep.isEmpty())
        runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-f"), QStringLiteral("1"),
                                             QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"),
                                             QStringLiteral("-png"), pdf, keep + u'/' + name});
}

QStringList rowsOf(ReportEngine &rep, const QString &dataset, const QStringList &fields)
{
    QStringList rows;
    // An unknown dataset gives an empty list and not a crash, so the mistake shows up in the
    // comparison of the caller.
    ReportDataset *d = rep.dataset(dataset);
    if (!d)
        return rows;
    // Moves the cursor of the engine's own dataset and leaves it at the end; whoever reads it next
    // has to start with first(), as is done here.
    for (d->first(); !d->eof(); d->next()) {
        QStringList values;
        for (const QString &f : fields)
            values << fieldValueText(d->value(d->fieldIndex(f)));
        rows << values.join(u'|');
    }
    return rows;
}

// The speed line: its values, and its labels with their positions ("480=08:00").
struct Line {
    // The index of a value is its place on the time axis, one per minute or one per second
    // depending on the report.
    std::vector<int> values;
    QStringList labels;
};
Line lineOf(ReportEngine &rep)
{
    Line l;
    ReportDataset *d = rep.dataset(ReportDatasets::UChart);
    if (!d)
        return l;
    for (d->first(); !d->eof(); d->next()) {
        l.values.push_back(int(fieldValueNumber(d->value(d->fieldIndex(QStringLiteral("VALY"))))));
        const QString label = fieldValueText(d->value(d->fieldIndex(QStringLiteral("HHMM"))));
        // Most points have no label. The value has already been added, so its position is the size
        // less one: the first point gives "0=08:00".
        if (!label.isEmpty())
            l.labels << QStringLiteral("%1=%2").arg(l.values.size() - 1).arg(label);
    }
    return l;
}

// The order of the fields in the expected rows below: changing it here means rewriting each of
// them.
const QStringList SecondFields = {"BEGIN_TIME", "SPEED_KH", "ASSE_X", "SPEED_MS", "DIST_MS", "TOT_DIST", "ACC_DEC", "DESC_ATTIVITA"};

} // namespace

// The archive is filled once by a real import and shared by the suite, while each test gets its
// own report engine. A test that changes rows must put them back, as the odometer test does, and
// the last one closes the archive.
class SpeedOdometerReports : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        saved = ActiveUser;
        archive = std::make_unique<TestArchive>();
        // Local time is UTC during the import and in most tests, so the times expected are those
        // written in the download.
        ActiveUser.FusoOrario = 0;
        ActiveUser.oraLegaleAbilitata = false;
        const QString file = archive->dir.filePath(QStringLiteral("veicolo.DDD"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const Buf bytes = fixtureDownload();
        f.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size()));
        // Closed before the file is decoded, so that all its bytes are on disk.
        f.close();
        auto download = decodeDownload(file);
        ASSERT_TRUE(download);
        // Stores the decoded download. The assertion matters for all the tests: without these rows
        // each of them would fail for a reason that has nothing to do with its report.
        ASSERT_TRUE(download->UpdateVehicleDB(TDateTime(), TACHO_SUCCESSFULL));
        // Four more vehicles without anything recorded.
        for (const char *vrn : {"CC111CC", "DD222DD", "EE333EE", "FF444FF"}) {
            auto q = archive->tdm->creaQuery(QStringLiteral(
                "INSERT INTO VEHICLES (VEHICLE_IDENTIFICATION_NUMBER, VEHICLE_REGISTRATION_NATION, VEHICLE_REGISTRATION_NUMBER) "
                "VALUES (:VIN, 26, :VRN)"));
            // The VIN is made from the plate, so the four differ from one another.
            q->setText(QStringLiteral("VIN"), QStringLiteral("VIN") + QLatin1String(vrn));
            q->setText(QStringLiteral("VRN"), QLatin1String(vrn));
            q->execute();
        }
        // Commits the four vehicles, which the command line test needs because there another
        // process reads the archive.
        archive->tdm->Transaction1().commitRetaining();
    }
    static void TearDownTestSuite()
    {
        archive.reset();
        ActiveUser = saved;
    }
    void SetUp() override
    {
        // The shipped templates and pictures are in the folders "report" and "immagini" under this
        // one.
        setWorkdir(binDir());
        installReportFunctions(rep);
        // Set again before each test, because the local time test changes both settings and does
        // not put them back.
        ActiveUser.FusoOrario = 0;
        ActiveUser.oraLegaleAbilitata = false;
    }
    void TearDown() override { setWorkdir(QString()); }

    // Writes the prepared report and returns its text; with CRONARCA_SCREENSHOTS its first page
    // is kept there as name.png (unless keep is false).
    QString printed(const QString &name, bool keep = true)
    {
        // The folder goes away at the end of the method, so both the picture and the text are
        // taken from the PDF before that.
        QTemporaryDir dir;
        const QString pdf = dir.filePath(name + QStringLiteral(".pdf"));
        QString error;
        EXPECT_TRUE(writeReportPdf(rep, pdf, &error)) << error.toStdString();
        if (keep)
            keepFirstPage(pdf, name);
        // Runs of spaces become one, so a printed row can be compared as its values with single
        // spaces between them.
        return pdfLayoutText(pdf).simplified();
    }

    static inline TUser saved;
    static inline std::unique_ptr<TestArchive> archive;
    // Not static: each test starts with an empty engine and sees nothing of the report prepared
    // before.
    ReportEngine rep;
};

TEST_F(SpeedOdometerReports, perSecondRowsGiveTheValuesAndDescriptionsOfEachSecond)
{
    QString failure;
    ASSERT_TRUE(reportVelocitaSecV(input(day(0, 8, 0), day(0, 8, 1)), rep, &failure)) << failure.toStdString();
    const QStringList rows = rowsOf(rep, ReportDatasets::VelocitaIstantaneaSec, SecondFields);
    ASSERT_EQ(rows.size(), 120); // "Al:" 08:01 takes its seconds
    // Metres per second are km/h divided by 3.6, the distance is the mean of this speed and the
    // one before, and the acceleration is their difference. The first second counts from
    // standstill: 36 km/h is 10 m/s, mean 5, acceleration 10. Speeds are rounded before the mean
    // is taken: 13,89 gives 11,95, where 13,888... would give 11,94. "FERMO" appears at the second
    // zero in a row, not at the first or the later ones.
    const QStringList expected = {
        " 08:00:00|36|0|10|5|5|10|velocità in aumento",
        // 36, 0, 0, 0 km/h: slowing down, stopped, then nothing to say.
        " 08:00:01|0|1|0|5|10|-10|velocità in diminuzione",
        " 08:00:02|0|2|0|0|10|0|FERMO",
        " 08:00:03|0|3|0|0|10|0|",
        " 08:00:04|72|4|20|10|20|20|In marcia regolare - velocità in aumento",
        // 72 after 72 km/h.
        " 08:00:05|72|5|20|20|40|0|In marcia regolare - velocità costante",
        " 08:00:06|0|6|0|10|50|-20|velocità in diminuzione",
        // 36 after 0 km/h: 10 m/s, 5 m in the second.
        " 08:00:07|36|7|10|5|55|10|velocità in aumento",
        // 13,888... m/s; (13,89 + 10) / 2 = 11,945, halves away from zero.
        " 08:00:08|50|8|13,89|11,95|66,95|3,89|velocità in aumento",
        " 08:00:09|45|9|12,5|13,2|80,15|-1,39|velocità in diminuzione",
        " 08:00:10|0|10|0|6,25|86,4|-12,5|velocità in diminuzione",
        " 08:00:11|0|11|0|0|86,4|0|FERMO",
        " 08:00:12|0|12|0|0|86,4|0|",
    };
    // Safe to index because the size was checked above; the 13 rows expected are the ten speeds
    // given and the first three zeros that fill the minute.
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(rows[i], expected[i]) << i;
    // The total carries on across the two blocks: 86,4 + 10 = 96,4. The speed jumps from 0 to 72
    // km/h, so the acceleration is 20.
    EXPECT_EQ(rows[60], QStringLiteral(" 08:01:00|72|60|20|10|96,4|20|In marcia regolare - velocità in aumento"));
    // 59 more seconds at 20 m/s: 96,4 + 1180 = 1276,4.
    EXPECT_EQ(rows[119], QStringLiteral(" 08:01:59|72|119|20|20|1276,4|0|In marcia regolare - velocità costante"));
    const Line line = lineOf(rep);
    ASSERT_EQ(line.values.size(), 120u);
    EXPECT_EQ(std::vector<int>(line.values.begin(), line.values.begin() + 10), FirstMinute);
    // A line of two minutes has a label at each minute; the longer lines of the next tests have
    // one at each hour.
    EXPECT_EQ(line.labels, QStringList({"0=08:00", "60=08:01"}));
}

TEST_F(SpeedOdometerReports, perSecondLineKeepsTheTimeOfEverySecondAcrossMinutesNotRecorded)
{
    QString failure;
    // The end, 10:30, takes in its 60 seconds as well, so the period runs up to 10:31.
    ASSERT_TRUE(reportVelocitaSecV(input(day(0, 8, 0), day(0, 10, 30)), rep, &failure)) << failure.toStdString();
    const QStringList rows = rowsOf(rep, ReportDatasets::VelocitaIstantaneaSec, SecondFields);
    // Three blocks of 60 seconds: the rows hold what was recorded, while the line further down
    // also has the seconds between.
    ASSERT_EQ(rows.size(), 180);
    // The second after the gap: 2 h 29 min after the start, slowing from 72 to 50 km/h.
    EXPECT_EQ(rows[120], QStringLiteral(" 10:30:00|50|9000|13,89|16,95|1293,35|-6,11|velocità in diminuzione"));
    const Line line = lineOf(rep);
    // From 08:00 to 10:31 there are 9060 seconds, each with its own point, recorded or not.
    ASSERT_EQ(line.values.size(), size_t(2 * 3600 + 31 * 60));
    // 10:29:59, the last second of the gap, is drawn as zero, and the block of 10:30 starts right
    // after it.
    EXPECT_EQ(line.values[8999], 0);
    EXPECT_EQ(line.values[9000], 50);
    EXPECT_EQ(line.labels, QStringList({"0=08:00", "3600=09:00", "7200=10:00"}));
}

TEST_F(SpeedOdometerReports, perMinuteLineOfAWholeDayHasEveryMinuteWithZeroWhereNothingWasRecorded)
{
    QString failure;
    // "Oggi": Dal: 00:00, Al: 23:59.
    ASSERT_TRUE(reportVelocitaV(input(day(0), day(0, 23, 59)), rep, &failure)) << failure.toStdString();
    // The speeds of the first minute add up to 311, and 311 / 60 = 5,18 gives the average of 5.
    // Only recorded minutes have a row.
    EXPECT_EQ(rowsOf(rep, ReportDatasets::VelocitaIstantanea, {"BEGIN_TIME", "MIN_SPEED", "MAX_SPEED", "AVERAGE_SPEED"}),
              QStringList({" 31 08:00|0|72|5", " 31 08:01|72|72|72", " 31 10:30|50|50|50"}));
    const Line line = lineOf(rep);
    ASSERT_EQ(line.values.size(), 1440u);
    std::vector<int> expected(1440, 0);
    // The line draws the maximum of the minute, 72 at 08:00 although the average is 5. The index
    // is the minute of the day: 8 * 60 = 480, and 10 * 60 + 30 = 630.
    expected[480] = expected[481] = 72;
    expected[630] = 50;
    EXPECT_EQ(line.values, expected);
    // One label for each hour, the last at 23 * 60 = 1380.
    ASSERT_EQ(line.labels.size(), 24);
    EXPECT_EQ(line.labels.first(), QStringLiteral("0=00:00"));
    EXPECT_EQ(line.labels.last(), QStringLiteral("1380=23:00"));
}

TEST_F(SpeedOdometerReports, speedReportsFollowTheLocalTimeAndRealMinutes)
{
    // One hour east of UTC with summer time on. SetUp puts both back for the next test.
    ActiveUser.FusoOrario = 1;
    ActiveUser.oraLegaleAbilitata = true;
    QString failure;
    // Italy in winter: 08:00 UTC is 09:00, minute 540 of the local day.
    ASSERT_TRUE(reportVelocitaV(input(day(0), day(0, 23, 59)), rep, &failure)) << failure.toStdString();
    EXPECT_EQ(rowsOf(rep, ReportDatasets::VelocitaIstantanea, {"BEGIN_TIME"}), QStringList({" 31 09:00", " 31 09:01", " 31 11:30"}));
    Line line = lineOf(rep);
    // The day asked for is the local one, so it still has 1440 points; what moves is the place of
    // the speeds on it.
    ASSERT_EQ(line.values.size(), 1440u);
    EXPECT_EQ(line.values[540], 72);
    // Sunday 27 March 2016 the clock goes from 02:00 to 03:00: a day of 23 real hours.
    const TDateTime change = TDateTime::fromDate(2016, 3, 27);
    // The end is 23 hours and 59 minutes by the clock, though an hour less has really passed.
    // Nothing is recorded on this day: the test is about the axis alone.
    ASSERT_TRUE(reportVelocitaV(input(change, change.addSecs(23 * 3600 + 59 * 60)), rep, &failure)) << failure.toStdString();
    line = lineOf(rep);
    // 23 real hours of 60 minutes; counting by the clock would give 1440 and draw an hour that did
    // not exist.
    EXPECT_EQ(line.values.size(), 1380u);
    ASSERT_EQ(line.labels.size(), 23);
    // 02:00 has no label, and 03:00 stands 120 minutes after midnight; for the same reason 23:00
    // is at 1320 and not at 1380.
    EXPECT_EQ(line.labels.mid(0, 3), QStringList({"0=00:00", "60=01:00", "120=03:00"}));
    EXPECT_EQ(line.labels.last(), QStringLiteral("1320=23:00"));
}

TEST_F(SpeedOdometerReports, speedPeriodNeedsItsStartAndADateAloneIsItsDay)
{
    QString failure;
    EXPECT_FALSE(reportVelocitaSecV(input(TDateTime(), day(0)), rep, &failure));
    EXPECT_EQ(failure, QStringLiteral("Selezionare una data di inizio"));
    // 91 whole days and 23:59, one day more than allowed.
    EXPECT_FALSE(reportVelocitaV(input(day(0), day(91, 23, 59)), rep, &failure));
    EXPECT_EQ(failure, QStringLiteral("Il periodo non deve superare i 90 giorni."));
    // "Dal:" alone, or "Al:" set to it as the dialog does without one: the day of "Dal:".
    for (TDateTime al : {TDateTime(), day(0)}) {
        const SpeedPeriod p = speedPeriod(day(0), al);
        // An end equal to the start at 00:00 is taken as a date without a time and moved to 23:59;
        // otherwise the period would be a single minute.
        EXPECT_EQ(p.al, day(0, 23, 59));
        EXPECT_EQ(p.fine, day(0, 23, 59));
    }
    // An end with a time of its own is kept as given.
    EXPECT_EQ(speedPeriod(day(0, 8, 0), day(0, 9, 30)).al, day(0, 9, 30));
}

TEST_F(SpeedOdometerReports, speedPagesShowTheRowsAndTheLineUnderThem)
{
    QString failure;
    ASSERT_TRUE(reportVelocitaV(input(day(0), day(0, 23, 59)), rep, &failure)) << failure.toStdString();
    const QString minutes = printed(QStringLiteral("velocita-minuti"));
    // Whole days are printed without times in "Periodo", while the per-second report below shows
    // them. The rows are those of the dataset with the fields separated by spaces.
    for (const char *e : {"Velocità istantanea per minuto", "Targa AB123CD", "Periodo 31/01/2016 - 31/01/2016",
                          "Impresa Trasporti Rossi", "Blocco dal 31/01/2016 al ...............", "Giorno 31/01/2016",
                          "31 08:00 0 72 5", "31 10:30 50 50 50", "Minuti registrati: 3", "Velocità massima di ogni minuto (km/h)",
                          "00:00", "12:00", "23:00"})
        EXPECT_TRUE(minutes.contains(QString::fromUtf8(e))) << e << "\n" << minutes.toStdString();

    ASSERT_TRUE(reportVelocitaSecV(input(day(0, 8, 0), day(0, 8, 1)), rep, &failure)) << failure.toStdString();
    const QString seconds = printed(QStringLiteral("velocita-secondi"));
    // ASSE_X is not printed: it serves the line, so the row goes from 50 km/h straight to 13,89
    // m/s.
    for (const char *e : {"Velocità istantanea per secondo", "Periodo 31/01/2016 08:00 - 31/01/2016 08:01",
                          "08:00:02 0 0 0 10 0 FERMO", "08:00:08 50 13,89 11,95 66,95 3,89 velocità in aumento",
                          "Secondi registrati: 120", "Velocità di ogni secondo (km/h)"})
        EXPECT_TRUE(seconds.contains(QString::fromUtf8(e))) << e << "\n" << seconds.toStdString();

    // A period without speed says so over a flat line.
    ASSERT_TRUE(reportVelocitaV(input(day(1), day(1, 23, 59)), rep, &failure)) << failure.toStdString();
    // No picture is kept of this page, as it is not one of the examples.
    EXPECT_TRUE(printed(QStringLiteral("vuoto"), false).contains(QStringLiteral("Nessuna velocità registrata nel periodo")));
}

TEST_F(SpeedOdometerReports, odometerReportReadsTheDayBeforeAndListsADayStoredTwiceOnce)
{
    // An older archive may hold a day twice.
    auto q = archive->tdm->creaQuery(QStringLiteral(
        "INSERT INTO VEHICLE_CARD_ACTIVITIES (VEHICLE_OVERVIEW_ID, VRN, ACTIVITY_DATE, ODOMETR_VALUE_AT_MIDNIGHT) "
        "SELECT VEHICLE_OVERVIEW_ID, VRN, ACTIVITY_DATE, ODOMETR_VALUE_AT_MIDNIGHT FROM VEHICLE_CARD_ACTIVITIES "
        "WHERE ACTIVITY_DATE = :D"));
    // Copies the row of 1 February, the day in the middle: read twice, it would be listed twice or
    // give a day of 0 km.
    q->setTimestamp(QStringLiteral("D"), day(1));
    q->execute();
    archive->tdm->Transaction1().commitRetaining();
    // The four days of the download and the copy. Checked first, because without the copy the
    // cases below would prove nothing about it.
    ASSERT_EQ(archive->count(QStringLiteral("VEHICLE_CARD_ACTIVITIES")), 5);

    const QStringList fields = {"Data", "Odo_Start", "Odo_End"};
    // 30 January has no row even without dates: there is no reading before it to serve as its
    // start.
    struct Case {
        TDateTime dal, al;
        QStringList rows;
    } const cases[] = {
        // One day: its start is the midnight before, read from the day before.
        {day(0), day(0, 23, 59), {"31/01/2016|99900|100000"}},
        {day(1), day(2, 23, 59), {"01/02/2016|100000|100250", "02/02/2016|100250|100600"}},
        // Without dates: every day after the first reading.
        {TDateTime(), TDateTime(), {"31/01/2016|99900|100000", "01/02/2016|100000|100250", "02/02/2016|100250|100600"}},
    };
    QString failure;
    for (const Case &c : cases) {
        // The failure text is emptied by nobody here; it is only of use when the call returns
        // false.
        ASSERT_TRUE(reportAttivitaV(input(c.dal, c.al), rep, &failure)) << failure.toStdString();
        EXPECT_EQ(rowsOf(rep, ReportDatasets::AttivitaV, fields), c.rows) << c.dal.toIso().toStdString();
    }
    ASSERT_TRUE(reportAttivitaV(input(day(1), day(2, 23, 59)), rep, &failure));
    const QString page = printed(QStringLiteral("attivita-veicolo"));
    // The distance is the end less the start, and the total adds 250 and 350. Thousands are set
    // apart by a dot.
    for (const char *e : {"Attività del veicolo", "Targa AB123CD", "Periodo dal 01/02/2016 al 02/02/2016", "Impresa Trasporti Rossi",
                          "01/02/2016 100.000 100.250 250", "02/02/2016 100.250 100.600 350", "Totale del periodo (2 giorni) 600"})
        EXPECT_TRUE(page.contains(QString::fromUtf8(e))) << e << "\n" << page.toStdString();

    // The period summary: first and last reading of each vehicle of the list, 0 without any.
    MemTable lista(QStringLiteral("mtLista"), {{QStringLiteral("VEHICLES_ID"), MemTable::Type::Int}, {QStringLiteral("NAME"), MemTable::Type::Text}});
    lista.append({1, Vrn});
    // This plate has no readings, and the vehicle must be listed with zeros instead of being
    // dropped from the summary.
    lista.append({2, QStringLiteral("ZZ999ZZ")});
    ASSERT_TRUE(reportAttivitaV1(lista, day(1), day(2, 23, 59), rep, &failure)) << failure.toStdString();
    // The start is the midnight at which the period begins, 100000 and not 100250, so the distance
    // covers both days.
    EXPECT_EQ(rowsOf(rep, ReportDatasets::AttivitaV1, {"VRN", "Odo_Start", "Odo_End"}),
              QStringList({"AB123CD|100000|100600", "ZZ999ZZ|0|0"}));
    const QString summary = printed(QStringLiteral("attivita-veicoli-periodo"));
    for (const char *e : {"Attività dei veicoli nel periodo", "Periodo dal 01/02/2016 al 02/02/2016", "AB123CD 100.000 100.600 600",
                          "ZZ999ZZ 0 0 0", "Totale (2 veicoli) 600"})
        EXPECT_TRUE(summary.contains(QString::fromUtf8(e))) << e << "\n" << summary.toStdString();

    // Takes out the copy again: it was added last, so it has the highest id. The tests after this
    // one count on one row per day.
    archive->tdm->creaQuery(QStringLiteral("DELETE FROM VEHICLE_CARD_ACTIVITIES WHERE VEHICLE_CARD_ACTIVITIES_ID = "
                                           "(SELECT MAX(VEHICLE_CARD_ACTIVITIES_ID) FROM VEHICLE_CARD_ACTIVITIES)"))
        ->execute();
    archive->tdm->Transaction1().commitRetaining();
}

namespace {
// A program folder of its own (the shipped templates and pictures), where shown reports land.
class ProgramFolder {
public:
    // Copies the files directly inside the two folders, without going into subfolders, and then
    // makes the copy the working folder. The member dir already exists when this body runs.
    ProgramFolder()
    {
        for (const char *sub : {"report", "immagini"}) {
            const QDir from(binDir() + u'/' + QLatin1String(sub));
            QDir().mkpath(dir.filePath(QLatin1String(sub)));
            for (const QString &f : from.entryList(QDir::Files))
                QFile::copy(from.filePath(f), dir.filePath(QLatin1String(sub) + u'/' + f));
        }
        setWorkdir(dir.path());
    }
    // The working folder is reset before dir, destroyed after this body, removes the files.
    ~ProgramFolder() { setWorkdir(QString()); }
    QTemporaryDir dir;
};

// Fills the register's list as a user's choice would, in the order of the plates. A plate not in
// the archive adds no row and gives no error, so the caller has to check the count.
MemTable workingList(const QStringList &plates)
{
    MemTable t = VehicleRegister::newWorkingList();
    auto q = dm->creaQuery(QStringLiteral("SELECT VEHICLES_ID, VEHICLE_IDENTIFICATION_NUMBER FROM VEHICLES "
                                          "WHERE VEHICLE_REGISTRATION_NUMBER = :VRN"));
    for (const QString &vrn : plates) {
        q->setText(QStringLiteral("VRN"), vrn);
        q->execute();
        if (q->next())
            t.append({q->asInt(0), vrn, q->asText(1)});
        // Closed after each plate, so that the query can be run again with the next one.
        q->close();
    }
    return t;
}
} // namespace

TEST_F(SpeedOdometerReports, drivingWithoutCardListsTheDrivingWithAnEmptySlotAndStopsBetweenVehicles)
{
    // A folder of its own, because the report is shown: the PDF is written under the program
    // folder and must not land among the shipped files.
    ProgramFolder program;
    RecordingProgressSink progress;
    progress.stopAfterPolls(3); // asked to stop while the second vehicle is prepared
    setProgressSink(&progress);
    // Takes the place of the message boxes, which would wait for an answer; the log shows below
    // whether one was asked for.
    ScriptedInteraction ui;
    ScopedInteraction scoped(&ui);
    // Notes what would be opened instead of starting a viewer.
    RecordingDesktopService desk;
    setDesktopService(&desk);
    MemTable lista = workingList({"AB123CD", "CC111CC", "DD222DD", "EE333EE", "FF444FF"});
    ASSERT_EQ(lista.rowCount(), 5);
    const bool shown =
        VehicleRegister::guidaSenzaCarta(lista, QStringLiteral("31/01/2016"), QStringLiteral("31/01/2016"), false, day(150));
    // Both objects are locals, so they are taken out right after the call and before any check can
    // end the test.
    setProgressSink(nullptr);
    setDesktopService(nullptr);
    // Stopping is not a failure: what was prepared up to then is still shown.
    EXPECT_TRUE(shown);
    EXPECT_EQ(lista.rowCount(), 0); // emptied however it ended
    EXPECT_TRUE(ui.log().empty()) << ui.texts().join(u'\n').toStdString();
    // The third vehicle is not even announced, so the stop is heard before its work begins.
    EXPECT_EQ(progress.events.filter(QStringLiteral("file ")), QStringList({"file 1 di 5", "file 2 di 5"}));
    EXPECT_TRUE(progress.events.contains(QStringLiteral("info CC111CC")));
    ASSERT_EQ(desk.calls.size(), 1);
    // Drops the five characters before the path in the recorded call.
    const QString pdf = desk.calls[0].mid(5);
    EXPECT_TRUE(pdf.startsWith(program.dir.filePath(QStringLiteral("_tmpPdf/")))) << pdf.toStdString();
    keepFirstPage(pdf, QStringLiteral("guida-senza-carta"));
    const QString text = pdfLayoutText(pdf).simplified();
    // The row holds the driving of 31 January from 08:00 to 09:00, one hour with the slot empty.
    // CC111CC has nothing recorded and still gets its page, with the text that says so.
    for (const char *e : {"Guida senza carta", "Targa AB123CD", "Periodo dal 31/01/2016 al 31/01/2016",
                          "2 Guida 08:00 09:00 01:00 Slot vuoto", "Nessuna guida senza carta nel periodo",
                          "Totali Lettore 1 (tutte le attività del periodo)", "Targa CC111CC"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(e))) << e << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("DD222DD")));
    // One page for each of the two vehicles prepared.
    EXPECT_EQ(pdfInfo(pdf).value(QStringLiteral("Pages")).toInt(), 2);

    // An empty list is told and nothing else happens.
    ui.clear();
    // The list is the one the first call has emptied, so this is also what happens when the
    // command is given twice.
    EXPECT_FALSE(VehicleRegister::guidaSenzaCarta(lista, QString(), QString(), false, day(150)));
    ASSERT_EQ(ui.log().size(), 1u);
    EXPECT_EQ(ui.log()[0].text, QStringLiteral("Errore la lista dei veicoli è vuota.\nOperazione annullata"));
    EXPECT_EQ(ui.log()[0].title, QStringLiteral("Report guida senza carta"));
}

TEST(GuidaSenzaCartaPeriod, anEmptyDateTakesTheRegistersOwnPeriod)
{
    ScriptedInteraction ui;
    ScopedInteraction scoped(&ui);
    // Fixed, so that the periods which end today stay the same whenever the test runs.
    const TDateTime today = TDateTime::fromDateTime(2024, 6, 28, 12, 0);
    // An empty start becomes 1 January of the year of the end: 2016 when the end is 15/03/2016,
    // 2024 when both are empty. An empty end becomes today. Dates in the wrong order and a day
    // that does not exist, 31 February, are refused with a message.
    struct Case {
        const char *dal, *al;
        const char *expected; // "dal-al", or the message
    } const cases[] = {
        {"", "", "01/01/2024-28/06/2024"},
        {"", "15/03/2016", "01/01/2016-15/03/2016"},
        {"01/02/2016", "", "01/02/2016-28/06/2024"},
        {"01/02/2016", "31/01/2016", "Intervallo di date non corretto"},
        {"31/02/2016", "", "La data \"31/02/2016\" non è valida: scriverla come gg/mm/aaaa."},
    };
    for (const Case &c : cases) {
        ui.clear();
        TDateTime dal, al;
        const bool ok = VehicleRegister::guidaSenzaCartaPeriod(QString::fromUtf8(c.dal), QString::fromUtf8(c.al), today, dal, al);
        // A refusal is compared by its message and a success by its dates, so a call that wrongly
        // succeeds or fails shows up in the same comparison.
        const QString got = ok ? dal.toItalianDate() + u'-' + al.toItalianDate() : ui.texts().join(u'|');
        EXPECT_EQ(got, QString::fromUtf8(c.expected)) << c.dal << " " << c.al;
    }
}

// Last of the suite: the program opens the archive itself.
TEST_F(SpeedOdometerReports, commandLineReports)
{
    ASSERT_TRUE(archive->tdm->createAdminAccount(QStringLiteral("a-test-password")));
    // Releases the archive so that the program can open it; from here on only its path is used.
    archive->tdm->DataModuleDestroy();
    QTemporaryDir out;
    const QStringList base = {"--archive", archive->path, "report"};
    const QString seconds = out.filePath(QStringLiteral("s.pdf"));
    ProgramRun r = runProgram(base + QStringList{"velocita-sec", "--vehicle", "AB123CD", "--from", "31/01/2016 08:00", "--to",
                                                 "31/01/2016 08:01", "--out", seconds});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(pdfLayoutText(seconds).simplified().contains(QStringLiteral("08:00:02 0 0 0 10 0 FERMO")));

    // As a spreadsheet the values are numbers (13,89 m/s a number 13.89), the descriptions texts.
    const QString secondsXlsx = out.filePath(QStringLiteral("s.xlsx"));
    r = runProgram(base + QStringList{"velocita-sec", "--vehicle", "AB123CD", "--from", "31/01/2016 08:00", "--to",
                                      "31/01/2016 08:01", "--out", secondsXlsx});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const std::vector<Sheet> sheets = readSheets(secondsXlsx);
    // Picks the sheet by the heading "km/h" and not by its position, so sheets before it do not
    // matter.
    const auto table = std::find_if(sheets.begin(), sheets.end(), [](const Sheet &s) { return s.rowWithText(QStringLiteral("km/h")); });
    ASSERT_NE(table, sheets.end());
    // The space before the time belongs to the value, as in the dataset.
    const std::vector<SheetCell> *eighth = table->rowWithText(QStringLiteral(" 08:00:08"));
    ASSERT_NE(eighth, nullptr);
    // Seven cells: the eight fields of the dataset without ASSE_X, as on the printed page.
    ASSERT_EQ(eighth->size(), 7u);
    QStringList kinds;
    // The kind goes into the text, so a number stored as a text would fail even though it looks
    // the same.
    for (const SheetCell &c : *eighth)
        kinds << (c.isText ? QStringLiteral("text ") + c.text : QStringLiteral("number ") + QString::number(c.number()));
    EXPECT_EQ(kinds.join(u'|'), QStringLiteral("text  08:00:08|number 50|number 13.89|number 11.95|number 66.95|number 3.89|"
                                               "text velocità in aumento"));

    // Without --to: the day of --from; one file per vehicle.
    const QString folder = out.filePath(QStringLiteral("minuti"));
    QDir().mkpath(folder);
    // CC111CC has no speed, and it must still get a file of its own.
    r = runProgram(base + QStringList{"velocita", "--vehicle", "AB123CD", "--vehicle", "CC111CC", "--from", "31/01/2016", "--out-dir", folder});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Sorted by name, so the file of AB123CD comes before that of CC111CC.
    const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 2);
    EXPECT_TRUE(files[0].startsWith(QStringLiteral("VELI_MIN_AB123CD_"))) << files[0].toStdString();
    const QString minutes = pdfLayoutText(QDir(folder).filePath(files[0])).simplified();
    EXPECT_TRUE(minutes.contains(QStringLiteral("Periodo 31/01/2016 - 31/01/2016")));
    EXPECT_TRUE(minutes.contains(QStringLiteral("31 10:30 50 50 50")));

    const QString odometer = out.filePath(QStringLiteral("a.xlsx"));
    r = runProgram(base + QStringList{"attivita-veicolo", "--vehicle", "AB123CD", "--from", "01/02/2016", "--to", "02/02/2016", "--out", odometer});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Only checks that something was written; the values of this report are compared in the
    // odometer test.
    EXPECT_TRUE(QFileInfo(odometer).size() > 0);

    const QString summary = out.filePath(QStringLiteral("r.pdf"));
    r = runProgram(base + QStringList{"riepilogo-veicoli", "--all", "--from", "01/02/2016", "--to", "02/02/2016", "--out", summary});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString summaryText = pdfLayoutText(summary).simplified();
    EXPECT_TRUE(summaryText.contains(QStringLiteral("AB123CD 100.000 100.600 600"))) << summaryText.toStdString();
    // The imported vehicle and the four without readings, which count as vehicles and add 0 km.
    EXPECT_TRUE(summaryText.contains(QStringLiteral("Totale (5 veicoli) 600")));

    const QString noCardPdf = out.filePath(QStringLiteral("g.pdf"));
    r = runProgram(base + QStringList{"guida-senza-carta", "--vehicle", "AB123CD", "--from", "31/01/2016", "--to", "31/01/2016", "--out", noCardPdf});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(pdfLayoutText(noCardPdf).simplified().contains(QStringLiteral("2 Guida 08:00 09:00 01:00 Slot vuoto")));

    EXPECT_EQ(runProgram(base + QStringList{"velocita", "--all", "--out", seconds}).code, 2); // no --from
    // 31 + 29 + 31 + 30 = 121 days, over the limit of 90: refused with the code of a wrong
    // request.
    EXPECT_EQ(runProgram(base + QStringList{"velocita-sec", "--all", "--from", "01/01/2016", "--to", "01/05/2016", "--out", seconds}).code, 2);
}

// The sample VU downloads: every second of every stored block of a day is listed once with the
// block's speed, and the daily odometer never runs backwards.
class VehicleReportSamples : public StorageTest {};

TEST_F(VehicleReportSamples, secondsOfTheStoredBlocksAndDailyOdometer)
{
    SKIP_WITHOUT_SAMPLES();
    // Kept by hand, as this test has no set-up of its own to restore the user.
    const TUser before = ActiveUser;
    ActiveUser.FusoOrario = 0;
    ActiveUser.oraLegaleAbilitata = false;
    setWorkdir(binDir());
    ReportEngine rep;
    installReportFunctions(rep);
    int checked = 0;
    for (const char *name : {"anon_vu_000.DDD", "anon_vu_001.DDD", "anon_vu_003.DDD"}) {
        // Each download starts from an empty archive, so the first speed found below is surely of
        // this file.
        db().wipe();
        auto f = decodeDownload(samplesDir() + QStringLiteral("/vu/") + QLatin1String(name));
        ASSERT_TRUE(f) << name;
        ASSERT_TRUE(f->UpdateVehicleDB(TDateTime(), TACHO_SUCCESSFULL)) << name;
        auto q = db().tdm->creaQuery(QStringLiteral("SELECT FIRST 1 VRN, BEGIN_TIME FROM VEHICLE_SPEED ORDER BY BEGIN_TIME"));
        q->execute();
        // A download without speeds is passed over; the count at the end makes sure that not all
        // of them were.
        if (!q->next())
            continue;
        VehicleReportInput in;
        in.vrn = q->asText(0);
        // The day of the earliest block, from its midnight to 23:59, whose seconds are included.
        in.dal = q->asDateTime(1).date();
        in.al = in.dal.addSecs(TDateTime::SecsPerDay - 60);
        auto blocks = db().tdm->creaQuery(QStringLiteral(
            "SELECT BEGIN_TIME, DETAIL_SPEED FROM VEHICLE_SPEED WHERE VRN = :V AND BEGIN_TIME > :D AND BEGIN_TIME < :E ORDER BY BEGIN_TIME"));
        blocks->setText(QStringLiteral("V"), in.vrn);
        // One minute before midnight, because a block that starts at 23:59:30 still has 30 seconds
        // in this day. The limit itself is left out: a block of exactly 23:59:00 ends at midnight.
        blocks->setTimestamp(QStringLiteral("D"), in.dal.addSecs(-60));
        blocks->setTimestamp(QStringLiteral("E"), in.dal.addDays(1));
        blocks->execute();
        std::map<int64_t, int> expected; // second of the day -> km/h; a second two blocks hold counts once
        int nBlocks = 0;
        while (blocks->next()) {
            const TDateTime begin = blocks->asDateTime(0);
            // Adds 1 for a block that begins in the day. The one carried over from the day before
            // gives seconds, but no row in the per-minute report.
            nBlocks += begin >= in.dal;
            const std::vector<int> v = blockSpeeds(blocks->asText(1));
            EXPECT_EQ(v.size(), 60u) << name;
            for (size_t i = 0; i < v.size(); ++i) {
                // Negative for the seconds before midnight, and past the end of the day for a
                // block that runs over it; the condition below drops both.
                const int64_t s = begin.seconds() + int64_t(i) - in.dal.seconds();
                // Accepts a second only if it is later than the last one kept, so where two blocks
                // overlap the earlier one wins: after a block of 08:00:00, one of 08:00:30 adds
                // only from 08:01:00 on.
                if (s >= 0 && s < TDateTime::SecsPerDay && (expected.empty() || s > expected.rbegin()->first))
                    expected.emplace(s, v[i]);
            }
        }
        QString failure;
        ASSERT_TRUE(reportVelocitaSecV(in, rep, &failure)) << name << failure.toStdString();
        const QStringList rows = rowsOf(rep, ReportDatasets::VelocitaIstantaneaSec, {"ASSE_X", "SPEED_KH"});
        QStringList want;
        // The report counts ASSE_X from the start of the period, here midnight, so it equals the
        // second of the day used as the key.
        for (const auto &[s, v] : expected)
            want << QStringLiteral("%1|%2").arg(s).arg(v);
        EXPECT_EQ(rows, want) << name;
        ASSERT_TRUE(reportVelocitaV(in, rep, &failure)) << name << failure.toStdString();
        EXPECT_EQ(rowsOf(rep, ReportDatasets::VelocitaIstantanea, {"BEGIN_TIME"}).size(), nBlocks) << name;
        // No dates, so every stored day with a reading before it is checked.
        VehicleReportInput allDays;
        allDays.vrn = in.vrn;
        ASSERT_TRUE(reportAttivitaV(allDays, rep, &failure)) << name;
        // Equal values are allowed: the vehicle may have stood still all day.
        for (const QString &row : rowsOf(rep, ReportDatasets::AttivitaV, {"Odo_Start", "Odo_End"}))
            EXPECT_LE(row.section(u'|', 0, 0).toInt(), row.section(u'|', 1, 1).toInt()) << name;
        ++checked;
    }
    setWorkdir(QString());
    ActiveUser = before;
    // Without this the test would pass even if no sample had any speed to compare.
    EXPECT_GT(checked, 0);
}
