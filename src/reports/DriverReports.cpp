/*
 * Runs one of four report builders for each driver of a list and notes how much it produced. run()
 * turns the drivers into batch subjects and lets ReportBatch call prepare() back with an index,
 * which picks the driver, fills a DriverReportInput and starts the builder for the requested kind.
 * The builders and the violation tables are members reused from driver to driver, so the figures
 * are read before the next driver starts. deliver() builds another ReportBatch from the request,
 * so it has to follow run() with that request unchanged.
 */
#include "reports/DriverReports.h"

#include "archive/Tdm.h"
#include "archive/db/DbError.h"

#include <algorithm>

namespace {

DriverReportInput inputOf(const DriverSubject &d, const DriverReportRequest &r, bool reset)
{
    DriverReportInput in;
    in.drvId = d.drvId;
    in.cardId = d.identification;
    in.driver = d.name();
    in.dal = r.dal;
    in.al = r.al;
    in.lastDown = d.lastDownload;
    in.cardExpire = d.cardExpire;
    in.reset = reset;
    return in;
}

} // namespace

BatchSubject batchSubjectOf(const DriverSubject &d) { return {d.name(), d.remarks, {d.surname, d.firstName}}; }

// h24 changes the code only for OreLavoro; the other kinds ignore it. The empty string after the
// switch is reached only by a value outside the enum.
QString driverReportCode(DriverReportKind kind, bool h24)
{
    switch (kind) {
    case DriverReportKind::Attivita: return QStringLiteral("ATT");
    case DriverReportKind::Grafico: return QStringLiteral("GRA");
    case DriverReportKind::OreLavoro: return h24 ? QStringLiteral("ORE24") : QStringLiteral("ORE");
    case DriverReportKind::Violazioni: return QStringLiteral("VIOL");
    }
    return QString();
}

QString driverReportTitle(DriverReportKind kind)
{
    switch (kind) {
    case DriverReportKind::Attivita: return QStringLiteral("Attività cond.");
    case DriverReportKind::Grafico: return QStringLiteral("Grafico attività");
    case DriverReportKind::OreLavoro: return QStringLiteral("Ore di lavoro");
    case DriverReportKind::Violazioni: return QStringLiteral("Violazioni");
    }
    return QString();
}

DriverReports::DriverReports(AnalysisEngine &engine, ReportEngine &rep) : m_engine(engine), m_rep(rep) {}

BatchOptions DriverReports::options(const DriverReportRequest &request)
{
    BatchOptions o;
    o.code = driverReportCode(request.kind, request.h24);
    // The chart is pictures: it is always a PDF.
    o.format = request.kind == DriverReportKind::Grafico ? BatchFormat::Pdf : request.format;
    o.folder = request.folder;
    o.title = driverReportTitle(request.kind);
    o.stopOnFailure = request.stopOnFailure;
    return o;
}

// A Figures entry is pushed only on success. If B fails among drivers A, B and C and the batch
// goes on, figures() holds two entries and the second belongs to C, so its index is not the
// driver's index in the list.
BatchStep DriverReports::prepare(const DriverSubject &d, const DriverReportRequest &r, bool reset, QString &failure)
{
    const DriverReportInput in = inputOf(d, r, reset);
    bool terminate = false;
    bool prepared = false;
    Figures f;
    // A reference into f, so the number a branch assigns is already in f when it is pushed below.
    int &count = f.count;
    switch (r.kind) {
    case DriverReportKind::Attivita:
        prepared = m_attivita.reportAttivitaD(m_engine, in, terminate, m_rep, &failure);
        count = m_attivita.mtAttivitaD.rowCount();
        break;
    case DriverReportKind::OreLavoro:
        prepared = m_ore.reportOreLavoro(m_engine, in, r.h24, terminate, m_rep, &failure);
        count = m_ore.ttTestOre.rowCount();
        break;
    case DriverReportKind::Grafico:
        prepared = m_grafico.graficoAttivita(m_engine, {in.drvId, in.cardId, in.dal, in.al, in.lastDown, in.cardExpire, reset},
                                             terminate, m_rep, &failure);
        count = m_grafico.giorni();
        break;
    case DriverReportKind::Violazioni: {
        m_tabelle.initMT();
        const ReportViolazioniInput v{in.drvId, in.cardId, in.driver, in.dal, in.al, in.lastDown, in.cardExpire, reset};
        prepared = reportViolazioni(m_engine, m_tabelle, m_eventi, v, terminate, r.review, m_rep, &failure);
        count = m_tabelle.totale();
        f.noActivity = !m_tabelle.attivitaRegistrata();
        break;
    }
    }
    if (prepared) {
        m_figures.push_back(f);
        return BatchStep::Prepared;
    }
    // A review closed without a reason: the user ended the batch there.
    if (terminate && failure.isEmpty())
        return BatchStep::Stopped;
    // Also reached when failure is empty but terminate is false, as when the chart's template
    // could not be loaded.
    return BatchStep::Failed;
}

BatchOutcome DriverReports::run(const std::vector<DriverSubject> &drivers, const DriverReportRequest &request)
{
    m_figures.clear();
    std::vector<BatchSubject> subjects;
    subjects.reserve(drivers.size());
    for (const DriverSubject &d : drivers)
        subjects.push_back(batchSubjectOf(d));
    // subjects keeps the order of drivers, so the index i that the batch hands back is valid for
    // both.
    ReportBatch batch(options(request), m_rep);
    const BatchOutcome outcome = batch.run(subjects, [&](size_t i, bool reset, QString &failure) {
        return prepare(drivers[i], request, reset, failure);
    });
    // The pages (or the reports waiting to be written) no longer need the tables.
    m_tabelle.initMT();
    return outcome;
}

void DriverReports::deliver(const BatchOutcome &outcome, const DriverReportRequest &request)
{
    ReportBatch(options(request), m_rep).deliver(outcome);
}
