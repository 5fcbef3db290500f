/*
 * Maps the name after `cronarca report` to the function that makes that report, and builds the
 * usage text from the same table, so the two cannot drift apart. It also holds the step that puts
 * a finished document on disk as PDF or .xlsx, going through a temporary file when Qt cannot open
 * the wanted name.
 */
#include "cli/Cli.h"
#include "cli/ReportCommands.h"

#include "core/FileAccess.h"
#include "reports/PagePainter.h"
#include "reports/XlsxExport.h"

#include <QTemporaryDir>
#include <iterator>

namespace {
// The driver reports take --driver several times or --all, and --out FILE or --out-dir DIR.
#define DRIVERS_OPTIONS "(--driver ID|CARD ... | --all) --from DD/MM/YYYY [--to DD/MM/YYYY] (--out FILE.pdf|FILE.xlsx | --out-dir DIR [--format pdf|xlsx])"
// Each row holds the name to match, the synopsis shown in the usage and the function to run.
// Several names share one function, which has to read the name again from the first argument, as
// reportDriver does; a new name for it must therefore be known there too.
const ReportCommand reports[] = {
    {"attivita", "attivita " DRIVERS_OPTIONS, reportDriver},
    {"ore", "ore " DRIVERS_OPTIONS " [--24h]", reportDriver},
    {"grafico", "grafico " DRIVERS_OPTIONS, reportDriver},
    {"violazioni", "violazioni " DRIVERS_OPTIONS, reportDriver},
    {"riepilogo-violazioni",
     "riepilogo-violazioni (--driver ID|CARD ... | --all) --from DD/MM/YYYY --to DD/MM/YYYY --out FILE.pdf|FILE.xlsx "
     "[--workers N]",
     reportRiepilogo},
    {"verifiche",
     "verifiche veicoli-conducenti|conducenti-veicoli (--vehicle VRN... --driver ID|CARD... | --all) "
     "[--from DD/MM/YYYY] [--to DD/MM/YYYY] --out FILE.pdf|FILE.xlsx",
     reportVerifiche},
    {"eventi",
     "eventi --vehicle VRN...|--all [--from D] [--to D] [--eventi] [--anomalie] [--velocita] [--out-of-scope] "
     "[--types 3,5,28-31] --out FILE|--out-dir DIR [--format pdf|xlsx]",
     reportVehicle},
    {"gnss", "gnss --vehicle VRN...|--all [--from D] [--to D] --out FILE|--out-dir DIR [--format pdf|xlsx]", reportVehicle},
    {"velocita", "velocita --vehicle VRN...|--all --from D [--to D] --out FILE|--out-dir DIR [--format pdf|xlsx]", reportVehicle},
    {"velocita-sec", "velocita-sec --vehicle VRN...|--all --from D [--to D] --out FILE|--out-dir DIR [--format pdf|xlsx]", reportVehicle},
    {"attivita-veicolo", "attivita-veicolo --vehicle VRN...|--all [--from D] [--to D] --out FILE|--out-dir DIR [--format pdf|xlsx]", reportVehicle},
    {"riepilogo-veicoli", "riepilogo-veicoli --vehicle VRN...|--all [--from D] [--to D] --out FILE|--out-dir DIR [--format pdf|xlsx]", reportVehicle},
    {"guida-senza-carta", "guida-senza-carta --vehicle VRN...|--all [--from D] [--to D] --out FILE|--out-dir DIR [--format pdf|xlsx]", reportVehicle},
};
#undef DRIVERS_OPTIONS

QString reportsUsage()
{
    QString text = QStringLiteral("Usage:");
    for (const ReportCommand &r : reports)
        text += QStringLiteral("\n  cronarca [--archive DB] report %1").arg(QLatin1String(r.synopsis));
    return text;
}
} // namespace

// Returns false with the reason in `error`.
bool writeReportFile(const QString &out, bool xlsx, ReportEngine &report, QString &error)
{
    const auto write = [&](const QString &path) {
        return xlsx ? writeReportXlsx(report, path, &error) : writeReportPdf(report, path, &error);
    };
    if (qtCanOpenByName(out))
        return write(out);
    // Beyond Qt's writers: written under a temporary name, then given exactly that name.
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        error = scratch.errorString();
        return false;
    }
    // The scratch folder is deleted with its contents when this function returns, so the file has
    // to be installed before that. If the write fails, installFileAs is not called.
    const QString temporary = scratch.filePath(xlsx ? QStringLiteral("report.xlsx") : QStringLiteral("report.pdf"));
    return write(temporary) && installFileAs(temporary, out, error);
}

QString reportNotWritten(const QString &out) { return QStringLiteral("%1 was not written").arg(out); }

// The table is static, so the pointer stays valid for the whole run; `count` gives the length that
// the pointer alone does not carry.
const ReportCommand *reportCommands(size_t &count)
{
    count = std::size(reports);
    return reports;
}

// cronarca report NAME ...: hands the command line to the report's own function.
int cmdReport(CliContext &c)
{
    // The comparison is exact: "Ore" does not match "ore" and gets the usage. The arguments are
    // passed on with the name still in first place.
    if (!c.args.isEmpty())
        for (const ReportCommand &r : reports)
            if (c.args.first() == QLatin1String(r.name))
                return r.run(c);
    printLine(c.err, reportsUsage());
    return ExitUsage;
}
