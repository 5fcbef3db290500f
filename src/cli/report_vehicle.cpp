/*
 * Runs one of the vehicle reports from the command line, for named vehicles or the whole register.
 * The arguments become a VehicleArgs, findVehicles turns it into one input per matching register
 * row, and the report's table entry decides the rest. An entry with a buildList makes a single
 * report of all the vehicles; the others go through a batch, which fills one file or a folder with
 * a file per vehicle. Everything that can be refused from the arguments alone is refused before
 * the archive opens, and database errors from the search are caught in reportVehicle.
 */
#include "cli/Cli.h"
#include "cli/CliArchive.h"
#include "cli/ReportCommands.h"

#include "archive/Tdm.h"
#include "core/Clock.h"
#include "core/FileAccess.h"
#include "core/Interrupt.h"
#include "registers/GridModel.h"
#include "registers/VehicleRegister.h"
#include "reports/ReportEventiAnomalieV.h"
#include "reports/VehicleReports.h"

#include <QDir>
#include <optional>

namespace {
// After parseArgs succeeds, report is not null, exactly one of vehicles and all is given, and
// exactly one of out and outDir is filled. Later code tests out.isEmpty() to tell the two kinds of
// output apart.
struct VehicleArgs {
    const VehicleReportEntry *report = nullptr;
    QStringList vehicles; // registration numbers as given
    bool all = false;
    TDateTime from, to;   // local time, zero: open
    QString out, outDir;
    bool xlsx = false;
    int selez = 0;        // eventi: the bits given, 0 for all
    std::vector<int> types; // eventi: the codes kept, empty for all
};

// The name may also be the list "eventi|gnss", used when the report asked is unknown. The options
// of eventi are then left out, since they are added for that exact name.
QString usageOf(const QString &name)
{
    QString text = QStringLiteral("Usage: cronarca [--archive DB] report %1 --vehicle VRN [--vehicle VRN]...|--all "
                                  "[--from DD/MM/YYYY[ HH:MM]] [--to DD/MM/YYYY[ HH:MM]] ")
                       .arg(name);
    if (name == u"eventi")
        text += QStringLiteral("[--eventi] [--anomalie] [--velocita] [--out-of-scope] [--types 3,5,28-31] ");
    return text + QStringLiteral("--out FILE.pdf|FILE.xlsx | --out-dir DIR [--format pdf|xlsx]");
}

// "DD/MM/YYYY" or "DD/MM/YYYY HH:MM"; a date alone is taken at hour:minute.
std::optional<TDateTime> parseWhen(const QString &v, int hour, int minute)
{
    // simplified() trims the ends and turns runs of blanks into one space, so extra spaces between
    // date and time do no harm.
    const QStringList parts = v.simplified().split(u' ');
    if (parts.size() > 2)
        return std::nullopt;
    const auto d = TDateTime::parseItalianDate(parts.front());
    if (!d)
        return std::nullopt;
    if (parts.size() == 2) {
        const QStringList hm = parts[1].split(u':');
        bool okH = false, okM = false;
        // The hour may have one digit but the minutes need two: "8:05" is taken, "8:5" is refused.
        if (hm.size() != 2 || hm[0].size() > 2 || hm[1].size() != 2)
            return std::nullopt;
        hour = hm[0].toInt(&okH);
        minute = hm[1].toInt(&okM);
        if (!okH || !okM || hour > 23 || minute > 59)
            return std::nullopt;
    }
    return TDateTime::fromDateTime(d->year(), d->month(), d->day(), hour, minute);
}

// "3,5,28-31": the codes from 0 to 79; nullopt for anything else.
std::optional<std::vector<int>> parseTypes(const QString &v)
{
    std::vector<int> codes;
    for (const QString &part : v.split(u',')) {
        const QStringList range = part.trimmed().split(u'-');
        bool okA = false, okB = true;
        // A part without a dash is a range of one. "28-31" gives a = 28 and b = 31, hence four
        // codes; "-5" splits into an empty text and "5", and the empty text fails the conversion.
        // A reversed range such as "31-28" is refused too.
        const int a = range.front().toInt(&okA);
        const int b = range.size() == 2 ? range[1].toInt(&okB) : a;
        if (range.size() > 2 || !okA || !okB || a < 0 || b > 79 || b < a)
            return std::nullopt;
        for (int c = a; c <= b; ++c)
            codes.push_back(c);
    }
    return codes;
}

std::optional<VehicleArgs> parseArgs(CliContext &c)
{
    VehicleArgs a;
    // The report is looked up before the options because some of them exist for eventi alone.
    a.report = c.args.isEmpty() ? nullptr : vehicleReportEntry(c.args.first());
    const QString name = a.report ? a.report->command : QStringLiteral("eventi|gnss");
    const auto bad = [&](const QString &why) {
        printLine(c.err, why);
        return std::nullopt;
    };
    if (!a.report)
        return bad(usageOf(name));
    const bool eventi = a.report->code == VehicleReportCode::Eventi;
    QString format;
    for (qsizetype i = 1; i < c.args.size(); ++i) {
        const QString &opt = c.args[i];
        if (opt == u"--all") {
            a.all = true;
            continue;
        }
        if (eventi && (opt == u"--eventi" || opt == u"--anomalie" || opt == u"--velocita" || opt == u"--out-of-scope")) {
            // Each switch adds its bit, so they combine in any order and a repeated one changes
            // nothing. With none given the value stays 0, which builderOf reads as every kind.
            a.selez |= opt == u"--eventi" ? Selez::Eventi : opt == u"--anomalie" ? Selez::Anomalie : opt == u"--velocita" ? Selez::Velocita : Selez::Out;
            continue;
        }
        if (i + 1 >= c.args.size())
            return bad(QStringLiteral("cronarca report: %1 needs a value").arg(opt));
        const QString v = c.args[++i].trimmed();
        if (opt == u"--vehicle" && !v.isEmpty()) {
            a.vehicles << v;
        } else if (opt == u"--out" && !v.isEmpty()) {
            a.out = v;
        } else if (opt == u"--out-dir" && !v.isEmpty()) {
            a.outDir = v;
        } else if (opt == u"--format" && (v == u"pdf" || v == u"xlsx")) {
            format = v;
        } else if (opt == u"--from" || opt == u"--to") {
            const bool to = opt == u"--to";
            // A date alone opens the period at 00:00 for --from and closes it at 23:59 for --to,
            // so the same date in both covers that day. A time written in the value replaces these
            // defaults.
            const auto d = parseWhen(v, to ? 23 : 0, to ? 59 : 0);
            if (!d)
                return bad(QStringLiteral("cronarca report: %1 needs a date DD/MM/YYYY or DD/MM/YYYY HH:MM").arg(opt));
            (to ? a.to : a.from) = *d;
        } else if (eventi && opt == u"--types") {
            const auto codes = parseTypes(v);
            if (!codes)
                return bad(QStringLiteral("cronarca report: --types needs codes from 0 to 79, as 3,5,28-31"));
            // Codes from a repeated --types are added to those already read, not put in their
            // place.
            a.types.insert(a.types.end(), codes->begin(), codes->end());
        } else {
            return bad(QStringLiteral("cronarca report: unknown option %1").arg(opt));
        }
    }
    // Each comparison is true when both alternatives are missing or both are given, so exactly one
    // must be chosen in each pair.
    if ((a.vehicles.isEmpty() == !a.all) || (a.out.isEmpty() == a.outDir.isEmpty()))
        return bad(usageOf(name));
    if (!a.out.isEmpty()) {
        // With --out the extension decides the format, so a --format beside it could contradict
        // the name.
        if (!format.isEmpty())
            return bad(QStringLiteral("cronarca report: --format goes with --out-dir; --out names a .pdf or .xlsx file"));
        a.xlsx = a.out.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive);
        if (!a.xlsx && !a.out.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
            return bad(QStringLiteral("cronarca report: --out names a .pdf or .xlsx file"));
    } else {
        // No --format leaves the text empty, which means PDF.
        a.xlsx = format == u"xlsx";
        // The folder must already exist: it is checked here, before any vehicle is read, and not
        // created.
        if (!isFolder(a.outDir))
            return bad(QStringLiteral("cronarca report: --out-dir %1 is no folder").arg(printableLine(a.outDir)));
        if (!qtCanOpenByName(a.outDir))
            return bad(QStringLiteral("cronarca report: --out-dir needs a folder whose name is UTF-8"));
    }
    // The order can be compared only when both ends are given, because a zero date stands for an
    // open end.
    if (!a.from.isZero() && !a.to.isZero() && a.to < a.from)
        return bad(QStringLiteral("cronarca report: --to is before --from"));
    // The speed reports need a start and a bounded length. A missing --to is accepted here because
    // findVehicles later closes the period.
    if (a.report->code == VehicleReportCode::VelocitaMin || a.report->code == VehicleReportCode::VelocitaSec) {
        if (a.from.isZero())
            return bad(QStringLiteral("cronarca report: %1 needs --from").arg(name));
        if (!VehicleReports::speedPeriodProblem(a.from, a.to).isEmpty())
            return bad(QStringLiteral("cronarca report: the period of %1 must not exceed %2 days").arg(name).arg(VehicleReports::MaxSpeedPeriodDays));
    }
    return a;
}

// The vehicles asked, in the register's order (registration, then chassis number); every
// vehicle of a registration number given. Throws DbError; nullopt after naming one not found.
std::optional<std::vector<VehicleReportInput>> findVehicles(CliContext &c, const VehicleArgs &a)
{
    GridModel list(VehicleRegister::vehiclesQuery(), VehicleRegister::reportsColumns());
    list.setPageSize(0);
    // The list reports failure through its return value. Throwing here lets the caller handle it
    // together with the other database errors.
    if (!list.refresh())
        throw DbError(list.lastError());
    std::vector<VehicleReportInput> out;
    // Starts as every number asked and loses those that match a row; what remains at the end was
    // not found.
    QStringList missing = a.vehicles;
    for (int r = 0; r < list.rowCount(); ++r) {
        VehicleReportInput in = VehicleRegister::reportInput(list, r);
        bool asked = a.all;
        // The loop goes on after a match so that a number typed twice in different case, "ab123cd"
        // and "AB123CD", has both spellings struck from the missing list.
        for (const QString &v : a.vehicles)
            if (in.vrn.trimmed().compare(v, Qt::CaseInsensitive) == 0) {
                asked = true;
                missing.removeAll(v);
            }
        if (!asked)
            continue;
        // Zero dates are copied as they are and leave that end of the period open.
        in.dal = a.from;
        in.al = a.to;
        // The speed reports without --to cover the day of --from, as the dialog's do.
        if ((a.report->code == VehicleReportCode::VelocitaMin || a.report->code == VehicleReportCode::VelocitaSec) && in.al.isZero())
            in.al = in.dal;
        out.push_back(in);
    }
    // One unknown number refuses the whole request, even when others were found, and the first one
    // missing is named. With --all nothing can be missing, so an empty register gives an empty
    // list, not nullopt.
    if (!missing.isEmpty()) {
        printLine(c.err, QStringLiteral("cronarca report: no vehicle %1 in the archive").arg(printableLine(missing.front())));
        return std::nullopt;
    }
    return out;
}

VehicleReportBuilder builderOf(const VehicleArgs &a)
{
    // Reports other than eventi take no selection, so their table entry's own builder serves as it
    // is.
    if (a.report->code != VehicleReportCode::Eventi)
        return a.report->build;
    EventiAnomalieSelection sel;
    // An absent filter has to be widened explicitly: 0 becomes Selez::All and an empty code list
    // becomes all the flags. With --types 28-31 the flags are built from 28, 29, 30 and 31.
    sel.selez = a.selez == 0 ? Selez::All : a.selez;
    sel.flags = a.types.empty() ? EventiAnomalieFlags::all() : EventiAnomalieFlags::ofCodes(a.types);
    return eventiAnomalieBuilder(sel);
}

} // namespace

// cronarca report eventi|gnss|...: a vehicle report of one or more vehicles, into one file or a
// file per vehicle in a folder.
int reportVehicle(CliContext &c)
{
    const auto args = parseArgs(c);
    if (!args)
        return ExitUsage;
    if (!args->report->available()) {
        printLine(c.err, QStringLiteral("cronarca report: %1 is not available yet").arg(args->report->command));
        return ExitUsage;
    }
    CliArchive archive(c);
    if (!archive.ok())
        return ExitFailed;
    const QString target = printableLine(args->out.isEmpty() ? args->outDir : args->out);
    std::optional<std::vector<VehicleReportInput>> vehicles;
    try {
        vehicles = findVehicles(c, *args);
    } catch (const DbError &e) {
        archive.closeWithoutSaving();
        // A query cut short by an interrupt can surface as a database error, so the interrupt is
        // looked at first.
        if (interruptRequested())
            return stoppedBySignal(c, "report", reportNotWritten(target));
        printLine(c.err, QStringLiteral("cronarca report: %1").arg(e.message()));
        return ExitFailed;
    }
    // findVehicles has already named the missing vehicle. The code is ExitUsage because the
    // argument was at fault, not the archive.
    if (!vehicles) {
        archive.closeWithoutSaving();
        return ExitUsage;
    }
    ReportEngine &rep = frxRep1();
    QString failure;
    bool ok = true;
    if (args->report->buildList) {
        // One report of every vehicle: a file of its own in the folder, or the file given.
        const QString path =
            args->out.isEmpty() ? ReportBatch::claimFile(args->outDir, VehicleReports::summaryStem(appClock().nowLocal()),
                                                         args->xlsx ? QStringLiteral(".xlsx") : QStringLiteral(".pdf"), &failure)
                                : args->out;
        // Only a failed claim in the folder leaves the path empty, since parseArgs refuses an
        // empty --out; the reason is then in failure.
        if (path.isEmpty()) {
            archive.closeWithoutSaving();
            printLine(c.err, QStringLiteral("cronarca report: %1").arg(failure));
            return ExitFailed;
        }
        try {
            // The empty list is tested first, so buildList is called with at least one vehicle.
            ok = !vehicles->empty() && args->report->buildList(*vehicles, rep, &failure);
        } catch (const DbError &e) {
            ok = false;
            failure = e.message();
        }
        if (!ok) {
            archive.closeWithoutSaving();
            printLine(c.err, QStringLiteral("cronarca report: the report was not prepared: %1").arg(failure));
            return ExitFailed;
        }
        const bool written = writeReportFile(path, args->xlsx, rep, failure);
        archive.closeWithoutSaving();
        if (!written) {
            printLine(c.err, QStringLiteral("cronarca report: %1 was not written: %2").arg(printableLine(path), failure));
            return ExitFailed;
        }
        c.answered = true;
        printLine(c.out, QStringLiteral("%1: %2 vehicles").arg(printableLine(path)).arg(vehicles->size()));
        return ExitOk;
    }

    // With --out the folder stays empty: the batch then leaves its pages in the engine, and the
    // one file is written further down.
    VehicleBatch batch;
    batch.code = args->report->fileCode;
    batch.folder = args->outDir;
    batch.excel = args->xlsx;
    // Pages are laid out while the files are written: any number of vehicles fits in memory.
    rep.setStreaming(true);
    const BatchOutcome out = runVehicleBatch(*vehicles, builderOf(*args), batch, rep);
    // An item carries the position of its vehicle in the input list, which is used to find the
    // registration number.
    const auto vrnOf = [&](const BatchItem &i) { return printableLine((*vehicles)[i.index].vrn); };
    // Tested before the outcome, which may be incomplete after an interrupt. In folder mode no
    // "not written" text is passed, because some vehicles' files may already be there.
    if (interruptRequested()) {
        archive.closeWithoutSaving();
        return stoppedBySignal(c, "report", args->out.isEmpty() ? QString() : reportNotWritten(target));
    }
    // Points into out, or is null when no item failed, so out must stay alive as long as it is
    // used.
    const BatchItem *failed = out.firstFailure();
    if (!args->out.isEmpty() && !failed) {
        // This happens with --all on a register without vehicles; a named vehicle that does not
        // exist has already ended the command.
        if (out.items.empty()) {
            archive.closeWithoutSaving();
            printLine(c.err, QStringLiteral("cronarca report: no vehicle in the archive; %1").arg(reportNotWritten(target)));
            return ExitFailed;
        }
        QString error;
        const bool written = writeReportFile(args->out, args->xlsx, rep, error);
        archive.closeWithoutSaving();
        if (!written) {
            printLine(c.err, QStringLiteral("cronarca report: %1 was not written: %2").arg(target, error));
            return ExitFailed;
        }
        c.answered = true;
        // Read after the writing, because streaming lays out the pages at that time. The counts
        // follow the order of the items, and an item without one is shown with 0 pages.
        const std::vector<int> &pages = rep.pagesPerReport();
        int total = 0;
        for (size_t i = 0; i < out.items.size(); ++i) {
            const int n = i < pages.size() ? pages[i] : 0;
            total += n;
            printLine(c.out, QStringLiteral("%1: %2 pages").arg(vrnOf(out.items[i])).arg(n));
        }
        printLine(c.out, QStringLiteral("%1: %2 pages, %3 vehicles").arg(target).arg(total).arg(out.items.size()));
        return ExitOk;
    }
    // Reached in folder mode, and with --out when a vehicle failed. Files already finished are
    // listed before the failure, so the user knows what was kept.
    archive.closeWithoutSaving();
    for (const BatchItem &i : out.items)
        if (i.done)
            printLine(c.out, QStringLiteral("%1: %2").arg(vrnOf(i), printableLine(i.file)));
    if (failed) {
        // The first failure alone is described, and one is enough to make the command return
        // ExitFailed.
        printLine(c.err, QStringLiteral("cronarca report: %1: %2").arg(vrnOf(*failed), failed->failure));
        if (!args->out.isEmpty())
            printLine(c.err, QStringLiteral("cronarca report: %1").arg(reportNotWritten(target)));
        return ExitFailed;
    }
    c.answered = true;
    return ExitOk;
}
