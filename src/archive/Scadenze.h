#pragma once
// The deadlines an office checks every morning ("Scadenze"), read from the archive:
//   - driver cards whose download is due soon or overdue, vehicle units the same
//     (core/DownloadDue.h: the rule of the registers' colours);
//   - driver cards in force that expire within `days` days or have expired;
//   - calibrations of the vehicle units due within `days` days or past.
// Most urgent first: fewest days left (never downloaded before all), then by kind, name and number.
// Shared by `cronarca scadenze` and the "Scadenze" window.

#include "core/DownloadDue.h"
#include "core/TDateTime.h"

#include <QString>
#include <optional>
#include <vector>

struct Scadenza {
    enum class Kind { CardDownload, VuDownload, CardExpiry, Calibration };
    Kind kind = Kind::CardDownload;
    DownloadDue::State state = DownloadDue::State::DueSoon; // DueSoon or Overdue
    bool driver = true;          // a driver's (DRIVERS_ID) or a vehicle's (VEHICLES_ID)
    int id = 0;
    QString name;                // "SURNAME FIRST_NAME", or the registration number
    QString number;              // the card number in force, or the chassis number
    TDateTime date;              // local day the deadline falls on; zero: never downloaded
    std::optional<int> daysLeft; // from today; 0 or less once overdue; none: never downloaded
    TDateTime lastDownload;      // download kinds: the last download (UTC), zero for never

    bool neverDownloaded() const { return !daysLeft.has_value(); }
};

namespace Scadenze {

inline constexpr int DefaultDays = 30;

// Every deadline of the archive open in dm as of nowUtc (the local day today). Throws DbError.
std::vector<Scadenza> leggi(int days, TDateTime nowUtc, TDateTime today);
// The same as of the program's clock.
std::vector<Scadenza> leggi(int days = DefaultDays);

// Italian texts for the window: "Scarico carta conducente", ...; "Scaduto", "In scadenza",
// "Mai scaricato".
QString kindText(Scadenza::Kind kind);
QString stateText(const Scadenza &s);
// Stable words for scripts: "card-download", "vu-download", "card-expiry", "calibration";
// "overdue", "due".
const char *kindKey(Scadenza::Kind kind);
const char *stateKey(DownloadDue::State state);

} // namespace Scadenze
