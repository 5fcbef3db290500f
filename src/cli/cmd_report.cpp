#include "cli/Cli.h"
#include "cli/ReportCommands.h"

#include <iterator>

namespace {
const ReportCommand reports[] = {
    {"violazioni", "violazioni --driver ID|CARD --from DD/MM/YYYY [--to DD/MM/YYYY] --out FILE.pdf|FILE.xlsx", reportDriver},
    {"grafico", "grafico --driver ID|CARD --from DD/MM/YYYY [--to DD/MM/YYYY] --out FILE.pdf|FILE.xlsx", reportDriver},
};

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
