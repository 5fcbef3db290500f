// "Rapporti conducenti" on a fixture archive: the drivers list on the grid layer, the print
// list (adding once, removing, emptying) and its precedence over the ticks, the period refused
// when "Al:" comes before "Dal:", the report type and the folder of separate files, and the
// main window's command. CRONARCA_SCREENSHOTS=folder keeps a picture for the README.

#include "../registers/RegisterFixture.h"
#include "TestSupport.h"

#include "core/AppPaths.h"
#include "core/Clock.h"
#include "core/DesktopService.h"
#include "core/Interaction.h"
#include "desktop/TurquoiseGray.h"
#include "desktop/MemTableModel.h"
#include "desktop/PeriodBox.h"
#include "desktop/TDataGrid.h"
#include "desktop/TdlgReportAttivita.h"
#include "desktop/TfrmMain.h"
#include "reports/ReportEngine.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
// All dates of the fixture are counted back from this instant, which is also the program's clock,
// so the row colours do not depend on the day the test runs.
const TDateTime Today = day(2024, 6, 28, 12, 0);

// Keeps the order of the subjects, because the order of the report is part of what the tests
// compare. These names put the first name first ("Bruno Neri"), unlike the print list ("Neri
// Bruno").
QStringList names(const std::vector<DriverSubject> &drivers)
{
    QStringList out;
    for (const DriverSubject &d : drivers)
        out << d.name();
    return out;
}
} // namespace

// The archive is built once and shared by the tests, which only read from it. Each test opens a
// dialog of its own, so ticks and print lists do not carry over.
class TestReportAttivitaDialog : public QObject {
    Q_OBJECT
private:
    // Held by pointer because its life must fit inside that of the services: made after they are
    // installed, destroyed before they are withdrawn.
    std::unique_ptr<RegisterArchive> archive;
    FixedClock clock{Today, Today};
    ScriptedInteraction ui;
    RecordingDesktopService desktop;
    // Keys given by the archive when the drivers are added; the tests find grid rows through them.
    int verdi = 0, neri = 0, ferrari = 0;

    // Gives each row of the print list as "NAME|IDENTIFY", in list order, so one comparison covers
    // content and order.
    QStringList listed(TdlgReportAttivita &d)
    {
        QStringList out;
        for (int r = 0; r < d.mtLista.rowCount(); ++r)
            out << d.mtLista.asText(r, QStringLiteral("NAME")) + u'|' + d.mtLista.asText(r, QStringLiteral("IDENTIFY"));
        return out;
    }
    // Goes through the key because the grid is sorted by surname: Verdi is added first but stands
    // in the last row.
    void tick(TdlgReportAttivita &d, int id) { d.QDrivers->setChecked(d.QDrivers->rowOfKey(id), true); }

private slots:
    void initTestCase()
    {
        // Clock, interaction, desktop service and work folder are in place before the archive is
        // created, so nothing built afterwards meets the real ones.
        setAppClock(&clock);
        setUserInteraction(&ui);
        setDesktopService(&desktop);
        setWorkdir(binDir());
        archive = std::make_unique<RegisterArchive>();
        using D = RegisterArchive::Driver;
        // The dates decide the row colours tested below: 30 days back (29 May) gives red, 25 days
        // back (3 June) orange, 2 days back no colour. "Sede Nord" is set for Verdi alone and
        // comes back at the front of his file names.
        verdi = archive->addDriver(D{"Verdi", "Carlo", "I3000000000001", Today.addDays(-25), "Sede Nord", "PA300001", {}});
        neri = archive->addDriver(D{"Neri", "Bruno", "I3000000000002", Today.addDays(-2), QString(), "PA300002", {}});
        ferrari = archive->addDriver(D{"Ferrari", "Elena", "I3000000000003", Today.addDays(-30), QString(), "PA300003", {}});
        // This key is not kept, since the driver gets no recorded days and serves the list, where
        // the name sorts first.
        archive->addDriver(D{"D'Angelo", "Rita", "I3000000000004", Today.addDays(-10), QString(), "PA300004", {}});
        // Records 3 to 7 June for three drivers, the same five days that the output test asks for.
        for (int id : {verdi, neri, ferrari})
            for (int d = 3; d <= 7; ++d)
                archive->addDay(id, day(2024, 6, d), {0, 3, 2, 3, 0});
    }

    void cleanupTestCase()
    {
        // The archive goes first, while the clock and the work folder it was built with are still
        // installed.
        archive.reset();
        setAppClock(nullptr);
        setUserInteraction(nullptr);
        setDesktopService(nullptr);
        setWorkdir(QString());
    }

    void init()
    {
        // The two recorders live for the whole run, so checks on the number of entries hold only
        // if each test starts with empty logs.
        ui.clear();
        desktop.calls.clear();
    }

    void opensWithTheDriversAndAnEmptyPrintList()
    {
        AnalysisEngine engine;
        TdlgReportAttivita d(engine);
        d.show();
        QCOMPARE(d.windowTitle(), QStringLiteral("Rapporti conducenti"));
        QCOMPARE(d.pages->tabText(0), QStringLiteral("Elenco conducenti"));
        QCOMPARE(d.pages->tabText(1), QStringLiteral("Lista di stampa"));
        QCOMPARE(d.pages->currentIndex(), 0);
        QStringList surnames;
        for (int r = 0; r < d.QDrivers->rowCount(); ++r)
            surnames << d.QDrivers->text(r, QStringLiteral("SURNAME"));
        QCOMPARE(surnames, QStringList({"D'Angelo", "Ferrari", "Neri", "Verdi"}));
        QStringList titles;
        // Starts at 1: the eight titles compared belong to the columns after the first.
        for (int c = 1; c < d.QDrivers->columnCount(); ++c)
            titles << d.QDrivers->headerData(c, Qt::Horizontal, GridModel::TitleRole).toString();
        QCOMPARE(titles, QStringList({"Cognome", "Nome", "Numero", "Data fine validità", "N. Patente", "Data ultimo Download",
                                      "Data prossimo Download", "Osservazioni"}));
        QCOMPARE(d.QDrivers->text(d.QDrivers->rowOfKey(neri), QStringLiteral("DRIVER_IDENTIFICATION")), QStringLiteral("I3000000000002"));
        // Overdue red, due soon orange.
        const auto colour = [&](int id) {
            return d.QDrivers->data(d.QDrivers->index(d.QDrivers->rowOfKey(id), 1), Qt::BackgroundRole).value<QColor>();
        };
        QCOMPARE(colour(ferrari), QColor(255, 0, 0));
        QCOMPARE(colour(verdi), QColor(255, 128, 64));
        // A row without a background gives an empty value, which converts to an invalid QColor.
        QVERIFY(!colour(neri).isValid());
        QVERIFY(d.rbPdf->isChecked());
        QVERIFY(!d.chkFileSep->isChecked());
        QCOMPARE(d.mtLista.rowCount(), 0);
    }

    // Ticked drivers go into the print list once; the list then decides the report's drivers,
    // in the list's order, whatever is ticked; without it the ticks, or the current row.
    void thePrintListReplacesTheTicks()
    {
        AnalysisEngine engine;
        TdlgReportAttivita d(engine);
        d.show();
        tick(d, verdi);
        tick(d, neri);
        // Returns how many drivers were added, not how many were ticked; the ticks are cleared
        // afterwards.
        QCOMPARE(d.AggiungiAllaLista(), 2);
        QCOMPARE(ui.texts(ScriptedInteraction::Kind::Information),
                 QStringList{"2 conducenti sono stati aggiunti alla lista di stampa"});
        QCOMPARE(d.QDrivers->checkedCount(), 0);
        tick(d, neri);
        QCOMPARE(d.AggiungiAllaLista(), 0); // already there: not counted again
        // Neri comes first although Verdi was ticked first: the list does not follow the order of
        // ticking.
        QCOMPARE(listed(d), QStringList({"Neri Bruno|I3000000000002", "Verdi Carlo|I3000000000001"}));

        tick(d, ferrari);
        // Ferrari is ticked but absent, because a print list with rows in it takes precedence.
        QCOMPARE(names(d.driversForReport()), QStringList({"Bruno Neri", "Carlo Verdi"}));

        d.MostraLista();
        QCOMPARE(d.pages->currentIndex(), 1);
        d.gridLista->setCurrentIndex(d.mtListaModel->index(0, 0));
        // Removes the current row, here row 0 with Neri. The modifier makes it the minus of the
        // keypad.
        QTest::keyClick(d.gridLista, Qt::Key_Minus, Qt::KeypadModifier);
        QCOMPARE(listed(d), QStringList({"Verdi Carlo|I3000000000001"}));
        // A "no" must leave the remaining row alone; the same command with a "yes" then empties
        // the list.
        ui.queueAnswer(false);
        d.CancellaLista();
        QCOMPARE(d.mtLista.rowCount(), 1);
        ui.queueAnswer(true);
        d.CancellaLista();
        QCOMPARE(ui.texts(ScriptedInteraction::Kind::Question).last(),
                 QStringLiteral("Si è sicuri di voler cancellare la lista dei conducenti selezionati ?"));
        QCOMPARE(d.mtLista.rowCount(), 0);
        d.RitornaAllaSelezione();

        // With the list empty the ticks count again, and Ferrari's is the only one left: the
        // second call to AggiungiAllaLista() cleared Neri's tick even though it added nobody.
        QCOMPARE(names(d.driversForReport()), QStringList({"Elena Ferrari"}));
        d.QDrivers->checkAll(false);
        // With no list and no ticks, the current row is the last resort for choosing a driver.
        d.gridDrivers->setCurrentDataRow(d.QDrivers->rowOfKey(verdi));
        QCOMPARE(names(d.driversForReport()), QStringList({"Carlo Verdi"}));
        // The keypad's plus adds the current row when nothing is ticked.
        QTest::keyClick(d.gridDrivers, Qt::Key_Plus, Qt::KeypadModifier);
        QCOMPARE(listed(d), QStringList({"Verdi Carlo|I3000000000001"}));
    }

    // "Al:" before "Dal:" is refused with a message and nothing is produced; a cancelled report
    // type or folder ends the command without output.
    void badPeriodAndCancelledChoicesProduceNothing()
    {
        AnalysisEngine engine;
        TdlgReportAttivita d(engine);
        d.show();
        d.period->eDal->setDate(day(2024, 6, 7));
        d.period->eAl->setDate(day(2024, 6, 3));
        d.btnAttivita->click();
        // A single entry in the log shows that the command stopped at the warning and went on to
        // ask for neither a report type nor a folder.
        QCOMPARE(ui.log().size(), size_t(1));
        QCOMPARE(ui.log().front().kind, ScriptedInteraction::Kind::Warning);
        QVERIFY(desktop.calls.isEmpty());

        ui.clear();
        // Both ends are now 7 June. A period of one day is valid, so the commands get as far as
        // their next question, and with no reply queued that question counts as cancelled.
        d.period->eAl->setDate(day(2024, 6, 7));
        d.btnOreLavoro->click(); // the report type is not chosen
        QCOMPARE(ui.texts(ScriptedInteraction::Kind::Choice), QStringList{"Scegliere il tipo di report"});
        d.chkFileSep->setChecked(true);
        d.btnGrafico->click(); // no folder chosen
        QCOMPARE(ui.texts(ScriptedInteraction::Kind::Folder).size(), 1);
        QVERIFY(desktop.calls.isEmpty());
    }

    // With separate files: the folder asked for (starting from the last one), a file for each
    // driver under the report's code ("ORE24" for the 24-hour table), the folder offered at the
    // end; the chart is PDF with "Excel" chosen. Without: one output shown.
    void separateFilesAndOneOutput()
    {
        AnalysisEngine engine;
        TdlgReportAttivita d(engine);
        d.show();
        d.period->eDal->setDate(day(2024, 6, 3));
        d.period->eAl->setDate(day(2024, 6, 7));
        tick(d, verdi);
        tick(d, neri);
        QTemporaryDir out;
        d.chkFileSep->setChecked(true);
        d.rbExcel->setChecked(true);
        // The three replies serve the command in turn: the report type, the destination folder and
        // the offer to open that folder at the end.
        ui.queueText(QStringLiteral("B-Report ore di lavoro 24 ore"));
        ui.queuePath(out.path());
        ui.queueAnswer(true);
        d.btnOreLavoro->click();
        // The folder is held in a static member, so it outlasts this dialog.
        QCOMPARE(TdlgReportAttivita::lastSelectPath, out.path());
        // QDir sorts by name unless told otherwise, so "ORE24_..." comes before "Sede Nord_..."
        // and the two positions below are settled.
        QStringList files = QDir(out.path()).entryList(QDir::Files);
        QCOMPARE(files.size(), 2);
        QVERIFY2(files[0].startsWith(QStringLiteral("ORE24_Neri_Bruno_")) && files[0].endsWith(QStringLiteral(".xlsx")),
                 qPrintable(files.join(u' ')));
        // Verdi has an office and Neri has none, so the office name leads this file name and is
        // missing from the other.
        QVERIFY2(files[1].startsWith(QStringLiteral("Sede Nord_ORE24_Verdi_Carlo_")), qPrintable(files.join(u' ')));
        QCOMPARE(ui.texts(ScriptedInteraction::Kind::Question), QStringList{"Si vuole aprire la cartella con i file generati ?"});
        QCOMPARE(desktop.calls, QStringList{QStringLiteral("open ") + out.path()});

        d.QDrivers->checkAll(false);
        tick(d, verdi);
        ui.queuePath(out.path());
        ui.queueAnswer(false);
        d.btnGrafico->click();
        // The earlier files are .xlsx, so this pattern finds just the new chart, written as PDF
        // although Excel is still chosen.
        QCOMPARE(QDir(out.path()).entryList({QStringLiteral("Sede Nord_GRA_*.pdf")}, QDir::Files).size(), 1);

        // Drops the earlier opening of the folder, which would otherwise be counted with the
        // output below.
        desktop.calls.clear();
        d.chkFileSep->setChecked(false);
        d.rbPdf->setChecked(true);
        d.QDrivers->checkAll(false);
        tick(d, verdi);
        tick(d, ferrari);
        d.btnAttivita->click();
        QCOMPARE(desktop.calls.size(), 1);
        QVERIFY(desktop.calls[0].endsWith(QStringLiteral(".pdf")));
        // Both drivers share one output, yet the report object still keeps one page count for each
        // of them.
        QCOMPARE(frxRep1().pagesPerReport().size(), size_t(2));
    }

    void mainWindowOpensTheDialog()
    {
        TfrmMain w;
        QVERIFY(w.actReportConducenti->isEnabled());
        bool opened = false;
        // Triggering the action does not return while the dialog is open, so the closing is queued
        // beforehand and runs in the dialog's event loop. Without the reject() the test would hang
        // there.
        QTimer::singleShot(0, [&opened] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<TdlgReportAttivita *>(top)) {
                    opened = d->windowTitle() == u"Rapporti conducenti";
                    d->reject();
                }
        });
        w.actReportConducenti->trigger();
        QVERIFY(opened);
    }

    void screenshot()
    {
        // Runs only when a folder is given, so an ordinary run writes no pictures.
        const QString dir = qEnvironmentVariable("CRONARCA_SCREENSHOTS");
        if (dir.isEmpty())
            QSKIP("CRONARCA_SCREENSHOTS not set");
        // Changes the look of the whole application; this is the last test, so the others have run
        // without it.
        applyTurquoiseGray(*qApp); // the program's look
        AnalysisEngine engine;
        TdlgReportAttivita d(engine);
        d.resize(1180, 720);
        d.show();
        d.period->applyPeriod(QStringLiteral("MESE"));
        d.chkFileSep->setChecked(true);
        tick(d, verdi);
        tick(d, ferrari);
        d.gridDrivers->setCurrentDataRow(d.QDrivers->rowOfKey(neri));
        // Lets pending layout and painting finish before the picture is taken.
        QApplication::processEvents();
        QVERIFY(d.grab().save(dir + QStringLiteral("/report-conducenti.png")));
    }
};

QTEST_MAIN(TestReportAttivitaDialog)
#include "test_report_attivita_dialog.moc"
