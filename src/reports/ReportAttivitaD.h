#pragma once
// The activity list of one driver ("Attività cond."): every row of the analysis timeline in
// the period, with its activity's picture, start, duration "hh:mm" and the start of each
// working day marked; the driver's out-of-scope conditions; the template "AttivitaDriver".
//
//   ReportAttivitaD r;
//   bool terminate = false;
//   if (r.reportAttivitaD(engine, in, terminate))
//       mySaveReport(file);

#include "analysis/AnalysisEngine.h"
#include "core/MemTable.h"
#include "reports/DriverReportInput.h"
#include "reports/ReportEngine.h"

#include <vector>

// Clears the report variables and sets the driver's header: CARDID, DRIVER, SCCARD (a date),
// DAL and AL ("dd/mm/yyyy", or dots when not given).
void setVariabiliConducente(const DriverReportInput &in, ReportEngine &rep);

class ReportAttivitaD {
public:
    ReportAttivitaD();
    ReportAttivitaD(const ReportAttivitaD &) = delete;
    ReportAttivitaD &operator=(const ReportAttivitaD &) = delete;

    // Runs the analysis for the driver and period, fills mtAttivitaD and the out-of-scope
    // list, sets the report variables and prepares the template. False when nothing was
    // prepared: the analysis failed or was stopped (terminate set; failure says why), or the
    // template could not be loaded (the user was told).
    bool reportAttivitaD(AnalysisEngine &engine, const DriverReportInput &in, bool &terminate, ReportEngine &rep = frxRep1(),
                         QString *failure = nullptr);

    // The rows of a timeline the list prints: local start from dal (zero: no bound) and before
    // end (zero: no bound), in time order. These are the rows, and the order, that the work
    // table TEST_ACT gives for that period ordered by TEST_ACT_ID.
    static std::vector<const TestActRow *> righe(const std::vector<TestActRow> &timeline, TDateTime dal, TDateTime end);
    // The end (excluded) of the list: the day after al, or the latest download (local time)
    // when it comes earlier; zero when al is not given.
    static TDateTime fine(TDateTime al, TDateTime lastDownLocal);

    // GraficoAttivita: FullTime (local start), Att (activity code, -1 unknown), Durata
    // (minutes), DurataHM ("hh:mm"), NuovoGiornoLavorativo (1 on the first row of a working
    // day), Grafico (the activity's picture), Data (the local day, for the day groups),
    // DataFine (local end), Attivita (the activity's name, "Nessun dato" for unknown).
    MemTable mtAttivitaD;
    // frxDriverOutOfScope: the driver's specific conditions from dal to the end of the last day.
    MemTable outOfScope;
};
