#include "cli/Cli.h"
#include "core/Codec.h"
#include "core/FileAccess.h"
#include "cli/DesktopApp.h"

#include <QCoreApplication>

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
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Cronarca"));
    InitApplication();
    return runCommand(parse);
}
