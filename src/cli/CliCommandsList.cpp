/*
 * Holds the table that joins each command name to its help texts and its function, and hands it
 * out through cliCommands(). The parser looks names up in it, and the help text and the manual
 * page walk it from top to bottom.
 */
#include "cli/CliCommandsList.h"

#include <iterator>

// Each command's function, defined in its own source file.
int cmdDecode(CliContext &c);
int cmdVerify(CliContext &c);
int cmdInit(CliContext &c);
int cmdImport(CliContext &c);
int cmdSettings(CliContext &c);
int cmdAnalyse(CliContext &c);
int cmdHistory(CliContext &c);
int cmdScadenze(CliContext &c);

namespace {
// The order of the rows is the order of the help text and the manual. A row with nullptr instead
// of a function makes runCommand() print that the desktop executable is needed and return
// ExitFailed. A new command needs its declaration above, a row here and, for its longer text, an
// entry of the same name in CliManual.cpp.
const CliCommand commands[] = {
    {"decode", "decode FILE", "decoded content of a download file as JSON on stdout", cmdDecode},
    {"verify", "verify FILE", "signature check of a download file", cmdVerify},
    {"init", "init [--admin-password-file F]", "create an empty archive with the current schema", cmdInit},
    {"import", "import PATH...", "import download files, .zip/.rar archives and folders into the archive", cmdImport},
    {"settings", "settings [KEY[=VALUE]]...", "read or change the archive's settings", cmdSettings},
    {"analyse", "analyse --driver ID|CARD --from DD/MM/YYYY [--to DD/MM/YYYY] [--24h] [--paese] [--timeline] [--hours] [--infringements [--format json|text]]",
     "driving and rest time analysis of one driver, as JSON; with (--driver ID|CARD ... | --all) --summary [--workers N], "
     "each driver's infringement figures as a JSON line",
     cmdAnalyse},
    {"history", "history [--from DD/MM/YYYY] [--to DD/MM/YYYY] [--refused] [--driver TEXT] [--vehicle TEXT] [--format text|json|xlsx] [--out FILE] | --delete-refused [--before DD/MM/YYYY]",
     "the download log, newest first; --delete-refused deletes the rows of refused files", cmdHistory},
    {"report", "report NAME ... --out FILE.pdf|FILE.xlsx | --out-dir DIR",
     "a report as PDF or spreadsheet: attivita, ore, grafico, violazioni (drivers), riepilogo-violazioni (the company "
     "view), verifiche (cross-checks), eventi, velocita, velocita-sec, attivita-veicolo, riepilogo-veicoli, gnss, "
     "guida-senza-carta (vehicles); 'cronarca report' lists them",
     nullptr},
    {"scadenze", "scadenze [--days N] [--format text|json]",
     "downloads due, cards expiring and calibrations due, most urgent first", cmdScadenze},
    {"help", "help", "list the commands", [](CliContext &c) { printLine(c.out, usageText()); return ExitOk; }},
};
} // namespace

// count is only written, never read. The table lives as long as the program, so the pointer stays
// valid.
const CliCommand *cliCommands(size_t &count)
{
    count = std::size(commands);
    return commands;
}
