/*
 * Turns the working-hours rows that an AnalysisEngine holds after a run into the dataset printed
 * by the "OreLavoro" template. reportOreLavoro runs the analysis, lets righe choose and order row
 * positions, copies those rows into ttTestOre with a week label from settimana, then gives
 * variables and dataset to the report engine before loading the template. The table is a member,
 * so it is emptied and refilled by each successful analysis. When the analysis fails, the method
 * returns before it touches the table or the report engine.
 */
#include "reports/ReportOreLavoro.h"

#include "analysis/IsoWeek.h"
#include "archive/Tdm.h"
#include "reports/ReportAttivitaD.h"
#include "reports/ReportDatasets.h"
#include "reports/WaitCursor.h"

#include <algorithm>

namespace {
using T = MemTable::Type;

// The width of the table's text columns.
constexpr int TextColumn = 50;

QString settimana(TDateTime inizio)
{
    // The label is what the report groups on, so everything in it comes from the week and nothing
    // from the day: any start from 04/03/2024 to 10/03/2024 gives the same text. The year is that
    // of the ISO week, which can differ from the date's own: 30/12/2024 belongs to week 01/2025.
    const IsoWeek w = IsoWeek::of(inizio);
    const TDateTime monday = w.monday();
    return QStringLiteral("Settimana %1/%2 (%3 - %4)")
        .arg(w.settimana, 2, 10, QChar(u'0'))
        .arg(w.anno)
        .arg(monday.toItalianDate(), monday.addDays(6).toItalianDate());
}
} // namespace

// The order of these columns is a contract with reportOreLavoro, which appends its values by
// position; a column added or moved here must be added or moved there too.
ReportOreLavoro::ReportOreLavoro()
    : ttTestOre(ReportDatasets::TestOre, {{QStringLiteral("TEST_ORE_ID"), T::Int},
                                          {QStringLiteral("DRIVERS_ID"), T::Int},
                                          {QStringLiteral("INIZIO"), T::DateTime},
                                          {QStringLiteral("FINE"), T::DateTime},
                                          {QStringLiteral("DW_INIZIO"), T::Int},
                                          {QStringLiteral("DW_FINE"), T::Int},
                                          {QStringLiteral("DURATA"), T::Int},
                                          {QStringLiteral("DURATA_GIORNO"), T::Int},
                                          {QStringLiteral("DURATA_NOTTE"), T::Int},
                                          {QStringLiteral("RIPOSO"), T::Int},
                                          {QStringLiteral("DISPONIBILITA"), T::Int},
                                          {QStringLiteral("DISPONIBILITA_GIORNO"), T::Int},
                                          {QStringLiteral("DISPONIBILITA_NOTTE"), T::Int},
                                          {QStringLiteral("LAVORO"), T::Int},
                                          {QStringLiteral("LAVORO_GIORNO"), T::Int},
                                          {QStringLiteral("LAVORO_NOTTE"), T::Int},
                                          {QStringLiteral("GUIDA"), T::Int},
                                          {QStringLiteral("GUIDA_GIORNO"), T::Int},
                                          {QStringLiteral("GUIDA_NOTTE"), T::Int},
                                          {QStringLiteral("TOTALE"), T::Int},
                                          {QStringLiteral("TOTALE_GIORNO"), T::Int},
                                          {QStringLiteral("TOTALE_NOTTE"), T::Int},
                                          {QStringLiteral("VEICOLO"), T::Text},
                                          {QStringLiteral("COUNTRYS"), T::Text},
                                          {QStringLiteral("COUNTRYF"), T::Text},
                                          {QStringLiteral("SETTIMANA"), T::Text}})
{
}

std::vector<size_t> ReportOreLavoro::righe(const std::vector<TestOreRow> &rows, TDateTime dal, TDateTime end)
{
    // One missing limit switches off both tests, so a period with only a start or only an end
    // keeps every row.
    const bool bounded = end.seconds() > 0 && dal.seconds() > 0;
    std::vector<size_t> out;
    for (size_t i = 0; i < rows.size(); ++i)
        if (!bounded || (rows[i].INIZIO < end && rows[i].FINE >= dal))
            out.push_back(i);
    // Rows of equal start keep the table's order.
    std::stable_sort(out.begin(), out.end(), [&](size_t a, size_t b) { return rows[a].INIZIO < rows[b].INIZIO; });
    return out;
}

bool ReportOreLavoro::reportOreLavoro(AnalysisEngine &engine, const DriverReportInput &in, bool h24, bool &terminate,
                                      ReportEngine &rep, QString *failure)
{
    WaitCursor wait;
    engine.ResetRapportoLavoro();
    const bool ok = engine.ElaboraViolazioniDriver(in.drvId, in.dal, in.al, in.lastDown, h24, false);
    terminate = !ok;
    if (!ok) {
        if (failure)
            *failure = engine.failure();
        return false;
    }
    // The download time is converted from UTC to local time before it helps to set the end of the
    // period; without one the default value is passed on.
    const TDateTime downLocal = in.lastDown.seconds() > 0 ? dm->LocalDateTimeFromUTCDateTime(in.lastDown) : TDateTime();
    const TDateTime dal = in.dal.seconds() > 0 ? in.dal.date() : TDateTime();
    ttTestOre.clear();
    const std::vector<TestOreRow> &rows = engine.oreRows();
    const auto text = [](const QString &s) { return s.left(TextColumn); };
    // Here i is a position in the engine's table, not in the printed order: if righe gives 2, 0,
    // the rows are printed with TEST_ORE_ID 3 and then 1.
    for (const size_t i : righe(rows, dal, ReportAttivitaD::fine(in.al, downLocal))) {
        const TestOreRow &r = rows[i];
        // TEST_ORE_ID: the work table numbers its rows in the order the analysis wrote them.
        ttTestOre.append({int(i) + 1, in.drvId, r.INIZIO, r.FINE, r.DW_INIZIO, r.DW_FINE, r.DURATA, r.DURATA_GIORNO, r.DURATA_NOTTE,
                          r.RIPOSO, r.DISPONIBILITA, r.DISPONIBILITA_GIORNO, r.DISPONIBILITA_NOTTE, r.LAVORO, r.LAVORO_GIORNO,
                          r.LAVORO_NOTTE, r.GUIDA, r.GUIDA_GIORNO, r.GUIDA_NOTTE, r.TOTALE, r.TOTALE_GIORNO, r.TOTALE_NOTTE,
                          text(r.VEICOLO), text(r.COUNTRYS), text(r.COUNTRYF), settimana(r.INIZIO)});
    }

    setVariabiliConducente(in, rep);
    rep.setVariable(QStringLiteral("H24"), h24 ? QStringLiteral("S") : QString());
    rep.setVariable(QStringLiteral("TITOLO"), h24 ? QStringLiteral("Ore di lavoro nelle 24 ore") : QStringLiteral("Ore di lavoro"));
    // The engine may be the shared default one, so datasets left by an earlier report are dropped
    // before this one is set.
    rep.clearDatasets();
    rep.setDataset(ReportDatasets::TestOre, ttTestOre);
    // The failure text stays unset on this path, and terminate is already false, which lets the
    // caller tell it from a failed analysis.
    if (!rep.loadTemplate(QStringLiteral("OreLavoro"))) // the engine has named the file
        return false;
    return rep.prepareReport(in.reset);
}
