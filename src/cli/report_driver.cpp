#include "cli/Cli.h"
#include "cli/CliArchive.h"
#include "cli/ReportCommands.h"

#include "analysis/AnalysisEngine.h"
#include "archive/Tdm.h"
#include "core/FileAccess.h"
#include "core/Interrupt.h"
#include "core/Progress.h"
#include "reports/GraficoAttivita.h"
#include "reports/ReportViolazioni.h"

#include <optional>

namespace {
const char *const usage =
    "Usage: cronarca [--archive DB] report violazioni|grafico --driver ID|CARD --from DD/MM/YYYY [--to DD/MM/YYYY] --out FILE.pdf|FILE.xlsx";

struct ReportArgs {
    QString name; // violazioni or grafico
    QString driver, out;
    TDateTime from, to;
    bool xlsx = false;
};

// The options; nullopt (after saying why) on bad usage.
std::optional<ReportArgs> parseArgs(CliContext &c)
{
    const auto bad = [&](const QString &why) {
        printLine(c.err, why);
        return std::nullopt;
    };
    if (c.args.isEmpty() || (c.args.first() != u"violazioni" && c.args.first() != u"grafico"))
        return bad(QString::fromLatin1(usage));
    ReportArgs a;
    a.name = c.args.first();
    bool hasFrom = false;
    for (qsizetype i = 1; i < c.args.size(); ++i) {
        const QString &opt = c.args[i];
        if (i + 1 >= c.args.size())
            return bad(QStringLiteral("cronarca report: %1 needs a value").arg(opt));
        const QString v = c.args[++i].trimmed();
        if (opt == u"--driver" && !v.isEmpty()) {
            a.driver = v;
        } else if (opt == u"--out" && !v.isEmpty()) {
            a.out = v;
        } else if (opt == u"--from" || opt == u"--to") {
            const auto d = TDateTime::parseItalianDate(v);
            if (!d)
                return bad(QStringLiteral("cronarca report: %1 needs a date DD/MM/YYYY").arg(opt));
            (opt == u"--from" ? a.from : a.to) = *d;
            hasFrom = hasFrom || opt == u"--from";
        } else {
            return bad(QStringLiteral("cronarca report: unknown option %1").arg(opt));
        }
    }
    if (a.driver.isEmpty() || a.out.isEmpty() || !hasFrom)
        return bad(QString::fromLatin1(usage));
    a.xlsx = a.out.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive);
    if (!a.xlsx && !a.out.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        return bad(QStringLiteral("cronarca report: --out names a .pdf or .xlsx file"));
    if (!a.to.isZero() && a.to < a.from)
        return bad(QStringLiteral("cronarca report: --to is before --from"));
    return a;
}

// The card in force and its expiry, for the report's header.
void cardOf(int drvId, ReportViolazioniInput &in)
{
    auto q = dm->creaQuery(QStringLiteral(
        "SELECT FIRST 1 CARD_NUMBER, CARD_VALIDITY_EXPIRE FROM V_VALID_CARDS WHERE DRIVERS_ID = :ID"));
    q->setInt(QStringLiteral("ID"), drvId);
    q->execute();
    if (q->next()) {
        in.cardId = q->asText(0).trimmed();
        in.cardExpire = q->isNull(1) ? TDateTime() : q->asDateTime(1);
    }
}
} // namespace

// cronarca report violazioni|grafico: the infringement report or the activity chart of one
// driver, written as PDF or .xlsx.
int reportDriver(CliContext &c)
{
    const auto args = parseArgs(c);
    if (!args)
        return ExitUsage;
    CliArchive archive(c);
    if (!archive.ok())
        return ExitFailed;
    ReportViolazioniInput in;
    try {
        const auto driver = findDriver(args->driver);
        if (!driver) {
            printLine(c.err, QStringLiteral("cronarca report: no driver %1 in the archive").arg(args->driver));
            archive.closeWithoutSaving();
            return ExitUsage;
        }
        in.drvId = driver->id;
        in.ldown = driver->lastDownload;
        in.driver = archive.data().getDriverName(driver->id);
        cardOf(driver->id, in);
    } catch (const DbError &e) {
        archive.closeWithoutSaving();
        if (interruptRequested())
            return stoppedBySignal(c, "report", reportNotWritten(args->out));
        printLine(c.err, QStringLiteral("cronarca report: %1").arg(e.message()));
        return ExitFailed;
    }
    in.dal = args->from;
    in.al = args->to;

    TerminalProgressSink progress;
    setProgressSink(&progress);
    AnalysisEngine engine;
    TabelleViolazioni tables;
    GraficoAttivita grafico;
    MemTable eventi;
    bool stop = false;
    QString failure;
    ReportEngine &rep = frxRep1();
    // Pages are laid out while the file is written, one at a time: any period fits in memory.
    rep.setStreaming(true);
    const bool prepared =
        args->name == u"grafico"
            ? grafico.graficoAttivita(engine, {in.drvId, in.cardId, in.dal, in.al, in.ldown, in.cardExpire, true}, stop, rep, &failure)
            : reportViolazioni(engine, tables, eventi, in, stop, {}, rep, &failure);
    setProgressSink(nullptr);
    if (interruptRequested()) {
        archive.closeWithoutSaving();
        return stoppedBySignal(c, "report", reportNotWritten(args->out));
    }
    if (!prepared) {
        printLine(c.err, QStringLiteral("cronarca report: the report was not prepared: %1")
                             .arg(failure.isEmpty() ? rep.lastError() : failure));
        archive.closeWithoutSaving();
        return ExitFailed;
    }
    QString error;
    const bool written = writeReportFile(args->out, args->xlsx, rep, error);
    archive.closeWithoutSaving();
    const QString shown = printableLine(args->out);
    if (!written) {
        if (interruptRequested())
            return stoppedBySignal(c, "report", reportNotWritten(shown));
        printLine(c.err, QStringLiteral("cronarca report: %1 was not written: %2").arg(shown, error));
        return ExitFailed;
    }
    // The new file is in place: a signal from now on has nothing left to stop.
    c.answered = true;
    if (args->name == u"grafico")
        printLine(c.out, QStringLiteral("%1: %2 pages, %3 days").arg(shown).arg(rep.prepared().pageCount()).arg(grafico.giorni()));
    else
        printLine(c.out, QStringLiteral("%1: %2 pages, %3 infringements").arg(shown).arg(rep.prepared().pageCount()).arg(tables.totale()));
    if (args->name == u"violazioni" && !tables.attivitaRegistrata())
        printLine(c.err, QStringLiteral("cronarca report: %1").arg(nessunaAttivitaNelPeriodo()));
    return ExitOk;
}
