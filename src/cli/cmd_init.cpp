#include "Cli.h"

// Not built yet: the command exists so that the command table is complete.
int cmdInit(CliContext &c)
{
    printLine(c.err, QStringLiteral("cronarca: 'init' is not available yet"));
    return ExitFailed;
}
