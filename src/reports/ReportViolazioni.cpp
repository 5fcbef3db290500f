/*
 * Prepares the violations report of one driver: runs the analysis, fills the tables, reads the
 * driver's events and faults, and passes variables and datasets to the report engine.
 * reportViolazioni drives the whole sequence, while caricaReportViolazioni and
 * contaSezioniViolazioni are separate steps of it. The count runs once before the user's review
 * and again after changes, so that totals and visible sections follow the tables. Times are
 * converted from UTC with the settings of ActiveUser.
 */
#include "reports/ReportViolazioni.h"

#include "archive/TUser.h"
#include "archive/Tdm.h"
#include "archive/db/DbError.h"
#include "reports/ReportDatasets.h"
#include "reports/WaitCursor.h"

#include <cmath>

namespace {
// A period without a bound prints as dots.
QString periodo(TDateTime t) { return t.isZero() ? QStringLiteral("...............") : t.toItalianDate(); }

// Whole euros, a comma and always two digits: 12345 gives "123,45" and 5 gives "0,05".
QString euro(int64_t cents)
{
    return QStringLiteral("%1,%2").arg(cents / 100).arg(std::llabs(cents % 100), 2, 10, QChar(u'0'));
}

TDateTime local(TDateTime utc) { return Tdm::localFromUtc(utc, ActiveUser.FusoOrario, ActiveUser.oraLegaleAbilitata); }

// Sets the values that a review does not set again. It clears all variables first, so it must run
// before contaSezioniViolazioni adds the counts and totals.
void setVariabiliFisse(const TabelleViolazioni &tables, const ReportViolazioniInput &in, ReportEngine &rep)
{
    rep.clearVariables();
    rep.setVariable(QStringLiteral("CARDID"), in.cardId);
    rep.setVariable(QStringLiteral("DRIVER"), in.driver);
    rep.setVariable(QStringLiteral("SCCARD"), in.cardExpire.isZero() ? QString() : in.cardExpire.toItalianDate());
    rep.setVariable(QStringLiteral("DAL"), periodo(in.dal));
    rep.setVariable(QStringLiteral("AL"), periodo(in.al));
    rep.setVariable(QStringLiteral("NOATTIVITA"), tables.attivitaRegistrata() ? QString() : nessunaAttivitaNelPeriodo());
    for (const SezioneViolazioni &s : tables.sezioni()) {
        if (!s.titleVar.isEmpty())
            rep.setVariable(s.titleVar, s.title);
        if (!s.headingVar.isEmpty())
            rep.setVariable(s.headingVar, s.heading);
    }
}

void bindDatasets(TabelleViolazioni &tables, const MemTable &eventi, ReportEngine &rep)
{
    rep.clearDatasets();
    for (const SezioneViolazioni &s : tables.sezioni())
        rep.setDataset(s.table->name(), *s.table);
    rep.setDataset(ReportDatasets::EventiAnomalieDriver, eventi);
}
} // namespace

// A zero bound leaves that side open. The start is included and the end excluded, both judged on
// the local start time.
MemTable eventiAnomalieDriver(int drvId, TDateTime iniz, TDateTime fine)
{
    // The archive keeps UTC; the bounds are local. A day more on each side covers any offset,
    // the rows are then taken by their local start.
    QString bounds;
    if (!iniz.isZero())
        bounds += QStringLiteral(" AND BEGIN_TIME >= :INIZ");
    if (!fine.isZero())
        bounds += QStringLiteral(" AND BEGIN_TIME < :FINE");
    // The bounds are inserted in both halves of the union, which share the parameter names. The
    // order is by start, then type, then code.
    auto q = dm->creaQuery(
        QStringLiteral("SELECT CAST('Evento' AS VARCHAR(10)) AS TIPO, EVENT_ID AS CODICE, BEGIN_TIME, END_TIME, VRI "
                       "FROM DRIVER_EVENTS WHERE DRIVERS_ID = :DRV%1 "
                       "UNION ALL SELECT CAST('Anomalia' AS VARCHAR(10)), FAULT_TYPE, BEGIN_TIME, END_TIME, VRI "
                       "FROM DRIVER_FAULTS WHERE DRIVERS_ID = :DRV%1 ORDER BY 3, 1, 2")
            .arg(bounds));
    q->setInt(QStringLiteral("DRV"), drvId);
    // With local time two hours ahead of UTC, an event at 00:30 on the first day is stored at
    // 22:30 of the day before; the extra day brings it in and the test below keeps it.
    if (!iniz.isZero())
        q->setTimestamp(QStringLiteral("INIZ"), iniz.addDays(-1));
    if (!fine.isZero())
        q->setTimestamp(QStringLiteral("FINE"), fine.addDays(1));
    const MemTable utc = readQuery(*q, ReportDatasets::EventiAnomalieDriver);
    MemTable eventi = utc;
    eventi.clear();
    const int begin = utc.fieldIndex(QStringLiteral("BEGIN_TIME")), end = utc.fieldIndex(QStringLiteral("END_TIME"));
    for (int r = 0; r < utc.rowCount(); ++r) {
        const TDateTime start = local(utc.asDateTime(r, begin));
        if ((!iniz.isZero() && start < iniz) || (!fine.isZero() && start >= fine))
            continue;
        const int row = eventi.appendRow();
        for (int f = 0; f < utc.fieldCount(); ++f)
            eventi.setValue(row, f, utc.value(r, f));
        eventi.setValue(row, begin, start);
        // An event without an end keeps the null copied just above.
        if (!utc.isNull(r, end))
            eventi.setValue(row, end, local(utc.asDateTime(r, end)));
    }
    return eventi;
}

// False when the template cannot be loaded; the datasets are then left unbound.
bool caricaReportViolazioni(TabelleViolazioni &tables, const MemTable &eventi, const ReportViolazioniInput &in, ReportEngine &rep)
{
    setVariabiliFisse(tables, in, rep);
    if (!rep.loadTemplate(QStringLiteral("Violazioni")))
        return false;
    bindDatasets(tables, eventi, rep);
    return true;
}

// Shows the sections that have rows and hides the others, sets counts and totals, and returns the
// number of rows counted. It passes true or false each time, so a section emptied by the review is
// hidden by the second call.
int contaSezioniViolazioni(const TabelleViolazioni &tables, ReportEngine &rep)
{
    int totale = 0;
    for (const SezioneViolazioni &s : tables.sezioni()) {
        const int n = s.table->rowCount();
        // Every row with a fine is printed, also the reduced rests not allowed whose week the
        // review removed: the totals add up the rows shown.
        rep.SetSectionVisible(s.sigla, n > 0);
        if (s.sigla == u"19_1") // the template's band name for the missing countries
            rep.SetSectionVisible(QStringLiteral("MIP"), n > 0);
        // A section without a count variable is shown or hidden like the others but stays out of
        // the total.
        if (s.countVar.isEmpty())
            continue;
        rep.setVariable(s.countVar, n);
        totale += n;
    }
    rep.setVariable(QStringLiteral("NTOT"), totale);
    // What the summary prints; read again after the review so that it matches the rows shown.
    rep.setVariable(QStringLiteral("TOTSANZIONI"), tables.totaleSanzioni() / 100.0);
    rep.setVariable(QStringLiteral("TOTSANZIONITESTO"), euro(tables.totaleSanzioni()));
    rep.setVariable(QStringLiteral("TOTPUNTI"), tables.totalePunti());
    return totale;
}

// True only if the report was prepared. On a failed analysis, failed tables or a cancelled review
// evtTermina is also set; when the template cannot be loaded it stays false and failure is not
// touched.
bool reportViolazioni(AnalysisEngine &engine, TabelleViolazioni &tables, MemTable &eventi, const ReportViolazioniInput &in,
                      bool &evtTermina, const RevisioneViolazioni &review, ReportEngine &rep, QString *failure)
{
    // Common exit for the analysis and the tables: passes on the reason if the caller wants it,
    // and sets evtTermina.
    const auto fail = [&](const QString &why) {
        if (failure)
            *failure = why;
        evtTermina = true;
        return false;
    };
    {
        WaitCursor wait;
        engine.ResetRapportoLavoro();
        evtTermina = !engine.ElaboraViolazioniDriver(in.drvId, in.dal, in.al, in.ldown, false, true);
        if (evtTermina)
            return fail(engine.failure());
        try {
            tables.riempi(engine, in.drvId, in.dal, in.al, in.ldown);
        } catch (const SectionError &e) {
            tables.initMT();
            return fail(QString::fromStdString(e.what()));
        }
        const TDateTime fine = TabelleViolazioni::fineCopia(in.al, in.ldown);
        const TDateTime ldownLocal = in.ldown.isZero() ? in.ldown : local(in.ldown);
        // The last day asked is included: the bound is the next midnight when the copies end early.
        const TDateTime fineEventi = fine.isZero() ? fine : (fine < ldownLocal ? fine.date().addDays(1) : fine);
        try {
            eventi = eventiAnomalieDriver(in.drvId, in.dal, fineEventi);
        } catch (const DbError &) {
            eventi = MemTable(ReportDatasets::EventiAnomalieDriver); // the report goes on without them
        }
        if (!caricaReportViolazioni(tables, eventi, in, rep)) // the engine has named the file
            return false;
    }
    // With no rows counted, or no review function given, the report is prepared directly.
    if (contaSezioniViolazioni(tables, rep) > 0 && review) {
        const EsitoRevisione esito = review(tables, in.driver);
        if (esito == EsitoRevisione::Annullata) {
            evtTermina = true;
            return false;
        }
        // The review may have changed the tables, so the variables and sections set before it are
        // out of date.
        if (esito == EsitoRevisione::Applicata)
            contaSezioniViolazioni(tables, rep);
    }
    WaitCursor wait;
    return rep.prepareReport(in.reset);
}
