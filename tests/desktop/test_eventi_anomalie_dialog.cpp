// "Rapporti veicoli" on a fixture archive: what the dialog shows when opened, the period's
// 23:59, the print list, the type scan and its check boxes, "Esegui" into one file per vehicle,
// the messages of the report buttons, and the main window's command. CRONARCA_SCREENSHOTS=folder
// keeps pictures of both pages for the README. Plates and companies are invented.

#include "../registers/RegisterFixture.h"
#include "../registers/VehicleFixture.h"

#include "core/Clock.h"
#include "core/Codec.h"
#include "core/DesktopService.h"
#include "core/Interaction.h"
#include "desktop/TurquoiseGray.h"
#include "desktop/PeriodBox.h"
#include "desktop/TDataGrid.h"
#include "desktop/TdlgEventiAnomalie.h"
#include "desktop/TfrmMain.h"
#include "desktop/MemTableModel.h"
#include "registers/GridModel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
// Fixed "now" of the whole run. Download ages are counted back from it, "MESEP" is worked out from
// it, and it ends up in the report file names as 28062024120000.
const TDateTime Today = day(2024, 6, 28, 12, 0);
}

// The archive is filled once, in initTestCase, and shared by the tests, while each test builds its
// own dialog. A test that changes vehicles or events would therefore change what later tests find.
// The clock, the scripted answers and the desktop recorder are installed as process-wide services,
// so the dialog reaches them without being handed them.
class TestEventiAnomalieDialog : public QObject {
    Q_OBJECT
private:
    // A pointer, so that the archive can be created after the services are installed and destroyed
    // before they are removed.
    std::unique_ptr<RegisterArchive> archive;
    FixedClock clock{Today, Today};
    ScriptedInteraction ui;
    RecordingDesktopService desktop;
    // Keys returned by addVehicle. Tests turn them into rows with rowOfKey, so they don't depend
    // on the order of the list.
    int bianchi = 0, cava = 0, furgone = 0;

    // Stores one event or fault whose begin and end are the same instant. The vehicle is named by
    // its plate, not by its key.
    void event(const char *table, const char *column, const QString &vrn, int type, TDateTime at)
    {
        // Table and column are put into the text because SQL parameters can stand only for values.
        // The type column differs between the two tables, hence the second argument. :B occurs
        // twice and is set once.
        auto q = archive->tdm->creaQuery(QStringLiteral("INSERT INTO %1 (VRN, %2, BEGIN_TIME, END_TIME) VALUES (:V, :T, :B, :B)")
                                             .arg(QLatin1String(table), QLatin1String(column)));
        q->setText(QStringLiteral("V"), vrn);
        q->setInt(QStringLiteral("T"), type);
        q->setTimestamp(QStringLiteral("B"), at);
        q->execute();
        archive->tdm->Transaction1().commitRetaining();
    }

    // Names of the ticked type boxes, in the order of the dialog's groups. A box whose two states
    // disagree is listed with a prefix, for example "enabled?cbxEvent3", so that a comparison with
    // the expected names fails. An empty result thus means that every box is both off and
    // disabled.
    static QStringList checkedBoxes(TdlgEventiAnomalie &d)
    {
        QStringList out;
        for (const auto &group : d.typeBoxes)
            for (QCheckBox *cb : group) {
                // A box is enabled exactly when the scan found its types.
                if (cb->isEnabled() != cb->isChecked())
                    out << QStringLiteral("enabled?") + cb->objectName();
                else if (cb->isChecked())
                    out << cb->objectName();
            }
        return out;
    }

    // Adds ticks to the vehicle list and leaves existing ones alone.
    static void tick(TdlgEventiAnomalie &d, std::initializer_list<int> ids)
    {
        for (int id : ids)
            d.QVehicles->setChecked(d.QVehicles->rowOfKey(id), true);
    }

private slots:
    void initTestCase()
    {
        // The services go in before the archive and any dialog exist, so that nothing created
        // later sees the real clock or opens a real message box.
        setAppClock(&clock);
        setUserInteraction(&ui);
        setDesktopService(&desktop);
        archive = std::make_unique<RegisterArchive>();
        using namespace vehicle_fixture;
        Tdm &tdm = *archive->tdm;
        // Last downloads are 20, 87 and 95 days old, that is 8 June, 2 April and 25 March 2024.
        // The last two are the ages for which the opening test expects orange and red. Remarks
        // matter too: they become the start of the report's file name, and EK731PZ has none on
        // purpose of comparison.
        bianchi = addVehicle(tdm, {.vrn = QStringLiteral("FB482KT"), .vin = QStringLiteral("ZCFC135A005123456"),
                                   .lastDownload = Today.addDays(-20), .remarks = QStringLiteral("Bilico linea nord"),
                                   .company = QStringLiteral("Autotrasporti Bianchi srl"), .nextCalibration = day(2025, 9, 30),
                                   .overview = 1});
        cava = addVehicle(tdm, {.vrn = QStringLiteral("EK731PZ"), .vin = QStringLiteral("WMAH05ZZ47M012345"),
                                .lastDownload = Today.addDays(-87), .company = QStringLiteral("Cave Riunite spa"),
                                .nextCalibration = day(2024, 11, 15), .overview = 2});
        furgone = addVehicle(tdm, {.vrn = QStringLiteral("GA015RS"), .vin = QStringLiteral("VF1MA000012345678"),
                                   .lastDownload = Today.addDays(-95), .remarks = QStringLiteral("Furgone frigo")});
        // The number in a box's name need not be the type stored. Event type 3 lights cbxEvent3
        // and type 12 lights cbxEvent12, but event type 29 lights cbxAnomalia12 and fault type 60
        // lights cbxGuasto10.
        event("VEHICLE_EVENTS", "EVENT_TYPE", QStringLiteral("FB482KT"), 3, day(2024, 6, 3, 8));
        event("VEHICLE_EVENTS", "EVENT_TYPE", QStringLiteral("FB482KT"), 29, day(2024, 6, 4, 8));
        event("VEHICLE_FAULTS", "FAULT_TYPE", QStringLiteral("EK731PZ"), 60, day(2024, 6, 5, 8));
        event("VEHICLE_EVENTS", "EVENT_TYPE", QStringLiteral("GA015RS"), 12, day(2024, 6, 6, 8));
        // Before the period of the tests.
        event("VEHICLE_EVENTS", "EVENT_TYPE", QStringLiteral("EK731PZ"), 5, day(2024, 4, 6, 8));
    }

    void cleanupTestCase()
    {
        // The archive goes while the services are still installed. They are then set to null
        // because they point to members of this object.
        archive.reset();
        setAppClock(nullptr);
        setUserInteraction(nullptr);
        setDesktopService(nullptr);
    }

    // Runs before each test and drops recorded messages and desktop calls, so that the exact
    // comparisons see only the test's own. The archive is not reset.
    void init()
    {
        ui.clear();
        desktop.calls.clear();
    }

    void opensWithTheListTheSelectionAndTheBoxesOff()
    {
        TdlgEventiAnomalie d;
        // Called directly because the dialog is never shown here.
        d.FormShow();
        QStringList titles;
        for (int c : d.QVehicles->dataColumns())
            titles << d.QVehicles->headerData(c, Qt::Horizontal, GridModel::TitleRole).toString();
        QCOMPARE(titles, QStringList({"N. Targa", "N. Telaio", "Data ultimo Download", "Data prossimo Download",
                                      "Data prossima Calibrazione", "Impresa", "Carta Numero", "Data Inizio", "Data Fine",
                                      "Osservazioni"}));
        QCOMPARE(d.QVehicles->rowCount(), 3);
        QVERIFY(d.QVehicles->isCheckable());
        // Colours are looked up by vehicle key: orange on the vehicle downloaded 87 days ago, red
        // on the one downloaded 95 days ago.
        QCOMPARE(d.QVehicles->data(d.QVehicles->index(d.QVehicles->rowOfKey(cava), 1), Qt::BackgroundRole).value<QColor>(),
                 QColor(255, 128, 64));
        QCOMPARE(d.QVehicles->data(d.QVehicles->index(d.QVehicles->rowOfKey(furgone), 3), Qt::BackgroundRole).value<QColor>(),
                 QColor(255, 0, 0));
        QCOMPARE(d.pagine0->currentWidget(), d.pageElenco);
        QCOMPARE(d.pagine0->tabText(1), QStringLiteral("Eventi/Anomalie"));
        // isHidden reports an explicit hide. Checking for not visible would prove nothing, since
        // no child of an unshown dialog is visible.
        QVERIFY(d.pagine->tabBar()->isHidden());
        QVERIFY(!d.btnEseguiAnomalie->isEnabled());
        QVERIFY(d.rbPdf->isChecked());
        QCOMPARE(d.selez(), 15);
        QVERIFY(checkedBoxes(d).isEmpty());
        QCOMPARE(d.findChild<QCheckBox *>(QStringLiteral("cbxGuasto10"))->text(), QStringLiteral("Disponibile per uso futuro"));
        // The period list ends at 23:59 of its last day.
        d.period->applyPeriod(QStringLiteral("MESEP"));
        TDateTime dal, al;
        // With the clock in June, "MESEP" must give the whole of May.
        QVERIFY(d.period->readPeriod(dal, al));
        QCOMPARE(dal, day(2024, 5, 1));
        QCOMPARE(al, day(2024, 5, 31, 23, 59));
        QCOMPARE(d.period->eOppure->count(), 11);
    }

    void typeScanOffersExactlyTheTypesOfTheVehiclesSelected()
    {
        TdlgEventiAnomalie d;
        d.FormShow();
        // June holds four of the five stored rows. The type 5 event of EK731PZ on 6 April falls
        // outside, so a scan that ignored the dates would find a type too many.
        d.period->eDal->setDate(day(2024, 6, 1));
        d.period->eAl->setDate(day(2024, 6, 30));
        tick(d, {bianchi, cava});
        d.btnEventi->click();
        // FB482KT brings types 3 and 29, EK731PZ brings fault 60. cbxEvent12 stays off because
        // GA015RS is not ticked.
        QCOMPARE(checkedBoxes(d), QStringList({"cbxEvent3", "cbxAnomalia12", "cbxGuasto10"}));
        QCOMPARE(d.pagine0->currentWidget(), d.pageEventi);
        QVERIFY(d.btnEseguiAnomalie->isEnabled());
        // "Anomalie" alone: the faults only.
        d.cbEventi->setChecked(false);
        // Type 29 is stored in VEHICLE_EVENTS, so cbxAnomalia12 goes out together with cbxEvent3.
        // The second scan replaces the first one's boxes and does not add to them.
        d.btnEventi->click();
        QCOMPARE(checkedBoxes(d), QStringList({"cbxGuasto10"}));
        // Nothing selected: the message, every box off.
        for (QCheckBox *cb : {d.cbAnomalie, d.cbVelocita, d.cbOut})
            cb->setChecked(false);
        d.btnEventi->click();
        QCOMPARE(ui.texts(), QStringList{"Bisogna selezionare almeno una voce."});
        QVERIFY(checkedBoxes(d).isEmpty());
    }

    void printListDecidesWhichVehicles()
    {
        TdlgEventiAnomalie d;
        d.FormShow();
        // No row is ticked yet, so keypad plus has to take the current row.
        d.gridVehicles->setCurrentDataRow(d.QVehicles->rowOfKey(furgone));
        QKeyEvent plus(QEvent::KeyPress, Qt::Key_Plus, Qt::KeypadModifier, QStringLiteral("+"));
        QApplication::sendEvent(d.gridVehicles, &plus);
        tick(d, {furgone, bianchi});
        // Two vehicles are ticked but GA015RS is already on the list, so the message counts one
        // and the list grows from 1 to 2, not to 3.
        d.AggiungiAllaLista();
        QCOMPARE(ui.texts(), QStringList({"1 veicoli sono stati aggiunti alla lista di stampa",
                                          "1 veicoli sono stati aggiunti alla lista di stampa"}));
        QCOMPARE(d.mtLista.rowCount(), 2);
        // The list wins over a filter and the ticks.
        QLineEdit *plate = d.gridVehicles->filterEdit(d.QVehicles->columnOfField(QStringLiteral("VEHICLE_REGISTRATION_NUMBER")));
        // "EK" fits only EK731PZ, which is then ticked as well. If the filter or the tick decided,
        // the scan would find fault 60 and light cbxGuasto10.
        plate->setText(QStringLiteral("EK"));
        QVERIFY(d.gridVehicles->rebuild());
        tick(d, {cava});
        d.btnEventi->click();
        // Types 3 and 29 of FB482KT and 12 of GA015RS, the two vehicles on the print list. No
        // dates were entered in this test.
        QCOMPARE(checkedBoxes(d), QStringList({"cbxEvent3", "cbxEvent12", "cbxAnomalia12"}));
        // All three vehicles are back, so the scan has also lifted the filter.
        QCOMPARE(d.QVehicles->rowCount(), 3);
        // Keypad minus on the print list removes its current row.
        d.pagine0->setCurrentWidget(d.pageLista);
        // Row 0 is GA015RS, the first one added. FB482KT is what must remain after the key.
        d.gridLista->setCurrentIndex(d.mtListaModel->index(0, 0));
        QKeyEvent minus(QEvent::KeyPress, Qt::Key_Minus, Qt::KeypadModifier, QStringLiteral("-"));
        QApplication::sendEvent(d.gridLista, &minus);
        QCOMPARE(d.mtLista.rowCount(), 1);
        QCOMPARE(d.mtLista.asText(0, 1), QStringLiteral("FB482KT"));
        d.CancellaLista();
        QCOMPARE(d.mtLista.rowCount(), 0);
    }

    void eseguiWritesAFilePerVehicle()
    {
        QTemporaryDir dir;
        TdlgEventiAnomalie d;
        d.FormShow();
        d.period->eDal->setDate(day(2024, 6, 1));
        d.period->eAl->setDate(day(2024, 6, 30));
        tick(d, {bianchi, cava});
        d.btnEventi->click();
        d.chkFileSep->setChecked(true);
        // Both answers are queued before the click, because the command runs to its end inside it:
        // first the folder, then yes to opening it.
        ui.queuePath(dir.path());
        ui.queueAnswer(true);
        d.btnEseguiAnomalie->click();
        QStringList files = QDir(dir.path()).entryList(QDir::Files);
        // Remarks, when present, come before EVAN, followed by the plate and the clock as day,
        // month, year and time. entryList sorts by name, so the order is stable.
        QCOMPARE(files, QStringList({"Bilico linea nord_EVAN_FB482KT_28062024120000.pdf", "EVAN_EK731PZ_28062024120000.pdf"}));
        QCOMPARE(ui.texts(ScriptedInteraction::Kind::Question), QStringList{"Si vuole aprire la cartella con i file generati ?"});
        QCOMPARE(desktop.calls, QStringList{QStringLiteral("open ") + QDir::cleanPath(dir.path()) + u'/'});
        QCOMPARE(lastSelectPath, QDir::cleanPath(dir.path()) + u'/');
        // A finished run switches the button off and returns to the list, so another run needs a
        // new scan. The cancelled case below therefore enables the button by hand.
        QVERIFY(!d.btnEseguiAnomalie->isEnabled());
        QCOMPARE(d.pagine0->currentWidget(), d.pageElenco);
        // A cancelled folder dialog ends the command without output.
        ui.clear();
        d.btnEseguiAnomalie->setEnabled(true);
        // No path is queued now, which the scripted folder dialog treats as a cancel. The two
        // earlier files must stay the only ones.
        d.btnEseguiAnomalie->click();
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
        QCOMPARE(ui.texts(ScriptedInteraction::Kind::Question), QStringList());
        // One output: shown at once.
        d.chkFileSep->setChecked(false);
        desktop.calls.clear();
        // Without separate files no folder has to be queued, and the single PDF is opened without
        // a question.
        d.btnGNSS->click();
        QCOMPARE(desktop.calls.size(), 1);
        QVERIFY(desktop.calls[0].endsWith(QStringLiteral(".pdf")));
    }

    void speedAndActivityButtonsCheckThePeriodAndTheChoice()
    {
        TdlgEventiAnomalie d;
        d.FormShow();
        // The opened dialog has no start date, and that is checked before anything else is asked.
        d.btnVelocitaClick();
        QCOMPARE(ui.texts(), QStringList{"Selezionare una data di inizio"});
        ui.clear();
        // From 1 January to 1 April 2024 is 91 days, since February has 29, one more than allowed.
        d.period->eDal->setDate(day(2024, 1, 1));
        d.period->eAl->setDate(day(2024, 4, 1));
        d.btnVelocitaClick();
        QCOMPARE(ui.texts(), QStringList{"Il periodo non deve superare i 90 giorni."});
        ui.clear();
        d.period->eAl->setDate(day(2024, 1, 31));
        d.btnVelocitaClick(); // the choice cancelled
        QCOMPARE(ui.texts(ScriptedInteraction::Kind::Choice), QStringList{"Scegliere il tipo di report"});
        // The choice is the last entry in the log, so nothing was asked or reported after the
        // cancel.
        QCOMPARE(ui.log().back().text, QStringLiteral("Scegliere il tipo di report"));
        ui.clear();
        // The queued text picks an entry of the choice by its full caption.
        ui.queueText(QStringLiteral("B-Report attività veicolo periodo"));
        d.btnAttivitaClick();
        QCOMPARE(ui.texts(ScriptedInteraction::Kind::Choice), QStringList{"Scegliere il tipo di report"});
    }

    void mainWindowOpensTheDialog()
    {
        TfrmMain w;
        QVERIFY(w.actReportVeicoli->isEnabled());
        QString title;
        // Must be set before the trigger, which returns only when the modal dialog closes. The
        // timer fires inside the dialog's own event loop, notes the title and rejects the dialog;
        // without the reject the test would hang. If no such dialog opens, the title stays empty
        // and the comparison fails.
        QTimer::singleShot(0, [&title] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<TdlgEventiAnomalie *>(top)) {
                    title = d->windowTitle();
                    d->reject();
                }
        });
        w.actReportVeicoli->trigger();
        QCOMPARE(title, QStringLiteral("Rapporti veicoli"));
    }

    void screenshots()
    {
        const QString dir = qEnvironmentVariable("CRONARCA_SCREENSHOTS");
        // An ordinary run skips this, so no picture is compared or needed.
        if (dir.isEmpty())
            QSKIP("CRONARCA_SCREENSHOTS not set");
        // The look applies to the whole application and is not taken back, so this stays the last
        // test.
        applyTurquoiseGray(*qApp); // the program's look
        TdlgEventiAnomalie d;
        d.setWindowTitle(QStringLiteral("Rapporti veicoli"));
        d.resize(1180, 860);
        d.show();
        d.period->applyPeriod(QStringLiteral("MESE"));
        tick(d, {bianchi, cava});
        d.gridVehicles->setCurrentDataRow(d.QVehicles->rowOfKey(furgone));
        // Lets pending layout and painting finish before the picture is taken.
        QApplication::processEvents();
        QVERIFY(d.grab().save(dir + QStringLiteral("/vehicle-reports.png")));
        // The scan switches to the types page, which the second picture shows.
        d.btnEventi->click();
        QApplication::processEvents();
        QVERIFY(d.grab().save(dir + QStringLiteral("/vehicle-reports-types.png")));
    }
};

// Supplies main with a QApplication. The moc file is included below because the Q_OBJECT class
// lives in this source file.
QTEST_MAIN(TestEventiAnomalieDialog)
#include "test_eventi_anomalie_dialog.moc"
