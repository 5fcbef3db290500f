/*
 * Checks the progress functions with a widget sink registered behind them. ProgressInfoStart opens
 * the window, the update and step calls change it, and ProgressStop closes it and enables the
 * other windows again. The tests call these free functions as a long operation would and look at
 * the result through m_sink.window(), which is null while no operation runs.
 */
#include "core/Progress.h"
#include "desktop/TdlgProgress.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

class TestProgressWindow : public QObject {
    Q_OBJECT
private slots:
    void init() { setProgressSink(&m_sink); }
    void cleanup()
    {
        // Stopped while the sink is still registered, so that a window left open by a failed test
        // is closed through it.
        ProgressStop();
        setProgressSink(nullptr);
    }

    void showsLinesAndDisablesOtherWindows()
    {
        QMainWindow main;
        main.show();
        ProgressInfoStart(QStringLiteral("Titolo"), QStringLiteral("file.ddd"), QStringLiteral("info"));
        TdlgProgress *w = m_sink.window();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("Elaborazione dati in corso ..."));
        QCOMPARE(w->lblTitle->text(), QStringLiteral("Titolo"));
        QCOMPARE(w->lblFileName->text(), QStringLiteral("file.ddd"));
        QCOMPARE(w->lblInfo->text(), QStringLiteral("info"));
        QCOMPARE(w->btnTermina->text(), QStringLiteral("Termina operazione"));
        QVERIFY(w->btnTermina->font().bold());
        QVERIFY(!main.isEnabled());
        QVERIFY(w->isEnabled());
        ProgressUpdateInfo(QStringLiteral("passo 2"));
        QCOMPARE(w->lblInfo->text(), QStringLiteral("passo 2"));
        ProgressStop();
        // From here on w must not be used: the sink has let go of the window.
        QVERIFY(!m_sink.window());
        QVERIFY(main.isEnabled());
    }

    void barHiddenUntilFirstStep()
    {
        ProgressInfoStart(QStringLiteral("T"), QString(), QString());
        TdlgProgress *w = m_sink.window();
        // Limits and new texts leave the bar hidden; the first step shows it. Three steps from 0
        // within 0 to 4 give the value 3.
        ProgressSetLimits(0, 4);
        QVERIFY(w->AdvProgressBar1->isHidden());
        ProgressUpdateTitle(QStringLiteral("ancora nulla"));
        QVERIFY(w->AdvProgressBar1->isHidden());
        ProgressStepBy(3);
        QVERIFY(!w->AdvProgressBar1->isHidden());
        QCOMPARE(w->AdvProgressBar1->value(), 3);
    }

    void terminaTwiceIsLikeOnce()
    {
        ProgressInfoStart(QStringLiteral("T"), QString(), QString());
        QVERIFY(!ProgressStoppedByUser());
        QTest::mouseClick(m_sink.window()->btnTermina, Qt::LeftButton);
        // The window is still there for a second click: the button only records the request, and
        // closing is left to ProgressStop.
        QTest::mouseClick(m_sink.window()->btnTermina, Qt::LeftButton);
        QVERIFY(ProgressStoppedByUser());
        // Asking does not clear the request; it holds until ProgressStop.
        QVERIFY(ProgressStoppedByUser());
        ProgressStop();
        QVERIFY(!ProgressStoppedByUser());
    }

    void updatesWithoutWindowAreHarmless()
    {
        ProgressUpdateTitle(QStringLiteral("x"));
        ProgressUpdateFileName(QStringLiteral("x"));
        ProgressStepBy(1);
        ProgressStop();
        ProgressStop();
        QVERIFY(!m_sink.window());
        QVERIFY(!ProgressStoppedByUser());
    }

private:
    WidgetProgressSink m_sink;
};

QTEST_MAIN(TestProgressWindow)
#include "test_progress_window.moc"
