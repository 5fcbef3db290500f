/*
 * Cross-checks vehicles against drivers in one of two directions and writes the result as one PDF
 * or .xlsx file. The arguments give the direction, the period and the two sets; chosen resolves
 * the names to archive entries, or takes everything for a set left empty. One VerificheIncrociate
 * object first computes the rows and then lays out the report from them, so the same direction
 * must be used in both steps. Database errors from the search and the computation end in a single
 * handler, and the archive is closed without saving afterwards.
 */
#include "cli/Cli.h"
#include "cli/CliArchive.h"
#include "cli/ReportCommands.h"

#include "archive/Tdm.h"
#include "core/FileAccess.h"
#include "core/Interrupt.h"
#include "reports/ReportEngine.h"
#include "reports/VerificheIncrociate.h"

#include <optional>

namespace {
const char *const usage =
    "Usage: cronarca [--archive DB] report verifiche veicoli-conducenti|conducenti-veicoli "
    "(--vehicle VRN... --driver ID|CARD... | --all) [--from DD/MM/YYYY] [--to DD/MM/YYYY] --out FILE.pdf|FILE.xlsx";

// An empty vehicles or drivers list means the whole set, which parseArgs lets through only
// together with --all. A zero date leaves that end of the period open.
struct VerificheArgs {
    bool veicoliConducenti = true;
    QStringList vehicles, drivers;
    bool all = false;
    TDateTime from, to;
    QString out;
    bool xlsx = false;
};

// The options; nullopt (after saying why) on bad usage. --vehicle and --driver take every value
// up to the next option, and may be given more than once.
std::optional<VerificheArgs> parseArgs(CliContext &c)
{
    const auto bad = [&](const QString &why) {
        printLine(c.err, why);
        return std::nullopt;
    };
    const QStringList &args = c.args;
    // The direction is a positional word right after the report's name, so it is checked before
    // the options, which start at index 2.
    if (args.size() < 2 || (args[1] != u"veicoli-conducenti" && args[1] != u"conducenti-veicoli"))
        return bad(QString::fromLatin1(usage));
    VerificheArgs a;
    a.veicoliConducenti = args[1] == u"veicoli-conducenti";
    for (qsizetype i = 2; i < args.size(); ++i) {
        const QString &opt = args[i];
        if (opt == u"--all") {
            a.all = true;
            continue;
        }
        if (opt == u"--vehicle" || opt == u"--driver") {
            // Both options share the same reading loop; the reference picks the list that receives
            // the values.
            QStringList &into = opt == u"--vehicle" ? a.vehicles : a.drivers;
            const qsizetype before = into.size();
            // Values are taken until a word starting with "--" or the end. "--vehicle AA111AA
            // BB222BB --driver 7" puts two numbers in vehicles and then stops at --driver. Blank
            // values are consumed but not stored.
            while (i + 1 < args.size() && !args[i + 1].startsWith(QStringLiteral("--")))
                if (const QString v = args[++i].trimmed(); !v.isEmpty())
                    into << v;
            // An unchanged size means the option brought no usable value, whether nothing followed
            // it or only blanks did. Comparing sizes, not testing for empty, keeps this right when
            // the option is repeated.
            if (into.size() == before)
                return bad(QStringLiteral("cronarca report: %1 needs a value").arg(opt));
            continue;
        }
        if (i + 1 >= args.size())
            return bad(QStringLiteral("cronarca report: %1 needs a value").arg(opt));
        const QString v = args[++i].trimmed();
        if (opt == u"--out" && !v.isEmpty()) {
            a.out = v;
        } else if (opt == u"--from" || opt == u"--to") {
            const auto d = TDateTime::parseItalianDate(v);
            if (!d)
                return bad(QStringLiteral("cronarca report: %1 needs a date DD/MM/YYYY").arg(opt));
            (opt == u"--from" ? a.from : a.to) = *d;
        } else {
            return bad(QStringLiteral("cronarca report: unknown option %1").arg(opt));
        }
    }
    // Without --all both sets must be named. With --all one may still be named: "--all --vehicle
    // AA111AA" checks that vehicle against all the drivers.
    if (a.out.isEmpty() || (!a.all && (a.vehicles.isEmpty() || a.drivers.isEmpty())))
        return bad(QString::fromLatin1(usage));
    a.xlsx = a.out.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive);
    if (!a.xlsx && !a.out.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        return bad(QStringLiteral("cronarca report: --out names a .pdf or .xlsx file"));
    // An open end, held as zero, is left out of the comparison; otherwise --from alone would look
    // later than a zero --to.
    if (!a.from.isZero() && !a.to.isZero() && a.to < a.from)
        return bad(QStringLiteral("cronarca report: --to is before --from"));
    return a;
}

// The registration number as stored, found without regard to letter case; throws DbError.
std::optional<QString> findVehicle(const QString &vrn)
{
    // Of several vehicles with the same number the one with the lowest id is taken, and rows with
    // an id of 0 or less are passed over. Trimming and upper case are applied to the stored text,
    // so the parameter has to arrive in the same form.
    auto q = dm->creaQuery(QStringLiteral(
        "SELECT FIRST 1 VEHICLE_REGISTRATION_NUMBER FROM VEHICLES WHERE VEHICLES_ID > 0 "
        "AND UPPER(TRIM(VEHICLE_REGISTRATION_NUMBER)) = CAST(:VRN AS VARCHAR(20)) ORDER BY VEHICLES_ID"));
    // Cut to 20 characters to fit the VARCHAR(20) of the cast.
    q->setText(QStringLiteral("VRN"), vrn.toUpper().left(20));
    q->execute();
    if (!q->next())
        return std::nullopt;
    // The stored spelling is returned, not the typed one, so the rest of the report works with the
    // number as the archive has it.
    return q->asText(0).trimmed();
}

// The chosen vehicles and drivers; false (after saying which) when one is not in the archive.
// Throws DbError.
bool chosen(CliContext &c, const VerificheArgs &a, VerificheInput &in)
{
    if (a.vehicles.isEmpty()) {
        in.vehicles = VerificheIncrociate::allVehicles();
    } else {
        // The search stops at the first number not found. The input is then only partly filled,
        // and the caller must not use it after false.
        for (const QString &v : a.vehicles) {
            const auto vrn = findVehicle(v);
            if (!vrn) {
                printLine(c.err, QStringLiteral("cronarca report: no vehicle %1 in the archive").arg(printableLine(v)));
                return false;
            }
            in.vehicles << *vrn;
        }
    }
    if (a.drivers.isEmpty()) {
        in.drivers = VerificheIncrociate::allDrivers();
        return true;
    }
    for (const QString &key : a.drivers) {
        const auto row = findDriver(key);
        // Two steps: findDriver resolves the id or card number typed, then driverById loads the
        // driver in the form the cross-check wants. Failing either one counts as not found.
        const auto driver = row ? VerificheIncrociate::driverById(row->id) : std::nullopt;
        if (!driver) {
            printLine(c.err, QStringLiteral("cronarca report: no driver %1 in the archive").arg(printableLine(key)));
            return false;
        }
        in.drivers.push_back(*driver);
    }
    return true;
}
} // namespace

// cronarca report verifiche veicoli-conducenti|conducenti-veicoli: a cross-check between the
// vehicles' units and the drivers' cards, written as PDF or .xlsx.
int reportVerifiche(CliContext &c)
{
    const auto args = parseArgs(c);
    if (!args)
        return ExitUsage;
    CliArchive archive(c);
    if (!archive.ok())
        return ExitFailed;
    VerificheInput in{{}, {}, args->from, args->to};
    VerificheIncrociate verifiche;
    int rows = 0;
    try {
        // chosen has already printed the reason. A name not in the archive is treated as a usage
        // error.
        if (!chosen(c, *args, in)) {
            archive.closeWithoutSaving();
            return ExitUsage;
        }
        // The count returned here is kept for the closing line.
        rows = args->veicoliConducenti ? verifiche.veicoliConducenti(in) : verifiche.conducentiVeicoli(in);
    } catch (const DbError &e) {
        archive.closeWithoutSaving();
        // An interrupt may show itself as a failed query, and is then reported as a stop instead
        // of a database error.
        if (interruptRequested())
            return stoppedBySignal(c, "report", reportNotWritten(args->out));
        printLine(c.err, QStringLiteral("cronarca report: %1").arg(e.message()));
        return ExitFailed;
    }
    ReportEngine &rep = frxRep1();
    // Set before the report is prepared, so that the pages are laid out while the file is written
    // and need not all be held in memory.
    rep.setStreaming(true);
    const bool prepared = args->veicoliConducenti ? verifiche.reportVerifiche1(args->to, args->from, rep)
                                                  : verifiche.reportVerifiche2(args->to, args->from, rep);
    // Comes before the test of prepared, so that a stop by the user is not shown as a preparation
    // error.
    if (interruptRequested()) {
        archive.closeWithoutSaving();
        return stoppedBySignal(c, "report", reportNotWritten(args->out));
    }
    if (!prepared) {
        printLine(c.err, QStringLiteral("cronarca report: the report was not prepared: %1").arg(rep.lastError()));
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
    c.answered = true;
    // The page count is read after the writing because streaming lays out the pages then. The
    // words after the row count depend on the direction, since each one lists a different kind of
    // mismatch.
    printLine(c.out, QStringLiteral("%1: %2 pages, %3 %4")
                         .arg(shown)
                         .arg(rep.prepared().pageCount())
                         .arg(rows)
                         .arg(args->veicoliConducenti ? QStringLiteral("insertions of cards outside the drivers")
                                                      : QStringLiteral("uses of vehicles outside the vehicles")));
    return ExitOk;
}
