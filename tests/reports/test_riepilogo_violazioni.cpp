// "Riepilogo violazioni" over the three drivers of FleetFixture.h (their figures are worked by
// hand in tests/analysis/test_fleet_analysis.cpp): each row holds what that driver's own
// infringement report counts, the rows go by fines, the previous period is the same number of
// days just before, a driver that cannot be analysed is listed with its reason; the PDF, the
// spreadsheet and the two commands.

#include "FleetFixture.h"
#include "ReportTestSupport.h"
#include "TestSupport.h"
#include "XlsxReader.h"
#include "archive/TUser.h"
#include "core/AppPaths.h"
#include "core/Progress.h"
#include "reports/PagePainter.h"
#include "reports/ReportFunctions.h"
#include "reports/ReportViolazioni.h"
#include "reports/RiepilogoViolazioni.h"
#include "reports/XlsxExport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

namespace {

using fleet::FleetArchiveFixture;

class RiepilogoTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        savedUser = ActiveUser;
        archive = std::make_unique<FleetArchiveFixture>();
        setExampleCompany();
        setWorkdir(binDir());
    }
    static void TearDownTestSuite()
    {
        archive.reset();
        ActiveUser = savedUser;
        setWorkdir(QString());
    }
    void SetUp() override { installReportFunctions(rep); }

    // The three drivers with a card and activity (driver 4 has none), in the list's order.
    static std::vector<DriverSubject> three()
    {
        std::vector<DriverSubject> out;
        for (const DriverSubject &d : driversWithCard())
            if (d.drvId != 4)
                out.push_back(d);
        return out;
    }

    bool prepara(RiepilogoViolazioni &r, const std::vector<DriverSubject> &drivers, int workers = 3)
    {
        bool stopped = true;
        QString failure;
        const bool ok = r.riepilogoViolazioni(drivers, fleet::dal(), fleet::al(), stopped, rep, workers, &failure);
        EXPECT_FALSE(stopped);
        EXPECT_TRUE(ok) << failure.toStdString();
        return ok;
    }

    inline static std::unique_ptr<FleetArchiveFixture> archive;
    inline static TUser savedUser;
    QTemporaryDir dir;
    ReportEngine rep;
};

// The rows' texts: "CONDUCENTE GUIDA PAUSE RIPOSOGG RIPOSOSETT INSERIMENTI NTOT NTOTPREC VARIAZIONE SANZIONI PUNTI
// GUIDAMIN LAVOROMIN", or "CONDUCENTE MOTIVO".
QStringList righe(const MemTable &t)
{
    QStringList out;
    for (int r = 0; r < t.rowCount(); ++r) {
        QStringList cells;
        for (const char *f : {"POS", "CONDUCENTE", "GUIDA", "PAUSE", "RIPOSOGG", "RIPOSOSETT", "INSERIMENTI", "NTOT", "NTOTPREC",
                              "VARIAZIONE", "SANZIONI", "PUNTI", "GUIDAMIN", "LAVOROMIN", "MOTIVO"})
            if (!t.isNull(r, t.fieldIndex(QLatin1String(f))))
                cells << t.asText(r, QLatin1String(f));
        out << cells.join(u' ');
    }
    return out;
}

// By fines, highest first: Luca Verdi 988 euro (4 infringements; 1 the week before: +3),
// Mario Rossi 494 (2; none before: +2), Anna Bianchi 104 (2; 2 before: =). The groups: Verdi's
// two days over the extended norm are driving (art. 6), his two stretches without a break
// pauses (art. 7); Bianchi's unrecorded break and day without countries are entries (art. 19).
// Paolo Neri, who recorded nothing, has nothing to count and says so. A driver no longer in the
// archive comes last, with its reason.
TEST_F(RiepilogoTest, rowsByFinesWithThePreviousPeriodAndTheFailedLast)
{
    std::vector<DriverSubject> drivers = driversWithCard();
    DriverSubject removed;
    removed.drvId = 44;
    removed.identification = QStringLiteral("I4400000000000");
    removed.firstName = QStringLiteral("Aldo");
    removed.surname = QStringLiteral("Assente");
    drivers.insert(drivers.begin(), removed);
    RiepilogoViolazioni r;
    ASSERT_TRUE(prepara(r, drivers));
    EXPECT_EQ(righe(r.mtRiepilogo), QStringList({"1 Luca Verdi 2 2 0 0 0 4 1 +3 988 8 2600 180",
                                                 "2 Mario Rossi 1 1 0 0 0 2 0 +2 494 4 2350 240",
                                                 "3 Anna Bianchi 0 0 0 0 2 2 2 = 104 0 2100 300",
                                                 "4 Paolo Neri 0 0 0 0 0 0 0 = 0 0 0 0 Nessuna attività registrata nel periodo",
                                                 "5 Aldo Assente n.d. Analisi non riuscita: Conducente non presente nell'archivio"}));
    // The chart: the analysed drivers by fines, each bar a drawing.
    ASSERT_EQ(r.mtGrafico.rowCount(), 4);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r.mtGrafico.asText(i, QStringLiteral("CONDUCENTE")), r.mtRiepilogo.asText(i, QStringLiteral("CONDUCENTE")));
        EXPECT_TRUE(isDrawing(r.mtGrafico.asBytes(i, QStringLiteral("BARRA"))));
    }
    EXPECT_EQ(r.mtGrafico.asDouble(0, QStringLiteral("SANZIONI")), 988.0);
    // 988 euro: quarters of 250 up to 1.000.
    EXPECT_EQ(fieldValueNumber(rep.variableValue(QStringLiteral("SCALA4"))), 1000.0);
    EXPECT_EQ(fieldValueText(rep.variableValue(QStringLiteral("NTOT"))), QStringLiteral("8"));
    EXPECT_EQ(fieldValueText(rep.variableValue(QStringLiteral("NTOTPREC"))), QStringLiteral("3"));
    EXPECT_EQ(fieldValueText(rep.variableValue(QStringLiteral("NNONRIUSCITI"))), QStringLiteral("1"));
    // The PDF says which driver failed and why, and which recorded nothing.
    const QString pdf = dir.filePath(QStringLiteral("cinque.pdf"));
    ASSERT_TRUE(writeReportPdf(rep, pdf));
    const QString text = pdfLayoutText(pdf).simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("4 Paolo Neri I4000000000000 0 0 0 0 0 0 0 = € 0,00 0 00:00 00:00 "
                                             "Nessuna attività registrata nel periodo")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("5 Aldo Assente I4400000000000 Analisi non riuscita: Conducente non presente "
                                             "nell'archivio")));
    // The spreadsheet: one row per driver, the note and the reason under the columns they
    // stand under on the page.
    const QString xlsx = dir.filePath(QStringLiteral("cinque.xlsx"));
    ASSERT_TRUE(writeReportXlsx(rep, xlsx));
    const Sheet table = readSheet(xlsx, QStringLiteral("Conducenti"));
    EXPECT_EQ(table.texts(2).mid(3, 2), QStringList({"Guida art. 6", "Pause art. 7"}));
    EXPECT_EQ(table.texts(6).mid(1, 2), QStringList({"Paolo Neri", "I4000000000000"}));
    EXPECT_EQ(table.texts(7), QStringList({"", "", "", "Nessuna attività registrata nel periodo"}));
    EXPECT_EQ(table.texts(8).value(3), QStringLiteral("Analisi non riuscita: Conducente non presente nell'archivio"));
    // CRONARCA_SCREENSHOTS=folder keeps the PDF, for the README's pictures of its pages.
    if (const QString keep = qEnvironmentVariable("CRONARCA_SCREENSHOTS"); !keep.isEmpty()) {
        QFile::remove(keep + QStringLiteral("/riepilogo-violazioni.pdf"));
        QFile::copy(pdf, keep + QStringLiteral("/riepilogo-violazioni.pdf"));
    }
    EXPECT_EQ(fieldValueText(rep.variableValue(QStringLiteral("DALPREC"))), QStringLiteral("26/02/2024"));
    EXPECT_EQ(fieldValueText(rep.variableValue(QStringLiteral("ALPREC"))), QStringLiteral("03/03/2024"));
}

// Every figure of a row is what the driver's own infringement report prints, for the period
// and for the previous one.
TEST_F(RiepilogoTest, eachRowIsWhatTheDriversInfringementReportCounts)
{
    RiepilogoViolazioni r;
    ASSERT_TRUE(prepara(r, three()));
    ASSERT_EQ(r.righe().size(), 3u);
    for (const RigaRiepilogo &riga : r.righe()) {
        const auto [dalPrec, alPrec] = RiepilogoViolazioni::periodoPrecedente(fleet::dal(), fleet::al());
        for (const auto &[figures, dal, al] : {std::tuple{riga.periodo, fleet::dal(), fleet::al()},
                                               std::tuple{riga.precedente, dalPrec, alPrec}}) {
            SCOPED_TRACE(riga.driver.name().toStdString() + " " + dal.toItalianDate().toStdString());
            AnalysisEngine engine;
            TabelleViolazioni tables;
            MemTable eventi;
            ReportEngine single;
            installReportFunctions(single);
            const ReportViolazioniInput in{riga.driver.drvId, riga.driver.identification, riga.driver.name(), dal, al,
                                           riga.driver.lastDownload, riga.driver.cardExpire, true};
            bool stop = true;
            ASSERT_TRUE(reportViolazioni(engine, tables, eventi, in, stop, {}, single));
            for (const QString &v : DriverFigures::countVars())
                EXPECT_EQ(QString::number(figures.count(v)), fieldValueText(single.variableValue(v))) << v.toStdString();
            EXPECT_EQ(QString::number(figures.ntot), fieldValueText(single.variableValue(QStringLiteral("NTOT"))));
            EXPECT_EQ(figures.fineCents / 100.0, fieldValueNumber(single.variableValue(QStringLiteral("TOTSANZIONI"))));
            EXPECT_EQ(QString::number(figures.points), fieldValueText(single.variableValue(QStringLiteral("TOTPUNTI"))));
        }
    }
}

// As many days as the period, ending the day before it: a week, a leap February, a month of
// 31 days, one day, a year across a leap day.
TEST(RiepilogoPeriodo, thePreviousPeriodHasTheSameNumberOfDaysJustBefore)
{
    const struct {
        const char *dal, *al, *dalPrec, *alPrec;
    } casi[] = {
        {"2024-03-04 00:00", "2024-03-10 00:00", "2024-02-26 00:00", "2024-03-03 00:00"},
        {"2024-03-01 00:00", "2024-03-31 00:00", "2024-01-30 00:00", "2024-02-29 00:00"},
        {"2024-02-01 00:00", "2024-02-29 00:00", "2024-01-03 00:00", "2024-01-31 00:00"},
        {"2024-01-01 00:00", "2024-01-01 00:00", "2023-12-31 00:00", "2023-12-31 00:00"},
        {"2024-01-01 00:00", "2024-12-31 00:00", "2022-12-31 00:00", "2023-12-31 00:00"},
        // The night the clock changes is a day like the others.
        {"2024-10-27 00:00", "2024-10-27 00:00", "2024-10-26 00:00", "2024-10-26 00:00"},
    };
    for (const auto &c : casi) {
        const auto [dal, al] = RiepilogoViolazioni::periodoPrecedente(at(c.dal), at(c.al));
        EXPECT_EQ(dal, at(c.dalPrec)) << c.dal;
        EXPECT_EQ(al, at(c.alPrec)) << c.dal;
    }
}

// The PDF: the title and totals, the chart (a bar a driver), then the table in the same order;
// the spreadsheet: the summary and the table as sheets, the chart none.
TEST_F(RiepilogoTest, thePdfAndTheSpreadsheet)
{
    RiepilogoViolazioni r;
    ASSERT_TRUE(prepara(r, three()));
    EXPECT_TRUE(textOverflows(rep.prepared()).isEmpty()) << textOverflows(rep.prepared()).join(u'\n').toStdString();
    const QString pdf = dir.filePath(QStringLiteral("riepilogo.pdf"));
    QString error;
    ASSERT_TRUE(writeReportPdf(rep, pdf, &error)) << error.toStdString();
    const QString text = pdfLayoutText(pdf).simplified();
    EXPECT_EQ(pdfPages(pdf).size(), 1);
    EXPECT_TRUE(text.contains(QStringLiteral("Riepilogo violazioni")));
    EXPECT_TRUE(text.contains(QStringLiteral("Periodo dal 04/03/2024 al 10/03/2024")));
    EXPECT_TRUE(text.contains(QStringLiteral("Periodo precedente dal 26/02/2024 al 03/03/2024")));
    EXPECT_TRUE(text.contains(QStringLiteral("Sanzioni € 1.586,00"))) << text.toStdString();
    // The chart first, a bar a driver by fines, then the table.
    const QRegularExpression order(QStringLiteral("Sanzioni per conducente .*Luca Verdi .*€ 988,00 .*Mario Rossi .*€ 494,00 "
                                                  ".*Anna Bianchi .*€ 104,00 .*Violazioni per conducente"));
    EXPECT_TRUE(order.match(text).hasMatch()) << text.toStdString();
    const QString second = text.mid(text.indexOf(QStringLiteral("Violazioni per conducente")));
    EXPECT_TRUE(second.contains(QStringLiteral("1 Luca Verdi I3000000000000 2 2 0 0 0 4 1 +3 € 988,00 8 43:20 03:00")))
        << second.toStdString();
    EXPECT_TRUE(second.contains(QStringLiteral("2 Mario Rossi I1000000000000 1 1 0 0 0 2 0 +2 € 494,00 4 39:10 04:00")));
    EXPECT_TRUE(second.contains(QStringLiteral("3 Anna Bianchi I2000000000000 0 0 0 0 2 2 2 = € 104,00 0 35:00 05:00")));
    EXPECT_TRUE(second.contains(QStringLiteral("Totale 3 3 0 0 2 8 3 € 1.586,00 12 117:30 12:00"))) << second.toStdString();

    const QString xlsx = dir.filePath(QStringLiteral("riepilogo.xlsx"));
    ASSERT_TRUE(writeReportXlsx(rep, xlsx, &error)) << error.toStdString();
    EXPECT_EQ(xlsxreader::sheetNames(xlsx), QStringList({"Riepilogo", "Conducenti"}));
    const Sheet table = readSheet(xlsx, QStringLiteral("Conducenti"));
    EXPECT_EQ(table.texts(2).mid(0, 3), QStringList({"N.", "Conducente", "Carta"}));
    EXPECT_EQ(table.texts(3).mid(1, 2), QStringList({"Luca Verdi", "I3000000000000"}));
    EXPECT_EQ(table.texts(5).value(1), QStringLiteral("Anna Bianchi"));
    // Numbers stay numbers: the fines as euro, the counts as whole numbers.
    const auto cell = [&](int column) {
        for (const SheetCell &c : table.rows[2])
            if (c.column() == column)
                return c;
        return SheetCell();
    };
    EXPECT_FALSE(cell(11).isText);
    EXPECT_EQ(cell(11).number(), 988.0);
    EXPECT_FALSE(cell(8).isText);
    EXPECT_EQ(cell(8).number(), 4.0);
}

// The command line: the report of every driver and its lines in the report's order; the
// figures as JSON lines, one per driver as each ends, the same with one worker or several.
TEST(RiepilogoCommands, theReportAndTheSummaryLines)
{
    const TUser saved = ActiveUser;
    FleetArchiveFixture a;
    ASSERT_TRUE(a.tdm->createAdminAccount(QStringLiteral("a-test-password")));
    a.tdm->DataModuleDestroy(); // the program opens the archive itself
    ActiveUser = saved;
    QTemporaryDir out;
    ASSERT_EQ(runProgram({"--archive", a.path, "settings", "FUSOORARIO=0", "ORALEGALE=N"}).code, 0);
    const QStringList period = {"--from", "04/03/2024", "--to", "10/03/2024"};

    const QString pdf = out.filePath(QStringLiteral("riepilogo.pdf"));
    ProgramRun r = runProgram(QStringList{"--archive", a.path, "report", "riepilogo-violazioni", "--driver", "1", "--driver",
                                          "I2000000000000", "--driver", "3"} +
                              period + QStringList{"--out", pdf});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.toStdString(),
              QStringLiteral("%1: 1 pages, 3 drivers\n"
                             "1. I3000000000000 Luca Verdi: 4 infringements, 988.00 euro, 8 points; previous period 1 (+3)\n"
                             "2. I1000000000000 Mario Rossi: 2 infringements, 494.00 euro, 4 points; previous period 0 (+2)\n"
                             "3. I2000000000000 Anna Bianchi: 2 infringements, 104.00 euro, 0 points; previous period 2 (=)\n")
                  .arg(pdf)
                  .toStdString());
    EXPECT_EQ(pdfPages(pdf).size(), 1);

    std::map<int, QJsonObject> byDriver[2];
    for (int i = 0; i < 2; ++i) {
        r = runProgram(QStringList{"--archive", a.path, "analyse", "--all", "--summary", "--workers", i ? "3" : "1"} + period);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 4) << r.out.toStdString(); // driver 4 too, without activity
        for (const QString &line : lines) {
            QJsonParseError e;
            const QJsonObject o = QJsonDocument::fromJson(line.toUtf8(), &e).object();
            ASSERT_EQ(e.error, QJsonParseError::NoError) << line.toStdString();
            byDriver[i][o.value(QStringLiteral("driver")).toObject().value(QStringLiteral("id")).toInt()] = o;
        }
    }
    EXPECT_EQ(byDriver[0], byDriver[1]);
    const QJsonObject verdi = byDriver[0][3];
    EXPECT_EQ(verdi.value(QStringLiteral("completed")).toBool(), true);
    EXPECT_EQ(verdi.value(QStringLiteral("fineCents")).toInt(), 98800);
    EXPECT_EQ(verdi.value(QStringLiteral("points")).toInt(), 8);
    EXPECT_EQ(verdi.value(QStringLiteral("drivingMinutes")).toInt(), 2600);
    EXPECT_EQ(verdi.value(QStringLiteral("workMinutes")).toInt(), 180);
    EXPECT_EQ(verdi.value(QStringLiteral("from")).toString(), QStringLiteral("2024-03-04T00:00:00"));
    EXPECT_EQ(verdi.value(QStringLiteral("driver")).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Luca Verdi"));
    const QJsonObject counts = verdi.value(QStringLiteral("counts")).toObject();
    EXPECT_EQ(counts.keys().size(), 13);
    EXPECT_EQ(counts.value(QStringLiteral("N261")).toInt(), 2);
    EXPECT_EQ(counts.value(QStringLiteral("N27")).toInt(), 2);
    EXPECT_EQ(counts.value(QStringLiteral("NTOT")).toInt(), 4);
    const QJsonObject neri = byDriver[0][4];
    EXPECT_EQ(neri.value(QStringLiteral("activityInPeriod")).toBool(true), false);
    EXPECT_EQ(neri.value(QStringLiteral("counts")).toObject().value(QStringLiteral("NTOT")).toInt(-1), 0);

    const struct {
        QStringList args;
        int code;
    } usage[] = {
        {{"report", "riepilogo-violazioni", "--all", "--from", "04/03/2024", "--out", pdf}, 2},           // no --to
        {{"report", "riepilogo-violazioni", "--from", "04/03/2024", "--to", "10/03/2024", "--out", pdf}, 2}, // no driver
        {{"report", "riepilogo-violazioni", "--all", "--from", "10/03/2024", "--to", "04/03/2024", "--out", pdf}, 2},
        {{"report", "riepilogo-violazioni", "--all", "--from", "04/03/2024", "--to", "10/03/2024", "--out", "x.txt"}, 2},
        {{"report", "riepilogo-violazioni", "--driver", "99", "--from", "04/03/2024", "--to", "10/03/2024", "--out", pdf}, 2},
        {{"analyse", "--all", "--summary", "--from", "04/03/2024", "--timeline"}, 2},
        {{"analyse", "--all", "--summary", "--from", "04/03/2024", "--workers", "0"}, 2},
        {{"analyse", "--summary", "--from", "04/03/2024"}, 2},
    };
    for (const auto &u : usage)
        EXPECT_EQ(runProgram(QStringList{"--archive", a.path} + u.args).code, u.code) << u.args.join(u' ').toStdString();
}

} // namespace
