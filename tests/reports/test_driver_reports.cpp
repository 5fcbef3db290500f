// The driver reports: the activity list and the working hours over a real archive, read back
// from the PDF and the spreadsheet, their rows against the work tables' queries (the builders
// read the analysis' rows in memory); the report of several drivers into one output and into
// files of their own.

#include "DriverReportsFixture.h"
#include "XlsxReader.h"
#include "core/Clock.h"
#include "core/DesktopService.h"
#include "core/Interaction.h"
#include "reports/DayDetail.h"
#include "reports/DriverReports.h"
#include "reports/PagePainter.h"
#include "reports/ReportAttivitaD.h"
#include "reports/ReportOreLavoro.h"
#include "reports/XlsxExport.h"

#include <QDir>
#include <QRegularExpression>

// Readable values in the failures.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// "dd/mm/yyyy hh:nn activity minutes new-day" for each row of the activity list.
QStringList righeAttivita(const MemTable &t)
{
    QStringList out;
    for (int r = 0; r < t.rowCount(); ++r)
        out << QStringLiteral("%1 %2 %3 %4")
                   .arg(t.asDateTime(r, QStringLiteral("FullTime")).toItalianDateTime())
                   .arg(t.asInt(r, QStringLiteral("Att")))
                   .arg(t.asInt(r, QStringLiteral("Durata")))
                   .arg(t.asInt(r, QStringLiteral("NuovoGiornoLavorativo")));
    return out;
}

// The same of the work table TEST_ACT, selected by the bounds and in the order given.
QStringList righeTestAct(TDateTime dal, TDateTime fine, const char *order)
{
    QString sql = QStringLiteral("SELECT ENTRY_TIME, ACT_TYPE_CALC, ELAPSED_TIME, NUOVO_GIORNO FROM TEST_ACT WHERE 1 = 1");
    if (!dal.isZero())
        sql += QStringLiteral(" AND ENTRY_TIME >= :DAL");
    if (!fine.isZero())
        sql += QStringLiteral(" AND ENTRY_TIME < :FINE");
    auto q = dm->creaQuery(sql + QStringLiteral(" ORDER BY ") + QLatin1String(order));
    if (!dal.isZero())
        q->setTimestamp(QStringLiteral("DAL"), dal);
    if (!fine.isZero())
        q->setTimestamp(QStringLiteral("FINE"), fine);
    q->execute();
    QStringList out;
    while (q->next())
        out << QStringLiteral("%1 %2 %3 %4").arg(q->asDateTime(0).toItalianDateTime()).arg(q->asInt(1)).arg(q->asInt(2)).arg(q->asInt(3));
    return out;
}

// The lines of a PDF as laid out, blanks squeezed.
QStringList pdfLines(const QString &pdf)
{
    QStringList out;
    for (const QString &l : pdfLayoutText(pdf).split(u'\n'))
        if (!l.trimmed().isEmpty())
            out << l.simplified();
    return out;
}

class ActivityList : public DriverReportsTest {
protected:
    void prepara(const DriverReportInput &in)
    {
        bool stop = true;
        QString failure;
        ASSERT_TRUE(att.reportAttivitaD(engine, in, stop, rep, &failure)) << failure.toStdString();
        EXPECT_FALSE(stop);
    }
    ReportAttivitaD att;
};

// Every timeline row of the period, in time order, as the work table gives it; each with the
// picture of its activity; the first row of each working day marked, also on the page.
TEST_F(ActivityList, rowsPicturesAndWorkingDays)
{
    prepara(input("2024-03-04 00:00", "2024-03-05 00:00"));
    const QStringList righe = righeAttivita(att.mtAttivitaD);
    EXPECT_EQ(righe, QStringList({"04/03/2024 06:00 2 30 1", "04/03/2024 06:30 3 276 0", "04/03/2024 11:06 0 45 0",
                                  "04/03/2024 11:51 3 200 0", "04/03/2024 15:11 1 45 0", "04/03/2024 15:56 2 60 0",
                                  "04/03/2024 16:56 0 424 0", "05/03/2024 00:00 0 360 0", "05/03/2024 06:00 3 120 1",
                                  "05/03/2024 08:00 2 30 0", "05/03/2024 08:30 0 720 0", "05/03/2024 20:30 3 180 1",
                                  "05/03/2024 23:30 2 30 0"}));
    EXPECT_EQ(righe, righeTestAct(at("2024-03-04 00:00"), at("2024-03-06 00:00"), "ENTRY_TIME, TEST_ACT_ID"));

    QSet<QByteArray> pictures;
    for (int r = 0; r < att.mtAttivitaD.rowCount(); ++r) {
        const QByteArray p = att.mtAttivitaD.asBytes(r, QStringLiteral("Grafico"));
        EXPECT_EQ(p, DayDetail::activityPicture(att.mtAttivitaD.asInt(r, QStringLiteral("Att")))) << r;
        EXPECT_FALSE(p.isEmpty()) << r;
        pictures.insert(p);
    }
    EXPECT_EQ(pictures.size(), 4); // driving, work, availability, rest: each its own
    EXPECT_EQ(variabile("CARDID"), QStringLiteral("I1000000000000"));
    EXPECT_EQ(variabile("DRIVER"), QStringLiteral("Mario Rossi"));
    EXPECT_EQ(variabile("SCCARD"), QStringLiteral("31/05/2028"));
    EXPECT_EQ(variabile("DAL"), QStringLiteral("04/03/2024"));
    EXPECT_EQ(variabile("AL"), QStringLiteral("05/03/2024"));

    const QStringList lines = pdfLines(writePdf(QStringLiteral("attivita.pdf")));
    QStringList marked;
    for (const QString &l : lines)
        if (l.endsWith(QStringLiteral("Inizio giornata")))
            marked << l;
    EXPECT_EQ(marked, QStringList({"Lavoro 04/03/2024 06:00 04/03/2024 06:30 00:30 Inizio giornata",
                                   "Guida 05/03/2024 06:00 05/03/2024 08:00 02:00 Inizio giornata",
                                   "Guida 05/03/2024 20:30 05/03/2024 23:30 03:00 Inizio giornata"}))
        << lines.join(u'\n').toStdString();
    for (const char *s : {"Elenco delle attività", "Conducente Mario Rossi Periodo dal 04/03/2024 al 05/03/2024",
                          "Carta I1000000000000 Scadenza 31/05/2028", "Disponibilità 04/03/2024 15:11 04/03/2024 15:56 00:45",
                          "Guida 07:56 Lavoro 01:30 Disponibilità 00:45 Riposo 07:49 Nessun dato 00:00",
                          "Guida 12:56 Riposo 25:49 Righe 13", "Lavoro 02:30 Nessun dato 00:00", "Disponibilità 00:45 Giornate lavorative 3"})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(s))) << s << "\n" << lines.join(u'\n').toStdString();
}

// The list's end: with "Al:" before the latest download the whole "Al:" day; with "Al:" after
// it, up to the download; without "Al:" everything recorded. The rows are the table's.
TEST_F(ActivityList, periodEndsOnTheAlDayOrAtTheDownload)
{
    const struct {
        const char *caso, *dal, *al, *down;
        const char *first, *last;
        const char *varAl;
    } casi[] = {
        {"al before the download", "2024-03-05 00:00", "2024-03-05 00:00", "2024-03-11 18:00", "05/03/2024 00:00 0 360 0",
         "05/03/2024 23:30 2 30 0", "05/03/2024"},
        {"al after the download", "2024-03-10 00:00", "2024-03-20 00:00", "2024-03-11 12:00", "10/03/2024 00:00 0 1200 0",
         "11/03/2024 11:00 3 60 1", "20/03/2024"},
        {"al not given", "2024-03-11 00:00", nullptr, "2024-03-11 18:00", "11/03/2024 00:00 3 60 0", "11/03/2024 12:00 2 30 0",
         "..............."},
    };
    for (const auto &c : casi) {
        DriverReportInput in = input(c.dal, c.al);
        in.lastDown = at(c.down);
        prepara(in);
        const QStringList righe = righeAttivita(att.mtAttivitaD);
        ASSERT_FALSE(righe.isEmpty()) << c.caso;
        EXPECT_EQ(righe.first().toStdString(), c.first) << c.caso;
        EXPECT_EQ(righe.last().toStdString(), c.last) << c.caso;
        const TDateTime fine = ReportAttivitaD::fine(in.al, in.lastDown);
        EXPECT_EQ(righe, righeTestAct(in.dal, fine, "ENTRY_TIME, TEST_ACT_ID")) << c.caso;
        EXPECT_EQ(variabile("AL"), QString::fromLatin1(c.varAl)) << c.caso;
    }
}

// On the night the clock goes back (27/10/2024, 03:00 summer time is 02:00 again) the list
// keeps real time order, as the table's keys do: ordered by the local start, the work done
// at 02:50 summer time would come after the driving of 02:30 winter time, half an hour later.
TEST(ActivityListClockChange, rowsKeepRealTimeOrder)
{
    const TUser saved = ActiveUser;
    {
        CheckArchive a;
        ActiveUser.FusoOrario = 1;
        ActiveUser.oraLegaleAbilitata = true;
        setWorkdir(binDir());
        a.write(at("2024-10-26 20:00"), QStringLiteral("R250 D20 R20 W40 D30 R600"));
        AnalysisEngine engine;
        engine.requestWorkTables(AnalysisEngine::TestAct);
        ReportEngine rep;
        installReportFunctions(rep);
        ReportAttivitaD att;
        DriverReportInput in;
        in.drvId = 1;
        in.dal = at("2024-10-27 00:00");
        in.al = at("2024-10-27 00:00");
        in.lastDown = at("2024-10-27 12:00");
        bool stop = false;
        QString failure;
        ASSERT_TRUE(att.reportAttivitaD(engine, in, stop, rep, &failure)) << failure.toStdString();
        const QStringList righe = righeAttivita(att.mtAttivitaD);
        // (The rest before 02:00 summer time began on the 26th; the last activity, on the
        // download's day, is not in the timeline.)
        EXPECT_EQ(righe.join(u'|').toStdString(), "27/10/2024 02:00 0 10 0|27/10/2024 02:10 3 20 1|27/10/2024 02:30 0 20 0|"
                                                  "27/10/2024 02:50 2 40 0|27/10/2024 02:30 3 30 0");
        const TDateTime fine = at("2024-10-28 00:00");
        EXPECT_EQ(righe, righeTestAct(in.dal, fine, "TEST_ACT_ID"));
        EXPECT_NE(righe, righeTestAct(in.dal, fine, "ENTRY_TIME, TEST_ACT_ID"));
    }
    ActiveUser = saved;
    setWorkdir(QString());
}

class WorkingHours : public DriverReportsTest {
protected:
    void prepara(bool h24, const char *dal = "2024-03-04 00:00", const char *al = "2024-03-11 00:00")
    {
        bool stop = true;
        QString failure;
        ASSERT_TRUE(ore.reportOreLavoro(engine, input(dal, al), h24, stop, rep, &failure)) << failure.toStdString();
        EXPECT_FALSE(stop);
    }

    // Every column of TestOre but the week, "|"-joined, and the same from TEST_ORE as the
    // design selects it: without the rows beginning at or after the end or ending before dal.
    static QStringList righe(const MemTable &t, int fields = -1)
    {
        QStringList out;
        for (int r = 0; r < t.rowCount(); ++r) {
            QStringList cells;
            for (int f = 0; f < (fields < 0 ? t.fieldCount() - 1 : fields); ++f)
                cells << t.asText(r, f);
            out << cells.join(u'|');
        }
        return out;
    }
    static QStringList righeTestOre(TDateTime dal, TDateTime fine)
    {
        auto q = dm->creaQuery(QStringLiteral("SELECT * FROM TEST_ORE WHERE NOT (INIZIO >= :FINE OR FINE < :DAL) ORDER BY INIZIO"));
        q->setTimestamp(QStringLiteral("DAL"), dal);
        q->setTimestamp(QStringLiteral("FINE"), fine);
        const MemTable t = readQuery(*q, QStringLiteral("TestOre"));
        return righe(t, t.fieldCount());
    }

    ReportOreLavoro ore;
};

// One row per working day: across midnight (05/03 20:30 to 06/03 01:30, part of it at night)
// and into the next week (10/03 20:00 to 11/03 01:00, under the week it began in); the rows of
// the work table; each week's totals and the period's; read back from the PDF and the .xlsx.
TEST_F(WorkingHours, standardPerWorkingDay)
{
    prepara(false);
    std::vector<TestOreRow> rows;
    for (size_t i : ReportOreLavoro::righe(engine.oreRows(), at("2024-03-04 00:00"), at("2024-03-12 00:00")))
        rows.push_back(engine.oreRows()[i]);
    QStringList testo;
    for (const TestOreRow &r : rows)
        testo << oreText(r);
    EXPECT_EQ(testo, QStringList({
                         "04/03/2024 06:00-04/03/2024 16:56 656 r60 v45/45/0 l90/90/0 g476/476/0 t611/611/0 d611/0 "
                         "[ZFA00000000000001] [Italy] [Germany]",
                         "05/03/2024 06:00-05/03/2024 08:30 150 r30 v0/0/0 l30/30/0 g120/120/0 t150/150/0 d150/0 "
                         "[ZFA00000000000001] [Italy] [Germany]",
                         "05/03/2024 20:30-06/03/2024 01:30 300 r90 v0/0/0 l120/0/120 g180/90/90 t300/90/210 d90/210 "
                         "[WDB00000000000002] [Italy] [Germany]",
                         "10/03/2024 20:00-11/03/2024 01:00 300 r60 v0/0/0 l0/0/0 g300/120/180 t300/120/180 d120/180 "
                         "[WDB00000000000002] [Italy] [Germany]",
                         "11/03/2024 11:00-11/03/2024 12:30 90 r30 v0/0/0 l30/30/0 g60/60/0 t90/90/0 d90/0 "
                         "[WDB00000000000002] [Italy] [Germany]",
                     }))
        << testo.join(u'\n').toStdString();
    EXPECT_EQ(righe(ore.ttTestOre), righeTestOre(at("2024-03-04 00:00"), at("2024-03-12 00:00")));
    EXPECT_EQ(ore.ttTestOre.asText(3, QStringLiteral("SETTIMANA")), QStringLiteral("Settimana 10/2024 (04/03/2024 - 10/03/2024)"));
    EXPECT_EQ(ore.ttTestOre.asText(4, QStringLiteral("SETTIMANA")), QStringLiteral("Settimana 11/2024 (11/03/2024 - 17/03/2024)"));

    const QStringList lines = pdfLines(writePdf(QStringLiteral("ore.pdf")));
    for (const char *s : {"Ore di lavoro", "Settimana 10/2024 (04/03/2024 - 10/03/2024)",
                          "05/03/2024 20:30 06/03/2024 01:30 05:00 01:30 01:30 03:00 02:00 02:00 01:30 03:30 05:00 01:30 "
                          "WDB00000000000002 Italy - Germany",
                          "10/03/2024 20:00 11/03/2024 01:00 05:00 02:00 03:00 05:00 02:00 03:00 05:00 01:00 WDB00000000000002 "
                          "Italy - Germany",
                          "Totale della settimana 13:26 04:30 17:56 02:00 02:00 04:00 00:45 00:00 00:45 16:11 06:30 22:41",
                          "Settimana 11/2024 (11/03/2024 - 17/03/2024)",
                          "Totale della settimana 01:00 00:00 01:00 00:30 00:00 00:30 00:00 00:00 00:00 01:30 00:00 01:30",
                          "Totale del periodo (5 giornate) 14:26 04:30 18:56 02:30 02:00 04:30 00:45 00:00 00:45 17:41 06:30 24:11"})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(s))) << s << "\n" << lines.join(u'\n').toStdString();

    const QString xlsx = dir.filePath(QStringLiteral("ore.xlsx"));
    QString error;
    ASSERT_TRUE(writeReportXlsx(rep, xlsx, &error)) << error.toStdString();
    const Sheet sheet = readSheet(xlsx, QStringLiteral("TestOre"));
    const QStringList captions = sheet.texts(2);
    EXPECT_EQ(captions.mid(0, 8), QStringList({"SETTIMANA", "Inizio", "Fine", "Durata", "Guida giorno", "Guida notte", "Guida totale",
                                               "Lavoro giorno"}));
    const auto minuti = [&](int row, const char *caption) {
        const int c = int(captions.indexOf(QString::fromUtf8(caption)));
        for (const SheetCell &cell : sheet.row(row))
            if (cell.column() == c)
                return int(std::lround(cell.number() * 24 * 60));
        return -1;
    };
    EXPECT_EQ(minuti(5, "Guida notte"), 90);
    EXPECT_EQ(minuti(5, "Lavoro notte"), 120);
    EXPECT_EQ(minuti(6, "Totale notte"), 180);
    EXPECT_EQ(sheet.row(6)[size_t(captions.indexOf(QStringLiteral("Inizio")))].format.contains(QStringLiteral("hh")), true);
}

// One row per calendar day: a drive across midnight adds to both days, the Sunday night's to
// its week and Monday's to the next.
TEST_F(WorkingHours, perCalendarDay)
{
    prepara(true);
    QStringList testo;
    for (size_t i : ReportOreLavoro::righe(engine.oreRows(), at("2024-03-04 00:00"), at("2024-03-12 00:00")))
        testo << oreText(engine.oreRows()[i]).section(u' ', 0, 8);
    EXPECT_EQ(testo, QStringList({"04/03/2024 00:00-04/03/2024 23:59 1440 r0 v45/45/0 l90/90/0 g476/476/0 t611/611/0",
                                  "05/03/2024 00:00-05/03/2024 23:59 1440 r0 v0/0/0 l60/30/30 g300/210/90 t360/240/120",
                                  "06/03/2024 00:00-06/03/2024 23:59 1440 r0 v0/0/0 l90/0/90 g0/0/0 t90/0/90",
                                  "10/03/2024 00:00-10/03/2024 23:59 1440 r0 v0/0/0 l0/0/0 g240/120/120 t240/120/120",
                                  "11/03/2024 00:00-11/03/2024 23:59 1440 r0 v0/0/0 l30/30/0 g120/60/60 t150/90/60"}))
        << testo.join(u'\n').toStdString();
    EXPECT_EQ(righe(ore.ttTestOre), righeTestOre(at("2024-03-04 00:00"), at("2024-03-12 00:00")));
    EXPECT_EQ(variabile("TITOLO"), QStringLiteral("Ore di lavoro nelle 24 ore"));

    const QStringList lines = pdfLines(writePdf(QStringLiteral("ore24.pdf")));
    for (const char *s : {"Ore di lavoro nelle 24 ore", "10/03/2024 02:00 02:00 04:00 02:00 02:00 04:00 WDB00000000000002 Italy - Germany",
                          "11/03/2024 01:00 01:00 02:00 00:30 00:30 01:30 01:00 02:30 WDB00000000000002 Italy - Germany",
                          "Totale della settimana 01:00 01:00 02:00 00:30 00:00 00:30 00:00 00:00 00:00 01:30 01:00 02:30",
                          "Totale del periodo (5 giorni) 14:26 04:30 18:56 02:30 02:00 04:30 00:45 00:00 00:45 17:41 06:30 24:11"})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(s))) << s << "\n" << lines.join(u'\n').toStdString();
}

// The documentation's pictures: with CRONARCA_DRIVER_REPORTS_SHOT set to a folder, the PDFs of
// the fortnight (activity list, working hours standard and 24 hours) are written there.
TEST_F(DriverReportsTest, readmePictures)
{
    const QString shot = qEnvironmentVariable("CRONARCA_DRIVER_REPORTS_SHOT");
    if (shot.isEmpty())
        GTEST_SKIP() << "CRONARCA_DRIVER_REPORTS_SHOT not set";
    bool stop = false;
    QString failure;
    ReportAttivitaD att;
    ASSERT_TRUE(att.reportAttivitaD(engine, input("2024-03-04 00:00", "2024-03-11 00:00"), stop, rep, &failure));
    ASSERT_TRUE(writeReportPdf(rep, shot + QStringLiteral("/attivita.pdf")));
    ReportOreLavoro ore;
    for (const bool h24 : {false, true}) {
        ASSERT_TRUE(ore.reportOreLavoro(engine, input("2024-03-04 00:00", "2024-03-11 00:00"), h24, stop, rep, &failure));
        ASSERT_TRUE(writeReportPdf(rep, shot + (h24 ? QStringLiteral("/ore24.pdf") : QStringLiteral("/ore.pdf"))));
    }
}

// Several drivers: into one output, the first driver's pages then the second's (the list
// orders them by surname), kept or streamed; into files of their own, named by the report's
// code, the remarks first, apostrophes and separators made "_".
class SeveralDrivers : public DriverReportsTest {
protected:
    void SetUp() override
    {
        DriverReportsTest::SetUp();
        setDesktopService(&desktop);
    }
    void TearDown() override
    {
        setDesktopService(nullptr);
        rep.setStreaming(false);
    }
    DriverReportRequest request(DriverReportKind kind) const
    {
        DriverReportRequest r;
        r.kind = kind;
        r.dal = at("2024-03-04 00:00");
        r.al = at("2024-03-05 00:00");
        return r;
    }
    std::vector<DriverSubject> drivers() const { return driversWithCard(); }

    ScriptedInteraction ui;
    ScopedInteraction uiGuard{&ui};
    RecordingDesktopService desktop;
    FixedClock clock{TDateTime::fromDateTime(2024, 3, 12, 8, 30, 15)};
    ScopedClock clockGuard{&clock};
};

TEST_F(SeveralDrivers, oneOutputHasTheirPagesInTurn)
{
    const std::vector<DriverSubject> list = drivers();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name(), QStringLiteral("Anna D'Amico"));
    EXPECT_EQ(list[1].name(), QStringLiteral("Mario Rossi"));
    EXPECT_EQ(driversWithCard({1}).size(), 1u);
    for (const bool streamed : {false, true})
        for (const DriverReportKind kind : {DriverReportKind::Attivita, DriverReportKind::OreLavoro, DriverReportKind::Grafico}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(streamed).arg(int(kind)).toStdString());
            rep.setStreaming(streamed);
            DriverReports reports(engine, rep);
            const BatchOutcome done = reports.run(list, request(kind));
            ASSERT_EQ(done.prepared(), 2);
            const QStringList pages = pdfPages(writePdf(QStringLiteral("due.pdf")));
            const std::vector<int> &perDriver = rep.pagesPerReport();
            ASSERT_EQ(perDriver.size(), 2u);
            ASSERT_EQ(pages.size(), perDriver[0] + perDriver[1]);
            for (int p = 0; p < pages.size(); ++p) {
                const bool first = p < perDriver[0];
                EXPECT_TRUE(pages[p].contains(first ? QStringLiteral("Anna D'Amico") : QStringLiteral("Mario Rossi"))) << p;
                EXPECT_FALSE(pages[p].contains(first ? QStringLiteral("Mario Rossi") : QStringLiteral("Anna D'Amico"))) << p;
                EXPECT_TRUE(pages[p].contains(QStringLiteral("Pagina %1 di %2").arg(p + 1).arg(pages.size()))) << p;
            }
        }
}

TEST_F(SeveralDrivers, filesOfTheirOwnUnderTheReportsNames)
{
    QTemporaryDir out;
    const struct {
        DriverReportKind kind;
        bool h24;
        BatchFormat format;
        const char *anna, *mario;
    } casi[] = {
        {DriverReportKind::Attivita, false, BatchFormat::Pdf, "Sede .._Nord_ATT_D_Amico_Anna_12032024083015.pdf",
         "ATT_Rossi_Mario_12032024083015.pdf"},
        {DriverReportKind::OreLavoro, true, BatchFormat::Xlsx, "Sede .._Nord_ORE24_D_Amico_Anna_12032024083015.xlsx",
         "ORE24_Rossi_Mario_12032024083015.xlsx"},
        // The chart is a PDF whatever the format chosen.
        {DriverReportKind::Grafico, false, BatchFormat::Xlsx, "Sede .._Nord_GRA_D_Amico_Anna_12032024083015.pdf",
         "GRA_Rossi_Mario_12032024083015.pdf"},
        {DriverReportKind::Violazioni, false, BatchFormat::Pdf, "Sede .._Nord_VIOL_D_Amico_Anna_12032024083015.pdf",
         "VIOL_Rossi_Mario_12032024083015.pdf"},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.mario);
        DriverReportRequest r = request(c.kind);
        r.h24 = c.h24;
        r.format = c.format;
        r.folder = out.path();
        DriverReports reports(engine, rep);
        const BatchOutcome done = reports.run(drivers(), r);
        ASSERT_EQ(done.prepared(), 2);
        EXPECT_EQ(QFileInfo(done.items[0].file).fileName(), QString::fromLatin1(c.anna));
        EXPECT_EQ(QFileInfo(done.items[1].file).fileName(), QString::fromLatin1(c.mario));
        if (c.format == BatchFormat::Pdf || c.kind == DriverReportKind::Grafico) {
            const QString anna = pdfPages(done.items[0].file).join(u'\f');
            EXPECT_TRUE(anna.contains(QStringLiteral("Anna D'Amico")));
            EXPECT_FALSE(anna.contains(QStringLiteral("Mario Rossi")));
        } else {
            EXPECT_EQ(readSheet(done.items[1].file, QStringLiteral("Riepilogo")).texts(3).value(1), QStringLiteral("Mario Rossi"));
        }
        ui.queueAnswer(true);
        reports.deliver(done, r);
        EXPECT_EQ(desktop.calls.last(), QStringLiteral("open ") + out.path());
    }
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files).size(), 8);
}

} // namespace

namespace {

// The command line: several drivers in the order given into one document, every driver into
// files of its own; one line per driver; usage errors told apart; a driver whose file cannot
// be written is told on its line and the exit status is 1.
TEST(DriverReportsCommand, oneLinePerDriverAndTheExitStatus)
{
    const TUser saved = ActiveUser;
    DriverReportsArchive a;
    ASSERT_TRUE(a.tdm->createAdminAccount(QStringLiteral("a-test-password")));
    a.tdm->DataModuleDestroy(); // the program opens the archive itself
    ActiveUser = saved;
    QTemporaryDir out;
    const QStringList base = {"--archive", a.path, "report"};
    const QStringList period = {"--from", "04/03/2024", "--to", "05/03/2024"};

    const QString pdf = out.filePath(QStringLiteral("due.pdf"));
    ProgramRun r = runProgram(base + QStringList{"attivita", "--driver", "1", "--driver", "I2000000000000"} + period +
                              QStringList{"--out", pdf});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.toStdString(), QStringLiteral("%1: I1000000000000 Mario Rossi: 1 pages, 13 rows\n"
                                                  "%1: I2000000000000 Anna D'Amico: 1 pages, 6 rows\n")
                                       .arg(pdf)
                                       .toStdString());
    const QStringList pages = pdfPages(pdf);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Mario Rossi")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Anna D'Amico")));

    const QString dir = out.filePath(QStringLiteral("mese"));
    r = runProgram(base + QStringList{"ore", "--all", "--24h"} + period + QStringList{"--out-dir", dir, "--format", "xlsx"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << r.out.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^%1/Sede \\.\\._Nord_ORE24_D_Amico_Anna_\\d{14}\\.xlsx: I2000000000000 Anna "
                                                  "D'Amico: 1 pages, 1 days$")
                                       .arg(QRegularExpression::escape(dir)))
                    .match(lines[0])
                    .hasMatch())
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("/ORE24_Rossi_Mario_"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(".xlsx: I1000000000000 Mario Rossi: 1 pages, 2 days"))) << lines[1].toStdString();
    EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), 2);

    // Neither file can be written (the disk is full): each driver's line says so.
    r = runProgram(base + QStringList{"violazioni", "--all"} + period + QStringList{"--out-dir", dir},
                       {QStringLiteral("CRONARCA_FAULT_POINT=output-sync")});
    EXPECT_EQ(r.code, 1);
    const QStringList failed = r.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(failed.size(), 2) << r.out.toStdString();
    for (const QString &l : failed)
        EXPECT_TRUE(l.contains(QStringLiteral("VIOL_")) && l.endsWith(QStringLiteral(" was not written: No space left on device")))
            << l.toStdString();
    EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), 2); // nothing left of them

    const struct {
        QStringList args;
        int code;
    } usage[] = {
        {{"attivita", "--from", "04/03/2024", "--out", pdf}, 2},                                // no driver
        {{"attivita", "--all", "--driver", "1", "--from", "04/03/2024", "--out", pdf}, 2},      // both
        {{"attivita", "--all", "--from", "04/03/2024", "--out", pdf, "--out-dir", dir}, 2},     // both
        {{"grafico", "--all", "--from", "04/03/2024", "--out", pdf, "--24h"}, 2},               // --24h is for ore
        {{"ore", "--driver", "1", "--driver", "99", "--from", "04/03/2024", "--out", pdf}, 2},  // unknown driver
        {{"attivita", "--all", "--from", "05/03/2024", "--to", "04/03/2024", "--out", pdf}, 2}, // to before from
        {{"attivita", "--all", "--from", "04/03/2024", "--out", pdf, "--format", "xlsx"}, 2},   // --format with --out
    };
    for (const auto &u : usage)
        EXPECT_EQ(runProgram(base + u.args).code, u.code) << u.args.join(u' ').toStdString();
}

} // namespace
