/*
 * Makes one of four driver reports for the drivers asked, into one document or into a file per
 * driver. parseArgs settles every rule on the options, so the code after it relies on exactly one
 * of `out` and `outDir` being set. DriverReports then runs the drivers through one AnalysisEngine
 * and the shared ReportEngine. With a folder, the files are written during that run; with a single
 * document, writeReportFile writes it afterwards from the same engine. A driver that fails does
 * not end the run, but it does make the exit code ExitFailed.
 */
#include "cli/Cli.h"
#include "cli/CliArchive.h"
#include "cli/DriverSelection.h"
#include "cli/ReportCommands.h"

#include "analysis/AnalysisEngine.h"
#include "archive/Tdm.h"
#include "core/FileAccess.h"
#include "core/Interrupt.h"
#include "core/Progress.h"
#include "reports/DriverReports.h"

#include <QDir>
#include <optional>

namespace {
const char *const usage =
    "Usage: cronarca [--archive DB] report attivita|ore|grafico|violazioni (--driver ID|CARD ... | --all)\n"
    "         --from DD/MM/YYYY [--to DD/MM/YYYY] (--out FILE.pdf|FILE.xlsx | --out-dir DIR [--format pdf|xlsx]) [--24h]";

// The command line once checked: either `drivers` or `all`, either `out` or `outDir`, `from`
// given, and `h24` only with OreLavoro.
struct ReportArgs {
    DriverReportKind kind = DriverReportKind::Attivita;
    QString name;           // attivita, ore, grafico, violazioni
    QStringList drivers;    // as given, in order
    bool all = false;
    QString out, outDir;
    // `to` stays zero when --to is not given, and is passed on like that.
    TDateTime from, to;
    bool xlsx = false;
    bool h24 = false;
};

// Must know each name that the table of reports sends to reportDriver; another one ends in the
// usage text.
std::optional<DriverReportKind> kindOf(const QString &name)
{
    const std::pair<const char *, DriverReportKind> kinds[] = {{"attivita", DriverReportKind::Attivita},
                                                               {"ore", DriverReportKind::OreLavoro},
                                                               {"grafico", DriverReportKind::Grafico},
                                                               {"violazioni", DriverReportKind::Violazioni}};
    for (const auto &[n, k] : kinds)
        if (name == QLatin1String(n))
            return k;
    return std::nullopt;
}

// The options; nullopt (after saying why) on bad usage.
std::optional<ReportArgs> parseArgs(CliContext &c)
{
    const auto bad = [&](const QString &why) {
        printLine(c.err, why);
        return std::nullopt;
    };
    const auto kind = c.args.isEmpty() ? std::nullopt : kindOf(c.args.first());
    if (!kind)
        return bad(QString::fromLatin1(usage));
    ReportArgs a;
    a.kind = *kind;
    a.name = c.args.first();
    bool hasFrom = false;
    QString format;
    for (qsizetype i = 1; i < c.args.size(); ++i) {
        const QString &opt = c.args[i];
        if (opt == u"--all") {
            a.all = true;
            continue;
        }
        if (opt == u"--24h") {
            a.h24 = true;
            continue;
        }
        // The options from here on take a value, and the next word is used up as that value
        // whatever it is.
        if (i + 1 >= c.args.size())
            return bad(QStringLiteral("cronarca report: %1 needs a value").arg(opt));
        const QString v = c.args[++i].trimmed();
        // An empty value, or a format other than pdf or xlsx, fails its own condition and is
        // refused by the last branch.
        if (opt == u"--driver" && !v.isEmpty()) {
            a.drivers << v;
        } else if (opt == u"--out" && !v.isEmpty()) {
            a.out = v;
        } else if (opt == u"--out-dir" && !v.isEmpty()) {
            a.outDir = v;
        } else if (opt == u"--format" && (v == u"pdf" || v == u"xlsx")) {
            format = v;
        } else if (opt == u"--from" || opt == u"--to") {
            const auto d = TDateTime::parseItalianDate(v);
            if (!d)
                return bad(QStringLiteral("cronarca report: %1 needs a date DD/MM/YYYY").arg(opt));
            (opt == u"--from" ? a.from : a.to) = *d;
            // Once set it stays set, also when a --to follows.
            hasFrom = hasFrom || opt == u"--from";
        } else {
            return bad(QStringLiteral("cronarca report: unknown option %1").arg(opt));
        }
    }
    // Each pair needs exactly one side. With no driver and no --all the first test compares true
    // with true, with both it compares false with false, and either way the usage is shown; only
    // one of the two makes the sides differ. The same holds for --out and --out-dir.
    if ((a.drivers.isEmpty() == !a.all) || a.out.isEmpty() == a.outDir.isEmpty() || !hasFrom)
        return bad(QString::fromLatin1(usage));
    if (a.h24 && a.kind != DriverReportKind::OreLavoro)
        return bad(QStringLiteral("cronarca report: --24h is for the working hours (ore)"));
    if (!a.out.isEmpty()) {
        if (!format.isEmpty())
            return bad(QStringLiteral("cronarca report: --format is for --out-dir; --out takes it from the file's extension"));
        // The extension decides the format in any case of letters: "Ore.XLSX" gives a workbook.
        a.xlsx = a.out.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive);
        if (!a.xlsx && !a.out.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
            return bad(QStringLiteral("cronarca report: --out names a .pdf or .xlsx file"));
    } else {
        // A single --out may have a name Qt cannot open, because writeReportFile goes through a
        // temporary file. The files of a folder do not pass through that function, so the folder's
        // name is checked here.
        if (!qtCanOpenByName(a.outDir))
            return bad(QStringLiteral("cronarca report: --out-dir %1: a folder name that is not UTF-8 cannot be used")
                           .arg(printableLine(a.outDir)));
        // Without --format the files are PDF.
        a.xlsx = format == u"xlsx";
    }
    // The same day for both is accepted.
    if (!a.to.isZero() && a.to < a.from)
        return bad(QStringLiteral("cronarca report: --to is before --from"));
    return a;
}

// The word for what Figures::count counts in each report; for the working hours it depends on
// --24h.
QString noun(const ReportArgs &a)
{
    switch (a.kind) {
    case DriverReportKind::Attivita: return QStringLiteral("rows");
    case DriverReportKind::OreLavoro: return a.h24 ? QStringLiteral("days") : QStringLiteral("working days");
    case DriverReportKind::Grafico: return QStringLiteral("days");
    case DriverReportKind::Violazioni: return QStringLiteral("infringements");
    }
    return QString();
}

// Trimming avoids a stray space when the identification or the name is empty.
QString who(const DriverSubject &d) { return printableLine((d.identification + u' ' + d.name()).trimmed()); }

// One line per driver reached: "FILE: IDENT NAME: N pages, M rows", or why it failed.
void printLines(CliContext &c, const ReportArgs &a, const std::vector<DriverSubject> &drivers, const BatchOutcome &done,
                const DriverReports &reports, const std::vector<int> &pages)
{
    // Counts only the drivers that succeeded, since the figures and the pages have an entry for
    // each of those and not for each driver. If the second of three fails, the third takes its
    // name through item.index but its figures and pages from position 1.
    size_t prepared = 0;
    for (const BatchItem &item : done.items) {
        const DriverSubject &d = drivers[item.index];
        if (!item.done) {
            // Without a file name it is the report that failed; with one, it is the writing of
            // that file.
            printLine(c.out, item.file.isEmpty()
                                 ? QStringLiteral("%1: not prepared: %2").arg(who(d), printableLine(item.failure))
                                 : QStringLiteral("%1: %2 was not written: %3")
                                       .arg(who(d), printableLine(item.file), printableLine(item.failure)));
            continue;
        }
        const DriverReports::Figures f = reports.figures().at(prepared);
        // A driver's own file carries its page count. In a shared document the count comes from
        // `pages`, and a missing entry gives 0 instead of a read past the end.
        const int n = item.file.isEmpty() ? (prepared < pages.size() ? pages[prepared] : 0) : item.pages;
        ++prepared;
        printLine(c.out, QStringLiteral("%1: %2: %3 pages, %4 %5")
                             .arg(printableLine(item.file.isEmpty() ? a.out : item.file), who(d))
                             .arg(n)
                             .arg(f.count)
                             .arg(noun(a)));
        // Goes to stderr, so that stdout keeps one line per driver.
        if (f.noActivity)
            printLine(c.err, QStringLiteral("cronarca report: %1: %2").arg(who(d), nessunaAttivitaNelPeriodo()));
    }
}
} // namespace

// cronarca report attivita|ore|grafico|violazioni: a driver report for each driver asked, into
// one document or into a file per driver, as PDF or .xlsx.
int reportDriver(CliContext &c)
{
    const auto args = parseArgs(c);
    if (!args)
        return ExitUsage;
    // mkpath makes missing parents too and succeeds if the folder is already there. It runs before
    // the archive is opened, so a bad folder is told at once.
    if (!args->outDir.isEmpty() && !QDir().mkpath(args->outDir)) {
        printLine(c.err, QStringLiteral("cronarca report: the folder %1 cannot be made").arg(printableLine(args->outDir)));
        return ExitFailed;
    }
    CliArchive archive(c);
    if (!archive.ok())
        return ExitFailed;
    int exitCode = ExitOk;
    // Without a list of drivers, the exit code to return is the one left in exitCode. The text
    // passed names the document that will be missing, and is empty for a folder.
    const auto drivers = batchDrivers(c, archive, "report", args->drivers, args->all, args->out.isEmpty() ? QString() : reportNotWritten(printableLine(args->out)), exitCode);
    if (!drivers)
        return exitCode;

    DriverReportRequest request;
    request.kind = args->kind;
    request.h24 = args->h24;
    request.dal = args->from;
    request.al = args->to;
    request.format = args->xlsx ? BatchFormat::Xlsx : BatchFormat::Pdf;
    // Empty with --out; the reports are then written as one document further down.
    request.folder = args->outDir;
    // A script wants every driver it can get: one that fails is told and the others go on.
    request.stopOnFailure = false;

    TerminalProgressSink progress;
    setProgressSink(&progress);
    AnalysisEngine engine;
    ReportEngine &rep = frxRep1();
    // Pages are laid out while the files are written, one at a time: any period and any
    // number of drivers fit in memory.
    rep.setStreaming(true);
    DriverReports reports(engine, rep);
    const BatchOutcome done = reports.run(*drivers, request);
    // The sink is a local object, so its pointer is withdrawn before any of the returns below.
    setProgressSink(nullptr);
    const QString shownOut = printableLine(args->out);
    const auto stopped = [&] {
        archive.closeWithoutSaving();
        if (args->out.isEmpty()) {
            // The files written so far are whole: they are listed before the stop is told.
            printLines(c, *args, *drivers, done, reports, {});
            return stoppedBySignal(c, "report",
                                   QStringLiteral("%1 of %2 files written").arg(done.prepared()).arg(drivers->size()));
        }
        return stoppedBySignal(c, "report", reportNotWritten(shownOut));
    };
    // Both are tested, so a run that ended early is told as a stop even if only one of them shows
    // it.
    if (interruptRequested() || done.stopped)
        return stopped();

    // One failed driver out of three still leaves the other two reports written, but the exit code
    // is ExitFailed.
    int status = done.firstFailure() ? ExitFailed : ExitOk;
    // With a folder the files already exist at this point, so only the lines are left to print.
    if (args->out.isEmpty()) {
        archive.closeWithoutSaving();
        c.answered = true;
        printLines(c, *args, *drivers, done, reports, {});
        return status;
    }
    // No document is written when it would hold no report; each driver's reason is printed first.
    if (done.prepared() == 0) {
        archive.closeWithoutSaving();
        printLines(c, *args, *drivers, done, reports, {});
        printLine(c.err, QStringLiteral("cronarca report: %1 was not written: no driver's report was prepared").arg(shownOut));
        return ExitFailed;
    }
    QString error;
    // With streaming on, the pages are laid out during this call, so the archive is closed only
    // after it.
    const bool written = writeReportFile(args->out, args->xlsx, rep, error);
    archive.closeWithoutSaving();
    if (!written) {
        // A write cut short by a signal is told as the stop, not as a write error.
        if (interruptRequested())
            return stoppedBySignal(c, "report", reportNotWritten(shownOut));
        printLine(c.err, QStringLiteral("cronarca report: %1 was not written: %2").arg(shownOut, error));
        return ExitFailed;
    }
    // The new file is in place: a signal from now on has nothing left to stop.
    c.answered = true;
    // The page counts are asked for after the write, which is when the pages are laid out.
    printLines(c, *args, *drivers, done, reports, rep.pagesPerReport());
    return status;
}
