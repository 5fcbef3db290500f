/*
 * Turns the drivers named on a command line into archive records, in two layers. selectedDrivers()
 * resolves the keys and lets a DbError through; batchDrivers() wraps it and turns every
 * empty-handed outcome into a closed archive and an exit status. On success the archive stays open
 * and exitCode is left untouched.
 */
#include "cli/DriverSelection.h"

#include "archive/db/DbError.h"
#include "cli/CliArchive.h"
#include "core/FileAccess.h"
#include "core/Interrupt.h"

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
        // Compared by archive id, not by key text: driver 7 given as "7" and again by card number
        // stays once, at its first place.
        if (std::none_of(out.begin(), out.end(), [&](const DriverSubject &o) { return o.drvId == d->drvId; }))
            out.push_back(*d);
    }
    return out;
}

std::optional<std::vector<DriverSubject>> batchDrivers(CliContext &c, CliArchive &archive, const char *command,
                                                       const QStringList &keys, bool all, const QString &stopped,
                                                       int &exitCode)
{
    std::optional<std::vector<DriverSubject>> drivers;
    try {
        drivers = selectedDrivers(c, command, keys, all);
    } catch (const DbError &e) {
        archive.closeWithoutSaving();
        // Asked first, because a stop by signal can surface here as a DbError.
        if (interruptRequested()) {
            exitCode = stoppedBySignal(c, command, stopped);
            return std::nullopt;
        }
        printLine(c.err, QStringLiteral("cronarca %1: %2").arg(QLatin1String(command), e.message()));
        exitCode = ExitFailed;
        return std::nullopt;
    }
    // selectedDrivers() has already named the bad key, so nothing is printed here.
    if (!drivers) {
        archive.closeWithoutSaving();
        exitCode = ExitUsage;
        return std::nullopt;
    }
    if (drivers->empty()) {
        archive.closeWithoutSaving();
        printLine(c.err, QStringLiteral("cronarca %1: no driver with a card in the archive").arg(QLatin1String(command)));
        exitCode = ExitFailed;
        return std::nullopt;
    }
    return drivers;
}
