#pragma once
// The reports of `cronarca report NAME ...`: each group of reports has its own source file
// (report_*.cpp) and one entry in the table of cmd_report.cpp. A report function gets the
// whole argument list, NAME first.

#include "cli/Cli.h"

struct ReportCommand {
    const char *name;     // "violazioni"
    const char *synopsis; // its usage line, without "cronarca report"
    CliFunction run;
};

// Every report, in the order the usage lists them.
const ReportCommand *reportCommands(size_t &count);

int reportDriver(CliContext &c);
