#pragma once
// The four driver reports over many drivers, as the dialog "Rapporti conducenti" and
// `cronarca report attivita|ore|grafico|violazioni` run them: the drivers as the list gives
// them, each report's builder and code, the loop of ReportBatch.
//
//   DriverReportRequest r;
//   r.kind = DriverReportKind::OreLavoro;
//   r.h24 = true;                                   // code "ORE24"
//   r.dal = ...; r.al = ...;
//   r.folder = chosen;                              // empty: one output for all
//   DriverReports reports(engine);
//   const BatchOutcome done = reports.run(driversWithCard(ids), r);
//   reports.deliver(done, r);                       // the dialog's end

#include "analysis/AnalysisEngine.h"
#include "analysis/TabelleViolazioni.h"
#include "archive/DriverSubject.h"
#include "reports/DriverReportInput.h"
#include "reports/GraficoAttivita.h"
#include "reports/ReportAttivitaD.h"
#include "reports/ReportBatch.h"
#include "reports/ReportOreLavoro.h"
#include "reports/ReportViolazioni.h"

#include <QString>
#include <optional>
#include <vector>

// The driver in a batch: its name, remarks and file-name parts.
BatchSubject batchSubjectOf(const DriverSubject &d);

enum class DriverReportKind { Attivita, Grafico, OreLavoro, Violazioni };

struct DriverReportRequest {
    DriverReportKind kind = DriverReportKind::Attivita;
    bool h24 = false;         // working hours per calendar day
    TDateTime dal, al;        // the days asked (zero: not given)
    BatchFormat format = BatchFormat::Pdf; // "Grafico attività" is always PDF
    QString folder;           // one file per driver in it; empty: one output for all
    bool stopOnFailure = true;
    RevisioneViolazioni review; // "Violazioni": the review of each driver's infringements
};

// "ATT", "GRA", "ORE" (or "ORE24"), "VIOL".
QString driverReportCode(DriverReportKind kind, bool h24);
// "Attività cond.", "Grafico attività", "Ore di lavoro", "Violazioni": the progress title.
QString driverReportTitle(DriverReportKind kind);

class DriverReports {
public:
    explicit DriverReports(AnalysisEngine &engine, ReportEngine &rep = frxRep1());

    // What was prepared for a driver: the rows of the activity list, the days of the chart or
    // of the working hours, or the infringements; and, for the infringements, whether the
    // period held no recorded activity (a clean record it is not).
    struct Figures {
        int count = 0;
        bool noActivity = false;
    };

    // The report for each driver in order (ReportBatch); figures() then holds one entry for
    // each driver prepared, in order.
    BatchOutcome run(const std::vector<DriverSubject> &drivers, const DriverReportRequest &request);
    // The dialog's end of a run (ReportBatch::deliver).
    void deliver(const BatchOutcome &outcome, const DriverReportRequest &request);

    const std::vector<Figures> &figures() const { return m_figures; }
    static BatchOptions options(const DriverReportRequest &request);

private:
    BatchStep prepare(const DriverSubject &d, const DriverReportRequest &request, bool reset, QString &failure);

    AnalysisEngine &m_engine;
    ReportEngine &m_rep;
    ReportAttivitaD m_attivita;
    ReportOreLavoro m_ore;
    GraficoAttivita m_grafico;
    TabelleViolazioni m_tabelle;
    MemTable m_eventi;
    std::vector<Figures> m_figures;
};
