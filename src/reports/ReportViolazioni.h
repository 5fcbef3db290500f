#pragma once
// The infringement report of one driver: the analysis run, the section tables, the report
// variables, the review of the infringements found and the pages of the template "Violazioni".
//
//   ReportViolazioniInput in{id, card, name, dal, al, lastDownload, cardExpire, true};
//   bool stop = false;
//   if (reportViolazioni(engine, tables, in, stop, review))
//       mySaveReport(file);

#include "analysis/AnalysisEngine.h"
#include "analysis/TabelleViolazioni.h"
#include "reports/ReportEngine.h"

#include <functional>

struct ReportViolazioniInput {
    int drvId = 0;
    QString cardId, driver;
    // The period asked (zero: not given), the latest download (UTC) and the card's expiry.
    TDateTime dal, al, ldown, cardExpire;
    // true: the pages replace the ones prepared before; false: they follow them (batches).
    bool reset = true;
};

// How the review of the infringements ended.
enum class EsitoRevisione { Ignorata, Applicata, Annullata };
// Shows the review of the tables (called only when there is something to review); a review
// that is not wanted returns Ignorata without showing anything. Applicata means the
// deselected rows have already been removed from the tables.
using RevisioneViolazioni = std::function<EsitoRevisione(TabelleViolazioni &tables, const QString &driver)>;

// The dataset of the driver's card events and faults starting in [iniz, fine) (local times;
// zero: unbounded): TIPO ("Evento" or "Anomalia"), CODICE, BEGIN_TIME, END_TIME (local, as every
// other time of the report), VRI, by start time. Throws DbError.
MemTable eventiAnomalieDriver(int drvId, TDateTime iniz, TDateTime fine);

// Runs the analysis and prepares the report's pages in rep. False when nothing was prepared:
// the analysis failed or a section could not be filled (evtTermina set; failure says why), the
// review was closed (evtTermina set), or the template could not be loaded (the user was told).
// The tables and the events must outlive the prepared pages' use of the engine.
bool reportViolazioni(AnalysisEngine &engine, TabelleViolazioni &tables, MemTable &eventi, const ReportViolazioniInput &in,
                      bool &evtTermina, const RevisioneViolazioni &review = {}, ReportEngine &rep = frxRep1(),
                      QString *failure = nullptr);

// Sets the report's variables over tables already filled, loads the template and binds the
// datasets (the tables and the events must outlive the pages' preparing). False when the
// template could not be loaded (the user was told).
bool caricaReportViolazioni(TabelleViolazioni &tables, const MemTable &eventi, const ReportViolazioniInput &in, ReportEngine &rep);

// Sets the count variables (N261 ... MI, MIP, NTOT) and hides the sections without rows.
// Returns NTOT.
int contaSezioniViolazioni(const TabelleViolazioni &tables, ReportEngine &rep);
