// "Verifiche Incrociate" on the cross-check fixture (tests/reports/VerificheFixture.h): what the
// window shows when opened, the filter rows and title clicks, the working lists and their
// pop-ups and keys, "Reset Veicoli/Conducenti", what a check takes (the working list, the ticked
// rows, the current row), both checks handed to the viewer as PDF or spreadsheet, and the main
// window's command. CRONARCA_SCREENSHOTS=folder keeps a picture for the README.

#include "../reports/VerificheFixture.h"
#include "TestSupport.h"

#include "core/AppPaths.h"
#include "core/Clock.h"
#include "core/DesktopService.h"
#include "core/Interaction.h"
#include "desktop/TurquoiseGray.h"
#include "desktop/MemTableModel.h"
#include "desktop/PeriodBox.h"
#include "desktop/TDataGrid.h"
#include "desktop/TdlgVericheIncrociate.h"
#include "desktop/TfrmMain.h"
#include "registers/GridModel.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
// Fixed so that the age of a download does not depend on the day the tests run: the fixture's 90
// and 27 days decide the colours checked below.
const TDateTime Now = day(2024, 6, 28, 12, 0);

// One field from each row in the order shown, so a comparison covers both which rows are there and
// how they are sorted.
QStringList column(const GridModel &m, const char *field)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.text(r, QLatin1String(field));
    return out;
}

// Sends a key press marked as coming from the numeric keypad. Any key other than plus carries the
// text "-", so it suits only the plus and minus keys. sendEvent returns after the widget has
// handled the key, so the result can be read at once.
void keypad(QWidget *w, Qt::Key key)
{
    QKeyEvent e(QEvent::KeyPress, key, Qt::KeypadModifier, key == Qt::Key_Plus ? QStringLiteral("+") : QStringLiteral("-"));
    QApplication::sendEvent(w, &e);
}
} // namespace

// The slots run in the order they are declared and share one archive, one fleet and one program
// folder. Each test makes its own dialog, so working lists, ticks and filters start empty every
// time.
class TestVerificheDialog : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<RegisterArchive> archive;
    // Built on the archive and holding the keys the tests look rows up by. It is declared after
    // the archive and released before it.
    std::unique_ptr<verifiche_fixture::Fleet> fleet;
    // The second moment is two hours behind the first, 10:00 against 12:00, which agrees with the
    // time zone of 1 and the summer hour set in initTestCase.
    FixedClock clock{Now, Now.addSecs(-2 * 3600)};
    ScriptedInteraction ui;
    // Notes each request as text instead of starting a viewer, so a test can read which file would
    // have been opened.
    RecordingDesktopService desktop;
    // Removed together with the test object, and the reports written under it go too.
    QTemporaryDir work; // the program folder: the templates, and the viewer's files

    // Rows move with every filter and sort, so the row is looked up from the key each time it is
    // needed and not kept.
    static int rowOf(GridModel *m, int key) { return m->rowOfKey(key); }

private slots:
    void initTestCase()
    {
        setAppClock(&clock);
        setUserInteraction(&ui);
        setDesktopService(&desktop);
        // Set before the lines below, which ask workdir() where to put the report folder and the
        // templates.
        setWorkdir(work.path());
        QDir(workdir()).mkpath(QStringLiteral("report"));
        // Both templates are copied beside the files the checks will write, so the tests leave the
        // real program folder as it was.
        for (const char *t : {"Verifica1.crr", "Verifica2.crr"})
            QFile::copy(binDir() + QStringLiteral("/report/") + QLatin1String(t), workdir() + QStringLiteral("report/") + QLatin1String(t));
        archive = std::make_unique<RegisterArchive>();
        // The user's time settings are global. One hour of zone and one of summer time make up the
        // two hours between the clock's moments.
        ActiveUser.FusoOrario = 1;
        ActiveUser.oraLegaleAbilitata = true;
        fleet = std::make_unique<verifiche_fixture::Fleet>(*archive);
    }

    void cleanupTestCase()
    {
        // The fleet was built on the archive, so it is released first.
        fleet.reset();
        archive.reset();
        setWorkdir(QString());
        setAppClock(nullptr);
        setUserInteraction(nullptr);
        setDesktopService(nullptr);
    }

    void init()
    {
        ui.clear();
        // The tests count the recorded calls or expect none, so calls from an earlier test must
        // not remain.
        desktop.calls.clear();
    }

    void opensOnTheVehiclesWithPdfAndEmptyLists()
    {
        TdlgVericheIncrociate d;
        QCOMPARE(d.windowTitle(), QStringLiteral("Verifiche Incrociate"));
        // Spreadsheet is chosen beforehand to show that FormShow itself goes back to PDF;
        // otherwise the check below could pass on the initial state.
        d.rbExcel->setChecked(true);
        d.FormShow();
        QStringList tabs;
        for (int i = 0; i < d.pages->count(); ++i)
            tabs << d.pages->tabText(i);
        QCOMPARE(tabs, QStringList({"Elenco Veicoli", "Elenco Conducenti", "Lista Conducenti", "Lista Veicoli"}));
        QCOMPARE(d.pages->currentWidget(), d.pageElencoVeicoli);
        QVERIFY(d.rbPdf->isChecked());
        QCOMPARE(column(*d.QVehicles, "VEHICLE_REGISTRATION_NUMBER"), QStringList({"EK731PZ", "FB482KT", "XY123AB"}));
        QCOMPARE(column(*d.QDrivers, "SURNAME"), QStringList({"BIANCHI", "ROSSI", "WEBER"}));
        QStringList titles;
        // Starts at column 1, where the data columns with the expected titles begin; colours are
        // read from that column too.
        for (int c = 1; c < d.QDrivers->columnCount(); ++c)
            titles << d.QDrivers->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        QCOMPARE(titles, QStringList({"Cognome", "Nome", "Carta Numero", "Carta Data fine validità", "N. Patente",
                                      "Data ultimo Download", "Osservazioni"}));
        QCOMPARE(d.mtListaV.rowCount(), 0);
        QCOMPARE(d.mtListaC.rowCount(), 0);
        // The vehicles' download-due colours: 90 days red, 27 none; drivers are not coloured.
        const auto colour = [](GridModel *m, int row) { return m->data(m->index(row, 1), Qt::BackgroundRole).value<QColor>(); };
        // The row is found by key, so this check does not depend on the sorting.
        QCOMPARE(colour(d.QVehicles, rowOf(d.QVehicles, fleet->ek)), QColor(255, 0, 0));
        QCOMPARE(colour(d.QVehicles, rowOf(d.QVehicles, fleet->fb)), QColor());
        QCOMPARE(colour(d.QDrivers, 0), QColor());
    }

    void filtersAreBoundAndTitlesSort()
    {
        TdlgVericheIncrociate d;
        d.FormShow();
        QLineEdit *plate = d.gridVehicles->filterEdit(d.QVehicles->columnOfField(QStringLiteral("VEHICLE_REGISTRATION_NUMBER")));
        plate->setText(QStringLiteral("b'"));
        QTest::keyClick(plate, Qt::Key_Return);
        // No plate contains b', so the answer is no rows, and the quote does not break the
        // statement.
        QCOMPARE(d.QVehicles->rowCount(), 0); // a quote is a character like any other
        // The typed text must not appear in the SQL itself. It is looked for with a capital B,
        // because the filter ignores letter case.
        QVERIFY(!d.QVehicles->buildStatement().sql.contains(QStringLiteral("B'")));
        // Matches anywhere in the plate: FB482KT and XY123AB contain a 2, EK731PZ does not.
        plate->setText(QStringLiteral("2"));
        QTest::keyClick(plate, Qt::Key_Return);
        QCOMPARE(column(*d.QVehicles, "VEHICLE_REGISTRATION_NUMBER"), QStringList({"FB482KT", "XY123AB"}));
        emit d.gridVehicles->gridHeader()->sectionClicked(d.QVehicles->columnOfField(QStringLiteral("VEHICLE_REGISTRATION_NUMBER")));
        // The second click on the same title turns the order round, so XY123AB now stands above
        // FB482KT.
        emit d.gridVehicles->gridHeader()->sectionClicked(d.QVehicles->columnOfField(QStringLiteral("VEHICLE_REGISTRATION_NUMBER")));
        QCOMPARE(column(*d.QVehicles, "VEHICLE_REGISTRATION_NUMBER"), QStringList({"XY123AB", "FB482KT"}));

        QLineEdit *surname = d.gridDrivers->filterEdit(d.QDrivers->columnOfField(QStringLiteral("SURNAME")));
        surname->setText(QStringLiteral("we"));
        QTest::keyClick(surname, Qt::Key_Return);
        QCOMPARE(column(*d.QDrivers, "SURNAME"), QStringList({"WEBER"}));
        QLineEdit *card = d.gridDrivers->filterEdit(d.QDrivers->columnOfField(QStringLiteral("CARD_NUMBER")));
        // The surname cell still holds "we", so both filters apply together. The digits lie in the
        // middle of df00001234567801.
        card->setText(QStringLiteral("12345"));
        QTest::keyClick(card, Qt::Key_Return);
        QCOMPARE(column(*d.QDrivers, "SURNAME"), QStringList({"WEBER"})); // contains, any letter case
    }

    void workingListsCollectOnceAndKeepTheirEntries()
    {
        TdlgVericheIncrociate d;
        d.FormShow();
        d.QVehicles->setChecked(rowOf(d.QVehicles, fleet->fb), true);
        d.QVehicles->setChecked(rowOf(d.QVehicles, fleet->ek), true);
        // Returns how many were really added, the same number the message gives.
        QCOMPARE(d.AggiungiAllaLista(d.veicoli), 2);
        QCOMPARE(ui.texts().last(), QStringLiteral("2 veicoli sono stati aggiunti alla lista veicoli"));
        // Adding clears the ticks, which lets the next "+" act on the current row.
        QCOMPARE(d.QVehicles->checkedCount(), 0);
        // The same vehicle again, as the current row: 0 added.
        d.gridVehicles->setCurrentDataRow(rowOf(d.QVehicles, fleet->fb));
        keypad(d.gridVehicles, Qt::Key_Plus);
        QCOMPARE(ui.texts().last(), QStringLiteral("0 veicoli sono stati aggiunti alla lista veicoli"));
        QCOMPARE(d.mtListaV.rowCount(), 2);
        // FB482KT was ticked first but comes second: entries are taken in the table's order and
        // not in the order of ticking.
        QCOMPARE(d.veicoli.listModel->data(d.veicoli.listModel->index(1, 0), Qt::DisplayRole).toString(), QStringLiteral("FB482KT"));
        QCOMPARE(d.veicoli.listModel->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("N. TARGA"));

        // Drivers: the full card number and the names.
        d.gridDrivers->setCurrentDataRow(rowOf(d.QDrivers, fleet->weber));
        keypad(d.gridDrivers, Qt::Key_Plus);
        QCOMPARE(ui.texts().last(), QStringLiteral("1 conducenti sono stati aggiunti alla lista conducenti"));
        // In the drivers' list column 0 is the key, column 1 the card number, and columns 2 and 3
        // the surname and the name.
        QCOMPARE(d.mtListaC.asInt(0, 0), fleet->weber);
        QCOMPARE(d.mtListaC.asText(0, 1), QStringLiteral("df00001234567801"));
        QCOMPARE(d.mtListaC.asText(0, 2) + u' ' + d.mtListaC.asText(0, 3), QStringLiteral("WEBER JONAS"));

        // A filter keeps the lists as they are.
        QLineEdit *plate = d.gridVehicles->filterEdit(d.QVehicles->columnOfField(QStringLiteral("VEHICLE_REGISTRATION_NUMBER")));
        plate->setText(QStringLiteral("XY"));
        QTest::keyClick(plate, Qt::Key_Return);
        // The filter reloads the vehicles' table only. The working list is a separate table, so
        // entries that no longer match stay in it.
        QCOMPARE(d.mtListaV.rowCount(), 2);

        // The numeric-keypad "-" removes the current entry of a working list.
        d.MostraLista(d.veicoli);
        QCOMPARE(d.pages->currentWidget(), d.veicoli.listView);
        // Row 0 is EK731PZ, so FB482KT must be the entry left after the minus key.
        d.veicoli.listView->setCurrentIndex(d.veicoli.listModel->index(0, 0));
        keypad(d.veicoli.listView, Qt::Key_Minus);
        QCOMPARE(d.mtListaV.rowCount(), 1);
        QCOMPARE(d.mtListaV.asText(0, 1), QStringLiteral("FB482KT"));

        // "Cancella lista" asks first; "Reset Veicoli/Conducenti" empties both and the ticks.
        ui.queueAnswer(false);
        d.CancellaLista(d.veicoli);
        QCOMPARE(ui.log().back().text, QStringLiteral("Si è sicuri di voler cancellare la lista dei veicoli ?"));
        QCOMPARE(d.mtListaV.rowCount(), 1);
        ui.queueAnswer(true);
        d.CancellaLista(d.conducenti);
        QCOMPARE(ui.log().back().text, QStringLiteral("Si è sicuri di voler cancellare la lista dei conducenti ?"));
        QCOMPARE(d.mtListaC.rowCount(), 0);
        // Ticked only so that the reset has something to clear on the drivers' side, whose list is
        // already empty.
        d.QDrivers->setChecked(0, true);
        ui.queueAnswer(true);
        // One question covers both sides, so a single queued answer is enough.
        QTest::mouseClick(d.btnReset, Qt::LeftButton);
        QCOMPARE(ui.log().back().text, QStringLiteral("Si è sicuri di voler cancellare le liste ?"));
        QCOMPARE(d.mtListaV.rowCount(), 0);
        QCOMPARE(d.QDrivers->checkedCount(), 0);
    }

    void popupsOfferWhatThePageAllows()
    {
        TdlgVericheIncrociate d;
        d.FormShow();
        auto offered = [](TdlgVericheIncrociate::Side &s) {
            // The menu sets which entries are enabled when it is about to show. Emitting the
            // signal does that without opening the menu, which would wait for a user.
            emit s.popup->aboutToShow();
            QStringList on;
            for (QAction *a : s.popup->actions())
                if (!a->isSeparator() && a->isEnabled())
                    on << a->text();
            return on;
        };
        d.pages->setCurrentWidget(d.pageElencoConducenti);
        QCOMPARE(offered(d.conducenti),
                 QStringList({"Aggiungi alla lista", "Seleziona tutti", "Annulla selezione", "Mostra lista", "Cancella lista"}));
        d.MostraLista(d.conducenti);
        QCOMPARE(d.pages->currentWidget(), d.conducenti.listView);
        // On the list's own page the selection entries are off and the way back is on; "Cancella
        // lista" is offered on both pages.
        QCOMPARE(offered(d.conducenti), QStringList({"Ritorna alla selezione", "Elimina dalla lista", "Cancella lista"}));
        d.RitornaAllaSelezione(d.conducenti);
        QCOMPARE(d.pages->currentWidget(), d.pageElencoConducenti);
        // Called for its effect: it refreshes the entries after the change of page. "Seleziona
        // tutti" was disabled on the list page, and triggering a disabled QAction does nothing.
        offered(d.conducenti);
        d.conducenti.actSelezionaTutti->trigger();
        QCOMPARE(d.QDrivers->checkedCount(), 3);
    }

    void aCheckTakesTheListElseTheTicksElseTheCurrentRow()
    {
        TdlgVericheIncrociate d;
        d.FormShow();
        // The same object is filled again by each call below. The exact comparisons show that
        // names from an earlier choice do not pile up.
        VerificheInput in;
        // Empty lists, nothing ticked: the current rows, which are then ticked.
        d.gridVehicles->setCurrentDataRow(rowOf(d.QVehicles, fleet->fb));
        d.gridDrivers->setCurrentDataRow(rowOf(d.QDrivers, fleet->rossi));
        QVERIFY(d.sceltaVerifica(in));
        QCOMPARE(in.vehicles, QStringList({"FB482KT"}));
        QCOMPARE(int(in.drivers.size()), 1);
        QCOMPARE(in.drivers[0].id, fleet->rossi);
        QCOMPARE(in.drivers[0].cardNumber, QStringLiteral("I100000000000101"));
        // The choice leaves a mark: the rows taken as current are ticked afterwards, so the next
        // check works from the ticks.
        QVERIFY(d.QVehicles->isChecked(rowOf(d.QVehicles, fleet->fb)));
        QVERIFY(d.QDrivers->isChecked(rowOf(d.QDrivers, fleet->rossi)));
        // The ticks.
        d.QVehicles->setChecked(rowOf(d.QVehicles, fleet->ek), true);
        QVERIFY(d.sceltaVerifica(in));
        // Two vehicles, since FB482KT was ticked by the choice before and EK731PZ has just been
        // added; they come in the table's order.
        QCOMPARE(in.vehicles, QStringList({"EK731PZ", "FB482KT"}));
        // A working list wins over the ticks.
        d.gridVehicles->setCurrentDataRow(rowOf(d.QVehicles, fleet->xy));
        // The ticks are cleared first so that AggiungiAllaLista takes the current row, XY123AB.
        // FB482KT is ticked afterwards, to give the list something to win over.
        d.QVehicles->checkAll(false);
        d.AggiungiAllaLista(d.veicoli);
        d.QVehicles->setChecked(rowOf(d.QVehicles, fleet->fb), true);
        QVERIFY(d.sceltaVerifica(in));
        QCOMPARE(in.vehicles, QStringList({"XY123AB"}));
        // The choice gives vehicles and drivers, and leaves both dates at zero.
        QVERIFY(in.dal.isZero() && in.al.isZero());

        // Nothing to compare: told, no check.
        d.mtListaV.clear();
        QLineEdit *plate = d.gridVehicles->filterEdit(d.QVehicles->columnOfField(QStringLiteral("VEHICLE_REGISTRATION_NUMBER")));
        // With the list cleared and a filter that matches no plate, there is no entry, no tick and
        // no current row to take. Drivers can still be chosen, so the message speaks of vehicles
        // only.
        plate->setText(QStringLiteral("QQ"));
        QTest::keyClick(plate, Qt::Key_Return);
        ui.clear();
        QVERIFY(!d.sceltaVerifica(in));
        QCOMPARE(ui.texts(), QStringList({"Nessun veicolo da verificare."}));
        // A date that is none: told, no check.
        plate->clear();
        // The vehicles are back, which leaves the date as the one thing that can stop the check
        // below.
        QTest::keyClick(plate, Qt::Key_Return);
        d.periodo->eDal->edit->setText(QStringLiteral("31/02/2024"));
        ui.clear();
        QVERIFY(!d.VeicoliConducenti());
        QCOMPARE(ui.texts(), QStringList({"La data \"31/02/2024\" non è valida: scriverla come gg/mm/aaaa."}));
        // The check stopped before a report was written, so nothing was handed to the viewer.
        QVERIFY(desktop.calls.isEmpty());
    }

    void bothChecksAreHandedToTheViewerInTheChosenFormat()
    {
        TdlgVericheIncrociate d;
        d.FormShow();
        d.periodo->eDal->setDate(day(2024, 6, 1));
        d.periodo->eAl->setDate(day(2024, 6, 10));
        // Vehicles come from the current row and drivers from the ticks: each side makes its own
        // choice.
        d.gridVehicles->setCurrentDataRow(rowOf(d.QVehicles, fleet->fb));
        d.QDrivers->setChecked(rowOf(d.QDrivers, fleet->rossi), true);
        d.QDrivers->setChecked(rowOf(d.QDrivers, fleet->weber), true);
        QTest::mouseClick(d.btnVeicoliConducenti, Qt::LeftButton);
        QCOMPARE(d.verifiche.mtListaV.rowCount(), 2); // Neri's two insertions
        QCOMPARE(desktop.calls.size(), 1);
        QVERIFY(desktop.calls[0].startsWith(QStringLiteral("open ") + workdir() + QStringLiteral("_tmpPdf/")));
        QVERIFY(desktop.calls[0].endsWith(QStringLiteral(".pdf")));
        // Drops the five characters of "open " to get the path. QFileInfo gives size 0 for a file
        // that does not exist, so this proves both that the report was written and that it is not
        // empty.
        QVERIFY(QFileInfo(desktop.calls[0].mid(5)).size() > 0);

        d.rbExcel->setChecked(true);
        QVERIFY(d.ConducentiVeicoli());
        // The vehicle taken for the first check is ticked now: Rossi in the hired vehicle with
        // both his cards, and in the other company vehicle.
        QCOMPARE(d.verifiche.mtListaC.rowCount(), 3);
        // The second report adds a second call, so the last one is read; its ending shows that the
        // new format was used.
        QVERIFY(desktop.calls.last().endsWith(QStringLiteral(".xlsx")));
        // Neither check had anything to tell or ask the user.
        QVERIFY(ui.log().empty());
    }

    void mainWindowOpensTheDialog()
    {
        TfrmMain w;
        QVERIFY(w.actVerificheIncrociate->isEnabled());
        bool opened = false;
        // Set before the action is triggered, because the action does not return while the dialog
        // is open. The timer fires in the dialog's event loop, reads the title and closes it,
        // which lets trigger() return.
        QTimer::singleShot(0, [&opened] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<TdlgVericheIncrociate *>(top)) {
                    opened = d->windowTitle() == QStringLiteral("Verifiche Incrociate");
                    d->reject();
                }
        });
        w.actVerificheIncrociate->trigger();
        QVERIFY(opened);
    }

    void screenshot()
    {
        // Without the folder there is nowhere to keep the picture, so the test is skipped and does
        // not count as failed.
        const QString dir = qEnvironmentVariable("CRONARCA_SCREENSHOTS");
        if (dir.isEmpty())
            QSKIP("CRONARCA_SCREENSHOTS not set");
        applyTurquoiseGray(*qApp); // the program's look
        TdlgVericheIncrociate d;
        d.show();
        d.periodo->applyPeriod(QStringLiteral("MESE"));
        d.QVehicles->setChecked(rowOf(d.QVehicles, fleet->fb), true);
        d.QVehicles->setChecked(rowOf(d.QVehicles, fleet->ek), true);
        // The selection's highlight would cover the colours of the rows, so it is taken away
        // before the picture.
        d.gridVehicles->selectionModel()->clearSelection();
        QApplication::processEvents();
        const QPixmap body = d.grab();
        // grab() takes the widget without its window frame, so 26 rows are added above for a drawn
        // title bar. A new QImage holds undefined pixels, but the band fills rows 0 to 25 and the
        // dialog the rest, so none is left unpainted.
        QImage picture(body.width(), body.height() + 26, QImage::Format_RGB32);
        QPainter p(&picture);
        p.fillRect(0, 0, body.width(), 26, QColor(0x3b, 0x47, 0x4f));
        QFont f = d.font();
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, body.width(), 26), Qt::AlignCenter, d.windowTitle());
        p.drawPixmap(0, 26, body);
        // The painter must be finished before the image it draws on is saved.
        p.end();
        QVERIFY(picture.save(dir + QStringLiteral("/verifiche.png")));
    }
};

// Supplies main() with a QApplication, which widgets cannot do without, and runs the slots. The
// moc output is included below it because the class lives in this source file.
QTEST_MAIN(TestVerificheDialog)
#include "test_verifiche_dialog.moc"
