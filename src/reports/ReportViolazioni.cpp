#include "reports/ReportViolazioni.h"

#include "archive/TUser.h"
#include "archive/Tdm.h"
#include "archive/db/DbError.h"
#include "reports/ReportDatasets.h"
#include "reports/WaitCursor.h"

#include <cmath>

namespace {
QString periodo(TDateTime t) { return t.isZero() ? QStringLiteral("...............") : t.toItalianDate(); }

QString euro(int64_t cents)
{
    return QStringLiteral("%1,%2").arg(cents / 100).arg(std::llabs(cents % 100), 2, 10, QChar(u'0'));
}

// The copies of the sections end at the period's end, or at the latest download when earlier.
TDateTime fineCopia(const ReportViolazioniInput &in)
{
    const TDateTime down =
        in.ldown.isZero() ? in.ldown : Tdm::localFromUtc(in.ldown, ActiveUser.FusoOrario, ActiveUser.oraLegaleAbilitata);
    return in.al.isZero() || (!down.isZero() && down < in.al) ? down : in.al;
}

void setVariabiliFisse(const TabelleViolazioni &tables, const ReportViolazioniInput &in, ReportEngine &rep)
{
    rep.clearVariables();
    rep.setVariable(QStringLiteral("CARDID"), in.cardId);
    rep.setVariable(QStringLiteral("DRIVER"), in.driver);
    rep.setVariable(QStringLiteral("SCCARD"), in.cardExpire.isZero() ? QString() : in.cardExpire.toItalianDate());
    rep.setVariable(QStringLiteral("DAL"), periodo(in.dal));
    rep.setVariable(QStringLiteral("AL"), periodo(in.al));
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

MemTable eventiAnomalieDriver(int drvId, TDateTime iniz, TDateTime fine)
{
    QString bounds;
    if (!iniz.isZero())
        bounds += QStringLiteral(" AND BEGIN_TIME >= :INIZ");
    if (!fine.isZero())
        bounds += QStringLiteral(" AND BEGIN_TIME < :FINE");
    auto q = dm->creaQuery(
        QStringLiteral("SELECT CAST('Evento' AS VARCHAR(10)) AS TIPO, EVENT_ID AS CODICE, BEGIN_TIME, END_TIME, VRI "
                       "FROM DRIVER_EVENTS WHERE DRIVERS_ID = :DRV%1 "
                       "UNION ALL SELECT CAST('Anomalia' AS VARCHAR(10)), FAULT_TYPE, BEGIN_TIME, END_TIME, VRI "
                       "FROM DRIVER_FAULTS WHERE DRIVERS_ID = :DRV%1 ORDER BY 3, 1, 2")
            .arg(bounds));
    q->setInt(QStringLiteral("DRV"), drvId);
    if (!iniz.isZero())
        q->setTimestamp(QStringLiteral("INIZ"), iniz);
    if (!fine.isZero())
        q->setTimestamp(QStringLiteral("FINE"), fine);
    return readQuery(*q, ReportDatasets::EventiAnomalieDriver);
}

int contaSezioniViolazioni(const TabelleViolazioni &tables, ReportEngine &rep)
{
    int totale = 0;
    for (const SezioneViolazioni &s : tables.sezioni()) {
        const int n = s.table->rowCount();
        // The reduced rests not allowed belong to the reduced rests' section.
        const bool visible = s.sigla == u"8_4_Extra" ? n > 0 && tables.count(QStringLiteral("8_4")) > 0 : n > 0;
        rep.SetSectionVisible(s.sigla, visible);
        if (s.sigla == u"19_1") // the template's band name for the missing countries
            rep.SetSectionVisible(QStringLiteral("MIP"), n > 0);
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

bool reportViolazioni(AnalysisEngine &engine, TabelleViolazioni &tables, MemTable &eventi, const ReportViolazioniInput &in,
                      bool &evtTermina, const RevisioneViolazioni &review, ReportEngine &rep, QString *failure)
{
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
        setVariabiliFisse(tables, in, rep);
        if (!rep.loadTemplate(QStringLiteral("Violazioni"))) // the engine has named the file
            return false;
        const TDateTime fine = fineCopia(in);
        const TDateTime ldownLocal =
            in.ldown.isZero() ? in.ldown : Tdm::localFromUtc(in.ldown, ActiveUser.FusoOrario, ActiveUser.oraLegaleAbilitata);
        // The last day asked is included: the bound is the next midnight when the copies end early.
        const TDateTime fineEventi = fine.isZero() ? fine : (fine < ldownLocal ? fine.date().addDays(1) : fine);
        try {
            eventi = eventiAnomalieDriver(in.drvId, in.dal, fineEventi);
        } catch (const DbError &) {
            eventi = MemTable(ReportDatasets::EventiAnomalieDriver); // the report goes on without them
        }
        bindDatasets(tables, eventi, rep);
    }
    if (contaSezioniViolazioni(tables, rep) > 0 && review) {
        const EsitoRevisione esito = review(tables, in.driver);
        if (esito == EsitoRevisione::Annullata) {
            evtTermina = true;
            return false;
        }
        if (esito == EsitoRevisione::Applicata)
            contaSezioniViolazioni(tables, rep);
    }
    WaitCursor wait;
    return rep.prepareReport(in.reset);
}
