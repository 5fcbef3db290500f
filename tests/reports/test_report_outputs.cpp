// The outputs of a prepared report: temporary files shown through the desktop service, files
// saved under a name, the spreadsheet cells, the grid export and the messages of each.

#include "ReportFixture.h"
#include "XlsxReader.h"
#include "core/Clock.h"
#include "core/DesktopService.h"
#include "core/FileAccess.h"
#include "core/Interaction.h"
#include "reports/ReportOutputs.h"

#include <QFileInfo>
#include <QStandardItemModel>

#include <cerrno>

namespace {

class ReportOutputTest : public ReportFixture {
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        setDesktopService(&desktop);
    }
    void TearDown() override
    {
        setDesktopService(nullptr);
        ReportFixture::TearDown();
    }
    void prepare()
    {
        ASSERT_TRUE(rep.loadTemplate(QStringLiteral("Completo")));
        ASSERT_TRUE(rep.prepareReport());
    }

    ScriptedInteraction ui;
    ScopedInteraction uiGuard{&ui};
    RecordingDesktopService desktop;
    FixedClock clock{TDateTime::fromDateTime(2024, 5, 2, 14, 7, 31)};
    ScopedClock clockGuard{&clock};
};

TEST_F(ReportOutputTest, shownReportsGetTheirOwnTemporaryFilesWithinTheSameMinute)
{
    prepare();
    ASSERT_TRUE(myShowReport(rep));
    ASSERT_TRUE(myShowReport(rep));
    ASSERT_TRUE(myShowReportExcel(rep));
    const QString tmp = folder(QStringLiteral("_tmpPdf/"));
    EXPECT_EQ(desktop.calls, QStringList({QStringLiteral("open ") + tmp + QStringLiteral("02052024_1407.pdf"),
                                          QStringLiteral("open ") + tmp + QStringLiteral("02052024_1407_2.pdf"),
                                          QStringLiteral("open ") + tmp + QStringLiteral("02052024_1407.xlsx")}));
    for (const QString &call : desktop.calls)
        EXPECT_GT(QFileInfo(call.mid(5)).size(), 1000) << call.toStdString();
    EXPECT_TRUE(ui.log().empty());
}

TEST_F(ReportOutputTest, pdfCarriesTheDocumentInformationAndSelectableText)
{
    prepare();
    const QString pdf = folder(QStringLiteral("salvato.pdf"));
    ASSERT_TRUE(mySaveReport(pdf, rep));
    const auto info = pdfInfo(pdf);
    EXPECT_EQ(info.value(QStringLiteral("Title")), QStringLiteral("Cronarca Export"));
    EXPECT_EQ(info.value(QStringLiteral("Author")), QStringLiteral("Cronarca"));
    EXPECT_EQ(info.value(QStringLiteral("Creator")), QStringLiteral("Cronarca"));
    EXPECT_EQ(info.value(QStringLiteral("Subject")), QStringLiteral("Cronarca Export"));
    EXPECT_EQ(info.value(QStringLiteral("Pages")).toInt(), rep.prepared().pageCount());
    EXPECT_TRUE(info.value(QStringLiteral("Page size")).contains(QStringLiteral("(A4)"))) << info.value(QStringLiteral("Page size")).toStdString();
    EXPECT_TRUE(pdfPages(pdf).value(0).contains(QStringLiteral("TITOLO RAPPORTO")));
}

TEST_F(ReportOutputTest, failedOutputsTellTheUser)
{
    prepare();
    const QString bad = folder(QStringLiteral("nessuna/cartella/file"));
    EXPECT_FALSE(mySaveReport(bad + QStringLiteral(".pdf"), rep));
    EXPECT_FALSE(mySaveReportExcel(bad + QStringLiteral(".xlsx"), rep));
    QFile blocker(folder(QStringLiteral("_tmpPdf")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    EXPECT_FALSE(myShowReport(rep));
    EXPECT_FALSE(myShowReportExcel(rep));
    // Each message, then the reason on its own line.
    const QString noFolder = u'\n' + systemError(ENOENT);
    const QString blocked = QStringLiteral("\nimpossibile creare la cartella ") + QDir::toNativeSeparators(folder(QStringLiteral("_tmpPdf")));
    EXPECT_EQ(ui.texts(ScriptedInteraction::Kind::Warning),
              QStringList({QStringLiteral("Si è verificato un errore nella creazione del file PDF.") + noFolder,
                           QStringLiteral("Si è verificato un errore nella creazione del file Excel.") + noFolder,
                           QStringLiteral("Si è verificato un errore nella creazione del report.") + blocked,
                           QStringLiteral("Si è verificato un errore nella creazione del report.") + blocked}));
    EXPECT_TRUE(desktop.calls.isEmpty());
}

TEST_F(ReportOutputTest, aMissingOrBrokenTemplateStopsTheReportNamingTheFile)
{
    prepare();
    EXPECT_FALSE(rep.loadTemplate(QStringLiteral("NonEsiste")));
    EXPECT_FALSE(rep.prepareReport());
    EXPECT_FALSE(myShowReport(rep)); // the previous report is not shown in its place
    EXPECT_TRUE(desktop.calls.isEmpty());
    QFile broken(folder(QStringLiteral("report/Rotto.crr")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("<report>\n<page>\n<title height=\"5\"><text>[HM(</text></title>\n</page></report>");
    broken.close();
    EXPECT_FALSE(rep.loadTemplate(QStringLiteral("Rotto")));
    const QStringList warnings = ui.texts(ScriptedInteraction::Kind::Warning);
    ASSERT_EQ(warnings.size(), 2);
    EXPECT_TRUE(warnings[0].contains(QDir::toNativeSeparators(folder(QStringLiteral("report/NonEsiste.crr"))))) << warnings[0].toStdString();
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("il file non esiste")));
    EXPECT_TRUE(warnings[1].contains(QStringLiteral("Rotto.crr"))) << warnings[1].toStdString();
    EXPECT_TRUE(warnings[1].contains(QStringLiteral("riga 3"))) << warnings[1].toStdString();
}

TEST_F(ReportOutputTest, spreadsheetHasOneRowPerPrintedBandWithTypedValues)
{
    prepare();
    const QString xlsx = folder(QStringLiteral("rapporto.xlsx"));
    ASSERT_TRUE(mySaveReportExcel(xlsx, rep));
    const Sheet sheet = readSheet(xlsx);
    ASSERT_FALSE(sheet.rows.empty());
    for (int code = 1; code <= 3 * TripsPerDriver; ++code)
        ASSERT_TRUE(sheet.rowWithText(QStringLiteral("R%1").arg(code, 3, 10, QChar(u'0')))) << code;

    const auto *row = sheet.rowWithText(QStringLiteral("R003"));
    ASSERT_EQ(row->size(), 6u);
    const SheetCell &day = (*row)[1], &driver = (*row)[2], &km = (*row)[3], &fine = (*row)[4], &line = (*row)[5];
    EXPECT_FALSE(day.isText);
    EXPECT_DOUBLE_EQ(day.number(), TDateTime::fromDate(2024, 5, 3).toDays()); // a date serial
    EXPECT_GT(day.style, 0);
    EXPECT_TRUE(driver.isText);
    EXPECT_EQ(driver.text, QStringLiteral("BIANCHI"));
    EXPECT_FALSE(km.isText);
    EXPECT_EQ(km.number(), 103);
    EXPECT_FALSE(fine.isText);
    EXPECT_DOUBLE_EQ(fine.number(), 37.5);
    EXPECT_EQ(line.number(), 3);
    // Columns follow the page: the same field is in the same column on every row.
    EXPECT_EQ(km.ref.left(1), sheet.rowWithText(QStringLiteral("R120"))->at(3).ref.left(1));
    // Bands without rows of their own are there too, once; the repeated headers are not.
    int headers = 0;
    for (const auto &r : sheet.rows)
        for (const SheetCell &c : r)
            headers += c.isText && c.text == u"COLONNE VIAGGI";
    EXPECT_EQ(headers, 1);
    EXPECT_TRUE(sheet.rowWithText(QStringLiteral("Conducente: ROSSI")));
    EXPECT_TRUE(sheet.rowWithText(QStringLiteral("INTESTAZIONE PAGINA")));
    const QByteArray styles = zipMember(xlsx, QStringLiteral("xl/styles.xml"));
    EXPECT_TRUE(styles.contains("dd/mm/yyyy"));
    EXPECT_TRUE(styles.contains("#,##0.00"));
}

TEST_F(ReportOutputTest, gridRowsAreExportedToTheChosenFile)
{
    QStandardItemModel empty(0, 2);
    EXPECT_FALSE(saveToXls(empty));
    EXPECT_EQ(ui.texts(ScriptedInteraction::Kind::Information), QStringList{QStringLiteral("Non ci sono dati da esportare.")});

    QStandardItemModel grid(2, 4);
    grid.setHorizontalHeaderLabels({QStringLiteral("Conducente"), QStringLiteral("Nascosta"), QStringLiteral("Giorni"),
                                    QStringLiteral("Ultimo scarico")});
    const auto set = [&](int r, int c, const QVariant &v) { grid.setData(grid.index(r, c), v, Qt::EditRole); };
    set(0, 0, QStringLiteral("ANNA BIANCHI"));
    set(0, 1, QStringLiteral("x"));
    set(0, 2, 28);
    set(0, 3, QDate(2024, 5, 2));
    set(1, 0, QStringLiteral("PIERO VERDI"));
    set(1, 2, 2.5);
    ui.clear();
    ui.queuePath(folder(QStringLiteral("griglia"))); // no extension given
    ui.queueAnswer(true);
    ASSERT_TRUE(saveToXls(grid, {0, 2, 3}));
    EXPECT_EQ(ui.texts(ScriptedInteraction::Kind::Question), QStringList{QStringLiteral("Si vuole aprire il file che è stato creato ?")});
    const QString file = folder(QStringLiteral("griglia.xlsx"));
    EXPECT_EQ(desktop.calls, QStringList{QStringLiteral("open ") + file});
    const Sheet sheet = readSheet(file);
    ASSERT_EQ(sheet.rows.size(), 3u);
    ASSERT_EQ(sheet.rows[0].size(), 3u);
    EXPECT_EQ(sheet.rows[0][1].text, QStringLiteral("Giorni"));
    EXPECT_EQ(sheet.rows[1][0].text, QStringLiteral("ANNA BIANCHI"));
    EXPECT_FALSE(sheet.rows[1][1].isText);
    EXPECT_EQ(sheet.rows[1][1].number(), 28);
    EXPECT_DOUBLE_EQ(sheet.rows[1][2].number(), TDateTime::fromDate(2024, 5, 2).toDays());
    EXPECT_DOUBLE_EQ(sheet.rows[2][1].number(), 2.5);

    // Cancelling the file choice writes nothing; answering no opens nothing.
    desktop.calls.clear();
    EXPECT_FALSE(saveToXls(grid));
    ui.queuePath(folder(QStringLiteral("altra.xlsx")));
    ui.queueAnswer(false);
    EXPECT_TRUE(saveToXls(grid));
    EXPECT_TRUE(QFileInfo::exists(folder(QStringLiteral("altra.xlsx"))));
    EXPECT_TRUE(desktop.calls.isEmpty());
}

} // namespace
