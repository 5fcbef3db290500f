// The infringement report of a driver from a real archive: the analysis, the sections, the
// review's corrections and the pages, read back from the PDF and the spreadsheet; the command
// line and the driver dialog's outputs; the preview's picture for the documentation on request.

#include "ReportTestSupport.h"
#include "XlsxReader.h"
#include "CheckFixture.h"
#include "TestSupport.h"

#include "archive/TUser.h"
#include "core/AppPaths.h"
#include "core/Interaction.h"
#include "desktop/TdlgSelectItemsViolazioni.h"
#include "desktop/TdlgViolazioniConducente.h"
#include "desktop/TfrmPreview.h"
#include "desktop/TurquoiseGray.h"
#include "reports/PagePainter.h"
#include "reports/ReportFunctions.h"
#include "reports/ReportViolazioni.h"
#include "reports/XlsxExport.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>

namespace {
// Whitespace collapsed: pdftotext spaces words by their positions on the page.
QString flat(const QString &s) { return s.simplified(); }

// The PDF's text as laid out, flattened.
QString pdfText(const QString &path) { return flat(pdfLayoutText(path)); }

// Monday: a 4 h 31 stretch of driving (continuous driving), a rest started late; Tuesday a
// working morning; Wednesday unknown up to the download (an unrecorded period); Tuesday
// without a country entered.
const char *const fixtureSteps = "W60 D271 R45 D270 W285 R660 W60 R600";

class ViolazioniReport : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        savedUser = ActiveUser;
        archive = std::make_unique<CheckArchive>();
        archive->write(at("2024-03-04 06:00"), QString::fromLatin1(fixtureSteps));
        archive->place(at("2024-03-04 06:00"), 0);
        archive->place(at("2024-03-04 21:30"), 1);
        // One card event and one fault inside the period, one event long before it.
        for (const char *sql : {"INSERT INTO DRIVER_EVENTS (DRIVERS_ID, EVENT_ID, BEGIN_TIME, END_TIME) "
                                "VALUES (1, 18, '2024-03-05 10:00:00', '2024-03-05 10:07:00')",
                                "INSERT INTO DRIVER_FAULTS (DRIVERS_ID, FAULT_TYPE, BEGIN_TIME, END_TIME) "
                                "VALUES (1, 49, '2024-03-05 11:00:00', '2024-03-05 11:20:00')",
                                "INSERT INTO DRIVER_EVENTS (DRIVERS_ID, EVENT_ID, BEGIN_TIME, END_TIME) "
                                "VALUES (1, 18, '2023-01-09 10:00:00', '2023-01-09 10:07:00')"})
            archive->tdm->creaQuery(QString::fromLatin1(sql))->execute();
        archive->tdm->creaQuery(QStringLiteral("INSERT INTO DRIVERS (DRIVERS_ID, FIRST_NAME, SURNAME, DRIVER_IDENTIFICATION) "
                                               "VALUES (2, 'Luca', 'Bianchi', 'I2000000000000')"))
            ->execute();
        archive->tdm->Transaction1().commitRetaining();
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

    static ReportViolazioniInput input(bool reset = true)
    {
        ReportViolazioniInput in;
        in.drvId = 1;
        in.cardId = QStringLiteral("I100000000000000");
        in.driver = QStringLiteral("Rossi Mario");
        in.dal = at("2024-03-04 00:00");
        in.ldown = at("2024-03-07 12:00");
        in.cardExpire = at("2028-05-31 00:00");
        in.reset = reset;
        return in;
    }

    // Prepares the report and writes it as PDF; the text of all pages, flattened.
    QString preparedText(const RevisioneViolazioni &review = {}, bool reset = true)
    {
        bool stop = false;
        QString failure;
        EXPECT_TRUE(reportViolazioni(engine, tables, eventi, input(reset), stop, review, rep, &failure))
            << failure.toStdString();
        EXPECT_FALSE(stop);
        const QString pdf = dir.filePath(QStringLiteral("violazioni.pdf"));
        EXPECT_TRUE(writeReportPdf(rep.prepared(), pdf));
        return pdfText(pdf);
    }

    inline static std::unique_ptr<CheckArchive> archive;
    inline static TUser savedUser;
    QTemporaryDir dir;
    ReportEngine rep;
    AnalysisEngine engine;
    TabelleViolazioni tables;
    MemTable eventi;
};

// Each section with rows prints its title and heading, each without rows prints neither.
void expectSectionsAsTables(const TabelleViolazioni &tables, const QString &text)
{
    for (const SezioneViolazioni &s : tables.sezioni()) {
        const bool shown = s.table->rowCount() > 0;
        // The titles of the subsections are their headings.
        const QString printed = flat(s.titleVar.isEmpty() ? s.heading : s.title);
        EXPECT_EQ(text.contains(printed), shown) << s.sigla.toStdString() << " rows " << s.table->rowCount();
        EXPECT_EQ(text.contains(flat(s.heading)), shown) << s.sigla.toStdString();
    }
}

QString euro(int64_t cents)
{
    return QStringLiteral("€ %1,%2").arg(cents / 100).arg(cents % 100, 2, 10, QChar(u'0'));
}

TEST_F(ViolazioniReport, printsEverySectionWithRowsFinesAndTotals)
{
    const QString text = preparedText();
    for (const char *sigla : {"7", "8_2", "MI", "19_1"})
        EXPECT_GT(tables.count(QString::fromLatin1(sigla)), 0) << sigla;
    expectSectionsAsTables(tables, text);

    // Header: company, driver, card, period (open end), counts.
    for (const char *s : {"Autotrasporti Esempio Srl", "Via dei Mille 12", "40121 Bologna (BO)", "Rossi Mario",
                          "I100000000000000", "31/05/2028", "dal 04/03/2024 al ...............",
                          "Documento generato da Cronarca", "Pagina 1 di"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s;
    // The rows: the late rest with its expected start, its delay and fine; the unrecorded day.
    const MemTable &late = tables.mtArt8_2;
    ASSERT_EQ(late.rowCount(), 1);
    const QString lateRow = QStringList{late.asText(0, late.fieldIndex(QStringLiteral("Inizio"))),
                                        late.asText(0, late.fieldIndex(QStringLiteral("Fine"))),
                                        late.asText(0, late.fieldIndex(QStringLiteral("Norma"))),
                                        QStringLiteral("00:%1").arg(late.asInt(0, late.fieldIndex(QStringLiteral("Differenza"))))}
                                .join(u' ');
    EXPECT_TRUE(text.contains(lateRow + QStringLiteral(" No € 218,00"))) << lateRow.toStdString() << "\n" << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("06/03/2024 00:00 07/03/2024 00:00 24:00 € 52,00")));
    const MemTable &art7 = tables.mtArt7;
    for (int r = 0; r < art7.rowCount(); ++r) {
        EXPECT_TRUE(text.contains(art7.asText(r, art7.fieldIndex(QStringLiteral("DurataHM")))));
        EXPECT_TRUE(text.contains(euro(std::llround(art7.asDouble(r, art7.fieldIndex(QStringLiteral("Sanzione"))) * 100))));
    }
    // The card's events and faults of the period, by start time.
    EXPECT_EQ(eventi.rowCount(), 2);
    const qsizetype ev = text.indexOf(QStringLiteral("Eventi e anomalie registrati sulla carta"));
    ASSERT_GE(ev, 0);
    qsizetype at = ev;
    for (const char *piece : {"Evento 18 - Anomalie relative a tentativi di violazione della sicurezza", "05/03/2024 10:00 05/03/2024 10:07",
                              "Anomalia 49 - Guasti dell'apparecchio di controllo", "05/03/2024 11:00 05/03/2024 11:20"}) {
        const qsizetype next = text.indexOf(QString::fromUtf8(piece), at);
        EXPECT_GT(next, at) << piece << "\n" << text.toStdString();
        at = std::max(at, next);
    }
    EXPECT_FALSE(text.contains(QStringLiteral("09/01/2023")));
    // Totals: count, fines and points of every row.
    EXPECT_TRUE(text.contains(QStringLiteral("Totale violazioni %1").arg(tables.totale())));
    EXPECT_TRUE(text.contains(QStringLiteral("Totale punti %1").arg(tables.totalePunti())));
    EXPECT_TRUE(text.contains(QStringLiteral("Totale sanzioni ") + euro(tables.totaleSanzioni()))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("2.8.2 riposo giornaliero ritardato %1").arg(tables.count(QStringLiteral("8_2")))));
    EXPECT_TRUE(tables.attivitaRegistrata());
    EXPECT_FALSE(text.contains(QStringLiteral("Nessuna attività registrata nel periodo")));
}

// A period without any recorded activity of the driver (after the latest download, or before
// the first day on the card) is said to be so, not passed off as a clean record.
TEST_F(ViolazioniReport, aPeriodWithoutActivityIsSaidToBeSo)
{
    const struct {
        const char *dal, *al;
    } periods[] = {{"2024-03-10 00:00", nullptr}, {"2024-03-10 00:00", "2024-03-20 00:00"}, {"2024-02-01 00:00", "2024-02-29 00:00"}};
    for (const auto &p : periods) {
        SCOPED_TRACE(p.dal);
        ReportViolazioniInput in = input();
        in.dal = at(p.dal);
        in.al = p.al ? at(p.al) : TDateTime();
        bool stop = false;
        ASSERT_TRUE(reportViolazioni(engine, tables, eventi, in, stop, {}, rep));
        EXPECT_FALSE(tables.attivitaRegistrata());
        const QString pdf = dir.filePath(QStringLiteral("vuoto.pdf"));
        ASSERT_TRUE(writeReportPdf(rep.prepared(), pdf));
        const QString text = pdfText(pdf);
        EXPECT_TRUE(text.contains(QStringLiteral("Violazioni 0 Nessuna attività registrata nel periodo"))) << text.toStdString();
        const QString shot = qEnvironmentVariable("CRONARCA_VIOLAZIONI_SHOT");
        if (!shot.isEmpty() && !p.al)
            QFile::copy(pdf, shot + QStringLiteral("/senza-attivita.pdf"));
    }
}

// Card events and faults print in local time, as every other time of the report, and are taken
// by their local start: one hour east of UTC, an event stored at 23:30 UTC of the day before
// the period falls on its first day, one stored at 23:10 UTC of its last day falls after it.
TEST_F(ViolazioniReport, cardEventsInLocalTime)
{
    for (const char *sql : {"INSERT INTO DRIVERS (DRIVERS_ID, FIRST_NAME, SURNAME, DRIVER_IDENTIFICATION) "
                            "VALUES (3, 'Anna', 'Verdi', 'I3000000000000')",
                            "INSERT INTO DRIVER_EVENTS (DRIVERS_ID, EVENT_ID, BEGIN_TIME, END_TIME) "
                            "VALUES (3, 18, '2024-03-03 22:30:00', '2024-03-03 22:40:00')",
                            "INSERT INTO DRIVER_EVENTS (DRIVERS_ID, EVENT_ID, BEGIN_TIME, END_TIME) "
                            "VALUES (3, 18, '2024-03-03 23:30:00', '2024-03-03 23:45:00')",
                            "INSERT INTO DRIVER_FAULTS (DRIVERS_ID, FAULT_TYPE, BEGIN_TIME, END_TIME) "
                            "VALUES (3, 49, '2024-03-05 22:59:00', '2024-03-05 23:05:00')",
                            "INSERT INTO DRIVER_FAULTS (DRIVERS_ID, FAULT_TYPE, BEGIN_TIME, END_TIME) "
                            "VALUES (3, 49, '2024-03-05 23:10:00', '2024-03-05 23:20:00')"})
        archive->tdm->creaQuery(QString::fromLatin1(sql))->execute();
    ActiveUser.FusoOrario = 1;
    ReportViolazioniInput in = input();
    in.drvId = 3;
    in.al = at("2024-03-05 00:00");
    bool stop = false;
    const bool prepared = reportViolazioni(engine, tables, eventi, in, stop, {}, rep);
    ActiveUser.FusoOrario = 0;
    for (const char *sql : {"DELETE FROM DRIVER_EVENTS WHERE DRIVERS_ID = 3", "DELETE FROM DRIVER_FAULTS WHERE DRIVERS_ID = 3",
                            "DELETE FROM DRIVERS WHERE DRIVERS_ID = 3"})
        archive->tdm->creaQuery(QString::fromLatin1(sql))->execute();
    ASSERT_TRUE(prepared);
    ASSERT_EQ(eventi.rowCount(), 2);
    EXPECT_EQ(eventi.asText(0, QStringLiteral("BEGIN_TIME")), QStringLiteral("04/03/2024 00:30"));
    EXPECT_EQ(eventi.asText(0, QStringLiteral("END_TIME")), QStringLiteral("04/03/2024 00:45"));
    EXPECT_EQ(eventi.asText(1, QStringLiteral("BEGIN_TIME")), QStringLiteral("05/03/2024 23:59"));
    const QString pdf = dir.filePath(QStringLiteral("eventi.pdf"));
    ASSERT_TRUE(writeReportPdf(rep.prepared(), pdf));
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("04/03/2024 00:30 04/03/2024 00:45"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("05/03/2024 23:59 06/03/2024 00:05"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("03/03/2024")));
    EXPECT_FALSE(text.contains(QStringLiteral("06/03/2024 00:10")));
}

// The fines total is the sum of the rows printed: every section's rows print, the reduced rests
// not allowed also when the review left their week out.
TEST_F(ViolazioniReport, finesTotalIsTheSumOfThePrintedRows)
{
    int cents = 1234;
    for (const SezioneViolazioni &s : tables.sezioni()) {
        if (s.sigla == u"8_4")
            continue; // its week removed, its rests kept
        MemTable &t = *s.table;
        const int r = t.appendRow();
        for (int f = 0; f < t.fieldCount(); ++f)
            if (t.field(f).type == MemTable::Type::DateTime)
                t.setValue(r, f, at("2024-03-05 10:00"));
        t.setValue(r, QStringLiteral("Abil"), 1);
        t.setValue(r, t.fieldIndex(QStringLiteral("Sanzione")) >= 0 ? QStringLiteral("Sanzione") : QStringLiteral("Importo"), cents / 100.0);
        cents += 10111;
    }
    ASSERT_TRUE(caricaReportViolazioni(tables, eventi, input(), rep));
    contaSezioniViolazioni(tables, rep);
    ASSERT_TRUE(rep.prepareReport());
    const QString pdf = dir.filePath(QStringLiteral("totale.pdf"));
    ASSERT_TRUE(writeReportPdf(rep.prepared(), pdf));
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(flat(tables.sezione(QStringLiteral("8_4_Extra"))->heading)));
    const qsizetype summary = text.indexOf(QStringLiteral("Totale sanzioni "));
    ASSERT_GE(summary, 0);
    const QRegularExpression amount(QStringLiteral("€ ([0-9.]+),([0-9]{2})"));
    int64_t printed = 0;
    int rows = 0;
    for (const QRegularExpressionMatch &m : amount.globalMatch(text.left(summary))) {
        printed += m.captured(1).remove(u'.').toLongLong() * 100 + m.captured(2).toLongLong();
        ++rows;
    }
    EXPECT_EQ(rows, int(tables.sezioni().size()) - 1);
    EXPECT_EQ(printed, tables.totaleSanzioni());
    const QRegularExpressionMatch total = amount.match(text, summary);
    ASSERT_TRUE(total.hasMatch());
    EXPECT_EQ(total.captured(1).remove(u'.').toLongLong() * 100 + total.captured(2).toLongLong(), printed);
}

// A long name fits the running header of every page on one line, and the title's box.
TEST_F(ViolazioniReport, longNamesStayWholeInTheHeaders)
{
    const QString name = QStringLiteral("GIANFRANCESCO MARIA ALESSANDRO DELLA ROVERE DI MONTEBELLO");
    ReportViolazioniInput in = input();
    in.driver = name;
    bool stop = false;
    ASSERT_TRUE(reportViolazioni(engine, tables, eventi, in, stop, {}, rep));
    const QStringList cut = textOverflows(rep.prepared());
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
    const QString pdf = dir.filePath(QStringLiteral("nome.pdf"));
    ASSERT_TRUE(writeReportPdf(rep.prepared(), pdf));
    const QStringList lines = pdfLayoutText(pdf).split(u'\n');
    const QString header = QStringLiteral("Violazioni di %1 - dal 04/03/2024 al ...............").arg(name);
    const auto count = std::count_if(lines.begin(), lines.end(), [&](const QString &l) { return l.simplified().endsWith(header); });
    EXPECT_EQ(count, rep.prepared().pageCount()) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString &l) { return l.simplified().contains(QStringLiteral("Conducente ") + name); }));
    const QString shot = qEnvironmentVariable("CRONARCA_VIOLAZIONI_SHOT");
    if (!shot.isEmpty())
        QFile::copy(pdf, shot + QStringLiteral("/nome-lungo.pdf"));
}

// The review's outcomes: corrections applied hide what became empty and recount; a closed
// review prepares nothing and stops the batch; without rows there is no review at all.
TEST_F(ViolazioniReport, reviewCorrectionsAndCancelling)
{
    int shown = 0;
    const QString text = preparedText([&](TabelleViolazioni &t, const QString &driver) {
        ++shown;
        EXPECT_EQ(driver, QStringLiteral("Rossi Mario"));
        for (int r = 0; r < t.mtArt8_2.rowCount(); ++r)
            t.mtArt8_2.setValue(r, QStringLiteral("Abil"), 0);
        t.applicaCorrezioni();
        return EsitoRevisione::Applicata;
    });
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(tables.count(QStringLiteral("8_2")), 0);
    EXPECT_FALSE(text.contains(QStringLiteral("2.8.2 - Ritardato riposo giornaliero")));
    EXPECT_TRUE(text.contains(QStringLiteral("2.7 - Superamento dei tempi di guida continuati")));
    EXPECT_TRUE(text.contains(QStringLiteral("Totale violazioni %1").arg(tables.totale())));
    EXPECT_TRUE(text.contains(QStringLiteral("2.8.2 riposo giornaliero ritardato 0")));

    bool stop = false;
    rep.prepared().pages.clear();
    EXPECT_FALSE(reportViolazioni(engine, tables, eventi, input(), stop,
                                  [](TabelleViolazioni &, const QString &) { return EsitoRevisione::Annullata; }, rep));
    EXPECT_TRUE(stop);
    EXPECT_EQ(rep.prepared().pageCount(), 0);

    // A driver without activities: nothing to review, every section hidden.
    ReportViolazioniInput quiet = input();
    quiet.drvId = 2;
    quiet.ldown = TDateTime();
    shown = 0;
    ASSERT_TRUE(reportViolazioni(engine, tables, eventi, quiet, stop,
                                 [&](TabelleViolazioni &, const QString &) { ++shown; return EsitoRevisione::Ignorata; }, rep));
    EXPECT_EQ(shown, 0);
    EXPECT_FALSE(stop);
    const QString pdf = dir.filePath(QStringLiteral("quiet.pdf"));
    ASSERT_TRUE(writeReportPdf(rep.prepared(), pdf));
    const QString quietText = pdfText(pdf);
    EXPECT_TRUE(quietText.contains(QStringLiteral("Totale violazioni 0")));
    EXPECT_FALSE(quietText.contains(QStringLiteral("Eventi e anomalie")));
    expectSectionsAsTables(tables, quietText);
}

// A batch keeps the pages of the drivers before; a missing template stops with its name.
TEST_F(ViolazioniReport, accumulatesPagesAndNamesAMissingTemplate)
{
    preparedText();
    const int one = rep.prepared().pageCount();
    ASSERT_GT(one, 0);
    preparedText({}, false);
    EXPECT_EQ(rep.prepared().pageCount(), 2 * one);

    ScriptedInteraction ui;
    ScopedInteraction guard(&ui);
    setWorkdir(dir.path());
    bool stop = false;
    const bool prepared = reportViolazioni(engine, tables, eventi, input(), stop, {}, rep);
    setWorkdir(binDir());
    EXPECT_FALSE(prepared);
    EXPECT_EQ(rep.prepared().pageCount(), 0);
    EXPECT_TRUE(ui.texts().join(u'\n').contains(QStringLiteral("Violazioni.crr"))) << ui.texts().join(u'\n').toStdString();
}

// The spreadsheet has a sheet for each section with rows, the fines as numbers.
TEST_F(ViolazioniReport, spreadsheetHasTheRowsAndFines)
{
    preparedText();
    const QString xlsx = dir.filePath(QStringLiteral("violazioni.xlsx"));
    ASSERT_TRUE(writeReportXlsx(rep.prepared(), xlsx));
    const Sheet late = readSheet(xlsx, QStringLiteral("8_2"));
    EXPECT_EQ(late.texts(1).value(0).simplified(), tables.sezione(QStringLiteral("8_2"))->title.simplified());
    const int sanzione = int(late.texts(2).indexOf(QStringLiteral("Sanzione")));
    ASSERT_GE(sanzione, 0);
    EXPECT_EQ(late.row(3).at(size_t(sanzione)).number(), 218) << "the late rest's fine as a number";
    const Sheet unrecorded = readSheet(xlsx, QStringLiteral("MI"));
    EXPECT_EQ(unrecorded.texts(1).value(0), QStringLiteral("Mancati inserimenti manuali"));
    EXPECT_EQ(unrecorded.row(3).back().number(), 52);
}

// The driver dialog: a run enables the outputs, "Salva PDF" and "Salva Excel" write the
// prepared report under the name chosen.
TEST_F(ViolazioniReport, driverDialogSavesTheReport)
{
    ASSERT_TRUE(qobject_cast<QApplication *>(QCoreApplication::instance()));
    ScriptedInteraction ui;
    ScopedInteraction guard(&ui);
    const bool savedReview = SelectItemsViolazioni;
    SelectItemsViolazioni = false;
    TdlgViolazioniConducente dlg(engine);
    dlg.cbDriver->setCurrentIndex(dlg.cbDriver->findText(QStringLiteral("Rossi"), Qt::MatchStartsWith));
    ASSERT_GE(dlg.cbDriver->currentIndex(), 0);
    EXPECT_FALSE(dlg.btnSalvaPdf->isEnabled());
    dlg.edDal->setText(QStringLiteral("04/03/2024"));
    ASSERT_TRUE(dlg.Esegui()) << ui.texts().join(u'\n').toStdString();
    SelectItemsViolazioni = savedReview;
    EXPECT_TRUE(dlg.btnAnteprima->isEnabled());
    const QString pdf = dir.filePath(QStringLiteral("dialogo.pdf")), xlsx = dir.filePath(QStringLiteral("dialogo"));
    ui.queuePath(pdf);
    ASSERT_TRUE(dlg.SalvaPdf());
    EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("2.7 - Superamento dei tempi di guida continuati")));
    ui.queuePath(xlsx);
    ASSERT_TRUE(dlg.SalvaExcel());
    EXPECT_FALSE(zipMember(xlsx + QStringLiteral(".xlsx"), QStringLiteral("xl/worksheets/sheet1.xml")).isEmpty());
}

// The documentation's pictures: with CRONARCA_VIOLAZIONI_SHOT set to a folder, the preview
// window and the PDF are saved there.
TEST_F(ViolazioniReport, previewPictureWhenAsked)
{
    const QString shot = qEnvironmentVariable("CRONARCA_VIOLAZIONI_SHOT");
    if (shot.isEmpty())
        GTEST_SKIP() << "CRONARCA_VIOLAZIONI_SHOT not set";
    preparedText();
    ASSERT_TRUE(writeReportPdf(rep.prepared(), shot + QStringLiteral("/violazioni.pdf")));
    applyTurquoiseGray(*qApp); // the program's look
    TfrmPreview w(rep);
    w.resize(1000, 900);
    w.show();
    w.cbZoom->setCurrentIndex(w.cbZoom->findText(QStringLiteral("Larghezza pagina")));
    QTest::qWait(100);
    ASSERT_TRUE(w.grab().save(shot + QStringLiteral("/violazioni-preview.png")));
}

// A week with three extended driving days: the days not allowed print under the week's
// section, after its row, with the long title and heading in full.
class ViolazioniExtendedWeek : public ::testing::Test {};

TEST_F(ViolazioniExtendedWeek, daysNotAllowedFollowTheirWeek)
{
    CheckArchive a;
    a.write(at("2024-03-04 06:00"), QStringLiteral("D270 R45 D270 R45 D90 R720 D270 R45 D270 R45 D90 R720 D270 R45 D270 R45 D30 R780 "
                                                   "D270 R45 D270 R45 D30 R780 D270 R45 D270 R45 D30 R780"));
    setWorkdir(binDir());
    ReportEngine rep;
    installReportFunctions(rep);
    AnalysisEngine engine;
    TabelleViolazioni tables;
    MemTable eventi;
    ReportViolazioniInput in;
    in.drvId = 1;
    in.driver = QStringLiteral("Rossi Mario");
    in.dal = at("2024-03-04 00:00");
    in.al = at("2024-03-08 00:00");
    in.ldown = at("2024-03-11 12:00");
    bool stop = false;
    ASSERT_TRUE(reportViolazioni(engine, tables, eventi, in, stop, {}, rep));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("settimana.pdf"));
    ASSERT_TRUE(writeReportPdf(rep.prepared(), pdf));
    const QString text = pdfText(pdf);
    setWorkdir(QString());
    expectSectionsAsTables(tables, text);
    qsizetype at = -1;
    for (const QString &piece : {flat(tables.sezione(QStringLiteral("6_1"))->title), flat(tables.sezione(QStringLiteral("6_1_1"))->title),
                                 flat(tables.sezione(QStringLiteral("6_1_1"))->heading), QStringLiteral("04/03/2024 00:00 10/03/2024 00:00 3 2 1"),
                                 flat(tables.sezione(QStringLiteral("6_1_1_1"))->heading),
                                 QStringLiteral("08/03/2024 06:00 08/03/2024 17:00 09:30 09:00 00:30"),
                                 QStringLiteral("Mancati inserimenti paese")}) {
        const qsizetype next = text.indexOf(piece, at + 1);
        EXPECT_GT(next, at) << piece.toStdString() << "\n" << text.toStdString();
        at = std::max(at, next);
    }
    const QString shot = qEnvironmentVariable("CRONARCA_VIOLAZIONI_SHOT");
    if (!shot.isEmpty())
        QFile::copy(pdf, shot + QStringLiteral("/settimana.pdf"));
}

// The command line writes the report as PDF and as spreadsheet; usage errors and unknown
// drivers are told apart.
class ViolazioniCommand : public ::testing::Test {};

TEST_F(ViolazioniCommand, writesPdfAndSpreadsheet)
{
    CheckArchive a;
    a.write(at("2024-03-04 06:00"), QString::fromLatin1(fixtureSteps));
    ASSERT_TRUE(a.tdm->createAdminAccount(QStringLiteral("a-test-password")));
    a.tdm->DataModuleDestroy(); // the program opens the archive itself
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("v.pdf")), xlsx = out.filePath(QStringLiteral("v.xlsx"));
    const QStringList base = {"--archive", a.path, "report", "violazioni"};

    ProgramRun r = runProgram(base + QStringList{"--driver", "1", "--from", "04/03/2024", "--out", pdf});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("2.7 - Superamento dei tempi di guida continuati")));
    EXPECT_TRUE(text.contains(QStringLiteral("Mario Rossi")) || text.contains(QStringLiteral("Rossi Mario")));
    EXPECT_TRUE(text.contains(QStringLiteral("dal 04/03/2024 al ...............")));
    EXPECT_TRUE(text.contains(QStringLiteral("Totale sanzioni €")));

    r = runProgram(base + QStringList{"--driver", "I1000000000000", "--from", "04/03/2024", "--to", "06/03/2024", "--out", xlsx});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(readSheet(xlsx, QStringLiteral("7")).texts(1).value(0).contains(QStringLiteral("Superamento dei tempi di guida continuati")));

    const struct {
        QStringList args;
        int code;
    } failures[] = {
        {{"--driver", "99", "--from", "04/03/2024", "--out", pdf}, 2},
        {{"--driver", "1", "--out", pdf}, 2},
        {{"--driver", "1", "--from", "04/03/2024", "--out", out.filePath("v.txt")}, 2},
        {{"--driver", "1", "--from", "31/02/2024", "--out", pdf}, 2},
        {{"--driver", "1", "--from", "04/03/2024", "--out", out.filePath("missing/v.pdf")}, 1},
    };
    for (const auto &f : failures)
        EXPECT_EQ(runProgram(base + f.args).code, f.code) << f.args.join(u' ').toStdString();
    EXPECT_EQ(runProgram({"--archive", a.path, "report", "altro"}).code, 2);
}
} // namespace
