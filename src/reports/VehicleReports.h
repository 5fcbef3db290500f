#pragma once
// The vehicle reports ("Rapporti veicoli" and `cronarca report eventi|gnss|...`): one entry per
// report with its file-name code, its command-line name and its builder, and the loop that
// runs a builder over several vehicles into one output or one file per vehicle.
//
// Adding a report: write its builder (VehicleReportBuilder, or VehicleListReportBuilder for
// a report of the whole list at once) and put it into its entry of vehicleReportTable() in
// VehicleReports.cpp. The dialog enables its button as soon as a builder is there; the command
// line needs one line in the table of cli/cmd_report.cpp pointing at reportVehicle.
//
//   const VehicleReportEntry *e = vehicleReportEntry(VehicleReportCode::Gnss);
//   const VehicleBatch batch{.code = e->fileCode, .folder = dir, .progressTitle = "Rapporti veicoli"};
//   const BatchOutcome out = runVehicleBatch(vehicles, e->build, batch, frxRep1());
//   ReportBatch(vehicleBatchOptions(batch)).deliver(out);   // the dialog's end: messages, folder, viewer

#include "reports/ReportBatch.h"
#include "reports/ReportEngine.h"
#include "reports/VehicleReportInput.h"

#include <QStringList>
#include <functional>
#include <vector>

// Prepares the pages of one vehicle into the engine (in.reset: they replace the pages prepared
// before). False when nothing could be prepared; failure then says why (a template that cannot
// be read was told to the user as well). Database errors may be thrown: the loop catches them.
using VehicleReportBuilder = std::function<bool(const VehicleReportInput &in, ReportEngine &rep, QString *failure)>;
// Prepares one report over every vehicle listed, in the order given (the period summary);
// vehicles.front().dal and .al give the period.
using VehicleListReportBuilder =
    std::function<bool(const std::vector<VehicleReportInput> &vehicles, ReportEngine &rep, QString *failure)>;

// GuidaSenzaCarta: driving without a card, which the vehicle register prints (its file code
// only names the files of `cronarca report guida-senza-carta --out-dir`).
enum class VehicleReportCode { Eventi, VelocitaMin, VelocitaSec, AttivitaDettaglio, AttivitaPeriodo, Gnss, GuidaSenzaCarta };

struct VehicleReportEntry {
    VehicleReportCode code;
    QString fileCode;    // "EVAN": the files of one vehicle are named with it
    QString command;     // "eventi": cronarca report NAME
    VehicleReportBuilder build;         // one vehicle at a time; empty until the report lands
    VehicleListReportBuilder buildList; // the whole list at once (the period summary)
    bool available() const { return bool(build) || bool(buildList); }
};

// Every vehicle report. The events report's entry prints every type; a selection of types is
// bound with eventiAnomalieBuilder() (ReportEventiAnomalieV.h).
const std::vector<VehicleReportEntry> &vehicleReportTable();
const VehicleReportEntry *vehicleReportEntry(VehicleReportCode code);
const VehicleReportEntry *vehicleReportEntry(const QString &command);

namespace VehicleReports {
// The speed reports' limit on the period, in whole days.
constexpr int MaxSpeedPeriodDays = 90;
inline const QString TitoloTipo = QStringLiteral("Tipo di report");
inline const QString IstruzioneTipo = QStringLiteral("Scegliere il tipo di report");
// The choices of "Tipo di report": the first of each pair is report A.
QStringList tipoAttivitaChoices(); // "A-Report attività veicolo dettagliata", "B-Report attività veicolo periodo"
QStringList tipoVelocitaChoices(); // "A-Report velocita minuti", "B-Report velocita secondi"
// Report A was chosen: the text begins with "A-", in any case.
bool isChoiceA(const QString &chosen);
// Why a speed report cannot run for this period ("Selezionare una data di inizio", "Il
// periodo non deve superare i 90 giorni."); empty when it can.
QString speedPeriodProblem(TDateTime dal, TDateTime al);

// The instant (UTC, as stored) of a period bound given in local time; zero stays zero.
TDateTime utcOf(TDateTime local);
// A bound as the reports print it: "dd/mm/yyyy", or "..............." when not given.
QString dateOrDots(TDateTime t);
// The same for a stored instant (the company lock's dates), shown as its local day.
QString localDateOrDots(TDateTime utc);

// The summary's one file: "ATTRIEPILOGO_" + ddmmyyyyhhnnss (the extension is added when the
// file is claimed, ReportBatch::claimFile).
QString summaryStem(TDateTime now);
} // namespace VehicleReports

// The loop is ReportBatch's (reports/ReportBatch.h): these are its vehicle side.
struct VehicleBatch {
    QString code;          // the file-name code ("EVAN")
    QString folder;        // empty: every vehicle into one output; else one file per vehicle here
    bool excel = false;    // files as .xlsx instead of .pdf
    QString progressTitle; // the progress window's title line
    // After each vehicle prepared (done of total): for a progress bar of the caller's own.
    std::function<void(int done, int total)> stepped;
};

// Runs the builder for each vehicle in order through ReportBatch: reset for the first, and for
// every one when each gets a file of its own, saved at once in the folder as [remarks + "_"] +
// code + "_" + registration + "_" + ddmmyyyyhhnnss + ".pdf" or ".xlsx" (made safe, never
// replacing a file). The progress window shows "n di N" and the registration number and may
// stop the loop between vehicles; the first vehicle that fails ends it. Without a folder the
// pages of every vehicle done stay prepared (or waiting, when streaming) in the engine.
// Database errors of a builder are a failure of that vehicle.
BatchOutcome runVehicleBatch(const std::vector<VehicleReportInput> &vehicles, const VehicleReportBuilder &build,
                             const VehicleBatch &batch, ReportEngine &rep);
// The batch's options for a vehicle report, for deliver().
BatchOptions vehicleBatchOptions(const VehicleBatch &batch);
