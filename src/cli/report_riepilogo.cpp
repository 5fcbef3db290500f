// cronarca report riepilogo-violazioni: the company view of the drivers asked, into one PDF or
// spreadsheet; then one line per driver in the report's order.

#include "cli/Cli.h"
#include "cli/CliArchive.h"
#include "cli/DriverSelection.h"
#include "cli/ReportCommands.h"

#include "archive/db/DbError.h"
#include "core/FileAccess.h"
#include "core/Interrupt.h"
#include "core/Progress.h"
#include "reports/RiepilogoViolazioni.h"

#include <optional>

namespace {
const char *const usage =
    "Usage: cronarca [--archive DB] report riepilogo-violazioni (--driver ID|CARD ... | --all) --from DD/MM/YYYY "
    "--to DD/MM/YYYY --out FILE.pdf|FILE.xlsx [--workers N]";

// Exactly one of drivers and all is set once parseArgs has accepted the line. A run without
// --workers uses idealWorkers().
struct RiepilogoArgs {
    QStringList drivers;
    bool all = false;
    TDateTime from, to;
    QString out;
    bool xlsx = false;
    int workers = FleetAnalysis::idealWorkers();
};

std::optional<RiepilogoArgs> parseArgs(CliContext &c)
{
    // The nullopt returned here converts to the empty optional of parseArgs, so one return both
    // prints the reason and refuses the line.
    const auto bad = [&](const QString &why) {
        printLine(c.err, why);
        return std::nullopt;
    };
    RiepilogoArgs a;
    // Counting starts at 1 because the first argument is the report's own name.
    for (qsizetype i = 1; i < c.args.size(); ++i) {
        const QString &opt = c.args[i];
        if (opt == u"--all") {
            a.all = true;
            continue;
        }
        if (i + 1 >= c.args.size())
            return bad(QStringLiteral("cronarca report: %1 needs a value").arg(printableLine(opt)));
        const QString v = c.args[++i].trimmed();
        if (opt == u"--driver" && !v.isEmpty()) {
            a.drivers << v;
        } else if (opt == u"--out" && !v.isEmpty()) {
            a.out = v;
        } else if (opt == u"--workers") {
            bool ok = false;
            // toInt yields 0 and clears ok for text that is no number. The range test then refuses
            // 0 and 257 but takes 1 and 256.
            a.workers = v.toInt(&ok);
            if (!ok || a.workers < 1 || a.workers > 256)
                return bad(QStringLiteral("cronarca report: --workers takes a number from 1 to 256"));
        } else if (opt == u"--from" || opt == u"--to") {
            const auto d = TDateTime::parseItalianDate(v);
            if (!d)
                return bad(QStringLiteral("cronarca report: %1 needs a date DD/MM/YYYY").arg(opt));
            (opt == u"--from" ? a.from : a.to) = *d;
        } else {
            return bad(QStringLiteral("cronarca report: unknown option %1").arg(printableLine(opt)));
        }
    }
    // The previous period is as long as this one: both bounds are needed.
    if (a.drivers.isEmpty() == !a.all || a.out.isEmpty() || a.from.isZero() || a.to.isZero())
        return bad(QString::fromLatin1(usage));
    a.xlsx = a.out.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive);
    if (!a.xlsx && !a.out.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        return bad(QStringLiteral("cronarca report: --out names a .pdf or .xlsx file"));
    // Equal dates pass, so one day is a valid period.
    if (a.to < a.from)
        return bad(QStringLiteral("cronarca report: --to is before --from"));
    return a;
}

// Integer arithmetic keeps the cents exact, and the second part is padded to two digits: 123456
// gives "1234.56" and 5 gives "0.05".
QString euro(int64_t cents) { return QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QChar(u'0')); }

// "N. IDENT NAME: T infringements, F euro, P points; previous period M (+d)", or why not.
QString lineOf(int pos, const RigaRiepilogo &r)
{
    const QString who = printableLine(QStringLiteral("%1. %2 %3").arg(pos).arg(r.driver.identification, r.driver.name()));
    // A driver whose analysis failed has no totals worth printing, so the line ends with the
    // reason. Both texts go into one arg call, which fills them in a single pass, so a "%2" inside
    // the name is not taken for a placeholder.
    if (!r.periodo.completed)
        return QStringLiteral("%1: not analysed: %2").arg(who, printableLine(r.periodo.failure));
    // A previous period that could not be analysed does not spoil the line: its count is replaced
    // by words and the current figures are still printed.
    const QString before = r.precedente.completed ? QString::number(r.precedente.ntot) : QStringLiteral("not analysed");
    return QStringLiteral("%1: %2 infringements, %3 euro, %4 points; previous period %5 (%6)%7")
        .arg(who)
        .arg(r.periodo.ntot)
        .arg(euro(r.periodo.fineCents))
        .arg(r.periodo.points)
        .arg(before, RiepilogoViolazioni::variazione(r),
             r.periodo.activity ? QString() : QStringLiteral("; no activity recorded in the period"));
}
} // namespace

int reportRiepilogo(CliContext &c)
{
    // Arguments are checked before the archive is opened, so a mistyped option costs no database
    // work and returns ExitUsage, while later trouble returns ExitFailed.
    const auto args = parseArgs(c);
    if (!args)
        return ExitUsage;
    CliArchive archive(c);
    if (!archive.ok())
        return ExitFailed;
    const QString shownOut = printableLine(args->out);
    int exitCode = ExitOk;
    // When no list comes back, batchDrivers has left the code to return in exitCode, which is why
    // it is passed by reference.
    const auto drivers = batchDrivers(c, archive, "report", args->drivers, args->all, reportNotWritten(shownOut), exitCode);
    if (!drivers)
        return exitCode;

    // The sink is a local object reached through a global pointer. It has to outlive the
    // preparation, and the pointer must be cleared before this function returns.
    TerminalProgressSink progress;
    setProgressSink(&progress);
    ReportEngine &rep = frxRep1();
    // Declared outside the preparation step because its rows are read again at the end, for the
    // lines on the terminal.
    RiepilogoViolazioni riepilogo;
    bool stopped = false;
    QString failure;
    const bool prepared =
        riepilogo.riepilogoViolazioni(*drivers, args->from, args->to, stopped, rep, args->workers, &failure);
    setProgressSink(nullptr);
    // Tested before the prepared flag: an interrupted run may also come back unprepared, and it
    // should be told as stopped, not as a failed report.
    if (stopped || interruptRequested()) {
        archive.closeWithoutSaving();
        return stoppedBySignal(c, "report", reportNotWritten(shownOut));
    }
    if (!prepared) {
        archive.closeWithoutSaving();
        // The failure text comes first; the engine's last error is used when the preparation left
        // it empty.
        printLine(c.err, QStringLiteral("cronarca report: %1 was not written: %2")
                             .arg(shownOut, failure.isEmpty() ? rep.lastError() : failure));
        return ExitFailed;
    }
    QString error;
    const bool written = writeReportFile(args->out, args->xlsx, rep, error);
    archive.closeWithoutSaving();
    if (!written) {
        // An interrupt can also arrive during the writing, after the earlier test has passed.
        if (interruptRequested())
            return stoppedBySignal(c, "report", reportNotWritten(shownOut));
        printLine(c.err, QStringLiteral("cronarca report: %1 was not written: %2").arg(shownOut, error));
        return ExitFailed;
    }
    c.answered = true;
    printLine(c.out, QStringLiteral("%1: %2 pages, %3 drivers").arg(shownOut).arg(rep.prepared().pageCount()).arg(drivers->size()));
    // A driver not analysed does not prevent the file from being written. The command still prints
    // the other lines, then returns ExitFailed so that a script notices the incomplete result.
    bool failed = false;
    int pos = 0;
    for (const RigaRiepilogo &r : riepilogo.righe()) {
        printLine(c.out, lineOf(++pos, r));
        failed = failed || !r.periodo.completed;
    }
    return failed ? ExitFailed : ExitOk;
}
