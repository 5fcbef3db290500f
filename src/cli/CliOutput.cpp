// The command line's text helpers, apart from the command list so that the decoder's own
// executable links them without every command.
#include "cli/Cli.h"

#include "core/FileAccess.h"
#include "core/Interrupt.h"

#include <cerrno>
#include <unistd.h>

void printText(FILE *f, const QByteArray &text)
{
    // Written whole even when a signal comes meanwhile (a write that was cut short, or wrote
    // part of the text, goes on): an answer is never cut short by the stop it did not need.
    fflush(f);
    const int fd = fileno(f);
    for (qsizetype done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.constData() + done, size_t(text.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += n;
    }
}

void printLine(FILE *f, const QString &text) { printText(f, text.toUtf8() + '\n'); }

QStringList commandLineArguments(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << fileNameFromBytes(QByteArray(argv[i]));
    return args;
}

int readGlobalOption(const QStringList &arguments, int &i, CliContext &c)
{
    const QString &a = arguments[i];
    for (QString *target : {&c.archive, &c.workdir}) {
        const QString name = target == &c.archive ? QStringLiteral("--archive") : QStringLiteral("--workdir");
        if (a == name) {
            if (i + 1 >= arguments.size())
                return -1;
            *target = arguments[++i];
            return 1;
        }
        if (a.startsWith(name + u'=')) {
            *target = a.mid(name.size() + 1);
            return 1;
        }
    }
    return 0;
}

int stoppedBySignal(CliContext &c, const char *command, const QString &what)
{
    if (!c.stopTold) {
        QString line = QStringLiteral("cronarca %1: stopped by %2").arg(QLatin1String(command), QLatin1String(interruptSignalName()));
        if (!what.isEmpty())
            line += QStringLiteral("; ") + what;
        printLine(c.err, printableLine(line));
        c.stopTold = true;
    }
    return ExitFailed;
}
