#include "cli/Cli.h"
#include "core/Codec.h"
#include "core/FileAccess.h"
#include "cli/DesktopApp.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstring>
#include <memory>

int main(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << fileNameFromBytes(QByteArray(argv[i])); // file names whatever their bytes
    CliParse parse = parseCommandLine(args);
    if (parse.desktop)
        return runDesktop(argc, argv, parse.context);
    if (parse.exitCode >= 0)
        return parse.exitCode;
    // Reports paint their pages with fonts, which need the GUI library, but never a screen.
    std::unique_ptr<QCoreApplication> app;
    if (parse.command && std::strcmp(parse.command->name, "report") == 0) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("Cronarca"));
    InitApplication();
    return runCommand(parse);
}
