#pragma once
// ISO 8601 weeks: weeks start on Monday, week 1 holds the year's first Thursday, and a week
// belongs to the week-numbering year of its Thursday.

#include "core/TDateTime.h"

#include <compare>

struct IsoWeek {
    int anno = 0;      // week-numbering year
    int settimana = 0; // 1..53

    static IsoWeek of(TDateTime t);
    // Monday 00:00 of the week.
    TDateTime monday() const;
    // The week right after this one (week 1 of the next year after week 52 or 53).
    IsoWeek next() const { return of(monday().addDays(7)); }
    bool isSet() const { return anno > 0; }

    auto operator<=>(const IsoWeek &) const = default;
};
