/*
 * Converts dates to ISO weeks through the week's Thursday, and weeks back to their Monday.
 */
#include "analysis/IsoWeek.h"

IsoWeek IsoWeek::of(TDateTime t)
{
    // For a Sunday 1 January this is 29 December, in the old year.
    const TDateTime thursday = t.date().addDays(4 - t.isoDayOfWeek());
    const int year = thursday.year();
    const int64_t dayOfYear = thursday.dayNumber() - TDateTime::fromDate(year, 1, 1).dayNumber();
    return {year, int(dayOfYear / 7) + 1};
}

TDateTime IsoWeek::monday() const
{
    // Week 1 is the week of 4 January.
    const TDateTime jan4 = TDateTime::fromDate(anno, 1, 4);
    return jan4.addDays(1 - jan4.isoDayOfWeek() + int64_t(settimana - 1) * 7);
}
