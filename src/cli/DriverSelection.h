#pragma once
// The drivers a command is asked for: --driver ID|CARD again and again, or --all.

#include "archive/DriverSubject.h"
#include "cli/Cli.h"

#include <QStringList>
#include <optional>
#include <vector>

// With all, every driver with a card in force (by surname and name); else the drivers of keys
// (an archive id, a card number or the 14-character identification each), in the order given
// and each once. nullopt after telling which key names no driver ("cronarca COMMAND: no driver
// KEY in the archive"). Throws DbError.
std::optional<std::vector<DriverSubject>> selectedDrivers(CliContext &c, const char *command, const QStringList &keys, bool all);

class CliArchive;

// The drivers of a command that works on many, at least one. When there are none (an archive
// error, a key that names no driver, no driver with a card) the archive is closed, the reason
// told (stopped: what a stop by signal meanwhile left undone) and exitCode holds the status
// the command ends with.
std::optional<std::vector<DriverSubject>> batchDrivers(CliContext &c, CliArchive &archive, const char *command,
                                                       const QStringList &keys, bool all, const QString &stopped,
                                                       int &exitCode);
