#pragma once
// The manual page cronarca(1), in Italian and English. Its commands, synopses, global options
// and exit statuses come from the tables behind --help (cli/Cli.h), its reports from the table
// of `cronarca report` (cli/ReportCommands.h): only the longer texts are here. A command or a
// report added to its table needs its entry here too (a test says which is missing, and which
// of its options the texts do not explain).
//
// Texts: paragraphs separated by an empty line; a paragraph whose first line starts with '@'
// is a tagged paragraph, that line (without the '@') its tag, written as typed.

#include <QString>
#include <cstddef>

enum class ManualLanguage { Italian, English };

struct CliManualText {
    const char *italian;
    const char *english;
    QString in(ManualLanguage l) const;
};

struct CliManualCommand {
    const char *name;        // as in cliCommands()
    const char *italianSummary; // the Italian line of the English --help summary
    CliManualText text;
};
const CliManualCommand *cliManualCommands(size_t &count);
// nullptr when the command has no entry.
const CliManualCommand *cliManualCommand(const char *name);

// The reports of `cronarca report NAME` (cli/ReportCommands.h), each told after the command.
struct CliManualReport {
    const char *name; // as in reportCommands()
    CliManualText text;
};
// nullptr when the report has no entry.
const CliManualReport *cliManualReport(const char *name);

struct CliManualOption {
    const char *name;           // as in cliGlobalOptions()
    const char *italianSummary; // the Italian line of the --help summary
    CliManualText more;         // said after the summary (may be empty)
};
const CliManualOption *cliManualOption(const char *name);

// The Italian words of an exit status of cliExitStatuses(); nullptr when there are none.
const char *cliManualExitStatus(int code);

// The parts of the page before and after the commands.
struct CliManualSection {
    CliManualText title; // upper case, as manual pages write them
    CliManualText text;
};
const CliManualSection *cliManualDescription(size_t &count); // after the synopsis
const CliManualSection *cliManualClosing(size_t &count);     // after the exit statuses

// The page as roff (man macros) in one language.
QString manualPage(ManualLanguage language, const QString &version);
