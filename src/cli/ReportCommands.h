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
// cronarca report eventi|gnss|...: the vehicle reports (report_vehicle.cpp); the report is the
// entry of vehicleReportTable() with the command's name.
int reportVehicle(CliContext &c);

class ReportEngine;
// Writes the prepared report to out as PDF or .xlsx. A name whose bytes are not UTF-8 is beyond
// Qt's writers: the report is written under a temporary name and then given exactly that name.
bool writeReportOut(const QString &out, bool xlsx, ReportEngine &rep, QString &error);
