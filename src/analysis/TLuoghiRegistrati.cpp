/*
 * Rebuilds daily work periods from begin and end place entries, and answers which countries and
 * position belong to a period asked for. buildWPdata resets the lists, reads the entries, walks
 * them into countryList and, for a vehicle, adds the GNSS positions; the two lookups then scan
 * those lists. The walk also keeps the last known country and a flag for a change of country,
 * which lets getWPCountry answer without a scan when there was none.
 */
#include "analysis/TLuoghiRegistrati.h"

#include "archive/Tdm.h"

namespace {
// Daily work period entry types that close a period; every other type opens one.
bool isEndEntry(int dailyWpId) { return dailyWpId == 1 || dailyWpId == 3 || dailyWpId == 5; }

// Drops the seconds, so 10:15:59 becomes 10:15:00. getWPGNSS compares for equality with the
// result, so a start or end asked with seconds in it would match no period boundary.
TDateTime toMinute(TDateTime t) { return TDateTime::fromSeconds(t.seconds() - t.seconds() % 60); }

// The conversion uses the time zone and summer time setting of the active user, because
// getWPCountry is asked in local time while the records are kept in UTC.
TDateTime localMinute(TDateTime utc)
{
    return toMinute(Tdm::localFromUtc(utc, ActiveUser.FusoOrario, ActiveUser.oraLegaleAbilitata));
}

// DAILY_WP_ID settles the order of entries at the same time, on which the walk depends. Columns 4
// and 5 exist only in this query, so readEntries reads coordinates only for it.
const QString vehicleEntries = QStringLiteral(
    "SELECT VP.ENTRY_TIME, VP.DAILY_WP_ID, VP.DAILY_WP_COUNTRY, VP.DAILY_WP_REGION, VP.LATITUDE, VP.LONGITUDE "
    "FROM VEHICLE_PLACES VP LEFT OUTER JOIN VEHICLE_OVERVIEW VO ON (VO.VEHICLE_OVERVIEW_ID = VP.VEHICLE_OVERVIEW_ID) "
    "WHERE VO.VEHICLES_ID = :ID AND VP.ENTRY_TIME >= :STIME AND VP.ENTRY_TIME <= :ETIME "
    "ORDER BY VP.ENTRY_TIME, VP.DAILY_WP_ID");
const QString driverEntries = QStringLiteral(
    "SELECT ENTRY_TIME, DAILY_WP_ID, DAILY_WP_COUNTRY, DAILY_WP_REGION FROM DRIVER_PLACES "
    "WHERE DRIVERS_ID = :ID AND ENTRY_TIME >= :STIME AND ENTRY_TIME <= :ETIME ORDER BY ENTRY_TIME, DAILY_WP_ID");
} // namespace

// Any tipo other than Driver is stored as Vehicle, and only the matching id is kept.
TLuoghiRegistrati::TLuoghiRegistrati(int tipo, int id, TDateTime start, TDateTime end, ArchiveConnection archive)
    : tipoId(tipo == Driver ? Driver : Vehicle), driversId(tipo == Driver ? id : 0), vehiclesId(tipo == Driver ? 0 : id),
      m_archive(archive)
{
    buildWPdata(start, end);
}

std::vector<TLuogoEntry> TLuoghiRegistrati::readEntries(bool vehicleQuery, int id) const
{
    std::vector<TLuogoEntry> entries;
    auto q = m_archive.query(vehicleQuery ? vehicleEntries : driverEntries);
    q->setInt(QStringLiteral("ID"), id);
    // Reading starts one day before the range, so a period begun on the day before is met with its
    // begin and not as a lone end.
    q->setTimestamp(QStringLiteral("STIME"), startTime.addDays(-1));
    q->setTimestamp(QStringLiteral("ETIME"), endTime);
    q->execute();
    while (q->next()) {
        TLuogoEntry e;
        e.time = q->asDateTime(0);
        // A null type becomes 0, which isEndEntry does not list, so such an entry opens a period.
        e.dailyWpId = q->isNull(1) ? 0 : q->asInt(1);
        e.country = q->isNull(2) ? 0 : q->asInt(2);
        e.region = q->isNull(3) ? 0 : q->asInt(3);
        if (vehicleQuery) {
            e.latitude = q->isNull(4) ? 0 : int32_t(q->asInt64(4));
            e.longitude = q->isNull(5) ? 0 : int32_t(q->asInt64(5));
        }
        entries.push_back(e);
    }
    return entries;
}

void TLuoghiRegistrati::buildWPdata(TDateTime start, TDateTime end)
{
    startTime = start;
    endTime = end;
    // The results are reset before the read, so a failing query cannot leave the periods of a
    // former range behind.
    countryList.clear();
    gnssList.clear();
    dwpCountry = 0;
    dwpExtraCountry = false;
    const int id = tipoId == Driver ? driversId : vehiclesId;
    try {
        buildFromEntries(readEntries(tipoId == Vehicle, id));
        // Without any country recorded, a vehicle falls back on its recorded entries spanning the
        // whole range. A driver's id is no vehicle id: its countries then stay unknown.
        if (dwpCountry <= 0 && tipoId == Vehicle) {
            for (const TLuogoEntry &e : readEntries(true, id)) {
                countryList.push_back({startTime, endTime, e.country, e.region, e.country, e.region, e.latitude,
                                       e.longitude, e.latitude, e.longitude});
                dwpExtraCountry = true;
            }
        }
        if (tipoId == Vehicle)
            readGnss();
    } catch (const DbError &) {
        // The lookups answer from what was built.
    }
}

// Keeps at most one period open. A begin closes the open period with its own time and place and
// then opens the next, so begins at 06:00 and 14:00 and an end at 20:00 give 06:00 to 14:00 and
// 14:00 to 20:00. Nothing is cleared here: records are added to what countryList holds.
void TLuoghiRegistrati::buildFromEntries(const std::vector<TLuogoEntry> &entries)
{
    bool open = false;
    TLuogoPeriodoDiLavoroRecord cur;
    const auto openAt = [&](const TLuogoEntry &e) {
        // Starting from a fresh record keeps the end values of the previous period out of this
        // one.
        cur = TLuogoPeriodoDiLavoroRecord();
        cur.inizio = e.time;
        cur.paese_inizio = e.country;
        cur.regione_inizio = e.region;
        cur.latitude_inizio = e.latitude;
        cur.longitude_inizio = e.longitude;
        open = true;
    };
    const auto endAt = [&](const TLuogoEntry &e) {
        cur.fine = e.time;
        cur.paese_fine = e.country;
        cur.regione_fine = e.region;
        cur.latitude_fine = e.latitude;
        cur.longitude_fine = e.longitude;
    };
    for (const TLuogoEntry &e : entries) {
        if (!isEndEntry(e.dailyWpId)) {
            if (open) {
                // A begin at the very instant of the open begin keeps the end values as they were.
                if (e.time != cur.inizio)
                    endAt(e);
                countryList.push_back(cur);
            }
            openAt(e);
        } else if (open) {
            endAt(e);
            countryList.push_back(cur);
            open = false;
        } else if (!countryList.empty()) {
            const TLuogoPeriodoDiLavoroRecord &last = countryList.back();
            // A lone end that repeats the last end in time and country adds nothing. Otherwise the
            // stretch since the last end becomes a period: after 06:00 to 14:00, an end at 18:00
            // adds 14:00 to 18:00.
            if (!(last.fine == e.time && last.paese_fine == e.country)) {
                TLuogoPeriodoDiLavoroRecord p;
                p.inizio = last.fine;
                p.paese_inizio = last.paese_fine;
                p.regione_inizio = last.regione_fine;
                p.latitude_inizio = last.latitude_fine;
                p.longitude_inizio = last.longitude_fine;
                // The values were copied out of last beforehand, because push_back may move the
                // storage and leave that reference dangling.
                cur = p;
                endAt(e);
                countryList.push_back(cur);
            }
        } else {
            cur = TLuogoPeriodoDiLavoroRecord();
            // With no earlier period to continue, the begin is taken as midnight of the same day
            // in the country of the end; the start coordinates stay 0.
            cur.inizio = e.time.date();
            cur.paese_inizio = e.country;
            cur.regione_inizio = e.region;
            endAt(e);
            countryList.push_back(cur);
        }
        // Entries without a country are passed over here, so they neither replace the last known
        // country nor count as a change.
        if (e.country > 0) {
            if (dwpCountry > 0 && e.country != dwpCountry)
                dwpExtraCountry = true;
            dwpCountry = e.country;
        }
    }
    // A period still open closes at the end of its begin day, in the country it began in.
    if (open) {
        // The end is 23:59:59 of that day, and the end coordinates stay 0.
        cur.fine = cur.inizio.date().addSecs(TDateTime::SecsPerDay - 1);
        cur.paese_fine = cur.paese_inizio;
        cur.regione_fine = cur.regione_inizio;
        countryList.push_back(cur);
    }
}

void TLuoghiRegistrati::readGnss()
{
    // Unlike the place entries, positions are read from the start of the range itself, without the
    // extra day.
    auto q = m_archive.query(QStringLiteral(
        "SELECT VP.ENTRY_TIME, VP.LATITUDE, VP.LONGITUDE FROM VEHICLE_GNSS VP "
        "LEFT OUTER JOIN VEHICLE_OVERVIEW VO ON (VO.VEHICLE_OVERVIEW_ID = VP.VEHICLE_OVERVIEW_ID) "
        "WHERE VO.VEHICLES_ID = :ID AND VP.ENTRY_TIME >= :STIME AND VP.ENTRY_TIME <= :ETIME ORDER BY VP.ENTRY_TIME"));
    q->setInt(QStringLiteral("ID"), vehiclesId);
    q->setTimestamp(QStringLiteral("STIME"), startTime);
    q->setTimestamp(QStringLiteral("ETIME"), endTime);
    q->execute();
    while (q->next())
        gnssList.push_back({q->asDateTime(0), q->isNull(1) ? 0 : int32_t(q->asInt64(1)),
                            q->isNull(2) ? 0 : int32_t(q->asInt64(2))});
}

TCountryArray TLuoghiRegistrati::getWPCountry(TDateTime start, TDateTime end) const
{
    TCountryArray r{0, 0};
    // Without a change of country the one known answers for both ends; 0 means that none was
    // recorded.
    if (!dwpExtraCountry)
        return {dwpCountry, dwpCountry};
    // Each test may overwrite the result, so the last one that holds decides. Asked for 08:00 to
    // 16:00, a period from 06:00 to 14:00 ends inside, and its end country is given for both ends
    // unless a later record also matches.
    for (const TLuogoPeriodoDiLavoroRecord &p : countryList) {
        const TDateTime a = localMinute(p.inizio), c = localMinute(p.fine);
        if (a <= start && start <= c)
            r = {p.paese_inizio, p.paese_fine};
        if (c <= start)
            r = {p.paese_fine, p.paese_fine};
        if (a <= end)
            r = {p.paese_inizio, p.paese_fine};
        if (start <= c && c < end)
            r = {p.paese_fine, p.paese_fine};
    }
    return r;
}

TGNSSArray TLuoghiRegistrati::getWPGNSS(TDateTime start, TDateTime end) const
{
    TGNSSArray r{0, 0};
    for (const TLuogoPeriodoDiLavoroRecord &p : countryList) {
        if (toMinute(p.inizio) == start)
            r = {p.latitude_inizio, p.longitude_inizio};
        if (toMinute(p.fine) == end)
            r = {p.latitude_fine, p.longitude_fine};
    }
    // GNSS positions are looked at after the period boundaries and override them; the last one
    // within the period, both limits included, wins.
    for (const TLuogoGnssPeriodoDiLavoroRecord &g : gnssList) {
        const TDateTime t = toMinute(g.inizio);
        if (t >= start && t <= end)
            r = {g.latitude, g.longitude};
    }
    return r;
}
