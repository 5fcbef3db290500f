#include "DesktopApp.h"

#include "AppPaths.h"
#include "Codec.h"
#include "Progress.h"
#include "TdlgProgress.h"
#include "TfrmMain.h"
#include "WidgetDesktopService.h"
#include "WidgetInteraction.h"

#include <QApplication>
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

    WidgetInteraction interaction;
    setUserInteraction(&interaction);
    WidgetDesktopService desktop;
    setDesktopService(&desktop);
    WidgetProgressSink progress;
    setProgressSink(&progress);

    TfrmMain frmMain;
    frmMain.show();
    if (qEnvironmentVariableIsSet("CRONARCA_SMOKE")) {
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

    setProgressSink(nullptr);
    setDesktopService(nullptr);
    setUserInteraction(nullptr);
    lastSelectPath.clear();
    return rc;
}
