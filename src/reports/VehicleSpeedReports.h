#pragma once
// The speed reports of a vehicle ("Velocità istantanea") over the detailed speed its unit
// recorded (one block of 60 speeds per minute of movement):
//
// - per minute (reportVelocitaV, template "VelocitaIstantanea"): one row per stored block with
//   its lowest, highest and average speed;
// - per second (reportVelocitaSecV, template "VelocitaIstantanea1"): one row per recorded
//   second with the speed in km/h and m/s, the metres covered in that second and since the
//   first row, the change of speed and what the vehicle was doing.
//
// Both draw the speed line under the table (dataset frxUChart): one position per minute (its
// highest speed) or per second of the period, 0 where the unit recorded nothing, which for a
// unit that records only while the vehicle moves is what the vehicle did.
//
//   VehicleReportInput in{...};                 // dal required; al: its minute counts whole
//   QString failure;
//   if (reportVelocitaSecV(in, frxRep1(), &failure)) mySaveReport(file);

#include "core/MemTable.h"
#include "reports/ReportEngine.h"
#include "reports/VehicleReportInput.h"

#include <QString>
#include <vector>

// The period of a speed report (VehicleReports::speedPeriodProblem tells which ones are
// refused). Times are local as asked; iniz and fine are the instants (UTC) of the first and the
// last minute, the stored speed blocks' time base.
struct SpeedPeriod {
    TDateTime dal, al; // al: "Al:", or 23:59 of the day of "Dal:" when "Al:" is not given or not after it
    TDateTime iniz, fine;
};
SpeedPeriod speedPeriod(TDateTime dal, TDateTime al);

// The values of one second of the per-second report, from its speed and the second before.
// Decimal values are in hundredths (m/s, metres, m/s per second), rounded halves away from zero.
struct SpeedSecond {
    int kmh = 0;
    int64_t speed = 0, dist = 0, total = 0, acc = 0;
    QString description;
};
class SpeedSeconds {
public:
    // The next second's values; the first is taken after a second at standstill.
    SpeedSecond next(int kmh);

private:
    int64_t m_prevSpeed = 0, m_prevDist = 0, m_total = 0;
};
// A value in hundredths as the report writes it: the decimal comma, no trailing zeros ("10",
// "2,5", "-2,78").
QString hundredthsText(int64_t hundredths);
// The 60 speeds (km/h) of a stored block (DETAIL_SPEED, 120 hexadecimal digits); a block cut
// short or holding something else gives the speeds read up to there.
std::vector<int> blockSpeeds(const QString &detail);

// The fields of mtVelocitaIst (BEGIN_TIME " dd hh:mm", MIN_SPEED, MAX_SPEED, AVERAGE_SPEED) and
// of mtVelocitaIstSec (BEGIN_TIME " hh:mm:ss", SPEED_KH, ASSE_X, SPEED_MS, DIST_MS, TOT_DIST,
// ACC_DEC, all texts, and DESC_ATTIVITA).
MemTable velocitaIstTable();
MemTable velocitaIstSecTable();

// Prepares the report of one vehicle into rep (datasets VelocitaIstantanea or
// VelocitaIstantaneaSec, and frxUChart; variables TARGA, CNAME, DATA, BDAL, BAL): the builders
// of the vehicle reports' codes "VELI_MIN" and "VELI_SEC" (VehicleReports.h). False when
// nothing was prepared: the period was refused (failure says why), or the template could not
// be loaded (the user was told). Database errors are thrown (DbError).
bool reportVelocitaV(const VehicleReportInput &in, ReportEngine &rep = frxRep1(), QString *failure = nullptr);
bool reportVelocitaSecV(const VehicleReportInput &in, ReportEngine &rep = frxRep1(), QString *failure = nullptr);
