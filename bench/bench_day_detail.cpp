// Opening a day detail on an archive with a year of data: a driver's year (about 40 changes a
// day, vehicle uses, places and out-of-scope periods) and a vehicle's year (both slots, card
// insertions, places, GNSS positions, odometer). Measured: the lines, conditions, card and
// totals the driver dialog shows, the two slots and odometer of the vehicle dialog, and each
// dialog opened whole (InitForm). Median of several days across the year. Goal: under 100 ms.

#include "BenchSupport.h"
#include "archive/ArchiveCreator.h"
#include "archive/TUser.h"
#include "archive/Tdm.h"
#include "core/Codec.h"
#include "desktop/TdlgDriverDetail.h"
#include "desktop/TdlgVehicleDetail.h"
#include "reports/DriverDayDetail.h"
#include "reports/VehicleDayDetail.h"

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace {

// Both writers fill this many days, and medianOverYear opens days up to offset 11 * 30 + 10 = 340.
// A shorter year must still cover that offset, or the late samples would time days without rows.
constexpr int Days = 365;
const TDateTime FirstDay = TDateTime::fromDate(2023, 1, 2);

// Wall time only. Inside this namespace the name hides the global template timedMs of
// BenchSupport.h, so medianOverYear calls this one. The clock is the steady one, so an adjustment
// of the system time cannot distort a figure.
double timedMs(const std::function<void()> &f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// One working day: minutes from midnight and activity, a change at midnight first.
std::vector<std::pair<int, int>> dayPattern(std::mt19937 &rng)
{
    const auto uni = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    std::vector<std::pair<int, int>> changes{{0, 0}};
    int t = uni(300, 420);
    // The shift lasts 11 to 14 hours. As it starts at minute 300 to 420, end lies between 960 and
    // 1260 and the loop below runs at least once. A day thus has four entries or more, and the
    // writers can read changes[1] without a check.
    const int end = t + uni(660, 840);
    while (t < end) {
        // Code 3 fills two of the five places, so it is drawn twice as often as 2, 1 or 0.
        const int act = std::array<int, 5>{3, 3, 2, 1, 0}[size_t(uni(0, 4))];
        changes.emplace_back(t, act);
        t += uni(15, 60);
        changes.emplace_back(t, 2); // the short stops real cards show
        t += uni(1, 4);
    }
    // The closing change comes 1 to 4 minutes after the last stop, so the minutes of a day
    // strictly increase. With these ranges t ends at 1259 + 60 + 4 = 1323 at most; the cap at 1439
    // keeps the change within its day should the ranges grow.
    changes.emplace_back(std::min(t, 1439), 0);
    return changes;
}

// Writes driver 1 and a year of rows through four queries created once and executed again with new
// parameters. The ids 1 in the SQL tie the rows together, and main opens the same driver id.
void writeDriverYear()
{
    dm->creaQuery(QStringLiteral("INSERT INTO DRIVERS (DRIVERS_ID, FIRST_NAME, SURNAME, DRIVER_IDENTIFICATION) "
                                 "VALUES (1, 'Mario', 'Rossi', 'I1000000000000')"))
        ->execute();
    dm->creaQuery(QStringLiteral("INSERT INTO DRIVERS_CARD (DRIVERS_CARD_ID, DRIVERS_ID, CARD_NUMBER) VALUES (1, 1, 'I100000000000000')"))
        ->execute();
    auto act = dm->creaQuery(QStringLiteral("INSERT INTO DRIVER_ACT (DRIVERS_ID, DRIVERS_CARD_ID, SHORT_DATE, FULL_DATE, T, A, S, C, P) "
                                            "VALUES (1, 1, :D, :F, :T, :A, 0, 0, 0)"));
    auto use = dm->creaQuery(QStringLiteral("INSERT INTO DRIVER_USEDVEHICLES (DRIVERS_ID, FIRST_USE, LAST_USE, VIN) "
                                            "VALUES (1, :F, :L, :V)"));
    auto place = dm->creaQuery(QStringLiteral("INSERT INTO DRIVER_PLACES (DRIVERS_ID, ENTRY_TIME, DAILY_WP_ID, DAILY_WP_COUNTRY) "
                                              "VALUES (1, :T, :W, :C)"));
    auto cond = dm->creaQuery(QStringLiteral("INSERT INTO DRIVER_SPCOND (DRIVERS_ID, ENTRY_TIME, SPECIFIC_CONDITION_TYPE) "
                                             "VALUES (1, :T, :C)"));
    // A fixed seed, so that runs of the same build measure the same year.
    std::mt19937 rng(7);
    for (int day = 0; day < Days; ++day) {
        const TDateTime d0 = FirstDay.addDays(day);
        const auto changes = dayPattern(rng);
        for (const auto &[minute, a] : changes) {
            act->setDate(QStringLiteral("D"), d0);
            act->setTimestamp(QStringLiteral("F"), d0.addSecs(minute * 60));
            act->setInt(QStringLiteral("T"), minute);
            act->setInt(QStringLiteral("A"), a);
            act->execute();
        }
        // The vehicle use runs from the first change after midnight to the closing one. With
        // changes at 0, 360, ..., 1080 it covers 06:00 to 18:00, and the two places below fall on
        // exactly these times.
        const TDateTime begin = d0.addSecs(changes[1].first * 60), end = d0.addSecs(changes.back().first * 60);
        use->setTimestamp(QStringLiteral("F"), begin);
        use->setTimestamp(QStringLiteral("L"), end);
        use->setText(QStringLiteral("V"), QStringLiteral("AB%1CD").arg(day % 7));
        use->execute();
        for (const auto &[t, w] : {std::pair{begin, 0}, std::pair{end, 1}}) {
            place->setTimestamp(QStringLiteral("T"), t);
            place->setInt(QStringLiteral("W"), w);
            place->setInt(QStringLiteral("C"), day % 5 == 0 ? 17 : 26);
            place->execute();
        }
        // Days 3, 33, ... 363 get a pair of conditions, type 1 one hour after the start and type 2
        // an hour later. The shift lasts at least 11 hours, so both fall inside it.
        if (day % 30 == 3) {
            for (const auto &[t, c] : {std::pair{begin.addSecs(3600), 1}, std::pair{begin.addSecs(7200), 2}}) {
                cond->setTimestamp(QStringLiteral("T"), t);
                cond->setInt(QStringLiteral("C"), c);
                cond->execute();
            }
        }
    }
    // One commit for the whole year, since a commit for each row would slow the writing.
    dm->Transaction1().commitRetaining();
}

// Writes vehicle 1 with its single overview row, to which the rows of the other tables refer by id
// 1. The registration number in them must stay the one main passes to VehicleDayDetail and to the
// dialog.
void writeVehicleYear()
{
    dm->creaQuery(QStringLiteral("INSERT INTO VEHICLES (VEHICLES_ID, VEHICLE_IDENTIFICATION_NUMBER, VEHICLE_REGISTRATION_NUMBER) "
                                 "VALUES (1, 'ZFA00000000000001', 'AB123CD')"))
        ->execute();
    dm->creaQuery(QStringLiteral("INSERT INTO VEHICLE_OVERVIEW (VEHICLE_OVERVIEW_ID, VEHICLES_ID) VALUES (1, 1)"))->execute();
    auto act = dm->creaQuery(QStringLiteral("INSERT INTO VEHICLE_ACT (VEHICLE_OVERVIEW_ID, VRN, FULL_DATE, S, C, P, A, T, SHORT_DATE) "
                                            "VALUES (1, 'AB123CD', :F, :S, 0, :P, :A, :T, :D)"));
    auto day = dm->creaQuery(QStringLiteral("INSERT INTO VEHICLE_CARD_ACTIVITIES (VEHICLE_OVERVIEW_ID, VRN, ACTIVITY_DATE, "
                                            "ODOMETR_VALUE_AT_MIDNIGHT) VALUES (1, 'AB123CD', :D, :K)"));
    auto iw = dm->creaQuery(QStringLiteral("INSERT INTO VEHICLE_CARD_IW_DATA (VEHICLE_OVERVIEW_ID, VRN, HOLDER_SURNAME, "
                                           "HOLDER_FIRST_NAME, CARD_INSERTION_TIME, CARD_WITHDRAWAL_TIME, CARD_SLOT_NUMBER) "
                                           "VALUES (1, 'AB123CD', :S, 'Mario', :I, :W, :N)"));
    auto place = dm->creaQuery(QStringLiteral("INSERT INTO VEHICLE_PLACES (VEHICLE_OVERVIEW_ID, VRN, ENTRY_TIME, DAILY_WP_ID, "
                                              "DAILY_WP_COUNTRY, LATITUDE, LONGITUDE) VALUES (1, 'AB123CD', :T, :W, 26, 45300, 9120)"));
    auto gnss = dm->creaQuery(QStringLiteral("INSERT INTO VEHICLE_GNSS (VEHICLE_OVERVIEW_ID, VRN, ENTRY_TIME, LATITUDE, LONGITUDE) "
                                             "VALUES (1, 'AB123CD', :T, 45300, 9120)"));
    std::mt19937 rng(11);
    int km = 100000;
    for (int d = 0; d < Days; ++d) {
        const TDateTime d0 = FirstDay.addDays(d);
        for (int slot = 0; slot < 2; ++slot) {
            // Each slot draws its own day, so the two slots change at different times.
            const auto changes = dayPattern(rng);
            for (size_t i = 0; i < changes.size(); ++i) {
                // The card is in from the second change up to the last. Four changes give P = 1,
                // 0, 0, 1, in step with the insertion and withdrawal times written below. Writing
                // i + 1 < size() avoids a subtraction on an unsigned size.
                const bool cardIn = i > 0 && i + 1 < changes.size();
                act->setTimestamp(QStringLiteral("F"), d0.addSecs(changes[i].first * 60));
                act->setInt(QStringLiteral("S"), slot);
                act->setInt(QStringLiteral("P"), cardIn ? 0 : 1);
                act->setInt(QStringLiteral("A"), changes[i].second);
                act->setInt(QStringLiteral("T"), changes[i].first);
                act->setDate(QStringLiteral("D"), d0);
                act->execute();
            }
            iw->setText(QStringLiteral("S"), slot == 0 ? QStringLiteral("Rossi") : QStringLiteral("Bianchi"));
            iw->setTimestamp(QStringLiteral("I"), d0.addSecs(changes[1].first * 60));
            iw->setTimestamp(QStringLiteral("W"), d0.addSecs(changes.back().first * 60));
            iw->setInt(QStringLiteral("N"), slot);
            iw->execute();
            // Places and positions are written once a day, from the times of slot 0.
            if (slot == 0) {
                for (const auto &[m, w] : {std::pair{changes[1].first, 0}, std::pair{changes.back().first, 1}}) {
                    place->setTimestamp(QStringLiteral("T"), d0.addSecs(m * 60));
                    place->setInt(QStringLiteral("W"), w);
                    place->execute();
                }
                // A position every three hours, the end excluded: a shift from 360 to 1080 gives
                // 360, 540, 720 and 900.
                for (int m = changes[1].first; m < changes.back().first; m += 180) {
                    gnss->setTimestamp(QStringLiteral("T"), d0.addSecs(m * 60));
                    gnss->execute();
                }
            }
        }
        // The odometer grows by 300 to 499 km a day and never falls: 100300 on the first day,
        // 100601 on the second.
        km += 300 + d % 200;
        day->setTimestamp(QStringLiteral("D"), d0);
        day->setInt(QStringLiteral("K"), km);
        day->execute();
    }
    dm->Transaction1().commitRetaining();
}

// The table name goes into the text because SQL takes no parameter for an identifier, so pass only
// fixed names, as main does.
int count(const char *table)
{
    auto q = dm->creaQuery(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)));
    q->execute();
    return q->next() ? int(q->asInt64(0)) : 0;
}

// A day of each month, and the median over them.
template <typename F> double medianOverYear(F open)
{
    // Twelve samples 30 days apart, at offsets 10, 40, ... 340. Of an even count median takes the
    // upper middle, here the seventh fastest.
    std::vector<double> ms;
    open(FirstDay.addDays(100)); // warm the caches once
    for (int month = 0; month < 12; ++month)
        ms.push_back(timedMs([&] { open(FirstDay.addDays(month * 30 + 10)); }));
    return median(ms);
}
} // namespace

int main(int argc, char **argv)
{
    // Must come before the QApplication, which picks its platform plugin when constructed;
    // offscreen lets the dialogs open without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitApplication();
    // Declared before tdm, so it is destroyed after it and the directory outlives the data module
    // that has the archive open.
    QTemporaryDir dir;
    Tdm tdm;
    try {
        ArchiveCreator::create(dir.path() + QStringLiteral("/TACHO.FDB"));
        tdm.openArchive(dir.path() + QStringLiteral("/TACHO.FDB"));
        // Firebird then leaves the flushing of pages to the operating system. That speeds up the
        // writing, and a crash could only cost a throwaway archive.
        tdm.Database1().setForcedWrites(false);
        tdm.LoadSettings();
        // Set after LoadSettings, so that these two values hold whatever that call loads.
        ActiveUser.FusoOrario = 1;
        ActiveUser.oraLegaleAbilitata = true;
        writeDriverYear();
        writeVehicleYear();
    } catch (const DbError &e) {
        std::printf("day_detail failed to build the archive: %s\n", qPrintable(e.message()));
        return 1;
    }
    std::printf("day_detail driver_year activity_changes %d\n", count("DRIVER_ACT"));
    std::printf("day_detail vehicle_year activity_changes %d\n", count("VEHICLE_ACT"));

    // One object serves all the days, so its construction is not in the figure. The calls follow
    // one another within one timing, and the day is both start and end of the range.
    DriverDayDetail driver;
    const double driverData = medianOverYear([&](TDateTime day) {
        driver.BuildDriverActDataSet(1, day, day);
        driver.refreshSpecificConditionData();
        driver.updateDriversInfo();
        driver.driverHeader();
    });
    std::printf("day_detail driver_lines %d\n", driver.mtDriverAct.rowCount());
    std::printf("day_detail driver_data_median_ms %.1f\n", driverData);
    // Here a new dialog is made for each day, so the figure includes its construction and
    // destruction besides InitForm.
    const double driverDialog = medianOverYear([&](TDateTime day) {
        TdlgDriverDetail d;
        d.InitForm(1, day);
    });
    std::printf("day_detail driver_dialog_median_ms %.1f (goal < 100)\n", driverDialog);

    VehicleDayDetail vehicle;
    // The vehicle is set once, outside the timing; only build is measured.
    vehicle.setVehicle(1, QStringLiteral("AB123CD"), QStringLiteral("ZFA00000000000001"));
    const double vehicleData = medianOverYear([&](TDateTime day) { vehicle.build(day, day, false); });
    std::printf("day_detail vehicle_lines %d+%d\n", vehicle.mtVehicleAct[0].rowCount(), vehicle.mtVehicleAct[1].rowCount());
    std::printf("day_detail vehicle_data_median_ms %.1f\n", vehicleData);
    const double vehicleDialog = medianOverYear([&](TDateTime day) {
        TdlgVehicleDetail d;
        d.InitForm(1, day, QStringLiteral("AB123CD"), QStringLiteral("ZFA00000000000001"));
    });
    // The goal is only printed: a slower median does not change the exit code.
    std::printf("day_detail vehicle_dialog_median_ms %.1f (goal < 100)\n", vehicleDialog);
    tdm.DataModuleDestroy();
    return 0;
}
