// `cronarca-decode`: `cronarca decode FILE` with the decoder's libraries alone (no archive,
// no unpacking), so that a decode starts like a small tool. The front hands it the command
// lines whose command is `decode`; it reads them as parseCommandLine() does: the global
// options before and after the command, the rest the command's own.
#include "cli/Cli.h"
#include "core/AppPaths.h"
#include "core/Interrupt.h"

#include <QCoreApplication>
#include <exception>

int cmdDecode(CliContext &c);

int main(int argc, char **argv)
{
    const QStringList arguments = commandLineArguments(argc, argv);
    CliContext c;
    bool seenCommand = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString a = arguments[i];
        const int r = readGlobalOption(arguments, i, c);
        if (r < 0) {
            printLine(c.err, QStringLiteral("cronarca: option %1 needs a value").arg(a));
            return ExitUsage;
        }
        if (r > 0)
            continue;
        if (!seenCommand) { // the front checked that the first other word is "decode"
            seenCommand = true;
            continue;
        }
        c.args << a;
    }
    // No application object: decoding reads one file and writes text, and making one (its
    // event dispatcher, its locale and plug-in lookups) would take as long as the decoding.
    QCoreApplication::setApplicationName(QStringLiteral("Cronarca"));
    if (!c.workdir.isEmpty())
        setWorkdir(c.workdir);
    // As in every command: a signal ends the decoding with one line and status 1.
    installInterruptHandlers();
    int status = ExitFailed;
    try {
        status = cmdDecode(c);
    } catch (const std::exception &e) {
        printLine(c.err, QStringLiteral("cronarca: %1").arg(QString::fromUtf8(e.what())));
    }
    return interruptRequested() ? stoppedBySignal(c, "decode") : status;
}
