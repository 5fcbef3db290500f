#include "Cli.h"

// Not built yet: the command exists so that the command table is complete.
int cmdVerify(CliContext &c)
{
    printLine(c.err, QStringLiteral("cronarca: 'verify' is not available yet"));
    return ExitFailed;
}
