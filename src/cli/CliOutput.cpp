// The command line's text helpers, apart from the command list so that the decoder's own
// executable links them without every command.
#include "cli/Cli.h"

#include "core/FileAccess.h"

void printLine(FILE *f, const QString &text)
{
    fputs(text.toUtf8().constData(), f);
    fputc('\n', f);
    fflush(f);
}

QStringList commandLineArguments(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << fileNameFromBytes(QByteArray(argv[i]));
    return args;
}
