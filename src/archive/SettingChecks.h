#pragma once
// The values a setting accepts, checked the same way for the settings dialog and the command
// line. Each check gives the reason of a refusal in Italian, worded to follow the setting's name
// or caption ("NOTTE_INIZ: un numero intero da 0 a 24"), or an empty text when the value is
// accepted.

#include "core/TDateTime.h"

#include <QString>
#include <optional>

namespace SettingChecks {
// IMPOSTAZIONI.VAL_S holds this many characters.
constexpr int MaxTextLength = 1024;

// Characters, not UTF-16 units: "€" is one, an emoji is one.
int characterCount(const QString &text);
// Control characters (newline, tab, escape, ...) and the Unicode line and paragraph separators:
// any of them would break the one-line-per-setting listing or a printed line.
bool hasControlCharacters(const QString &text);

// Any text setting: no control characters, at most MaxTextLength characters.
QString textProblem(const QString &text);
// The archive copies' folder: an absolute path to a folder that exists, or that can be created
// under the nearest folder that exists, and that lies in no system or device folder (/dev,
// /proc, /sys, /etc, /usr, ...), links resolved.
QString backupDirProblem(const QString &path);
// A whole number in [low, high].
QString integerProblem(const QString &text, int low, int high, int &value);
QString booleanProblem(const QString &text);

// "dd/mm/yyyy" or "dd/mm/yyyy hh:nn", as TDateTime::toItalianDateTime() prints it.
std::optional<TDateTime> parseDateTime(const QString &text);
QString dateTimeProblem();
} // namespace SettingChecks
