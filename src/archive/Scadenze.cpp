/*
 * Gathers what is due or overdue for drivers and vehicles into one list, most urgent first.
 * leggi() reads each register once and can turn a row into two entries, a download judged by a
 * DownloadDue rule and a dated deadline judged by the days left. addDownload() and addDated() drop
 * what is not due yet, so later steps see only due or overdue entries. The text and key functions
 * then name an entry's kind and state for display or for output by fixed words.
 */
#include "archive/Scadenze.h"

#include "archive/Tdm.h"
#include "core/Clock.h"

#include <algorithm>

namespace Scadenze {

namespace {
// Drivers as the register lists them: with their card in force.
const char *const DriversSql =
    "SELECT D.DRIVERS_ID, D.SURNAME, D.FIRST_NAME, D.ULTIMO_DOWNLOAD, V.CARD_NUMBER, V.CARD_VALIDITY_EXPIRE "
    "FROM DRIVERS D INNER JOIN V_VALID_CARDS V ON (D.DRIVERS_ID = V.DRIVERS_ID) WHERE D.DRIVERS_ID > 0";
// The next calibration of a vehicle: the latest date its units' calibrations give, from every
// overview of the vehicle and from its company lock's (the one the register shows).
const char *const VehiclesSql =
    "SELECT V.VEHICLES_ID, V.VEHICLE_REGISTRATION_NUMBER, V.VEHICLE_IDENTIFICATION_NUMBER, V.ULTIMO_DOWNLOAD, "
    "(SELECT MAX(C.NEXT_CALIBRATION_DATE) FROM VEHICLE_OVERVIEW O "
    " INNER JOIN VEHICLE_CALIBRATION C ON (C.VEHICLE_OVERVIEW_ID = O.VEHICLE_OVERVIEW_ID) "
    " WHERE O.VEHICLES_ID = V.VEHICLES_ID) AS BY_OVERVIEW, "
    "(SELECT MAX(C.NEXT_CALIBRATION_DATE) FROM VEHICLE_COMPANY_LOCKS L "
    " INNER JOIN VEHICLE_CALIBRATION C ON (C.VEHICLE_OVERVIEW_ID = L.VEHICLE_OVERVIEW_ID) "
    " WHERE L.VEHICLE_COMPANY_LOCKS_ID = V.VEHICLE_COMPANY_LOCKS_ID) AS BY_LOCK "
    "FROM VEHICLES V WHERE V.VEHICLES_ID > 0";

// Null becomes the zero time, which the functions below take as "no date".
TDateTime timeOrZero(const Statement &q, int column) { return q.isNull(column) ? TDateTime() : q.asDateTime(column); }

// A download kind: listed when due soon or overdue by the rule.
void addDownload(std::vector<Scadenza> &out, Scadenza s, const DownloadDue::Rule &rule, TDateTime nowUtc)
{
    // s is a copy, so leggi() can go on to reuse its own entry for the second kind.
    s.state = DownloadDue::state(s.lastDownload, nowUtc, rule);
    if (s.state == DownloadDue::State::NotDue)
        return;
    // With no download there is nothing to count from, and daysLeft stays empty.
    if (!s.lastDownload.isZero()) {
        // Negative once the limit has passed: 30 days gone against a limit of 28 gives -2.
        // addDated() counts the same way, so both sorts of entry can be ordered together.
        s.daysLeft = rule.maxDays - DownloadDue::deltaDownload(s.lastDownload, nowUtc);
        // Converted to local time before the hour is dropped; the other way round, a download late
        // in the UTC evening could show the wrong day.
        s.date = dm->LocalDateTimeFromUTCDateTime(s.lastDownload.addDays(rule.maxDays)).date();
    }
    out.push_back(std::move(s));
}

// A dated kind (card expiry, calibration): listed from `days` days before the day on, and
// overdue once the day has passed.
void addDated(std::vector<Scadenza> &out, Scadenza s, TDateTime localDay, int days, TDateTime today)
{
    if (localDay.isZero())
        return;
    s.date = localDay.date();
    const int left = int(s.date.dayNumber() - today.date().dayNumber());
    // There is no lower limit, so an overdue entry stays listed however old it is. With days at
    // 30, a deadline 31 days off is left out, today's gives 0 and is due soon, yesterday's gives
    // -1 and is overdue.
    if (left > days)
        return;
    s.daysLeft = left;
    s.state = left < 0 ? DownloadDue::State::Overdue : DownloadDue::State::DueSoon;
    out.push_back(std::move(s));
}

bool moreUrgent(const Scadenza &a, const Scadenza &b)
{
    // This test must stay first: it keeps entries with an empty daysLeft away from the dereference
    // below. Two of them hold equal, empty values and pass on to the kind.
    if (a.neverDownloaded() != b.neverDownloaded())
        return a.neverDownloaded();
    if (a.daysLeft != b.daysLeft)
        return *a.daysLeft < *b.daysLeft;
    if (a.kind != b.kind)
        return a.kind < b.kind;
    if (a.name != b.name)
        return a.name < b.name;
    return a.number < b.number;
}
} // namespace

std::vector<Scadenza> leggi(int days, TDateTime nowUtc, TDateTime today)
{
    std::vector<Scadenza> out;
    {
        // The inner join leaves out a driver without a row in V_VALID_CARDS, who therefore gets no
        // download entry either.
        auto q = dm->creaQuery(QString::fromLatin1(DriversSql));
        q->execute();
        while (q->next()) {
            Scadenza s;
            s.driver = true;
            s.id = q->asInt(0);
            s.name = (q->asText(1).trimmed() + u' ' + q->asText(2).trimmed()).trimmed();
            s.number = q->asText(4).trimmed();
            s.kind = Scadenza::Kind::CardDownload;
            s.lastDownload = timeOrZero(*q, 3);
            addDownload(out, s, DownloadDue::Drivers, nowUtc);
            s.kind = Scadenza::Kind::CardExpiry;
            // Cleared so that the expiry entry does not carry the download time of the entry
            // before it.
            s.lastDownload = TDateTime();
            // A date column: the card's last day as printed on it.
            addDated(out, s, timeOrZero(*q, 5), days, today);
        }
    }
    auto q = dm->creaQuery(QString::fromLatin1(VehiclesSql));
    q->execute();
    while (q->next()) {
        Scadenza s;
        s.driver = false;
        s.id = q->asInt(0);
        s.name = q->asText(1).trimmed();
        s.number = q->asText(2).trimmed();
        s.kind = Scadenza::Kind::VuDownload;
        s.lastDownload = timeOrZero(*q, 3);
        addDownload(out, s, DownloadDue::Vehicles, nowUtc);
        s.kind = Scadenza::Kind::Calibration;
        s.lastDownload = TDateTime();
        // A missing date is zero and loses to a real one, so either source is enough. If both are
        // missing the result is zero, which addDated() drops.
        const TDateTime next = std::max(timeOrZero(*q, 4), timeOrZero(*q, 5));
        // The unit records an instant (UTC): its day is the local one.
        addDated(out, s, next.isZero() ? next : dm->LocalDateTimeFromUTCDateTime(next), days, today);
    }
    // Stable, so entries equal in all the compared fields keep the order in which they were read.
    std::stable_sort(out.begin(), out.end(), moreUrgent);
    return out;
}

std::vector<Scadenza> leggi(int days) { return leggi(days, appClock().nowUtc(), appClock().today()); }

QString kindText(Scadenza::Kind kind)
{
    switch (kind) {
    case Scadenza::Kind::CardDownload: return QStringLiteral("Scarico carta conducente");
    case Scadenza::Kind::VuDownload: return QStringLiteral("Scarico unità veicolo");
    case Scadenza::Kind::CardExpiry: return QStringLiteral("Scadenza carta");
    case Scadenza::Kind::Calibration: return QStringLiteral("Calibrazione");
    }
    // Reached only by a value outside the enumeration.
    return QString();
}

QString stateText(const Scadenza &s)
{
    if (s.neverDownloaded())
        return QStringLiteral("Mai scaricato");
    // Entries that are not due never enter the list, so whatever is not overdue here is due soon.
    return s.state == DownloadDue::State::Overdue ? QStringLiteral("Scaduto") : QStringLiteral("In scadenza");
}

const char *kindKey(Scadenza::Kind kind)
{
    switch (kind) {
    case Scadenza::Kind::CardDownload: return "card-download";
    case Scadenza::Kind::VuDownload: return "vu-download";
    case Scadenza::Kind::CardExpiry: return "card-expiry";
    case Scadenza::Kind::Calibration: return "calibration";
    }
    return "";
}

const char *stateKey(DownloadDue::State state) { return state == DownloadDue::State::Overdue ? "overdue" : "due"; }

} // namespace Scadenze
