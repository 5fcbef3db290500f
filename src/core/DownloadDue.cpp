/*
 * Classifies a download by its age: a zero stamp is overdue at once, otherwise the whole days are
 * measured against the rule's two limits.
 */
#include "core/DownloadDue.h"

#include <cstdlib>

namespace DownloadDue {

int deltaDownload(TDateTime lastUtc, TDateTime nowUtc)
{
    // 27 days and 23 hours give 27, since the division drops the remainder.
    return int(std::llabs(nowUtc.seconds() - lastUtc.seconds()) / TDateTime::SecsPerDay);
}

State stateOfDelta(int delta, const Rule &rule)
{
    if (delta >= rule.maxDays)
        return State::Overdue;
    if (delta >= rule.dueSoonDays)
        return State::DueSoon;
    return State::NotDue;
}

State state(TDateTime lastUtc, TDateTime nowUtc, const Rule &rule)
{
    if (lastUtc.isZero())
        return State::Overdue;
    return stateOfDelta(deltaDownload(lastUtc, nowUtc), rule);
}

} // namespace DownloadDue
