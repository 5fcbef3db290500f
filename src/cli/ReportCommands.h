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

class ReportEngine;

// Writes the prepared report to out (.xlsx when xlsx, else PDF) under a temporary name that is
// then renamed over it; a name whose bytes are not UTF-8 gets exactly those bytes. False with
// the reason in error.
bool writeReportFile(const QString &out, bool xlsx, ReportEngine &report, QString &error);
// "OUT was not written", for the line of a stopped or failed report.
QString reportNotWritten(const QString &out);

int reportDriver(CliContext &c);
int reportVerifiche(CliContext &c);
int reportRiepilogo(CliContext &c);
// cronarca report eventi|gnss|...: the vehicle reports (report_vehicle.cpp); the report is the
// entry of vehicleReportTable() with the command's name.
int reportVehicle(CliContext &c);
