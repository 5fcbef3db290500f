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

// Drives a prepared report through each way out: shown as a temporary PDF or Excel file, saved
// under a given path, and, without the report engine, a grid model exported to a spreadsheet. The
// fixture installs a scripted user, a recording desktop and a fixed clock, so that messages,
// opened paths and time-based file names can be compared exactly. Report tests call prepare()
// first, run the outputs, then read the written files back and compare them with what the engine
// and the fixture data should give. Failure tests check the return value, the warning text and
// that nothing was opened.
class ReportOutputTest : public ReportFixture {
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        setDesktopService(&desktop);
    }
    void TearDown() override
    {
        // Unregistered while desktop still exists: the members are destroyed only after TearDown
        // returns, and the service was registered by address.
        setDesktopService(nullptr);
        ReportFixture::TearDown();
    }
    // Returns void because the ASSERT macros need it. A failed ASSERT leaves only this helper, not
    // the test that called it.
    void prepare()
    {
        ASSERT_TRUE(rep.loadTemplate(QStringLiteral("Completo")));
        ASSERT_TRUE(rep.prepareReport());
    }

    // Each guard takes the address of the object declared just before it. Members are destroyed in
    // reverse order, so the guard goes first and the object outlives it.
    ScriptedInteraction ui;
    ScopedInteraction uiGuard{&ui};
    RecordingDesktopService desktop;
    // The temporary names come from this moment: 2 May 2024 14:07 gives 02052024_1407. The 31
    // seconds do not appear in them, so every file shown in a test competes for the same name.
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
    // The second PDF finds its name taken and gets _2. The spreadsheet keeps the plain name,
    // because with its own extension it is still free.
    EXPECT_EQ(desktop.calls, QStringList({QStringLiteral("open ") + tmp + QStringLiteral("02052024_1407.pdf"),
                                          QStringLiteral("open ") + tmp + QStringLiteral("02052024_1407_2.pdf"),
                                          QStringLiteral("open ") + tmp + QStringLiteral("02052024_1407.xlsx")}));
    // mid(5) drops the five characters of "open " and leaves the path. The size limit catches a
    // file that was created but left nearly empty.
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
    // Compared with the engine's own page count rather than a fixed number, so a change to the
    // template or the trips does not break the test.
    EXPECT_EQ(info.value(QStringLiteral("Pages")).toInt(), rep.prepared().pageCount());
    EXPECT_TRUE(info.value(QStringLiteral("Page size")).contains(QStringLiteral("(A4)"))) << info.value(QStringLiteral("Page size")).toStdString();
    EXPECT_TRUE(pdfPages(pdf).value(0).contains(QStringLiteral("TITOLO RAPPORTO")));
}

TEST_F(ReportOutputTest, failedOutputsTellTheUser)
{
    prepare();
    // The parent folders do not exist, so opening the file fails with ENOENT, the reason expected
    // after the first two messages.
    const QString bad = folder(QStringLiteral("nessuna/cartella/file"));
    EXPECT_FALSE(mySaveReport(bad + QStringLiteral(".pdf"), rep));
    EXPECT_FALSE(mySaveReportExcel(bad + QStringLiteral(".xlsx"), rep));
    // A plain file takes the name of the temporary folder, so the folder cannot be created. No
    // report may be shown earlier in this test: the folder would then exist and this open would
    // fail.
    QFile blocker(folder(QStringLiteral("_tmpPdf")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    EXPECT_FALSE(myShowReport(rep));
    EXPECT_FALSE(myShowReportExcel(rep));
    // Each message, then the reason on its own line.
    const QString noFolder = u'\n' + systemError(ENOENT);
    const QString blocked = QStringLiteral("\nimpossibile creare la cartella ") + QDir::toNativeSeparators(folder(QStringLiteral("_tmpPdf")));
    // The whole list is compared in call order: save PDF, save Excel, show PDF, show Excel. An
    // extra or repeated warning fails too.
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
    // A failed load must also drop the report prepared above, otherwise the next two calls would
    // succeed with the old pages.
    EXPECT_FALSE(rep.loadTemplate(QStringLiteral("NonEsiste")));
    EXPECT_FALSE(rep.prepareReport());
    EXPECT_FALSE(myShowReport(rep)); // the previous report is not shown in its place
    EXPECT_TRUE(desktop.calls.isEmpty());
    QFile broken(folder(QStringLiteral("report/Rotto.crr")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The expression [HM( is never closed. It stands after two line breaks, hence the "riga 3"
    // expected in the warning.
    broken.write("<report>\n<page>\n<title height=\"5\"><text>[HM(</text></title>\n</page></report>");
    broken.close();
    EXPECT_FALSE(rep.loadTemplate(QStringLiteral("Rotto")));
    const QStringList warnings = ui.texts(ScriptedInteraction::Kind::Warning);
    // Four calls failed but only the two loads warn: preparing and showing without a template
    // return false silently.
    ASSERT_EQ(warnings.size(), 2);
    EXPECT_TRUE(warnings[0].contains(QDir::toNativeSeparators(folder(QStringLiteral("report/NonEsiste.crr"))))) << warnings[0].toStdString();
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("il file non esiste")));
    EXPECT_TRUE(warnings[1].contains(QStringLiteral("Rotto.crr"))) << warnings[1].toStdString();
    EXPECT_TRUE(warnings[1].contains(QStringLiteral("riga 3"))) << warnings[1].toStdString();
}

TEST_F(ReportOutputTest, spreadsheetHasATableForEachSectionWithTypedValues)
{
    prepare();
    const QString xlsx = folder(QStringLiteral("rapporto.xlsx"));
    ASSERT_TRUE(mySaveReportExcel(xlsx, rep));
    const std::vector<Sheet> sheets = readSheets(xlsx);
    // A sheet for each section printed: the empty one is left out, as on the pages; no line of
    // the title or summary has a label and a value, so there is no summary sheet.
    QStringList names;
    for (const Sheet &s : sheets)
        names << s.name;
    ASSERT_EQ(names, QStringList({"Viaggi", "Eventi"}));
    const Sheet &viaggi = sheets[0];
    EXPECT_EQ(viaggi.texts(1), QStringList{"COLONNE VIAGGI"});
    // Without captions in the header, the columns are named after what they show.
    EXPECT_EQ(viaggi.texts(2), QStringList({"CODICE", "GIORNO", "CONDUCENTE", "KM", "MULTA", "LINE"}));
    EXPECT_EQ(viaggi.frozenRows, 2);
    // One row per record in the order printed (group headers and subtotals are the sheet's to
    // make), the section footer last.
    ASSERT_EQ(viaggi.lastRow(), 2 + 3 * TripsPerDriver + 1);
    // Records start at row 3, under the title and the captions, so code 1 is in row 3 and reads
    // R001, padded to three digits.
    for (int code = 1; code <= 3 * TripsPerDriver; ++code)
        ASSERT_EQ(viaggi.texts(2 + code).value(0), QStringLiteral("R%1").arg(code, 3, 10, QChar(u'0')));
    // Row 5 is the third record, R003, which is why the distance is 103 and the line number 3.
    const std::vector<SheetCell> row = viaggi.row(5);
    ASSERT_EQ(row.size(), 6u);
    const SheetCell &day = row[1], &driver = row[2], &km = row[3], &fine = row[4], &line = row[5];
    // Dates and numbers must be stored as numbers with a display format; as text they could not be
    // summed or sorted in the spreadsheet.
    EXPECT_FALSE(day.isText);
    EXPECT_DOUBLE_EQ(day.number(), TDateTime::fromDate(2024, 5, 3).toDays()); // a date serial
    EXPECT_EQ(day.format, QStringLiteral("dd/mm/yyyy"));
    EXPECT_TRUE(driver.isText);
    EXPECT_EQ(driver.text, QStringLiteral("BIANCHI"));
    EXPECT_FALSE(km.isText);
    EXPECT_EQ(km.number(), 103);
    EXPECT_EQ(km.format, QStringLiteral("0"));
    EXPECT_FALSE(fine.isText);
    EXPECT_DOUBLE_EQ(fine.number(), 37.5);
    EXPECT_EQ(fine.format, QStringLiteral("#,##0.00"));
    EXPECT_EQ(line.number(), 3);
    EXPECT_TRUE(viaggi.texts(viaggi.lastRow()).value(0).startsWith(QStringLiteral("Totale viaggi: km %1 righe %2").arg(kmOf({})).arg(3 * TripsPerDriver)));

    const Sheet &eventi = sheets[1];
    // Its header is as wide as its one column: the column's caption; the title is the report's.
    EXPECT_EQ(eventi.texts(1), QStringList{"TITOLO RAPPORTO Trasporti Rossi Srl"});
    EXPECT_EQ(eventi.texts(2), QStringList{"COLONNE EVENTI"});
    EXPECT_EQ(eventi.texts(3), QStringList{"Evento Superamento di velocità"});
    EXPECT_EQ(eventi.lastRow(), 4);
}

TEST_F(ReportOutputTest, gridRowsAreExportedToTheChosenFile)
{
    // Columns but no rows: the export stops with an information message before asking for a path,
    // so none is queued.
    QStandardItemModel empty(0, 2);
    EXPECT_FALSE(saveToXls(empty));
    EXPECT_EQ(ui.texts(ScriptedInteraction::Kind::Information), QStringList{QStringLiteral("Non ci sono dati da esportare.")});

    QStandardItemModel grid(2, 4);
    grid.setHorizontalHeaderLabels({QStringLiteral("Conducente"), QStringLiteral("Nascosta"), QStringLiteral("Giorni"),
                                    QStringLiteral("Ultimo scarico")});
    // Values go in under EditRole with their own types, so the export can tell numbers and dates
    // from text. Cells (1,1) and (1,3) stay unset.
    const auto set = [&](int r, int c, const QVariant &v) { grid.setData(grid.index(r, c), v, Qt::EditRole); };
    set(0, 0, QStringLiteral("ANNA BIANCHI"));
    set(0, 1, QStringLiteral("x"));
    set(0, 2, 28);
    set(0, 3, QDate(2024, 5, 2));
    set(1, 0, QStringLiteral("PIERO VERDI"));
    set(1, 2, 2.5);
    ui.clear();
    // Answers are queued before the call, because saveToXls asks for them while it runs: first the
    // path, then whether to open the file.
    ui.queuePath(folder(QStringLiteral("griglia"))); // no extension given
    ui.queueAnswer(true);
    // The list picks model columns, so "Nascosta" (column 1) is left out and "Giorni" moves to the
    // second cell. The last argument becomes both the sheet's name and its first row.
    ASSERT_TRUE(saveToXls(grid, {0, 2, 3}, QStringLiteral("Elenco conducenti")));
    EXPECT_EQ(ui.texts(ScriptedInteraction::Kind::Question), QStringList{QStringLiteral("Si vuole aprire il file che è stato creato ?")});
    const QString file = folder(QStringLiteral("griglia.xlsx"));
    EXPECT_EQ(desktop.calls, QStringList{QStringLiteral("open ") + file});
    const Sheet sheet = readSheet(file);
    EXPECT_EQ(sheet.name, QStringLiteral("Elenco conducenti"));
    EXPECT_EQ(sheet.texts(1), QStringList{"Elenco conducenti"});
    EXPECT_EQ(sheet.texts(2), QStringList({"Conducente", "Giorni", "Ultimo scarico"}));
    EXPECT_EQ(sheet.frozenRows, 2);
    ASSERT_EQ(sheet.lastRow(), 4);
    const std::vector<SheetCell> anna = sheet.row(3), piero = sheet.row(4);
    ASSERT_EQ(anna.size(), 3u);
    EXPECT_EQ(anna[0].text, QStringLiteral("ANNA BIANCHI"));
    EXPECT_FALSE(anna[1].isText);
    EXPECT_EQ(anna[1].number(), 28);
    EXPECT_EQ(anna[1].format, QStringLiteral("0"));
    EXPECT_DOUBLE_EQ(anna[2].number(), TDateTime::fromDate(2024, 5, 2).toDays());
    EXPECT_EQ(anna[2].format, QStringLiteral("dd/mm/yyyy"));
    // The missing date at the end of the row gives no cell, so this row has two cells where the
    // other has three.
    ASSERT_EQ(piero.size(), 2u);
    EXPECT_DOUBLE_EQ(piero[1].number(), 2.5);

    // Cancelling the file choice writes nothing; answering no opens nothing.
    desktop.calls.clear();
    // With no path left in the queue, the file choice counts as cancelled.
    EXPECT_FALSE(saveToXls(grid));
    ui.queuePath(folder(QStringLiteral("altra.xlsx")));
    ui.queueAnswer(false);
    // Still true after the answer no: the result tells that the file was written, not that it was
    // opened.
    EXPECT_TRUE(saveToXls(grid));
    EXPECT_TRUE(QFileInfo::exists(folder(QStringLiteral("altra.xlsx"))));
    EXPECT_TRUE(desktop.calls.isEmpty());
}

} // namespace
