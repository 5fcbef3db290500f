#pragma once
// When a download falls due: the one rule the registers' colours, the cross-check grids and the
// deadlines overview share. A driver card is due every 28 days, a vehicle unit every 90; the
// whole days since the last download decide:
//
//   drivers:  0-23 days: not due   24-27: due soon   28 or more, or never downloaded: overdue
//   vehicles: 0-85 days: not due   86-89: due soon   90 or more, or never downloaded: overdue
//
// "Days left" is the period's length minus the days since the last download: 4 to 1 while due
// soon (drivers), 0 or less once overdue.

#include "core/Constants.h"
#include "core/TDateTime.h"

namespace DownloadDue {

enum class State { NotDue, DueSoon, Overdue };

struct Rule {
    int maxDays;     // the period between downloads
    int dueSoonDays; // from this many days on the download is due soon
};

inline constexpr Rule Drivers{DRIVERS_DOWNLOAD_MAX_DD, 24};
inline constexpr Rule Vehicles{VEHICLES_DOWNLOAD_MAX_DD, 86};

// Whole days between the last download and now, either way round (a download stamped a little
// ahead of the clock counts as recent).
int deltaDownload(TDateTime lastUtc, TDateTime nowUtc);
// The state of a download made at lastUtc (zero: never downloaded, overdue).
State state(TDateTime lastUtc, TDateTime nowUtc, const Rule &rule);
// The state from the days since the last download.
State stateOfDelta(int delta, const Rule &rule);

} // namespace DownloadDue
