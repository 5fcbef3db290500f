#pragma once
// The working hours of one driver ("Ore di lavoro"): the analysis' working-hours table, one
// row per working day (standard) or per calendar day (24 hours), with driving, work and
// availability split into day and night, the vehicles and the countries, totals per week and
// for the period; the template "OreLavoro".
//
//   ReportOreLavoro r;
//   bool terminate = false;
//   if (r.reportOreLavoro(engine, in, h24, terminate))
//       mySaveReport(file);

#include "analysis/AnalysisEngine.h"
#include "core/MemTable.h"
#include "reports/DriverReportInput.h"
#include "reports/ReportEngine.h"

#include <vector>

class ReportOreLavoro {
public:
    ReportOreLavoro();
    ReportOreLavoro(const ReportOreLavoro &) = delete;
    ReportOreLavoro &operator=(const ReportOreLavoro &) = delete;

    // Runs the analysis for the driver and period (working-hours table per working day, or per
    // calendar day when h24), fills ttTestOre, sets the report variables and prepares the
    // template. False when nothing was prepared: the analysis failed or was stopped (terminate
    // set; failure says why), or the template could not be loaded (the user was told).
    bool reportOreLavoro(AnalysisEngine &engine, const DriverReportInput &in, bool h24, bool &terminate,
                         ReportEngine &rep = frxRep1(), QString *failure = nullptr);

    // The rows of the analysis' table the report prints (their positions in rows), as the
    // work table TEST_ORE gives them: when dal and end are both given, without the rows that
    // begin at or after end or end before dal; ordered by INIZIO. ttTestOre cuts their texts to
    // the table's 50 characters, as the table does.
    static std::vector<size_t> righe(const std::vector<TestOreRow> &rows, TDateTime dal, TDateTime end);

    // TestOre: every column of TEST_ORE (TEST_ORE_ID 1, 2, ... in the table's order) and
    // SETTIMANA, the ISO week of INIZIO as "Settimana 10/2024 (04/03/2024 - 10/03/2024)", by
    // which the report adds up each week.
    MemTable ttTestOre;
};
