#include "Cli.h"

// Not built yet: the command exists so that the command table is complete.
int cmdDecode(CliContext &c)
{
    printLine(c.err, QStringLiteral("cronarca: 'decode' is not available yet"));
    return ExitFailed;
}
