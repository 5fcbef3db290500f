// "Veicoli" on a fixture archive: what the dialog shows when opened, the filter row and the
// title clicks, the periods, the calendar's rebuild, print and double click, the downloads page,
// the working list and the remarks, the deletion, and the main window's command.
// CRONARCA_SCREENSHOTS=folder keeps a picture for the README. Plates and companies are invented.

#include "../registers/RegisterFixture.h"
#include "../registers/VehicleFixture.h"

#include "core/Clock.h"
#include "core/Interaction.h"
#include "core/Progress.h"
#include "desktop/TCalendarGrid.h"
#include "desktop/TDataGrid.h"
#include "desktop/TdlgVehicle.h"
#include "desktop/TurquoiseGray.h"
#include "desktop/TfrmMain.h"
#include "reports/ReportEngine.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace {
// The dates the tests expect are counted from this moment. 87 days before it is 2 April 2024 and
// 20 days before it is 8 June, so moving it shifts the due colours, the date fields and the number
// of calendar months together.
const TDateTime Today = day(2024, 6, 28, 12, 0); // a Friday
}

// Qt Test runs the private slots in the order they are declared, and they share one archive filled
// by initTestCase, while each test opens a dialog of its own. deletingTheCurrentVehicle takes
// BZ220XX out of the archive for good, so a test that expects all four plates has to stand before
// it.
class TestVehicleDialog : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<RegisterArchive> archive;
    // The clock and the scripted answers live in the test object, and only their addresses are
    // handed to the program. That is why cleanupTestCase takes them back before this object is
    // gone.
    FixedClock clock{Today, Today};
    ScriptedInteraction ui;
    // Keys returned by addVehicle, zero until initTestCase has run. The tests turn them into rows
    // with rowOfKey, because a row number changes with every filter or sort.
    int bianchi = 0, cava = 0, furgone = 0, vecchio = 0;

    // Reads the plates in the model's row order, so comparing the result checks the sorting as
    // well as the filtering.
    static QStringList plates(TdlgVehicle &d)
    {
        QStringList out;
        for (int r = 0; r < d.ttVehicles->rowCount(); ++r)
            out << d.ttVehicles->text(r, QStringLiteral("VEHICLE_REGISTRATION_NUMBER"));
        return out;
    }

    // Months count from 0 but grid row 0 is skipped, hence the +1. The day of the month is the
    // column as it stands: cell(d, 0, 30) is the centre of cellRect(1, 30), 30 April when the
    // calendar starts in April.
    static QPoint cell(TdlgVehicle &d, int monthRow, int dayOfMonth) { return d.gridAtt->cellRect(monthRow + 1, dayOfMonth).center(); }

    // Reads the background of column 1 in the vehicle's row. A row without a colour gives an
    // invalid QColor, which equals QColor().
    static QColor colourOf(TdlgVehicle &d, int id)
    {
        return d.ttVehicles->data(d.ttVehicles->index(d.ttVehicles->rowOfKey(id), 1), Qt::BackgroundRole).value<QColor>();
    }

private slots:
    void initTestCase()
    {
        // Clock and answers are installed before the archive is made, so whatever asks for the
        // time while the fixture is being filled already gets the fixed one.
        setAppClock(&clock);
        setUserInteraction(&ui);
        archive = std::make_unique<RegisterArchive>();
        using namespace vehicle_fixture;
        Tdm &tdm = *archive->tdm;
        bianchi = addVehicle(tdm, {.vrn = QStringLiteral("FB482KT"), .vin = QStringLiteral("ZCFC135A005123456"),
                                   .lastDownload = Today.addDays(-20), .remarks = QStringLiteral("Bilico linea nord"),
                                   .company = QStringLiteral("Autotrasporti Bianchi srl"), .nextCalibration = day(2025, 9, 30),
                                   .overview = 1});
        // No remarks here, so the blank-remarks filter must find this vehicle, and 87 days since
        // the last download is the orange case.
        cava = addVehicle(tdm, {.vrn = QStringLiteral("EK731PZ"), .vin = QStringLiteral("WMAH05ZZ47M012345"),
                                .lastDownload = Today.addDays(-87), .company = QStringLiteral("Cave Riunite spa"),
                                .nextCalibration = day(2024, 11, 15), .overview = 2});
        // Has a remark but no company. It sorts among the blank company names, and its remark
        // becomes empty when the remarks are refilled from the companies.
        furgone = addVehicle(tdm, {.vrn = QStringLiteral("GA015RS"), .vin = QStringLiteral("VF1MA000012345678"),
                                   .lastDownload = Today.addDays(-3), .remarks = QStringLiteral("Furgone frigo")});
        // No download date, no company and no remark: the red case. Its plate is also the first in
        // order, so this is the vehicle the dialog opens on.
        vecchio = addVehicle(tdm, {.vrn = QStringLiteral("BZ220XX"), .vin = QStringLiteral("YS2R4X20005123456")});
        // The quarry truck: a working April and May 2024 with two downloads.
        for (TDateTime t = day(2024, 4, 2); t < day(2024, 6, 1); t = t.addDays(1)) {
            // Sunday is 1 and Saturday is 7 here, so the two values are the weekend, which gets
            // one single activity. Saturday 6 April is read back later as DAY_REST.
            const int dow = t.dayOfWeek();
            if (dow == 1 || dow == 7)
                addDay(tdm, QStringLiteral("EK731PZ"), t, {0});
            else
                addDay(tdm, QStringLiteral("EK731PZ"), t, {0, 3, 2, 3, 0});
        }
        // The later download is added first on purpose: the downloads page must put the file of 3
        // April above this one, which insertion order would not do.
        addDownload(tdm, QStringLiteral("EK731PZ"), QStringLiteral("WMAH05ZZ47M012345"), day(2024, 4, 30, 17),
                    QStringLiteral("/scarichi/EK731PZ_aprile.DDD"));
        addDownload(tdm, QStringLiteral("EK731PZ"), QStringLiteral("WMAH05ZZ47M012345"), day(2024, 4, 3, 7),
                    QStringLiteral("/scarichi/EK731PZ_marzo.DDD"));
        // This vehicle has activity in June only, which gives the one-row calendar in the print
        // test.
        addDay(tdm, QStringLiteral("FB482KT"), day(2024, 6, 10), {0, 3});
        addDay(tdm, QStringLiteral("FB482KT"), day(2024, 6, 11), {0});
    }

    void cleanupTestCase()
    {
        // The archive goes first, while the clock and the answers it was built under are still
        // installed.
        archive.reset();
        setAppClock(nullptr);
        setUserInteraction(nullptr);
    }

    // Runs before each test. Checks on the whole of texts() or on the first log entry hold only
    // because nothing is left from the test before.
    void init() { ui.clear(); }

    void opensWithTheListAndTheFirstVehiclesCalendar()
    {
        TdlgVehicle d;
        QCOMPARE(d.windowTitle(), QStringLiteral("Veicoli"));
        // FormShow is called directly, so the opening state can be checked without putting a
        // window on the screen.
        d.FormShow();
        QCOMPARE(plates(d), QStringList({"BZ220XX", "EK731PZ", "FB482KT", "GA015RS"}));
        QVERIFY(d.rbFiltro->isChecked());
        QVERIFY(d.rbPdf->isChecked());
        QVERIFY(d.btnGuidaSenzaCarta->isEnabled());
        QCOMPARE(d.eDal->text(), QStringLiteral("01/01/2024"));
        QCOMPARE(d.eAl->text(), QStringLiteral("28/06/2024"));
        QCOMPARE(d.pages->currentIndex(), 0);
        QCOMPARE(d.pages->tabText(1), QStringLiteral("Dettagio File"));
        // The list opens on its first row, and the calendar is built for that vehicle without a
        // click.
        QCOMPARE(d.LastVehicleBuilded, vecchio);
        // 1 January to 28 June touches six months. They are counted from the dates, as this
        // vehicle has no activity at all.
        QCOMPARE(d.calendar.stMonths(), 6);
        QCOMPARE(d.eOppure->count(), 9); // the blank entry and the eight periods
        // Due marks: 87 days orange, never downloaded red, 20 days none.
        QCOMPARE(colourOf(d, cava), QColor(255, 128, 64));
        QCOMPARE(colourOf(d, vecchio), QColor(255, 0, 0));
        QCOMPARE(colourOf(d, bianchi), QColor());
    }

    void filterRowTitleClicksAndPeriods()
    {
        TdlgVehicle d;
        d.FormShow();
        QLineEdit *plate = d.gridVehicles->filterEdit(d.ttVehicles->columnOfField(QStringLiteral("VEHICLE_REGISTRATION_NUMBER")));
        QVERIFY(plate);
        // A small "k" must find the capital K anywhere in the plate: EK731PZ and FB482KT have one,
        // BZ220XX and GA015RS do not.
        plate->setText(QStringLiteral("k"));
        QTest::keyClick(plate, Qt::Key_Return);
        QCOMPARE(plates(d), QStringList({"EK731PZ", "FB482KT"}));
        plate->clear();
        QLineEdit *remarks = d.gridVehicles->filterEdit(d.ttVehicles->columnOfField(QStringLiteral("OSSERVAZIONI")));
        // A single space asks for the vehicles with no remark, the two that were added without
        // one.
        remarks->setText(QStringLiteral(" "));
        QVERIFY(d.gridVehicles->rebuild());
        QCOMPARE(plates(d), QStringList({"BZ220XX", "EK731PZ"}));
        remarks->clear();
        // Clearing the cell alone does not bring the rows back; the rebuild applies the empty
        // filter, so that the sort checks below see all four vehicles.
        QVERIFY(d.gridVehicles->rebuild());
        // The lock's end gives no order; the company name does.
        emit d.gridVehicles->gridHeader()->sectionClicked(d.ttVehicles->columnOfField(QStringLiteral("LOCK_OUT_TIME")));
        QCOMPARE(plates(d), QStringList({"BZ220XX", "EK731PZ", "FB482KT", "GA015RS"}));
        // The header's signal is emitted by hand, which needs neither a visible window nor a mouse
        // position. Autotrasporti comes before Cave, so FB482KT stands above EK731PZ.
        emit d.gridVehicles->gridHeader()->sectionClicked(d.ttVehicles->columnOfField(QStringLiteral("COMPANY_NAME")));
        QCOMPARE(plates(d), QStringList({"GA015RS", "BZ220XX", "FB482KT", "EK731PZ"})); // without a lock first

        // "Settimana corrente" on a Friday: from the Sunday before.
        d.eOppure->setCurrentIndex(d.eOppure->findData(QStringLiteral("SETT")));
        // QComboBox sends activated only when a user picks an entry. setCurrentIndex does not, so
        // the signal is emitted here to have the period applied.
        emit d.eOppure->activated(d.eOppure->currentIndex());
        QCOMPARE(d.eDal->text(), QStringLiteral("23/06/2024"));
        QCOMPARE(d.eAl->text(), QStringLiteral("28/06/2024"));

        // A digit or a letter moves to the first plate beginning with it.
        QTest::keyClick(d.gridVehicles, Qt::Key_G);
        QCOMPARE(d.gridVehicles->currentKey(), int64_t(furgone));
    }

    void calendarDownloadsAndPrintFollowTheVehicle()
    {
        TdlgVehicle d;
        d.FormShow();
        d.gridVehicles->setCurrentDataRow(d.ttVehicles->rowOfKey(cava));
        // Choosing another vehicle takes the old months away, so one vehicle's calendar is never
        // seen beside another's row. They return when the calendar is rebuilt.
        QVERIFY(!d.gridAtt->monthsShown());
        d.show();
        // With this choice the months follow the vehicle's data: the calendar starts in April,
        // where the date fields would start it in January.
        d.rbTutto->setChecked(true);
        QTest::mouseClick(d.btnRicarica, Qt::LeftButton);
        QCOMPARE(d.LastVehicleBuilded, cava);
        QCOMPARE(d.calendar.stMonths(), 3); // April to June
        // Months count from 0 and days from 1. 30 April is a working Tuesday with a download, so
        // its status joins both facts; 3 April is the same case.
        QCOMPARE(d.calendar.status(0, 30), int(DAY_DOWNLOAD_ACTIVITY));
        QCOMPARE(d.calendar.status(0, 3), int(DAY_DOWNLOAD_ACTIVITY));
        QCOMPARE(d.calendar.status(0, 6), int(DAY_REST));

        // The spy records only what is emitted after it is made, so it has to exist before the
        // double clicks.
        QSignalSpy spy(&d, &TdlgVehicle::dayDetailRequested);
        QTest::mouseDClick(d.gridAtt, Qt::LeftButton, {}, cell(d, 0, 30));
        // The data starts on 2 April, so 1 April is an empty cell, and the count must stay at the
        // one signal sent by the cell before.
        QTest::mouseDClick(d.gridAtt, Qt::LeftButton, {}, cell(d, 0, 1)); // no data
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy[0][0].toInt(), cava);
        QCOMPARE(spy[0][1].toDate(), QDate(2024, 4, 30));
        QCOMPARE(spy[0][2].toString(), QStringLiteral("EK731PZ"));
        QCOMPARE(spy[0][3].toString(), QStringLiteral("WMAH05ZZ47M012345"));

        // The downloads page: the vehicle's files, in download order.
        d.pages->setCurrentWidget(d.gridDownloads);
        QCOMPARE(d.IBQrDownloadInfo->rowCount(), 2);
        // The file downloaded on 3 April comes first although it was added second, and the folder
        // is cut from its name.
        QCOMPARE(d.IBQrDownloadInfo->text(0, QStringLiteral("FNAME_SRC_CALC")), QStringLiteral("EK731PZ_marzo.DDD"));
        d.pages->setCurrentIndex(0);

        // "Stampa" prints the vehicle it was built for; on another vehicle, that one's calendar.
        QVERIFY(d.prepareStampa());
        // The report engine is reached through a global function and holds the values of the last
        // preparation, so they are read straight after prepareStampa.
        QCOMPARE(fieldValueText(frxRep1().variableValue(QStringLiteral("DRIVER"))), QStringLiteral("Targa del veicolo EK731PZ"));
        QCOMPARE(fieldValueText(frxRep1().variableValue(QStringLiteral("SID"))), QStringLiteral("Targa del veicolo EK731PZ"));
        QCOMPARE(d.mtGriglia.rowCount(), 3);
        // Only the current row changes here. prepareStampa has to notice that the calendar belongs
        // to another vehicle and build it again, as LastVehicleBuilded then shows.
        d.gridVehicles->setCurrentDataRow(d.ttVehicles->rowOfKey(bianchi));
        QVERIFY(d.prepareStampa());
        QCOMPARE(d.LastVehicleBuilded, bianchi);
        QCOMPARE(fieldValueText(frxRep1().variableValue(QStringLiteral("SID"))), QStringLiteral("Targa del veicolo FB482KT"));
        QCOMPARE(d.mtGriglia.rowCount(), 1); // June only
    }

    void workingListAndRemarks()
    {
        TdlgVehicle d;
        d.FormShow();
        d.ttVehicles->setChecked(d.ttVehicles->rowOfKey(cava), true);
        d.ttVehicles->setChecked(d.ttVehicles->rowOfKey(furgone), true);
        d.AggiungiAllaLista();
        QCOMPARE(ui.texts().last(), QStringLiteral("2 veicoli sono stati aggiunti alla lista osservazioni"));
        // Ticked again although it is already in the list: the message must count 0 and the list
        // must stay at two entries.
        d.ttVehicles->setChecked(d.ttVehicles->rowOfKey(cava), true);
        d.AggiungiAllaLista();
        QCOMPARE(ui.texts().last(), QStringLiteral("0 veicoli sono stati aggiunti alla lista osservazioni"));
        QCOMPARE(d.mtListaModel->rowCount(), 2);
        // The numeric-keypad "-" removes the current row of the list.
        d.gridLista->setCurrentIndex(d.mtListaModel->index(1, 0));
        // The event is built by hand to carry KeypadModifier, the mark of the keypad's minus. Row
        // 1 is GA015RS, so EK731PZ stays and receives the remark below.
        QKeyEvent minus(QEvent::KeyPress, Qt::Key_Minus, Qt::KeypadModifier, QStringLiteral("-"));
        QApplication::sendEvent(d.gridLista, &minus);
        QCOMPARE(d.mtListaModel->rowCount(), 1);

        RecordingProgressSink progress;
        setProgressSink(&progress);
        // Answers are queued before the call that asks for them, since the call does not return
        // until it has one.
        ui.queueText(QStringLiteral("Revisione a luglio"));
        d.InserisciOsservazioni();
        // Writing the remark empties the list, and that is what leads the next call down its other
        // path.
        QCOMPARE(d.mtListaModel->rowCount(), 0);
        QCOMPARE(d.ttVehicles->text(d.ttVehicles->rowOfKey(cava), QStringLiteral("OSSERVAZIONI")), QStringLiteral("Revisione a luglio"));

        // With an empty list: the remarks from the company of each vehicle's lock, after asking.
        ui.queueAnswer(true);
        d.InserisciOsservazioni();
        // The sink is a local variable, so the program must let go of it before this function
        // ends.
        setProgressSink(nullptr);
        QCOMPARE(ui.log().back().text, QStringLiteral("Vuoi aggiornare il campo osservazioni con il campo nome compagnia ?"));
        QCOMPARE(d.ttVehicles->text(d.ttVehicles->rowOfKey(cava), QStringLiteral("OSSERVAZIONI")), QStringLiteral("Cave Riunite spa"));
        // A vehicle without a company loses its old remark, "Furgone frigo": the field is
        // overwritten with the empty name.
        QCOMPARE(d.ttVehicles->text(d.ttVehicles->rowOfKey(furgone), QStringLiteral("OSSERVAZIONI")), QString());
    }

    void drivingWithoutCardNeedsTheWorkingList()
    {
        TdlgVehicle d;
        d.FormShow();
        // The working list belongs to the dialog and starts empty in a new one. The current
        // vehicle does not take its place, so the report stops with a message.
        QTest::mouseClick(d.btnGuidaSenzaCarta, Qt::LeftButton);
        QCOMPARE(ui.texts(), QStringList({"Errore la lista dei veicoli è vuota.\nOperazione annullata"}));
        QCOMPARE(ui.log().back().title, QStringLiteral("Report guida senza carta"));
    }

    void mainWindowOpensTheRegister()
    {
        TfrmMain w;
        QVERIFY(w.actAnagVeicoli->isEnabled());
        bool opened = false;
        // The action returns only after its dialog is closed. The timer is therefore set first and
        // fires inside the dialog's own event loop, where it finds the window and rejects it;
        // without it the test would hang.
        QTimer::singleShot(0, [&opened] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<TdlgVehicle *>(top)) {
                    opened = true;
                    d->reject();
                }
        });
        w.actAnagVeicoli->trigger();
        QVERIFY(opened);
    }

    void deletingTheCurrentVehicle()
    {
        TdlgVehicle d;
        d.FormShow();
        d.gridVehicles->setCurrentDataRow(d.ttVehicles->rowOfKey(vecchio));
        // The confirmation must have its answer ready. It is also the first entry in the log,
        // where its plate and identification number are checked.
        ui.queueAnswer(true);
        d.EliminaCorrente();
        QCOMPARE(ui.log().front().text, QStringLiteral("Sei sicuro di voler eliminare il veicolo\nBZ220XX [YS2R4X20005123456] ?"));
        QCOMPARE(plates(d), QStringList({"EK731PZ", "FB482KT", "GA015RS"}));
        // Counts the records themselves, since a row missing from the list alone would not prove
        // the deletion.
        QCOMPARE(archive->count(QStringLiteral("VEHICLES")), 3);
    }

    // Enter in a filter cell or a date applies it and presses none of the register's buttons.
    void enterPressesNoButton()
    {
        TdlgVehicle d;
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        const auto buttons = d.findChildren<QPushButton *>();
        QVERIFY(buttons.size() >= 5);
        // In a QDialog, Return presses the default button or an auto-default one, and push buttons
        // are auto-default there unless told otherwise. Each button has to have both turned off.
        for (QPushButton *b : buttons)
            QVERIFY2(!b->autoDefault() && !b->isDefault(), qPrintable(b->text()));
        int clicks = 0;
        // Counts clicks on whichever button Return might reach, so the test also notices a press
        // that leaves the window open.
        for (QPushButton *b : buttons)
            connect(b, &QPushButton::clicked, &d, [&clicks] { ++clicks; });
        QLineEdit *plate = d.gridVehicles->filterEdit(d.ttVehicles->columnOfField(QStringLiteral("VEHICLE_IDENTIFICATION_NUMBER")));
        plate->setFocus();
        QTest::keyClick(plate, Qt::Key_Return);
        d.eDal->edit->setFocus();
        QTest::keyClick(d.eDal->edit, Qt::Key_Return);
        QCOMPARE(clicks, 0);
        // Return must not have accepted or closed the dialog either.
        QVERIFY(d.isVisible());
        d.reject();
    }

    void screenshot()
    {
        const QString dir = qEnvironmentVariable("CRONARCA_SCREENSHOTS");
        if (dir.isEmpty())
            QSKIP("CRONARCA_SCREENSHOTS not set");
        // The look is set for the whole application, so it is applied in this last test and only
        // when a picture is wanted.
        applyTurquoiseGray(*qApp);
        TdlgVehicle d;
        d.resize(1180, 780);
        d.show();
        d.gridVehicles->setCurrentDataRow(d.ttVehicles->rowOfKey(cava));
        d.rbTutto->setChecked(true);
        d.buildAttivita();
        // The current row keeps its due colour in the picture.
        d.gridVehicles->selectionModel()->clearSelection();
        d.gridVehicles->setFocus();
        QTest::mouseMove(d.gridAtt, cell(d, 0, 30));
        // Lets the waiting paint and mouse events run, so that the grab shows the finished window.
        QApplication::processEvents();
        QVERIFY(d.grab().save(dir + QStringLiteral("/vehicle-register.png")));
    }
};

// Makes the QApplication the widgets need and runs the slots. The moc include after it is required
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestVehicleDialog)
#include "test_vehicle_dialog.moc"
