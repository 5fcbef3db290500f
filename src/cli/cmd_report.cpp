#include "cli/Cli.h"
#include "cli/ReportCommands.h"

#include <iterator>

namespace {
// The driver reports take --driver several times or --all, and --out FILE or --out-dir DIR.
#define DRIVERS_OPTIONS "(--driver ID|CARD ... | --all) --from DD/MM/YYYY [--to DD/MM/YYYY] (--out FILE.pdf|FILE.xlsx | --out-dir DIR [--format pdf|xlsx])"
const ReportCommand reports[] = {
    {"attivita", "attivita " DRIVERS_OPTIONS, reportDriver},
    {"ore", "ore " DRIVERS_OPTIONS " [--24h]", reportDriver},
    {"grafico", "grafico " DRIVERS_OPTIONS, reportDriver},
    {"violazioni", "violazioni " DRIVERS_OPTIONS, reportDriver},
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

const ReportCommand *reportCommands(size_t &count)
{
    count = std::size(reports);
    return reports;
}

// cronarca report NAME ...: hands the command line to the report's own function.
int cmdReport(CliContext &c)
{
    if (!c.args.isEmpty())
        for (const ReportCommand &r : reports)
            if (c.args.first() == QLatin1String(r.name))
                return r.run(c);
    printLine(c.err, reportsUsage());
    return ExitUsage;
}
