/*
 * Prepares the printed list of one driver's activities over a period. The analysis engine runs
 * first and leaves its timeline; fine turns the last day and the latest download into an upper
 * bound, righe picks the rows that start within the bounds, and these are copied into the member
 * table the template reads. The driver's conditions go into a second table. Variables and datasets
 * are set before the template is loaded and prepared. A zero TDateTime means a date that was not
 * given.
 */
#include "reports/ReportAttivitaD.h"

#include "archive/Tdm.h"
#include "core/Clock.h"
#include "core/Codec.h"
#include "reports/DayDetail.h"
#include "reports/GraficoAttivita.h"
#include "reports/ReportAttivitaGiornaliera.h"
#include "reports/ReportDatasets.h"
#include "reports/WaitCursor.h"

#include <algorithm>

namespace {
using T = MemTable::Type;

// Codes outside ActRest to ActDriving, such as the -1 of an unknown activity, get a fixed text and
// never reach getAttivita.
QString nomeAttivita(int att) { return att >= ActRest && att <= ActDriving ? getAttivita(att) : QStringLiteral("Nessun dato"); }
} // namespace

void setVariabiliConducente(const DriverReportInput &in, ReportEngine &rep)
{
    rep.clearVariables();
    rep.setVariable(QStringLiteral("CARDID"), in.cardId);
    rep.setVariable(QStringLiteral("DRIVER"), in.driver);
    rep.setVariable(QStringLiteral("SCCARD"), in.cardExpire.seconds() > 0 ? FieldValue(in.cardExpire.date()) : FieldValue());
    rep.setVariable(QStringLiteral("DAL"), periodoReport(in.dal));
    rep.setVariable(QStringLiteral("AL"), periodoReport(in.al));
}

ReportAttivitaD::ReportAttivitaD()
    : mtAttivitaD(ReportDatasets::GraficoAttivita, {{QStringLiteral("FullTime"), T::DateTime},
                                                    {QStringLiteral("Att"), T::Int},
                                                    {QStringLiteral("Durata"), T::Int},
                                                    {QStringLiteral("DurataHM"), T::Text},
                                                    {QStringLiteral("NuovoGiornoLavorativo"), T::Int},
                                                    {QStringLiteral("Grafico"), T::Image},
                                                    {QStringLiteral("Data"), T::DateTime},
                                                    {QStringLiteral("DataFine"), T::DateTime},
                                                    {QStringLiteral("Attivita"), T::Text}}),
      outOfScope(driverOutOfScopeTable({}))
{
}

TDateTime ReportAttivitaD::fine(TDateTime al, TDateTime lastDownLocal)
{
    // A zero al stays zero, which righe reads as no upper bound.
    return al.seconds() > 0 ? GraficoAttivita::limiteFine(al, lastDownLocal) : TDateTime();
}

std::vector<const TestActRow *> ReportAttivitaD::righe(const std::vector<TestActRow> &timeline, TDateTime dal, TDateTime end)
{
    // The timeline is in time order (its keys are TEST_ACT_ID): the local start, which the
    // bounds are read on, goes back an hour on the night the clock is put back, so the rows
    // are taken one by one rather than by a search.
    std::vector<const TestActRow *> out;
    for (const TestActRow &r : timeline) {
        // Only the start counts, and the bounds are half-open: a row starting exactly at dal is
        // kept, one starting at end is not, and one begun at 23:50 on the day before dal is left
        // out even if it runs past midnight.
        if ((dal.seconds() > 0 && r.ENTRY_TIME < dal) || (end.seconds() > 0 && r.ENTRY_TIME >= end))
            continue;
        // The pointers lead into timeline and hold only while that vector is left unchanged.
        out.push_back(&r);
    }
    return out;
}

bool ReportAttivitaD::reportAttivitaD(AnalysisEngine &engine, const DriverReportInput &in, bool &terminate, ReportEngine &rep,
                                      QString *failure)
{
    WaitCursor wait;
    // Without al the conditions stop at the end of the current local day, while the activity rows
    // have no upper bound.
    const TDateTime day = in.al.seconds() > 0 ? in.al.date() : dm->LocalDateTimeFromUTCDateTime(appClock().nowUtc()).date();
    engine.ResetRapportoLavoro();
    const bool ok = engine.ElaboraViolazioniDriver(in.drvId, in.dal, in.al, in.lastDown, false, false);
    // Overwrites the caller's value; it stays false when only the template fails, which lets the
    // caller tell the two failures apart.
    terminate = !ok;
    if (!ok) {
        if (failure)
            *failure = engine.failure();
        return false;
    }
    const TDateTime downLocal = in.lastDown.seconds() > 0 ? dm->LocalDateTimeFromUTCDateTime(in.lastDown) : TDateTime();
    const TDateTime dal = in.dal.seconds() > 0 ? in.dal.date() : TDateTime();
    mtAttivitaD.clear();
    for (const TestActRow *r : righe(engine.timeline(), dal, fine(in.al, downLocal)))
        mtAttivitaD.append({r->ENTRY_TIME, r->ACT_TYPE_CALC, r->ELAPSED_TIME, Tdm::mkHM(r->ELAPSED_TIME), r->NUOVO_GIORNO,
                            DayDetail::activityPicture(r->ACT_TYPE_CALC), r->ENTRY_TIME.date(), AnalysisEngine::localEnd(*r),
                            nomeAttivita(r->ACT_TYPE_CALC)});

    // Conditions are stored in UTC and asked for by local days: a day more on each side, then
    // the local time decides.
    const TDateTime last = day.addSecs(TDateTime::SecsPerDay - 1);
    // For 04/03 alone, last is 04/03 23:59:59 and the query runs from 03/03 00:00 to 05/03
    // 23:59:59; the loop below then keeps local times from 04/03 00:00 to last.
    dm->SelectDriverOutOfScope(in.drvId, dal.seconds() > 0 ? dal.addDays(-1) : TDateTime(), last.addDays(1));
    std::vector<DriverOutOfScopeRow> conditions;
    for (const DriverOutOfScopeRow &c : dm->QDriverOutOfScope)
        if ((dal.seconds() <= 0 || c.ENTRY_TIME_LOCALE >= dal) && c.ENTRY_TIME_LOCALE <= last)
            conditions.push_back(c);
    outOfScope = driverOutOfScopeTable(conditions);

    setVariabiliConducente(in, rep);
    rep.clearDatasets();
    // Both tables are members, not locals, so this object must live as long as the engine reads
    // its datasets.
    rep.setDataset(ReportDatasets::GraficoAttivita, mtAttivitaD);
    rep.setDataset(ReportDatasets::DriverOutOfScope, outOfScope);
    if (!rep.loadTemplate(QStringLiteral("AttivitaDriver"))) // the engine has named the file
        return false;
    return rep.prepareReport(in.reset);
}
