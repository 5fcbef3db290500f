#include "CliCommandsList.h"

#include <iterator>

// Each command's function, defined in its own source file.

namespace {
const CliCommand commands[] = {
    {"help", "help", "list the commands", [](CliContext &c) { printLine(c.out, usageText()); return ExitOk; }},
};
} // namespace

const CliCommand *cliCommands(size_t &count)
{
    count = std::size(commands);
    return commands;
}
