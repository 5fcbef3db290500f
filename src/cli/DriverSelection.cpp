#include "cli/DriverSelection.h"

#include "cli/CliArchive.h"
#include "core/FileAccess.h"

#include <algorithm>

std::optional<std::vector<DriverSubject>> selectedDrivers(CliContext &c, const char *command, const QStringList &keys, bool all)
{
    if (all)
        return driversWithCard();
    std::vector<DriverSubject> out;
    for (const QString &key : keys) {
        const auto row = findDriver(key);
        const auto d = row ? driverSubject(row->id) : std::nullopt;
        if (!d) {
            printLine(c.err, QStringLiteral("cronarca %1: no driver %2 in the archive").arg(QLatin1String(command), printableLine(key)));
            return std::nullopt;
        }
        if (std::none_of(out.begin(), out.end(), [&](const DriverSubject &o) { return o.drvId == d->drvId; }))
            out.push_back(*d);
    }
    return out;
}
