#pragma once
// Drivers and vehicles at the boundaries of the deadlines, as of Friday 28/06/2024 12:00 Italian
// time (10:00 UTC): card downloads 23, 24 and 28 days old and one never made, unit downloads
// 85, 86 and 90 days old, a card expiring in 10 days, one expired 3 days ago and one expiring in
// 31, a calibration due in 5 days (by the company lock) and one 2 days past (by an overview).
// Names, cards and plates are invented.

#include "RegisterFixture.h"
#include "VehicleFixture.h"

namespace scadenze_fixture {

inline const TDateTime NowUtc = day(2024, 6, 28, 10, 0);
inline const TDateTime NowLocal = day(2024, 6, 28, 12, 0);

// The archive's clock: Italian time, summer time on (the command line reads it from the archive).
inline void italianTime(Tdm &tdm)
{
    ActiveUser.FusoOrario = 1;
    ActiveUser.oraLegaleAbilitata = true;
    tdm.SaveSettings({QStringLiteral("FUSOORARIO"), QStringLiteral("ORALEGALE")});
}

inline void fill(RegisterArchive &a)
{
    Tdm &tdm = *a.tdm;
    italianTime(tdm);
    const TDateTime recent = NowUtc.addDays(-1);
    auto driver = [&](const char *surname, const char *name, const char *ident, TDateTime last, TDateTime expire = TDateTime()) {
        a.addDriver({.surname = QString::fromLatin1(surname), .firstName = QString::fromLatin1(name),
                     .ident = QString::fromLatin1(ident), .lastDownload = last, .cardExpire = expire});
    };
    driver("GALLI", "ENZO", "I2000000000001", TDateTime());
    driver("ARIOLI", "PIA", "I2000000000002", NowUtc.addDays(-23));
    driver("BRUNO", "LEA", "I2000000000003", NowUtc.addDays(-24));
    driver("CONTI", "UGO", "I2000000000004", NowUtc.addDays(-28));
    driver("DORIA", "IVO", "I2000000000005", recent, day(2024, 7, 8));
    driver("FERRI", "ADA", "I2000000000006", recent, day(2024, 6, 25));
    driver("RICCI", "SARA", "I2000000000007", recent, day(2024, 7, 29));

    using vehicle_fixture::addVehicle;
    // Calibrations are instants of the unit: midnight UTC of their day.
    addVehicle(tdm, {.vrn = QStringLiteral("VE085AA"), .vin = QStringLiteral("ZFA00000000000085"), .lastDownload = NowUtc.addDays(-85),
                     .company = QStringLiteral("Trasporti Galli"), .nextCalibration = day(2024, 7, 3), .overview = 85});
    addVehicle(tdm, {.vrn = QStringLiteral("VE086AA"), .vin = QStringLiteral("ZFA00000000000086"), .lastDownload = NowUtc.addDays(-86),
                     .company = QStringLiteral("Trasporti Galli"), .nextCalibration = day(2025, 3, 1), .overview = 86});
    addVehicle(tdm, {.vrn = QStringLiteral("VE090AA"), .vin = QStringLiteral("ZFA00000000000090"), .lastDownload = NowUtc.addDays(-90)});
    const int cal = addVehicle(tdm, {.vrn = QStringLiteral("CA100LL"), .vin = QStringLiteral("WDB00000000000100"), .lastDownload = recent});
    // A unit whose calibration the archive knows from one of its downloads, without a company lock.
    a.exec(QStringLiteral("INSERT INTO VEHICLE_OVERVIEW (VEHICLE_OVERVIEW_ID, VEHICLES_ID, VEHICLE_REGISTRATION_NUMBER) "
                          "VALUES (7, %1, 'CA100LL')").arg(cal));
    a.exec(QStringLiteral("INSERT INTO VEHICLE_CALIBRATION (VEHICLE_OVERVIEW_ID, VRN, NEXT_CALIBRATION_DATE) "
                          "VALUES (7, 'CA100LL', '2024-06-26 00:00:00')"));
}

// The deadlines the fixture gives with the default 30 days, as `cronarca scadenze` prints them.
inline const QStringList expectedLines = {
    "overdue\tcard-download\tnever\t-\tGALLI ENZO\tI200000000000101",
    "overdue\tcard-expiry\t25/06/2024\t-3\tFERRI ADA\tI200000000000601",
    "overdue\tcalibration\t26/06/2024\t-2\tCA100LL\tWDB00000000000100",
    "overdue\tcard-download\t28/06/2024\t0\tCONTI UGO\tI200000000000401",
    "overdue\tvu-download\t28/06/2024\t0\tVE090AA\tZFA00000000000090",
    "due\tcard-download\t02/07/2024\t4\tBRUNO LEA\tI200000000000301",
    "due\tvu-download\t02/07/2024\t4\tVE086AA\tZFA00000000000086",
    "due\tcalibration\t03/07/2024\t5\tVE085AA\tZFA00000000000085",
    "due\tcard-expiry\t08/07/2024\t10\tDORIA IVO\tI200000000000501",
};

} // namespace scadenze_fixture
