/*
 * Turns the program's arguments into a CliParse, runs the command found there, and holds the help
 * text with the option and exit status tables behind it. parseCommandLine() answers help, version
 * and usage errors itself and leaves their status in exitCode; otherwise it leaves a command to
 * run or the desktop flag. runCommand() takes that result afterwards. The caller has to look at
 * the desktop flag first, because without a command runCommand() just returns ExitUsage.
 */
#include "cli/Cli.h"

#include "core/AppPaths.h"
#include "core/FileAccess.h"
#include "core/Interrupt.h"
#include "cli/CliCommandsList.h"

#include <QCoreApplication>

#include <iterator>

QString usageText()
{
    QString u = QStringLiteral("Uso: %1\nUsage: %2\n\n")
                    .arg(QString::fromUtf8(UsageSynopsisItalian), QString::fromUtf8(UsageSynopsisEnglish))
                + QStringLiteral("Without a command the desktop program starts.\n\nCommands:\n");
    size_t n = 0;
    const CliCommand *cmds = cliCommands(n);
    // The synopsis is padded, never cut: one longer than 34 characters pushes its summary to the
    // right. Two blanks, 34 characters and two more blanks start the summaries at column 38, the
    // same column that two blanks and 36 characters give the options below.
    for (size_t i = 0; i < n; ++i)
        u += QStringLiteral("  %1  %2\n").arg(QString::fromUtf8(cmds[i].synopsis).leftJustified(34),
                                             QString::fromUtf8(cmds[i].summary));
    u += QStringLiteral("\nGlobal options:\n");
    const CliOption *options = cliGlobalOptions(n);
    for (size_t i = 0; i < n; ++i)
        u += QStringLiteral("  %1%2\n").arg(QString::fromUtf8(options[i].synopsis).leftJustified(36),
                                          QString::fromUtf8(options[i].summary));
    QStringList statuses;
    const CliExitStatus *exits = cliExitStatuses(n);
    for (size_t i = 0; i < n; ++i)
        statuses << QStringLiteral("%1 %2").arg(exits[i].code).arg(QString::fromUtf8(exits[i].summary));
    u += QStringLiteral("\nExit status: %1.").arg(statuses.join(QStringLiteral(", ")));
    return u;
}

const CliOption *cliGlobalOptions(size_t &count)
{
    static const CliOption options[] = {
        {"--archive", "--archive PATH | HOST:PATH", "archive database (embedded file or Firebird server)"},
        {"--workdir", "--workdir DIR", "program folder (data files, keys, default archive)"},
        {"--help", "--help", "this text"},
        {"--version", "--version", "program version"},
    };
    count = std::size(options);
    return options;
}

const CliExitStatus *cliExitStatuses(size_t &count)
{
    static const CliExitStatus statuses[] = {
        {ExitOk, "success"},
        {ExitFailed, "some input failed"},
        {ExitUsage, "bad usage"},
    };
    count = std::size(statuses);
    return statuses;
}

CliParse parseCommandLine(const QStringList &arguments, FILE *out, FILE *err)
{
    CliParse p;
    p.context.out = out;
    p.context.err = err;
    int i = 0;
    for (; i < arguments.size(); ++i) {
        const QString a = arguments[i];
        if (a == u"--help" || a == u"-h") {
            printLine(out, usageText());
            p.exitCode = ExitOk;
            return p;
        }
        if (a == u"--version") {
            printLine(out, QStringLiteral("cronarca %1").arg(QStringLiteral(CRONARCA_VERSION)));
            p.exitCode = ExitOk;
            return p;
        }
        // On 1, i already stands on the option's value, so the loop's ++i goes on to the next
        // argument.
        const int r = readGlobalOption(arguments, i, p.context);
        if (r < 0) {
            printLine(err, QStringLiteral("cronarca: option %1 needs a value").arg(a));
            printLine(err, usageText());
            p.exitCode = ExitUsage;
            return p;
        }
        if (r > 0)
            continue;
        // A lone "-" is not taken for an option: it leaves the loop and is looked up as a command
        // name.
        if (a.startsWith(u'-') && a.size() > 1) {
            // Options after the command belong to the command; before it they must be ours.
            printLine(err, QStringLiteral("cronarca: unknown option %1").arg(a));
            printLine(err, usageText());
            p.exitCode = ExitUsage;
            return p;
        }
        break;
    }
    // exitCode stays -1 here: a desktop start is not a finished run.
    if (i >= arguments.size()) {
        p.desktop = true;
        return p;
    }
    const QString name = arguments[i];
    size_t n = 0;
    const CliCommand *cmds = cliCommands(n);
    // The name must match exactly, letter case included; abbreviations are not accepted.
    for (size_t k = 0; k < n; ++k) {
        if (name == QLatin1String(cmds[k].name)) {
            p.command = &cmds[k];
            break;
        }
    }
    if (!p.command) {
        printLine(err, QStringLiteral("cronarca: unknown command '%1'").arg(name));
        printLine(err, usageText());
        p.exitCode = ExitUsage;
        return p;
    }
    // Global options may also follow the command.
    for (++i; i < arguments.size(); ++i) {
        const QString a = arguments[i];
        const int r = readGlobalOption(arguments, i, p.context);
        if (r < 0) {
            printLine(err, QStringLiteral("cronarca: option %1 needs a value").arg(a));
            p.exitCode = ExitUsage;
            return p;
        }
        // Anything that is no global option goes to the command unjudged, even --help at this
        // point. For example, `--workdir D import a --archive X b` leaves a and b in args.
        if (r == 0)
            p.context.args << a;
    }
    return p;
}

int runCommand(CliParse &p)
{
    if (p.exitCode >= 0)
        return p.exitCode;
    if (!p.command)
        return ExitUsage;
    if (!p.command->run) { // a painting command reached the headless executable on its own
        printLine(p.context.err, QStringLiteral("cronarca: the command %1 needs cronarca-desktop beside this program")
                                     .arg(QLatin1String(p.command->name)));
        return ExitFailed;
    }
    if (!p.context.workdir.isEmpty())
        setWorkdir(p.context.workdir);
    // SIGTERM and Ctrl-C are ours in every command, before the database engine is loaded: a
    // command stops cleanly and says so, the engine never drops the archive under it.
    installInterruptHandlers();
    // This value stands when run() throws, so an exception ends as ExitFailed.
    int status = ExitFailed;
    try {
        status = p.command->run(p.context);
    } catch (const std::exception &e) {
        // After a signal the exception's text is left out, because stoppedBySignal() below gives
        // the one line on stderr.
        if (!interruptRequested())
            printLine(p.context.err, QStringLiteral("cronarca: %1").arg(QString::fromUtf8(e.what())));
    }
    // Whatever the command made of it, a stop by signal is never a success, unless the work
    // was done and its answer out before the signal came.
    if (interruptRequested() && !p.context.answered)
        return stoppedBySignal(p.context, p.command->name);
    return status;
}
