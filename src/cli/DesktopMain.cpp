// `cronarca-desktop`: the desktop program, and every command of the command line, including
// those that paint pages (`cronarca` and `cronarca-cli` hand these over to it).
#include "cli/Cli.h"
#include "cli/DesktopApp.h"
#include "cli/Launch.h"
#include "core/Codec.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <memory>

int main(int argc, char **argv)
{
    CliParse parse = parseCommandLine(commandLineArguments(argc, argv));
    if (parse.desktop)
        return runDesktop(argc, argv, parse.context);
    if (parse.exitCode >= 0)
        return parse.exitCode;
    CliCommand painting;
    std::unique_ptr<QCoreApplication> app;
    if (commandPaints(parse.command->name)) {
        painting = *parse.command;
        painting.run = paintingCommand(painting.name);
        parse.command = &painting;
        // Pages are painted with fonts, which need the GUI library, but never a screen.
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
