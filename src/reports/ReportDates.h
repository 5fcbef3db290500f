#pragma once
// The dates the report variables print.

#include "core/TDateTime.h"

#include <QString>

// "dd/mm/yyyy", or "..............." for a date not given (zero or earlier).
inline QString reportDate(TDateTime t) { return t.seconds() <= 0 ? QStringLiteral("...............") : t.toItalianDate(); }
