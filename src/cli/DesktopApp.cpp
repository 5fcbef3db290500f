#include "cli/DesktopApp.h"

#include "core/AppPaths.h"
#include "core/Codec.h"
#include "core/Progress.h"
#include "archive/SchemaUpgrade.h"
#include "desktop/DesktopApplication.h"
#include "desktop/TdlgProgress.h"
#include "desktop/TSplashForm.h"
#include "archive/Tdm.h"
#include "desktop/TdlgRiepilogo.h"
#include "import/TachoImporter.h"
#include "storage/PendingCopies.h"
#include "desktop/TfrmMain.h"
#include "core/UserSettings.h"
#include "desktop/TurquoiseGray.h"
#include "desktop/WindowMemory.h"
#include "desktop/WidgetDesktopService.h"
#include "desktop/WidgetInteraction.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace {
// The widget implementations of the program's seams, installed for the whole run.
struct DesktopSeams {
    WidgetImportSummaryView summaryView;
    WidgetInteraction interaction;
    WidgetDesktopService desktop;
    WidgetProgressSink progress;
    DesktopSeams()
    {
        setImportSummaryView(&summaryView);
        setUserInteraction(&interaction);
        setDesktopService(&desktop);
        setProgressSink(&progress);
    }
    ~DesktopSeams()
    {
        setImportSummaryView(nullptr);
        setProgressSink(nullptr);
        setDesktopService(nullptr);
        setUserInteraction(nullptr);
        lastSelectPath.clear();
    }
};
} // namespace

int runDesktop(int &argc, char **argv, const CliContext &context)
{
    QApplication app(argc, argv);
    setUpDesktopApplication(app);
    if (!context.workdir.isEmpty())
        setWorkdir(context.workdir);
    InitApplication();

    // Splash first; it stays at least two seconds while the program gets ready.
    TSplashForm splash;
    SplashForm = &splash;
    splash.version->setText(QStringLiteral("Versione 1.67"));
    splash.show();
    app.processEvents();
    QElapsedTimer splashShown;
    splashShown.start();

    applyTurquoiseGray(app);
    DesktopSeams seams;
    // Window sizes, columns and the last folders of the user, kept between runs.
    enableUserSettings();
    WindowMemory memory;
    app.installEventFilter(&memory);
    // Start-up check for scripts: the windows come up without an archive, are listed, and the
    // program quits.
    const bool smoke = qEnvironmentVariableIsSet("CRONARCA_SMOKE");

    // The data module: archive, schema upgrade, settings, first administrator. A failure has
    // been told to the user and ends the program.
    Tdm data;
    if (!smoke && !SchemaUpgrade::startDataModule(data, context.archive)) {
        SplashForm = nullptr;
        return 1;
    }
    if (!smoke)
        recoverPendingCopies(); // copies that a program killed in the middle of a file left behind

    TfrmMain frmMain;
    frmMain.setFileImporter(tachoFileImporter());
    frmMain.show();
    splash.raise(); // the splash stays in front until its time is up
    frmMain.keepSplash(&splash, splashShown);

    if (smoke) {
        splash.close();
        frmMain.setConfirmClose(false); // quitting closes the windows

        QTimer::singleShot(0, &app, [] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible())
                    printf("window: %s\n", w->windowTitle().toUtf8().constData());
            fflush(stdout);
            QApplication::quit();
        });
    } else if (!frmMain.FormShow()) {
        SplashForm = nullptr;
        return 0; // login cancelled: the program ends here
    }
    SplashForm = nullptr;
    return app.exec();
}
