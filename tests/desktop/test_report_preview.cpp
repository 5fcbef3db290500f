// The preview window over the example template: navigation, zoom, find, print and save.

#include "TestSupport.h"
#include "archive/TUser.h"
#include "core/AppPaths.h"
#include "core/Interaction.h"
#include "core/MemTable.h"
#include "desktop/ReportPageView.h"
#include "desktop/TfrmPreview.h"
#include "reports/ReportEngine.h"
#include "reports/ReportFunctions.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QScrollArea>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

// The report is prepared once, in initTestCase, and shared by the tests. Each test opens its own
// TfrmPreview on it, so the current page, zoom and search position start afresh.
class TestReportPreview : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // ActiveUser is global; the copy is put back in cleanupTestCase.
        m_savedUser = ActiveUser;
        ActiveUser.RagSoc = QStringLiteral("Autotrasporti Esempio Srl");
        ActiveUser.Indirizzo = QStringLiteral("Via dei Mille 12");
        ActiveUser.Citta = QStringLiteral("40121 Bologna (BO)");
        ActiveUser.ReportFooter = QStringLiteral("Documento generato da Cronarca");
        setWorkdir(binDir());
        installReportFunctions(m_rep);
        const char *const names[] = {"Guida", "Lavoro", "Disponibilità", "Interruzione/Riposo"};
        // 12 days of 8 rows give 96 rows, appended in day order from 2 to 13 May, the same period
        // as DAL and AL below. Names rotate and minutes stay between 15 and 184: the last row (d =
        // 11, a = 7) is name 18 % 4 = 2, "Disponibilità", with 15 + 380 % 170 = 55 minutes.
        for (int d = 0; d < 12; ++d)
            for (int a = 0; a < 8; ++a)
                m_table.append({TDateTime::fromDate(2024, 5, 2 + d), QString::fromUtf8(names[(a + d) % 4]), 15 + (a * 37 + d * 11) % 170});
        m_rep.setDataset(QStringLiteral("Attivita"), m_table);
        m_rep.setVariable(QStringLiteral("DAL"), QStringLiteral("02/05/2024"));
        m_rep.setVariable(QStringLiteral("AL"), QStringLiteral("13/05/2024"));
        ScriptedInteraction ui;
        // Catches what the engine says while loading, so that a failure message can show the
        // reason.
        ScopedInteraction guard(&ui);
        QVERIFY2(m_rep.loadTemplate(QStringLiteral("Esempio")), qPrintable(ui.texts().join(u'\n')));
        QVERIFY(m_rep.prepareReport());
        // The print test asks for pages 2 to 3, so fewer than three pages would make it
        // meaningless.
        QVERIFY(m_rep.prepared().pageCount() >= 3);
    }

    void cleanupTestCase()
    {
        ActiveUser = m_savedUser;
        setWorkdir(QString());
    }

    void navigatesThePages()
    {
        TfrmPreview w(m_rep);
        w.show();
        const int n = m_rep.prepared().pageCount();
        QCOMPARE(w.currentPage(), 1);
        QCOMPARE(w.lblPages->text(), QStringLiteral("di %1").arg(n));
        QVERIFY(!w.btnPrior->isEnabled());
        QVERIFY(w.btnNext->isEnabled());
        QTest::mouseClick(w.btnNext, Qt::LeftButton);
        QCOMPARE(w.currentPage(), 2);
        QCOMPARE(w.edPage->value(), 2);
        QTest::mouseClick(w.btnLast, Qt::LeftButton);
        QCOMPARE(w.currentPage(), n);
        QVERIFY(!w.btnNext->isEnabled());
        // The key goes to the window itself, not to the page view or the page box.
        QTest::keyClick(&w, Qt::Key_PageUp);
        QCOMPARE(w.currentPage(), n - 1);
        // The other direction of the link checked above: here the box moves the page.
        w.edPage->setValue(1);
        QCOMPARE(w.currentPage(), 1);
        // A page beyond the end is brought back to the last one, not refused.
        w.goToPage(n + 5);
        QCOMPARE(w.currentPage(), n);
    }

    void zoomsThePage()
    {
        TfrmPreview w(m_rep);
        w.show();
        // Entries are found by their visible text, so renaming one in the window breaks this
        // lookup.
        w.cbZoom->setCurrentIndex(w.cbZoom->findText(QStringLiteral("100%")));
        const QSize at100 = w.pageView->size();
        w.cbZoom->setCurrentIndex(w.cbZoom->findText(QStringLiteral("200%")));
        QCOMPARE(w.zoom(), 2.0);
        // Twice the width at 100%, give or take 10 pixels, because the view need not scale to the
        // exact pixel.
        QVERIFY(qAbs(w.pageView->width() - 2 * at100.width()) <= 10);
        w.cbZoom->setCurrentIndex(w.cbZoom->findText(QStringLiteral("Pagina intera")));
        QVERIFY(w.pageView->height() <= w.scroll->contentsRect().height());
    }

    void findsTextAcrossPages()
    {
        ScriptedInteraction ui;
        ScopedInteraction guard(&ui);
        TfrmPreview w(m_rep);
        w.show();
        QTest::keyClicks(w.edFind, QStringLiteral("13/05/2024"));
        // Return in the box runs the search, which starts on the first page.
        QTest::keyClick(w.edFind, Qt::Key_Return);
        QCOMPARE(w.currentPage(), 1); // the period in the title
        // The same text again goes on from the last hit instead of finding the title once more.
        QVERIFY(w.findNext(QStringLiteral("13/05/2024")));
        QVERIFY(w.currentPage() > 1); // the last day's group header
        // Written in lower case on purpose: the report has "Autotrasporti", so case must not
        // matter.
        QVERIFY(w.findNext(QStringLiteral("autotrasporti")));
        QVERIFY(!w.findNext(QStringLiteral("non c'è")));
        // The whole list is compared, which also shows that the successful searches above said
        // nothing.
        QCOMPARE(ui.texts(ScriptedInteraction::Kind::Information), QStringList{QStringLiteral("Il testo \"non c'è\" non è stato trovato.")});
    }

    void printsAndSaves()
    {
        QTemporaryDir dir;
        ScriptedInteraction ui;
        ScopedInteraction guard(&ui);
        TfrmPreview w(m_rep);
        QPrinter printer(QPrinter::HighResolution);
        // PDF output to a file keeps the test independent of installed printers.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("stampa.pdf")));
        QVERIFY(w.printTo(printer, 2, 3));
        QVERIFY(readWholeFile(dir.filePath(QStringLiteral("stampa.pdf"))).startsWith("%PDF"));
        // Queued without an extension; the file read below is copia.pdf, so the command has to add
        // it. The Excel path further down already has its own.
        ui.queuePath(dir.filePath(QStringLiteral("copia")));
        QTest::mouseClick(w.btnPdf, Qt::LeftButton);
        QVERIFY(readWholeFile(dir.filePath(QStringLiteral("copia.pdf"))).startsWith("%PDF"));
        ui.queuePath(dir.filePath(QStringLiteral("copia.xlsx")));
        QTest::mouseClick(w.btnExcel, Qt::LeftButton);
        // An xlsx file is a ZIP archive, and those begin with "PK".
        QVERIFY(readWholeFile(dir.filePath(QStringLiteral("copia.xlsx"))).startsWith("PK"));
        // Both queued paths are used up, so the scripted choice returns none, as if the user had
        // cancelled.
        QTest::mouseClick(w.btnPdf, Qt::LeftButton); // cancelled: nothing written, nothing said
        QVERIFY(ui.texts(ScriptedInteraction::Kind::Warning).isEmpty());
    }

    void emptyReportDisablesTheCommands()
    {
        // An engine without template or prepared pages: the window must open on it all the same,
        // with zero pages.
        ReportEngine empty;
        TfrmPreview w(empty);
        w.show();
        QCOMPARE(w.pageCount(), 0);
        QVERIFY(!w.btnPrint->isEnabled());
        QVERIFY(!w.btnNext->isEnabled());
        QVERIFY(!w.findNext(QStringLiteral("x")));
    }

    // The README's picture: with CRONARCA_PREVIEW_SHOT set, the window is saved there.
    void screenshotWhenAsked()
    {
        const QString shot = qEnvironmentVariable("CRONARCA_PREVIEW_SHOT");
        if (shot.isEmpty())
            QSKIP("CRONARCA_PREVIEW_SHOT not set");
        TfrmPreview w(m_rep);
        w.resize(1000, 860);
        w.show();
        w.cbZoom->setCurrentIndex(w.cbZoom->findText(QStringLiteral("Larghezza pagina")));
        // Typing only fills the box for the picture; the call below does the search.
        QTest::keyClicks(w.edFind, QStringLiteral("Guida"));
        QVERIFY(w.findNext(QStringLiteral("Guida")));
        QTest::qWait(100); // the scroll area settles on the fitted page
        QVERIFY(w.grab().save(shot));
    }

private:
    TUser m_savedUser;
    ReportEngine m_rep;
    // The rows appended in initTestCase give their values in this column order.
    MemTable m_table{QStringLiteral("mtAttivita"),
                     {{QStringLiteral("GIORNO"), MemTable::Type::DateTime},
                      {QStringLiteral("ATTIVITA"), MemTable::Type::Text},
                      {QStringLiteral("MINUTI"), MemTable::Type::Int}}};
};

QTEST_MAIN(TestReportPreview)
#include "test_report_preview.moc"
