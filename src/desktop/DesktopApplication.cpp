#include "desktop/DesktopApplication.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool installItalianQtTranslation(QCoreApplication &app)
{
    // Installing does not pass ownership, so the application as parent keeps the translator alive
    // until it ends.
    auto *qt = new QTranslator(&app);
    if (!qt->load(QStringLiteral("qtbase_it"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete qt;
        return false;
    }
    return QCoreApplication::installTranslator(qt);
}

void setUpDesktopApplication(QCoreApplication &app)
{
    QCoreApplication::setApplicationName(QStringLiteral("Cronarca"));
    // The desktop entry of the installed program, for the desktop to show its name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("cronarca"));
    if (!installItalianQtTranslation(app))
        qWarning("Qt's Italian translation (qtbase_it) is not installed: Qt's own dialogs stay in English.");
}
