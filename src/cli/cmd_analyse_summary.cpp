// cronarca analyse --summary: the figures of many drivers over one period, one JSON object a
// line, each written (and flushed) as soon as that driver's analysis ends, in the order the
// analyses end. The fields are documented in README ("The company view").

#include "cli/Cli.h"
#include "cli/CliArchive.h"
#include "cli/DriverSelection.h"

#include "analysis/AnalysisJson.h"
#include "analysis/FleetAnalysis.h"
#include "archive/db/DbError.h"
#include "core/FileAccess.h"
#include "core/Interrupt.h"
#include "core/Progress.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <optional>

int analyseSummary(CliContext &c);

namespace {
// Shown when the options are well formed one by one but do not add up: no choice of drivers, both
// choices at once, or no --from.
const char *const usage =
    "Usage: cronarca [--archive DB] analyse (--driver ID|CARD ... | --all) --from DD/MM/YYYY [--to DD/MM/YYYY] "
    "--summary [--workers N]";

// Once parseArgs has accepted the command line, exactly one of `drivers` and `all` is set and
// `from` has been given. A zero `to` stands for an omitted --to.
struct SummaryArgs {
    QStringList drivers;
    bool all = false;
    TDateTime from, to;
    int workers = FleetAnalysis::idealWorkers();
};

// Reads the arguments in one pass and checks how they combine only after the loop, so their order
// does not matter. Repeated --driver options add up, while for --from, --to and --workers the last
// one wins. On nullopt the reason is already on c.err and the caller has only the exit code to
// choose.
std::optional<SummaryArgs> parseArgs(CliContext &c)
{
    const auto bad = [&](const QString &why) {
        printLine(c.err, why);
        return std::nullopt;
    };
    SummaryArgs a;
    bool hasFrom = false;
    for (qsizetype i = 0; i < c.args.size(); ++i) {
        // Bound to this element, so it goes on naming the option after ++i has moved to its value.
        const QString &opt = c.args[i];
        if (opt == u"--summary")
            continue;
        if (opt == u"--all") {
            a.all = true;
            continue;
        }
        if (opt != u"--driver" && opt != u"--from" && opt != u"--to" && opt != u"--workers")
            return bad(QStringLiteral("cronarca analyse: %1 cannot be used with --summary").arg(printableLine(opt)));
        if (i + 1 >= c.args.size())
            return bad(QStringLiteral("cronarca analyse: %1 needs a value").arg(opt));
        const QString v = c.args[++i].trimmed();
        if (opt == u"--driver") {
            if (v.isEmpty())
                return bad(QStringLiteral("cronarca analyse: --driver needs a driver"));
            a.drivers << v;
        } else if (opt == u"--workers") {
            bool ok = false;
            // Text that is no number clears `ok`; the range test then turns away 0 and 257, while
            // 1 and 256 pass.
            a.workers = v.toInt(&ok);
            if (!ok || a.workers < 1 || a.workers > 256)
                return bad(QStringLiteral("cronarca analyse: --workers takes a number from 1 to 256"));
        } else {
            const auto d = TDateTime::parseItalianDate(v);
            if (!d)
                return bad(QStringLiteral("cronarca analyse: %1 needs a date DD/MM/YYYY").arg(opt));
            (opt == u"--from" ? a.from : a.to) = *d;
            hasFrom = hasFrom || opt == u"--from";
        }
    }
    // True when both sides agree: no driver and no --all gives true == true, a driver together
    // with --all gives false == false. Either way the choice of drivers is missing or
    // contradictory.
    if (a.drivers.isEmpty() == !a.all || !hasFrom)
        return bad(QString::fromLatin1(usage));
    // The same day at both ends is accepted. The zero test comes first because an omitted --to
    // would otherwise compare as earlier than --from.
    if (!a.to.isZero() && a.to < a.from)
        return bad(QStringLiteral("cronarca analyse: --to is before --from"));
    return a;
}

// Polls Ctrl-C and SIGTERM; draws nothing (the lines are the progress).
class SignalProgress : public QuietProgressSink {
public:
    bool stopRequested() override { return interruptRequested(); }
};

// Builds one object without the line end, which the caller adds. The compact form matters:
// indented JSON would spread a driver over several lines and break the one-object-a-line output.
QByteArray summaryLine(const DriverSubject &d, const SummaryArgs &a, const DriverFigures &f)
{
    QJsonObject out;
    out.insert(QStringLiteral("driver"),
               QJsonObject{{"id", d.drvId}, {"identification", d.identification}, {"name", d.name()}});
    out.insert(QStringLiteral("from"), AnalysisJson::localTime(a.from));
    out.insert(QStringLiteral("to"), AnalysisJson::localTime(a.to));
    out.insert(QStringLiteral("completed"), f.completed);
    // A failed analysis ends its object here, with "error" and no figures, so a reader has to test
    // "completed" before looking for counts or minutes.
    if (!f.completed) {
        out.insert(QStringLiteral("error"), f.failure);
        return QJsonDocument(out).toJson(QJsonDocument::Compact);
    }
    out.insert(QStringLiteral("activityInPeriod"), f.activity);
    QJsonObject counts;
    for (const QString &v : DriverFigures::countVars())
        counts.insert(v, f.count(v));
    counts.insert(QStringLiteral("NTOT"), f.ntot);
    out.insert(QStringLiteral("counts"), counts);
    out.insert(QStringLiteral("fineCents"), qint64(f.fineCents));
    out.insert(QStringLiteral("points"), f.points);
    out.insert(QStringLiteral("drivingMinutes"), f.drivingMinutes);
    out.insert(QStringLiteral("workMinutes"), f.workMinutes);
    return QJsonDocument(out).toJson(QJsonDocument::Compact);
}

} // namespace

int analyseSummary(CliContext &c)
{
    const auto args = parseArgs(c);
    if (!args)
        return ExitUsage;
    CliArchive archive(c);
    if (!archive.ok())
        return ExitFailed;
    int exitCode = ExitOk;
    // On nullopt batchDrivers has put the code to return in exitCode.
    const auto drivers = batchDrivers(c, archive, "analyse", args->drivers, args->all, QStringLiteral("nothing was printed"), exitCode);
    if (!drivers)
        return exitCode;
    // Filled in the order of *drivers, without skipping any, so that the index the analysis hands
    // back can be used on *drivers too.
    std::vector<FleetDriver> fleet;
    for (const DriverSubject &d : *drivers)
        fleet.push_back({d.drvId, d.name(), d.lastDownload});

    // The sink is registered by address and lives on this stack frame, so it has to be taken out
    // again before the function returns.
    SignalProgress progress;
    setProgressSink(&progress);
    int printed = 0;
    bool failed = false;
    const FleetOutcome out = FleetAnalysis(args->workers)
                                 .run(fleet, {{args->from, args->to}}, QStringLiteral("Riepilogo violazioni"),
                                      [&](size_t d, size_t, const DriverFigures &f) {
                                          // Not completed with a reason is a failure and gets its
                                          // line; not completed without one is a driver cut short,
                                          // which is neither printed nor counted.
                                          if (!f.completed && f.failure.isEmpty())
                                              return; // stopped: no half answer
                                          // Remembered across drivers: one failure does not end
                                          // the run, it only changes the exit code at the end.
                                          failed = failed || !f.completed;
                                          printText(c.out, summaryLine((*drivers)[d], *args, f) + '\n');
                                          ++printed;
                                          if (!f.completed)
                                              printLine(c.err, QStringLiteral("cronarca analyse: %1: %2")
                                                                   .arg(printableLine((*drivers)[d].name()),
                                                                        printableLine(f.failure)));
                                      });
    setProgressSink(nullptr);
    archive.closeWithoutSaving();
    // Tested before `failed`, so a stopped run is reported as stopped even when some driver had
    // failed by then. With 3 lines out of 10 drivers the message says "3 of 10 drivers printed".
    if (out.stopped || interruptRequested())
        return stoppedBySignal(c, "analyse", QStringLiteral("%1 of %2 drivers printed").arg(printed).arg(drivers->size()));
    c.answered = true;
    return failed ? ExitFailed : ExitOk;
}
