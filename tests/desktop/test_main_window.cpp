/*
 * Drives the main window and the dialogs it leads to through real widgets and key events, with
 * nobody at the screen. Questions, file and folder choices and warnings go to a scripted
 * interaction: a test queues the reply first, runs the command, then reads back the texts that
 * were put to the user. That interaction is the state the tests share, so it is installed before
 * each of them and withdrawn and emptied afterwards. File import and the opening of documents are
 * likewise replaced by recorders, which lets the tests check what was asked of them without real
 * card files or a viewer.
 */
#include "core/Constants.h"
#include "core/DesktopService.h"
#include "core/AppPaths.h"
#include "core/Interaction.h"
#include "desktop/DesktopApplication.h"
#include "analysis/AnalysisEngine.h"
#include "desktop/DayDateBar.h"
#include "desktop/TDataGrid.h"
#include "desktop/TdlgDriver.h"
#include "desktop/TdlgDriverDetail.h"
#include "desktop/TdlgImpostazioni.h"
#include "desktop/TdlgProgress.h"
#include "desktop/TdlgSelectItemsViolazioni.h"
#include "desktop/TdlgViolazioniConducente.h"
#include "desktop/TfrmMain.h"
#include "desktop/TfrmPreview.h"
#include "reports/ReportEngine.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolBox>

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function. The pointer stays valid throughout, because
    // the interaction is a member of the test object and outlives the windows built inside the
    // tests.
    void init() { setUserInteraction(&m_ui); }
    void cleanup()
    {
        // Runs after a failed test as well, so replies left in the queue by a test that stopped
        // halfway cannot answer the questions of the next one.
        setUserInteraction(nullptr);
        m_ui.clear();
    }

    void sideBarSectionsAndStatusBar()
    {
        TfrmMain w;
        QCOMPARE(w.windowTitle(), QStringLiteral("Cronarca"));
        QStringList titles;
        for (int i = 0; i < w.sideBar->count(); ++i)
            titles << w.sideBar->itemText(i);
        QCOMPARE(titles, (QStringList{"Principale", "Anagrafiche", "Rapporti", "Files"}));
        QVERIFY(w.actCaricaDaFile->isEnabled());
        QVERIFY(w.actAnagConducenti->isEnabled());
        QVERIFY(w.actAnagVeicoli->isEnabled());
        // The name is not always shown as given: "Admin" appears as "admin", while "Rossi" keeps
        // its capital.
        w.setLoggedUser(QStringLiteral("Admin"));
        QCOMPARE(w.sbPanel1->text(), QStringLiteral("Utente: admin"));
        w.setLoggedUser(QStringLiteral("Rossi"));
        QCOMPARE(w.sbPanel1->text(), QStringLiteral("Utente: Rossi"));
    }

    // Qt's own buttons and dialogs speak Italian, and window titles stay exactly as set: the
    // program has no display name of its own, which the windowing system would append to them.
    void qtTextsAreItalianAndTitlesGetNoSuffix()
    {
        // Has to come before the button box is built, so that the Italian texts are in place when
        // the box names its buttons.
        setUpDesktopApplication(*qApp);
        QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Annulla"));
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Cronarca"));
        // Qt returns the application name as display name as long as none was set. Renaming the
        // application for a moment tells the two cases apart: a display name set on its own would
        // not turn into "Altro".
        QCoreApplication::setApplicationName(QStringLiteral("Altro"));
        const QString displayName = QGuiApplication::applicationDisplayName();
        // Restored before the comparison, since a failing QCOMPARE leaves the function at once and
        // the later tests would run under the wrong name.
        QCoreApplication::setApplicationName(QStringLiteral("Cronarca"));
        QCOMPARE(displayName, QStringLiteral("Altro")); // follows the name: none set of its own
    }

    void closingAsksForConfirmation()
    {
        TfrmMain w;
        w.show();
        // A "no" must make the window refuse the close event, so close() returns false and the
        // window stays visible.
        m_ui.queueAnswer(false);
        QVERIFY(!w.close());
        QVERIFY(w.isVisible());
        // The whole list is compared, which also proves that one attempt to close asks one
        // question.
        QCOMPARE(m_ui.texts(ScriptedInteraction::Kind::Question),
                 QStringList{QStringLiteral("Attenzione. Il programma sta per essere terminato. Si vuole continuare ?")});
        m_ui.queueAnswer(true);
        QVERIFY(w.close());
        TfrmMain unconfirmed;
        unconfirmed.show();
        // No reply is queued for this window: with the confirmation off, closing has to succeed
        // without one.
        unconfirmed.setConfirmClose(false);
        QVERIFY(unconfirmed.close());
    }

    void importCommandsRunThePipelineOnTheChosenFiles()
    {
        QTemporaryDir dir;
        const QString a = dir.path() + QStringLiteral("/a.DDD");
        QFile f(a);
        // An empty file is enough, because the importer set below notes the path and never opens
        // it.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        TfrmMain w;
        QStringList seen;
        // Stands in for the real import of one file: it records the path and reports success,
        // which the run then counts as one imported file.
        w.setFileImporter([&](const QString &path, int, int, bool, bool &) {
            seen << path;
            return FileOutcome{TACHO_SUCCESSFULL, {}, {}, true};
        });
        m_ui.queueFiles({a});
        ImportRun run = w.actCaricaDaFileExecute();
        QCOMPARE(seen, QStringList{a});
        QCOMPARE(run.imported, 1);
        // The folder holds the same single file, so the folder command adds one more call and
        // brings the total to two.
        m_ui.queuePath(dir.path());
        w.actCaricaDaCartellaExecute();
        QCOMPARE(seen.size(), 2);
    }

    void missingManualIsTold()
    {
        QTemporaryDir dir;
        // The new folder is empty, so the first request for the manual finds no file and must end
        // in a warning.
        setWorkdir(dir.path());
        RecordingDesktopService desktop;
        setDesktopService(&desktop);
        TfrmMain w;
        w.actManualeExecute();
        QVERIFY(m_ui.texts(ScriptedInteraction::Kind::Warning).first().startsWith(QStringLiteral("Il manuale d'uso")));
        // Creating the file is enough: the command hands over its path and the recorder does not
        // open it.
        QFile m(dir.path() + QStringLiteral("/manuale.pdf"));
        QVERIFY(m.open(QIODevice::WriteOnly));
        m.close();
        w.actManualeExecute();
        // Counts both attempts: a single call means that the first one, without a manual, opened
        // nothing.
        QCOMPARE(desktop.calls.size(), 1);
        QVERIFY(desktop.calls.first().endsWith(QStringLiteral("/manuale.pdf")));
        // The recorder is local to this test, so the program must let go of it before it is
        // destroyed.
        setDesktopService(nullptr);
        setWorkdir(QString());
    }

    // Every command of the menu and the side bar has keys of its own, working whichever
    // section is open; F2 opens the driver register, and Esc closes it.
    void everyCommandHasItsKeys()
    {
        TfrmMain w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QList<QKeySequence> seen;
        for (QAction *a : {w.actGestioneUtenti, w.actImpostazioni, w.actStorico, w.actAnagConducenti, w.actAnagVeicoli,
                           w.actScadenze, w.actViolazioni, w.actReportConducenti, w.actReportVeicoli, w.actVerificheIncrociate,
                           w.actLettore, w.actCaricaDaFile, w.actCaricaDaCartella, w.actManuale, w.actChiudi}) {
            QVERIFY2(!a->shortcut().isEmpty(), qPrintable(a->text()));
            // Qt treats keys shared by two enabled actions in the same window as ambiguous and
            // triggers neither, so a duplicate would silence both commands.
            QVERIFY2(!seen.contains(a->shortcut()), qPrintable(a->text()));
            QVERIFY(a->toolTip().contains(a->shortcut().toString(QKeySequence::NativeText)));
            seen << a->shortcut();
        }
        w.sideBar->setCurrentIndex(0); // "Anagrafiche" closed
        bool opened = false;
        // The register is modal and holds up the key click below until it is closed. The timer is
        // therefore set first and fires inside the dialog's own event loop, where it notes the
        // title and sends Esc. If no dialog opens, the flag stays false.
        QTimer::singleShot(0, [&opened] {
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                opened = d->windowTitle() == u"Conducenti";
                QTest::keyClick(d, Qt::Key_Escape);
            }
        });
        QTest::keyClick(&w, Qt::Key_F2);
        QVERIFY(opened);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }

    // Esc closes a dialog wherever the cursor is, a date field and a list's filter included;
    // the progress window of an operation under way stays.
    void escapeClosesTheDialogs()
    {
        TabelleViolazioni tables;
        tables.initMT();
        // One row gives the review a section to show: 271 minutes of driving against 270, that is
        // 04:31 against 04:30, one minute over.
        tables.mtArt7.append({TDateTime::fromDateTime(2024, 3, 5, 6, 0), TDateTime::fromDateTime(2024, 3, 5, 11, 0), 271, 270,
                              QStringLiteral(" "), 1, 1, QStringLiteral("04:31"), QStringLiteral("04:30"),
                              QStringLiteral("00:01"), 168.0, 0, 2});
        AnalysisEngine engine;
        TdlgImpostazioni settings;
        TdlgSelectItemsViolazioni review(tables, QString());
        TdlgViolazioniConducente violazioni(engine);
        TdlgDriverDetail detail;
        TdlgDriver drivers;
        TfrmPreview preview(frxRep1());
        // Pairs each dialog with the widget that holds the focus when Esc is pressed.
        const std::pair<QDialog *, QWidget *> cases[] = {
            {&settings, settings.eRagSoc},         {&review, review.mtHeader},
            {&violazioni, violazioni.edDal->edit}, {&detail, detail.dateBar->edData1->edit},
            {&drivers, drivers.gridDrivers->filterEdit(1)}, {&preview, preview.edFind}};
        for (const auto &[dialog, field] : cases) {
            dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            QVERIFY(field);
            field->setFocus();
            // The key is sent to the field and not to the dialog, so a field that kept Esc for
            // itself would leave the dialog open and fail the check.
            QTest::keyClick(field, Qt::Key_Escape);
            QVERIFY2(!dialog->isVisible(), qPrintable(dialog->windowTitle()));
        }
        // A plain QDialog rejects itself on Esc, so this window has to hold the key back to stay
        // open.
        TdlgProgress progress;
        progress.show();
        QTest::keyClick(&progress, Qt::Key_Escape);
        QVERIFY(progress.isVisible());
    }

private:
    ScriptedInteraction m_ui;
};

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
