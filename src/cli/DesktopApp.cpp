#include "DesktopApp.h"

#include "AppPaths.h"
#include "Codec.h"
#include "Progress.h"
#include "TdlgProgress.h"
#include "TSplashForm.h"
#include "TdlgRiepilogo.h"
#include "TfrmMain.h"
#include "TurquoiseGray.h"
#include "WidgetDesktopService.h"
#include "WidgetInteraction.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>

int runDesktop(int &argc, char **argv, const CliContext &context)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Cronarca"));
    QApplication::setApplicationDisplayName(QStringLiteral("Cronarca"));
    if (!context.workdir.isEmpty())
        setWorkdir(context.workdir);
    InitApplication();
    app.setStyleSheet(turquoiseGrayStyleSheet());

    // Splash first; it stays at least two seconds while the program gets ready.
    TSplashForm splash;
    SplashForm = &splash;
    splash.version->setText(QStringLiteral("Versione 1.67"));
    splash.show();
    app.processEvents();
    QElapsedTimer splashShown;
    splashShown.start();

    WidgetImportSummaryView summaryView;
    setImportSummaryView(&summaryView);
    WidgetInteraction interaction;
    setUserInteraction(&interaction);
    WidgetDesktopService desktop;
    setDesktopService(&desktop);
    WidgetProgressSink progress;
    setProgressSink(&progress);

    TfrmMain frmMain;
    frmMain.show();
    const bool smoke = qEnvironmentVariableIsSet("CRONARCA_SMOKE");
    while (!smoke && splashShown.elapsed() < 2000)
        app.processEvents(QEventLoop::AllEvents, 50);
    splash.close();
    SplashForm = nullptr;
    if (smoke) {
        // Start-up check for scripts: list the visible windows, then quit.
        QTimer::singleShot(0, &app, [] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible())
                    printf("window: %s\n", w->windowTitle().toUtf8().constData());
            fflush(stdout);
            QApplication::quit();
        });
    }
    const int rc = app.exec();

    setImportSummaryView(nullptr);
    setProgressSink(nullptr);
    setDesktopService(nullptr);
    setUserInteraction(nullptr);
    lastSelectPath.clear();
    return rc;
}
