// "Riepilogo violazioni" on a fixture archive: the period the other dialogs have and the
// previous period it is compared with, a period not given whole refused, every driver or the
// ticked ones, the progress window ("n di N", a stop that ends quietly), the output shown as PDF
// or Excel, and the main window's command in "Rapporti". CRONARCA_SCREENSHOTS=folder keeps a
// picture for the README.

#include "../registers/RegisterFixture.h"
#include "TestSupport.h"

#include "core/AppPaths.h"
#include "core/Clock.h"
#include "core/DesktopService.h"
#include "core/Interaction.h"
#include "core/Progress.h"
#include "desktop/PeriodBox.h"
#include "desktop/TDataGrid.h"
#include "desktop/TdlgRiepilogoViolazioni.h"
#include "desktop/TfrmMain.h"
#include "reports/ReportEngine.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolBox>
#include <QToolButton>

namespace {
// The one instant all tests run at. It makes "last month" May 2024, and the drivers' own dates in
// initTestCase are counted back from it.
const TDateTime Today = day(2024, 6, 28, 12, 0);

// One entry per row of the report table, in row order and with repeats kept, so the size of the
// list is also the number of rows.
QStringList drivers(const MemTable &t)
{
    QStringList out;
    for (int r = 0; r < t.rowCount(); ++r)
        out << t.asText(r, QStringLiteral("CONDUCENTE"));
    return out;
}
} // namespace

// The clock, the interaction and the desktop service are members of the test object, installed
// once for the whole program and shared with one archive by all tests. Each test makes its own
// dialog, but the recorders keep what earlier tests left in them, so a test that checks them
// clears them just before it acts.
class TestRiepilogoViolazioniDialog : public QObject {
    Q_OBJECT
private:
    // Held by pointer because it must be built after the clock and the working folder are set, and
    // released before they are taken away.
    std::unique_ptr<RegisterArchive> archive;
    FixedClock clock{Today, Today};
    ScriptedInteraction ui;
    RecordingDesktopService desktop;
    // Keys given by the archive. The tests use them to find a driver's row in the grid, whatever
    // its sort order.
    int verdi = 0, neri = 0, ferrari = 0;

    // Writes into the line edits as typing would, so what depends on the period, such as
    // lblPrecedente, must follow the text change itself. An empty string leaves that end of the
    // period open.
    void setPeriod(TdlgRiepilogoViolazioni &d, const char *dal, const char *al)
    {
        d.period->eDal->edit->setText(QLatin1String(dal));
        d.period->eAl->edit->setText(QLatin1String(al));
    }

private slots:
    void initTestCase()
    {
        setAppClock(&clock);
        setUserInteraction(&ui);
        setDesktopService(&desktop);
        setWorkdir(binDir());
        archive = std::make_unique<RegisterArchive>();
        using D = RegisterArchive::Driver;
        verdi = archive->addDriver(D{"Verdi", "Carlo", "I3000000000001", Today.addDays(-25), "Sede Nord", "PA300001", {}});
        neri = archive->addDriver(D{"Neri", "Bruno", "I3000000000002", Today.addDays(-2), QString(), "PA300002", {}});
        ferrari = archive->addDriver(D{"Ferrari", "Elena", "I3000000000003", Today.addDays(-30), QString(), "PA300003", {}});
        // The same five days, Monday 3 to Friday 7 June, for every driver. The period 03/06 to
        // 09/06 holds them all, and the week before it has no activity.
        for (int id : {verdi, neri, ferrari})
            for (int d = 3; d <= 7; ++d)
                archive->addDay(id, day(2024, 6, d), {0, 3, 2, 3, 0});
    }
    void cleanupTestCase()
    {
        // The archive goes first, while the clock and services are still in place. The pointers
        // are then reset because they refer to members of this object.
        archive.reset();
        setDesktopService(nullptr);
        setUserInteraction(nullptr);
        setAppClock(nullptr);
        setWorkdir(QString());
    }

    // Shown: last month, every driver, PDF; the previous period under the period.
    void opensOnLastMonthComparedWithTheMonthBefore()
    {
        TdlgRiepilogoViolazioni d;
        d.show();
        QCOMPARE(d.windowTitle(), QStringLiteral("Riepilogo violazioni"));
        QCOMPARE(d.period->eDal->text(), QStringLiteral("01/05/2024"));
        QCOMPARE(d.period->eAl->text(), QStringLiteral("31/05/2024"));
        // The previous period has the same number of days and ends the day before "Dal"; it is not
        // the calendar month. May has 31 days, so counting 31 back from 30/04 gives 31/03, not
        // 01/04.
        QCOMPARE(d.lblPrecedente->text(), QStringLiteral("Confronto con il periodo dal 31/03/2024 al 30/04/2024"));
        QVERIFY(d.rbTutti->isChecked());
        QVERIFY(!d.gridDrivers->isEnabled());
        QVERIFY(d.rbPdf->isChecked());
        setPeriod(d, "03/06/2024", "09/06/2024");
        // Seven days again: 03/06 to 09/06 is compared with 27/05 to 02/06. The label is already
        // right here, with no focus change or button needed.
        QCOMPARE(d.lblPrecedente->text(), QStringLiteral("Confronto con il periodo dal 27/05/2024 al 02/06/2024"));
        d.period->eAl->edit->clear();
        QCOMPARE(d.lblPrecedente->text(), QStringLiteral("Confronto con il periodo precedente: indicare Dal e Al"));
        d.rbSelezionati->setChecked(true);
        QVERIFY(d.gridDrivers->isEnabled());
    }

    // Without "Al:" there is no previous period to compare with: refused, nothing analysed.
    void aPeriodNotGivenWholeIsRefused()
    {
        TdlgRiepilogoViolazioni d;
        d.show();
        // Only the end is missing, which is enough for a refusal: the length of the period, and so
        // the period before it, cannot be worked out.
        setPeriod(d, "03/06/2024", "");
        ui.clear();
        desktop.calls.clear();
        QVERIFY(!d.Elabora());
        QCOMPARE(ui.texts(), QStringList({"Indicare il periodo completo: Dal e Al"}));
        QVERIFY(desktop.calls.isEmpty());
    }

    // Every driver, analysed on three workers under the progress window, the PDF shown; then
    // only the ticked ones, as Excel.
    void everyDriverOrTheTickedOnes()
    {
        TdlgRiepilogoViolazioni d;
        // As many workers as drivers, so the progress and the rows of the table are checked with
        // the work shared out.
        d.workers = 3;
        d.show();
        setPeriod(d, "03/06/2024", "09/06/2024");
        RecordingProgressSink progress;
        setProgressSink(&progress);
        desktop.calls.clear();
        // The click returns only when the run is over, so the checks below need no waiting.
        d.btnElabora->click();
        // Removed before the first check: a failing QCOMPARE leaves the function at once, and the
        // sink is a local that would be gone while still installed.
        setProgressSink(nullptr);
        QCOMPARE(desktop.calls.size(), qsizetype(1));
        QVERIFY(desktop.calls[0].endsWith(QStringLiteral(".pdf")));
        QCOMPARE(drivers(d.riepilogo.mtRiepilogo).size(), qsizetype(3));
        QVERIFY(progress.events.contains(QStringLiteral("start Riepilogo violazioni||")));
        // The text counts drivers, so it ends at 3 of 3, while the position counts analyses, two
        // for each driver: 3 x 2 = 6.
        QVERIFY(progress.events.contains(QStringLiteral("file 3 di 3")));
        QCOMPARE(progress.position, 6); // the week and the week before, for each driver

        d.rbSelezionati->setChecked(true);
        d.rbExcel->setChecked(true);
        // Clears every tick first, so that the two set below are the whole selection whatever the
        // grid started with.
        d.QDrivers->checkAll(false);
        d.QDrivers->setChecked(d.QDrivers->rowOfKey(verdi), true);
        d.QDrivers->setChecked(d.QDrivers->rowOfKey(ferrari), true);
        desktop.calls.clear();
        QVERIFY(d.Elabora());
        QCOMPARE(desktop.calls.size(), qsizetype(1));
        QVERIFY(desktop.calls[0].endsWith(QStringLiteral(".xlsx")));
        // Sorted because the order of the rows is not what is tested. Exactly two names also shows
        // that the second run replaced the three rows of the first.
        QStringList names = drivers(d.riepilogo.mtRiepilogo);
        names.sort();
        QCOMPARE(names, QStringList({"Carlo Verdi", "Elena Ferrari"}));
    }

    // "Interrompi" in the progress window: no report, no message.
    void aStopEndsQuietly()
    {
        TdlgRiepilogoViolazioni d;
        d.show();
        setPeriod(d, "03/06/2024", "09/06/2024");
        // The stop must work with a single worker and with several. The same dialog serves both
        // rounds, so a stopped run must also leave it able to start again.
        for (int workers : {1, 3}) {
            d.workers = workers;
            // A new sink for each round, so the polls counted in the first do not bring the stop
            // forward in the second.
            RecordingProgressSink progress;
            progress.stopAfterPolls(1);
            setProgressSink(&progress);
            ui.clear();
            desktop.calls.clear();
            // Elabora also returns false for a refused period. The empty list of messages below is
            // what tells a stop from a refusal.
            QVERIFY(!d.Elabora());
            setProgressSink(nullptr);
            QVERIFY(desktop.calls.isEmpty());
            QVERIFY(ui.texts().isEmpty());
        }
    }

    void mainWindowOpensTheDialogFromRapporti()
    {
        TfrmMain w;
        QVERIFY(w.actRiepilogoViolazioni->isEnabled());
        QCOMPARE(w.actRiepilogoViolazioni->text(), QStringLiteral("Riepilogo violazioni"));
        // In the side bar's "Rapporti" section, after "Violazioni conducente".
        int rapporti = -1;
        // Looked up by title, so the section may move in the side bar. If it is missing the index
        // stays -1 and the check below ends the test before the page is used.
        for (int i = 0; i < w.sideBar->count(); ++i)
            if (w.sideBar->itemText(i) == u"Rapporti")
                rapporti = i;
        QVERIFY(rapporti >= 0);
        QStringList buttons;
        for (QToolButton *b : w.sideBar->widget(rapporti)->findChildren<QToolButton *>())
            buttons << b->defaultAction()->text();
        QCOMPARE(buttons.indexOf(QStringLiteral("Riepilogo violazioni")), buttons.indexOf(QStringLiteral("Violazioni conducente")) + 1);
        bool opened = false;
        // The action does not return while the dialog is open, so this is queued beforehand and
        // runs in the dialog's own event loop. It notes that the dialog is visible and rejects it;
        // without the reject, trigger() would wait forever.
        QTimer::singleShot(0, [&opened] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<TdlgRiepilogoViolazioni *>(top)) {
                    opened = d->isVisible();
                    d->reject();
                }
        });
        w.actRiepilogoViolazioni->trigger();
        QVERIFY(opened);
    }

    void screenshot()
    {
        // An unset variable and an empty one are treated alike: QSKIP leaves the test, so ordinary
        // runs write no picture.
        const QString dir = qEnvironmentVariable("CRONARCA_SCREENSHOTS");
        if (dir.isEmpty())
            QSKIP("CRONARCA_SCREENSHOTS not set");
        TdlgRiepilogoViolazioni d;
        d.resize(1100, 640);
        d.show();
        d.rbSelezionati->setChecked(true);
        d.QDrivers->setChecked(d.QDrivers->rowOfKey(verdi), true);
        d.QDrivers->setChecked(d.QDrivers->rowOfKey(ferrari), true);
        // Lets the pending layout and paint events through, so the picture shows the ticked rows
        // and the enabled grid.
        QApplication::processEvents();
        // save() does not create the folder: a path that does not exist makes the test fail.
        QVERIFY(d.grab().save(dir + QStringLiteral("/riepilogo-violazioni-dialog.png")));
    }
};

// Provides main() with a QApplication, which the widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestRiepilogoViolazioniDialog)
#include "test_riepilogo_violazioni_dialog.moc"
