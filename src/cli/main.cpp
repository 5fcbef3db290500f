// `cronarca-cli`: the headless commands. It links only what they use, so that a command
// starts as fast as a small tool; `cronarca` (the front) hands command lines to it. The
// desktop program (no command) and the commands that paint pages run in `cronarca-desktop`,
// installed beside it, which this replaces itself with when started directly.
#include "cli/Cli.h"
#include "cli/Launch.h"
#include "core/Codec.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    if (chooseRunner(argc, argv) == Runner::Desktop)
        return execSibling("cronarca-desktop", argv);
    CliParse parse = parseCommandLine(commandLineArguments(argc, argv));
    if (parse.exitCode >= 0)
        return parse.exitCode;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Cronarca"));
    InitApplication();
    return runCommand(parse);
}
