/*
 * Drives the main window through its public widgets and commands, while a scripted interaction
 * answers the questions and choices and records the texts shown. A test queues its answers in m_ui
 * before the action that asks for them, then reads back what was said. The interaction, the
 * desktop service and the work directory are process-wide settings, so they are put back
 * afterwards and the next test starts from the defaults.
 */
#include "core/Constants.h"
#include "core/DesktopService.h"
#include "core/AppPaths.h"
#include "core/Interaction.h"
#include "desktop/DesktopApplication.h"
#include "desktop/TfrmMain.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBox>

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void init() { setUserInteraction(&m_ui); }
    void cleanup()
    {
        // m_ui lives as long as the whole test object, so its queued answers and recorded texts
        // are cleared too; otherwise they would show up in the next test's texts().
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
        w.setLoggedUser(QStringLiteral("Admin"));
        QCOMPARE(w.sbPanel1->text(), QStringLiteral("Utente: admin"));
        // "Admin" comes out in lower case, while "Rossi" keeps its capital: the lowering applies
        // to the administrator's name, not to names in general.
        w.setLoggedUser(QStringLiteral("Rossi"));
        QCOMPARE(w.sbPanel1->text(), QStringLiteral("Utente: Rossi"));
    }

    // Qt's own buttons and dialogs speak Italian, and window titles stay exactly as set: the
    // program has no display name of its own, which the windowing system would append to them.
    void qtTextsAreItalianAndTitlesGetNoSuffix()
    {
        setUpDesktopApplication(*qApp);
        QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Annulla"));
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Cronarca"));
        // Qt returns the application name as display name when none was set. Renaming to "Altro"
        // makes the two cases differ: a display name set on its own would not follow. The old name
        // is restored before the comparison, because a failing QCOMPARE leaves the function at
        // once.
        QCoreApplication::setApplicationName(QStringLiteral("Altro"));
        const QString displayName = QGuiApplication::applicationDisplayName();
        QCoreApplication::setApplicationName(QStringLiteral("Cronarca"));
        QCOMPARE(displayName, QStringLiteral("Altro")); // follows the name: none set of its own
    }

    void closingAsksForConfirmation()
    {
        TfrmMain w;
        w.show();
        m_ui.queueAnswer(false);
        QVERIFY(!w.close());
        QVERIFY(w.isVisible());
        // Compared before the second close, which asks again and would add to the list.
        QCOMPARE(m_ui.texts(ScriptedInteraction::Kind::Question),
                 QStringList{QStringLiteral("Attenzione. Il programma sta per essere terminato. Si vuole continuare ?")});
        m_ui.queueAnswer(true);
        QVERIFY(w.close());
        TfrmMain unconfirmed;
        unconfirmed.show();
        unconfirmed.setConfirmClose(false);
        QVERIFY(unconfirmed.close());
    }

    void importCommandsRunThePipelineOnTheChosenFiles()
    {
        QTemporaryDir dir;
        const QString a = dir.path() + QStringLiteral("/a.DDD");
        QFile f(a);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // An empty file is enough, since the importer set below never opens it.
        f.close();
        TfrmMain w;
        QStringList seen;
        w.setFileImporter([&](const QString &path, int, int, bool, bool &) {
            seen << path;
            return FileOutcome{TACHO_SUCCESSFULL, {}, {}, true};
        });
        m_ui.queueFiles({a});
        ImportRun run = w.actCaricaDaFileExecute();
        QCOMPARE(seen, QStringList{a});
        QCOMPARE(run.imported, 1);
        // The folder holds just a.DDD, so the second command adds one path and seen grows from 1
        // to 2.
        m_ui.queuePath(dir.path());
        w.actCaricaDaCartellaExecute();
        QCOMPARE(seen.size(), 2);
    }

    void missingManualIsTold()
    {
        QTemporaryDir dir;
        setWorkdir(dir.path());
        RecordingDesktopService desktop;
        // Records the calls instead of opening a viewer. It is a local object, so the global
        // pointer is reset before the test ends.
        setDesktopService(&desktop);
        TfrmMain w;
        w.actManualeExecute();
        QVERIFY(m_ui.texts(ScriptedInteraction::Kind::Warning).first().startsWith(QStringLiteral("Il manuale d'uso")));
        QFile m(dir.path() + QStringLiteral("/manuale.pdf"));
        QVERIFY(m.open(QIODevice::WriteOnly));
        m.close();
        w.actManualeExecute();
        // One call after two commands: the first, without the file, stopped at the warning.
        QCOMPARE(desktop.calls.size(), 1);
        QVERIFY(desktop.calls.first().endsWith(QStringLiteral("/manuale.pdf")));
        setDesktopService(nullptr);
        setWorkdir(QString());
    }

private:
    ScriptedInteraction m_ui;
};

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
