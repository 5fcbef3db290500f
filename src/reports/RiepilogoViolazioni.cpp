/*
 * Builds the fleet summary of infringements by running one analysis over two periods per driver,
 * turning the outcome into sorted rows and two tables, and printing those through a report engine.
 * riepilogoViolazioni checks its input, runs the analysis, then calls riempi and prepara in that
 * order. The sorted rows, the period and the chart scale are kept as members: riempi writes them
 * and prepara reads them, so the printed variables and the tables describe the same run. Money
 * stays in whole cents until it is written to a table, a variable or the chart.
 */
#include "reports/RiepilogoViolazioni.h"

#include "analysis/TabelleViolazioni.h"
#include "reports/ReportBuilder.h"
#include "reports/ReportDatasets.h"
#include "reports/WaitCursor.h"

#include <QPainter>
#include <QPicture>
#include <algorithm>

namespace {
using T = MemTable::Type;

// The bar's drawing: its frame in drawing units (the template's frame has the same proportions).
constexpr int BarraLarghezza = 1500, BarraAltezza = 30;

// A bar of the chart over its four quarters' grid.
QByteArray disegnoBarra(double frazione)
{
    // The inner scope ends the painter before the picture's bytes are read; while a painter is
    // active the recording is not finished.
    QPicture disegno;
    {
        QPainter p(&disegno);
        // The drawing keeps its frame whatever the bar covers: an invisible rectangle.
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(0, 0, BarraLarghezza, BarraAltezza));
        p.setPen(QPen(QColor(0xc8, 0xd0, 0xda), 1));
        for (int q = 0; q <= 4; ++q)
            p.drawLine(BarraLarghezza * q / 4, 0, BarraLarghezza * q / 4, BarraAltezza);
        // The clamp keeps the bar inside its frame: 0.5 gives 750 units, anything above 1 gives
        // 1500. A fraction that rounds to 0 units draws only the grid.
        const int w = int(std::lround(BarraLarghezza * std::clamp(frazione, 0.0, 1.0)));
        if (w > 0) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xb0, 0x3a, 0x2e));
            // Painted after the grid, from 6 to 24 of the 30 units of height, so the quarter lines
            // stay visible above and below the bar.
            p.drawRect(QRect(0, 6, w, BarraAltezza - 12));
        }
    }
    // This constructor copies the bytes, so the result outlives the local picture.
    return QByteArray(disegno.data(), int(disegno.size()));
}

QString giorno(TDateTime t) { return t.isZero() ? QStringLiteral("...............") : t.toItalianDate(); }

double euro(int64_t cents) { return double(cents) / 100.0; }

// Strict ordering for the sort. Fines and counts are compared only between completed analyses;
// failed ones come last and go straight to the names. The driver id settles drivers of the same
// name, so the order does not depend on the input order.
bool primaNelRiepilogo(const RigaRiepilogo &a, const RigaRiepilogo &b)
{
    if (a.periodo.completed != b.periodo.completed)
        return a.periodo.completed;
    if (a.periodo.completed) {
        if (a.periodo.fineCents != b.periodo.fineCents)
            return a.periodo.fineCents > b.periodo.fineCents;
        if (a.periodo.ntot != b.periodo.ntot)
            return a.periodo.ntot > b.periodo.ntot;
    }
    const int bySurname = a.driver.surname.localeAwareCompare(b.driver.surname);
    if (bySurname != 0)
        return bySurname < 0;
    const int byName = a.driver.firstName.localeAwareCompare(b.driver.firstName);
    if (byName != 0)
        return byName < 0;
    return a.driver.drvId < b.driver.drvId;
}

} // namespace

QString periodoRiepilogoIncompleto() { return QStringLiteral("Indicare il periodo completo: Dal e Al"); }

// riempi fills the first table by column name, but appends to the chart table by position, so the
// order of the chart's three columns must match that append.
RiepilogoViolazioni::RiepilogoViolazioni()
    : mtRiepilogo(ReportDatasets::RiepilogoViolazioni,
                  {{QStringLiteral("POS"), T::Int},
                   {QStringLiteral("DRIVERS_ID"), T::Int},
                   {QStringLiteral("CONDUCENTE"), T::Text},
                   {QStringLiteral("CARTA"), T::Text},
                   {QStringLiteral("COMPLETO"), T::Int},
                   {QStringLiteral("MOTIVO"), T::Text},
                   {QStringLiteral("SENZAATTIVITA"), T::Int},
                   {QStringLiteral("GUIDA"), T::Int},
                   {QStringLiteral("PAUSE"), T::Int},
                   {QStringLiteral("RIPOSOGG"), T::Int},
                   {QStringLiteral("RIPOSOSETT"), T::Int},
                   {QStringLiteral("INSERIMENTI"), T::Int},
                   {QStringLiteral("NTOT"), T::Int},
                   {QStringLiteral("NTOTPREC"), T::Int},
                   {QStringLiteral("VARIAZIONE"), T::Text},
                   {QStringLiteral("SANZIONI"), T::Double},
                   {QStringLiteral("PUNTI"), T::Int},
                   {QStringLiteral("GUIDAMIN"), T::Int},
                   {QStringLiteral("LAVOROMIN"), T::Int}}),
      mtGrafico(ReportDatasets::GraficoSanzioni, {{QStringLiteral("CONDUCENTE"), T::Text},
                                                    {QStringLiteral("SANZIONI"), T::Double},
                                                    {QStringLiteral("BARRA"), T::Image}})
{
}

// Both bounds are included, hence the + 1: a period of one day, 10/03 to 10/03, gives days = 1 and
// returns 09/03 to 09/03. Times of day are dropped.
std::pair<TDateTime, TDateTime> RiepilogoViolazioni::periodoPrecedente(TDateTime dal, TDateTime al)
{
    const int64_t days = al.date().dayNumber() - dal.date().dayNumber() + 1;
    return {dal.date().addDays(-days), dal.date().addDays(-1)};
}

// Built once, on the first call, and shared by reference. Each field must also be a column of
// mtRiepilogo, because riempi writes the sums under these names.
const std::vector<RiepilogoViolazioni::Gruppo> &RiepilogoViolazioni::gruppi()
{
    static const std::vector<Gruppo> g = {
        {QStringLiteral("GUIDA"), {QStringLiteral("N261"), QStringLiteral("N2612"), QStringLiteral("N262"), QStringLiteral("N263")}},
        {QStringLiteral("PAUSE"), {QStringLiteral("N27")}},
        {QStringLiteral("RIPOSOGG"), {QStringLiteral("N2812"), QStringLiteral("N282"), QStringLiteral("N284")}},
        {QStringLiteral("RIPOSOSETT"), {QStringLiteral("N281"), QStringLiteral("N2862")}},
        {QStringLiteral("INSERIMENTI"), {QStringLiteral("MI"), QStringLiteral("MIP")}},
    };
    return g;
}

int RiepilogoViolazioni::conteggio(const DriverFigures &f, const Gruppo &g)
{
    int n = 0;
    for (const QString &v : g.countVars)
        n += f.count(v);
    return n;
}

QString RiepilogoViolazioni::variazione(const RigaRiepilogo &r)
{
    if (!r.periodo.completed || !r.precedente.completed)
        return QStringLiteral("n.d.");
    // With 3 infringements now and 5 before, d is -2; the sign is written by hand and the number
    // is passed as -d, giving "-2".
    const int d = r.periodo.ntot - r.precedente.ntot;
    return d > 0 ? QStringLiteral("+%1").arg(d) : d < 0 ? QStringLiteral("-%1").arg(-d) : QStringLiteral("=");
}

void RiepilogoViolazioni::riempi(const std::vector<DriverSubject> &drivers, const FleetOutcome &outcome, TDateTime dal,
                                 TDateTime al)
{
    m_dal = dal;
    m_al = al;
    m_righe.clear();
    for (size_t i = 0; i < drivers.size(); ++i) {
        RigaRiepilogo r;
        r.driver = drivers[i];
        // Figures are matched to drivers by index, so this must happen before the sort. Entry 0 is
        // the period asked and entry 1 the previous one, as riepilogoViolazioni requests them; a
        // driver lacking either keeps default figures.
        if (i < outcome.figures.size() && outcome.figures[i].size() >= 2) {
            r.periodo = outcome.figures[i][0];
            r.precedente = outcome.figures[i][1];
        }
        m_righe.push_back(std::move(r));
    }
    std::stable_sort(m_righe.begin(), m_righe.end(), primaNelRiepilogo);

    mtRiepilogo.clear();
    int pos = 0;
    for (const RigaRiepilogo &r : m_righe) {
        const int row = mtRiepilogo.appendRow();
        const auto set = [&](const char *field, FieldValue v) { mtRiepilogo.setValue(row, QLatin1String(field), std::move(v)); };
        set("POS", ++pos);
        set("DRIVERS_ID", r.driver.drvId);
        set("CONDUCENTE", r.driver.name());
        set("CARTA", r.driver.identification);
        set("COMPLETO", r.periodo.completed ? 1 : 0);
        set("VARIAZIONE", variazione(r));
        if (!r.periodo.completed) {
            set("MOTIVO", QStringLiteral("Analisi non riuscita: %1")
                              .arg(r.periodo.failure.isEmpty() ? QStringLiteral("interrotta") : r.periodo.failure));
            // A failed driver keeps its position, names and reason, but its counts and amounts are
            // left unset, so that it does not read as a driver with zero infringements.
            continue;
        }
        for (const Gruppo &g : gruppi())
            mtRiepilogo.setValue(row, g.field, conteggio(r.periodo, g));
        set("NTOT", r.periodo.ntot);
        // No infringement is no clean record when nothing was recorded.
        if (!r.periodo.activity) {
            set("SENZAATTIVITA", 1);
            set("MOTIVO", nessunaAttivitaNelPeriodo());
        }
        // Left unset when the previous analysis failed, which keeps a missing total distinct from
        // a real 0.
        if (r.precedente.completed)
            set("NTOTPREC", r.precedente.ntot);
        set("SANZIONI", euro(r.periodo.fineCents));
        set("PUNTI", r.periodo.points);
        set("GUIDAMIN", r.periodo.drivingMinutes);
        set("LAVOROMIN", r.periodo.workMinutes);
    }

    // The chart: the highest fines first, over four quarters of a round top.
    mtGrafico.clear();
    int64_t massimo = 0;
    for (const RigaRiepilogo &r : m_righe)
        massimo = std::max(massimo, r.periodo.completed ? r.periodo.fineCents : 0);
    m_scala = niceStep(euro(massimo) * 5 / 4);
    for (const RigaRiepilogo &r : m_righe) {
        // The rows are already sorted, so the first BarreGrafico completed ones are those with the
        // highest fines.
        if (!r.periodo.completed || mtGrafico.rowCount() >= BarreGrafico)
            continue;
        // The full width stands for four quarters: with m_scala at 250, a fine of 500 euro is 500
        // / 1000 = 0.5 of the bar.
        mtGrafico.append({r.driver.name(), euro(r.periodo.fineCents), disegnoBarra(euro(r.periodo.fineCents) / (4 * m_scala))});
    }
}

// Expects riempi to have run, since the period, rows and scale all come from it. The totals are
// recomputed here from the rows, not read back from the table.
bool RiepilogoViolazioni::prepara(ReportEngine &rep) const
{
    const auto [dalPrec, alPrec] = periodoPrecedente(m_dal, m_al);
    int analizzati = 0, ntot = 0, ntotPrec = 0, punti = 0;
    // Summed as integer cents and converted once, so no rounding error builds up over the drivers.
    int64_t sanzioni = 0;
    for (const RigaRiepilogo &r : m_righe) {
        if (!r.periodo.completed)
            continue;
        ++analizzati;
        ntot += r.periodo.ntot;
        punti += r.periodo.points;
        sanzioni += r.periodo.fineCents;
        // Counts only drivers whose two analyses both completed. If A has 5 now and 3 before, and
        // B has 2 now and a failed previous period, NTOT is 7 and NTOTPREC is 3.
        if (r.precedente.completed)
            ntotPrec += r.precedente.ntot;
    }
    rep.clearVariables();
    rep.setVariable(QStringLiteral("DAL"), giorno(m_dal));
    rep.setVariable(QStringLiteral("AL"), giorno(m_al));
    rep.setVariable(QStringLiteral("DALPREC"), giorno(dalPrec));
    rep.setVariable(QStringLiteral("ALPREC"), giorno(alPrec));
    rep.setVariable(QStringLiteral("NCONDUCENTI"), int(m_righe.size()));
    rep.setVariable(QStringLiteral("NANALIZZATI"), analizzati);
    rep.setVariable(QStringLiteral("NNONRIUSCITI"), int(m_righe.size()) - analizzati);
    rep.setVariable(QStringLiteral("NTOT"), ntot);
    rep.setVariable(QStringLiteral("NTOTPREC"), ntotPrec);
    rep.setVariable(QStringLiteral("TOTSANZIONI"), euro(sanzioni));
    rep.setVariable(QStringLiteral("TOTPUNTI"), punti);
    // The labels of the grid lines after zero: a quarter of 250 gives 250, 500, 750 and 1000, the
    // same scale the bars were drawn to.
    for (int q = 1; q <= 4; ++q)
        rep.setVariable(QStringLiteral("SCALA%1").arg(q), q * m_scala);
    rep.setVariable(QStringLiteral("GRAFICOTITOLO"),
                    analizzati > BarreGrafico
                        ? QStringLiteral("Sanzioni per conducente: i %1 con l'importo più alto su %2").arg(BarreGrafico).arg(analizzati)
                        : QStringLiteral("Sanzioni per conducente"));
    // On failure the engine's datasets have not been touched yet, though its variables have
    // already been replaced.
    if (!rep.loadTemplate(QStringLiteral("RiepilogoViolazioni")))
        return false;
    rep.clearDatasets();
    rep.setDataset(mtRiepilogo.name(), mtRiepilogo);
    rep.setDataset(mtGrafico.name(), mtGrafico);
    return rep.prepareReport(true);
}

bool RiepilogoViolazioni::riepilogoViolazioni(const std::vector<DriverSubject> &drivers, TDateTime dal, TDateTime al,
                                              bool &stopped, ReportEngine &rep, int workers, QString *failure)
{
    // Stores the reason if the caller wants one and returns false, so each early exit is a single
    // return. A false from prepara does not pass through here and leaves failure as it was.
    const auto fail = [&](const QString &why) {
        if (failure)
            *failure = why;
        return false;
    };
    stopped = false;
    // Rejects a missing bound and a reversed period; equal bounds are accepted as a period of one
    // day.
    if (dal.seconds() <= 0 || al.seconds() <= 0 || al < dal)
        return fail(periodoRiepilogoIncompleto());
    if (drivers.empty())
        return fail(QStringLiteral("Nessun conducente da analizzare"));
    std::vector<FleetDriver> fleet;
    for (const DriverSubject &d : drivers)
        fleet.push_back({d.drvId, d.name(), d.lastDownload});
    const auto [dalPrec, alPrec] = periodoPrecedente(dal, al);
    // The order of the two periods matters: riempi reads the figures by these positions.
    const FleetOutcome outcome =
        FleetAnalysis(workers).run(fleet, {{dal.date(), al.date()}, {dalPrec, alPrec}}, QStringLiteral("Riepilogo violazioni"));
    // A stopped run is dropped whole, before riempi, so the rows and tables of an earlier run stay
    // as they were.
    if (outcome.stopped) {
        stopped = true;
        return fail(QStringLiteral("Analisi interrotta"));
    }
    WaitCursor wait;
    riempi(drivers, outcome, dal.date(), al.date());
    return prepara(rep);
}
