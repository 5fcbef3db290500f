#pragma once
// The recorded places of a driver or a vehicle: the daily work periods delimited by the begin
// and end entries of cards and vehicle units, with countries, regions and coordinates, and the
// GNSS positions of a vehicle.

#include "archive/ArchiveConnection.h"
#include "core/TDateTime.h"

#include <array>
#include <cstdint>
#include <vector>

struct TLuogoPeriodoDiLavoroRecord {
    TDateTime inizio, fine; // UTC, as stored
    int paese_inizio = 0, regione_inizio = 0, paese_fine = 0, regione_fine = 0;
    int32_t latitude_inizio = 0, longitude_inizio = 0, latitude_fine = 0, longitude_fine = 0;
};

struct TLuogoGnssPeriodoDiLavoroRecord {
    TDateTime inizio;
    int32_t latitude = 0, longitude = 0;
};

// Country codes at the start and at the end of the period asked.
using TCountryArray = std::array<int, 2>;
// Latitude and longitude, as stored.
using TGNSSArray = std::array<int32_t, 2>;

// One entry of a daily work period, as the walk reads it.
struct TLuogoEntry {
    TDateTime time;
    int dailyWpId = 0;
    int country = 0, region = 0;
    int32_t latitude = 0, longitude = 0;
};

class TLuoghiRegistrati {
public:
    enum : int { Driver = 0, Vehicle = 1 };

    // Builds at once from the archive (the program's connection unless another is given).
    // Errors end the walk; what was built stays.
    TLuoghiRegistrati(int tipoId, int id, TDateTime startTime, TDateTime endTime, ArchiveConnection archive = {});
    TLuoghiRegistrati() = default;

    void buildWPdata(TDateTime startTime, TDateTime endTime);
    // The work periods from entries in time order (no archive involved).
    void buildFromEntries(const std::vector<TLuogoEntry> &entries);

    // Countries at the start and end of a period given in local time.
    TCountryArray getWPCountry(TDateTime startTime, TDateTime endTime) const;
    // Position of a period given in UTC.
    TGNSSArray getWPGNSS(TDateTime startTime, TDateTime endTime) const;

    int tipoId = Driver;
    int driversId = 0, vehiclesId = 0;
    TDateTime startTime, endTime;
    int dwpCountry = 0;
    bool dwpExtraCountry = false;
    std::vector<TLuogoPeriodoDiLavoroRecord> countryList;
    std::vector<TLuogoGnssPeriodoDiLavoroRecord> gnssList;

private:
    std::vector<TLuogoEntry> readEntries(bool vehicleQuery, int id) const;
    void readGnss();

    ArchiveConnection m_archive;
};
