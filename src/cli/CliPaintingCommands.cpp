#include "cli/Cli.h"

#include <cstring>

// Commands that paint pages: they need the GUI library, so only cronarca-desktop links them.
int cmdReport(CliContext &c);

CliFunction paintingCommand(const char *name)
{
    if (std::strcmp(name, "report") == 0)
        return cmdReport;
    return nullptr;
}
