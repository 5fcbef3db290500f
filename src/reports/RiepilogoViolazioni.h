#pragma once
// "Riepilogo violazioni", the company view: every driver's infringements over a period, each
// driver's as its own infringement report counts them (the fleet analysis), beside those of the
// previous period of the same length. One row per driver, sorted by fines (highest first; then
// by infringements, then by name), the section counts summed by article, the total, the
// previous period's total and the change, fines, points, hours of driving and of work; the
// drivers whose analysis failed follow, each with its reason. A bar chart of the fines per
// driver opens the first page. Template "RiepilogoViolazioni". Used by the dialog,
// `cronarca report riepilogo-violazioni` and the tests alike.
//
// The previous period of the same length is the same number of days immediately before the
// period asked: 04/03/2024 to 10/03/2024 (7 days) compares with 26/02/2024 to 03/03/2024, a
// calendar month of 31 days with the 31 days before it. Both bounds must be given.
//
//   RiepilogoViolazioni r;
//   bool stopped = false;
//   QString failure;
//   if (r.riepilogoViolazioni(driversWithCard(), dal, al, stopped, frxRep1(), FleetAnalysis::idealWorkers(), &failure))
//       myShowReport();

#include "analysis/FleetAnalysis.h"
#include "core/MemTable.h"
#include "reports/DriverReports.h"
#include "reports/ReportEngine.h"

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

// One driver of the summary, in the order printed.
struct RigaRiepilogo {
    DriverSubject driver;
    DriverFigures periodo;    // the period asked
    DriverFigures precedente; // the previous period of the same length
};

class RiepilogoViolazioni {
public:
    RiepilogoViolazioni();
    RiepilogoViolazioni(const RiepilogoViolazioni &) = delete;
    RiepilogoViolazioni &operator=(const RiepilogoViolazioni &) = delete;

    // The same number of days as [dal, al] (both included), ending the day before dal.
    static std::pair<TDateTime, TDateTime> periodoPrecedente(TDateTime dal, TDateTime al);

    // The column of each group of sections and the counts it sums: GUIDA (N261, N2612, N262,
    // N263), PAUSE (N27), RIPOSOGG (N2812, N282, N284), RIPOSOSETT (N281, N2862), INSERIMENTI
    // (MI, MIP).
    struct Gruppo {
        QString field;
        QStringList countVars;
    };
    static const std::vector<Gruppo> &gruppi();
    // The sum of a group's counts in the figures.
    static int conteggio(const DriverFigures &f, const Gruppo &g);
    // "+3", "-2", "=": infringements more or fewer than in the previous period; "n.d." when one
    // of the two did not complete.
    static QString variazione(const RigaRiepilogo &r);
    // Bars of the chart at most: the drivers with the highest fines.
    static constexpr int BarreGrafico = 30;

    // Analyses the drivers over [dal, al] and the previous period on `workers` threads
    // (FleetAnalysis), fills the tables and prepares the report in rep. False when nothing
    // was prepared: the period is not whole, there are no drivers, the analysis was stopped
    // (stopped set), or the template could not be loaded (the user was told); failure says why
    // but for the template.
    bool riepilogoViolazioni(const std::vector<DriverSubject> &drivers, TDateTime dal, TDateTime al, bool &stopped,
                             ReportEngine &rep = frxRep1(), int workers = FleetAnalysis::idealWorkers(),
                             QString *failure = nullptr);

    // The rows from the fleet's outcome over {period, previous period} of the drivers given,
    // sorted, and the tables filled from them.
    void riempi(const std::vector<DriverSubject> &drivers, const FleetOutcome &outcome, TDateTime dal, TDateTime al);
    // Sets the variables, loads the template and prepares it over the tables. False when the
    // template could not be loaded.
    bool prepara(ReportEngine &rep) const;

    const std::vector<RigaRiepilogo> &righe() const { return m_righe; }

    // "RiepilogoViolazioni": POS, DRIVERS_ID, CONDUCENTE, CARTA, COMPLETO (1, or 0 with
    // MOTIVO), SENZAATTIVITA (1 with MOTIVO "Nessuna attività registrata nel periodo" when the
    // period held no recorded activity), the groups' counts, NTOT, NTOTPREC (empty when the previous period failed),
    // VARIAZIONE, SANZIONI (euro), PUNTI, GUIDAMIN, LAVOROMIN (minutes).
    MemTable mtRiepilogo;
    // "GraficoSanzioni": CONDUCENTE, SANZIONI (euro), BARRA (the bar over its grid, a drawing
    // of 1500 x 30 units), for the first BarreGrafico completed drivers.
    MemTable mtGrafico;

private:
    std::vector<RigaRiepilogo> m_righe;
    TDateTime m_dal, m_al;
    double m_scala = 1; // the chart's quarter, euro
};

// "Indicare il periodo completo: Dal e Al": the summary compares whole periods.
QString periodoRiepilogoIncompleto();
