// The vehicle register on a fleet archive: 200 vehicles, each with a year of VU data (about 7,000
// activity changes over both slots, a card-activities row a day, card insertions, places, a
// download a month with its overview, a company lock and a calibration). The archive is built
// once with bulk inserts and kept beside this program, so later runs measure at once (delete it
// to build it again). Figures: the register window opened as the user sees it (goal < 300 ms),
// the same work without widgets (the list and the first vehicle's year), the list alone, a
// filtered and sorted list, and the calendar of one vehicle-year. One figure per line.

#include "SyntheticFleet.h"
#include "archive/ArchiveCreator.h"
#include "archive/Tdm.h"
#include "core/Clock.h"
#include "core/Interaction.h"
#include "desktop/TdlgVehicle.h"
#include "registers/CalendarGrid.h"
#include "registers/VehicleRegister.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

namespace {
constexpr int Runs = 7;
using namespace fleet;
} // namespace

int main(int argc, char **argv)
{
    // Lets the benchmark run without a display, while a platform set by the user is kept. It must
    // come before QApplication, which picks the platform when constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ScriptedInteraction ui;
    ScopedInteraction scoped(&ui);
    const QString path = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QLatin1String(ArchiveName));
    // Code that asks the application clock gets the synthetic Today, so the results do not drift
    // with the day on which the benchmark is run.
    FixedClock clock(Today);
    ScopedClock useClock(&clock);
    if (!ensureFleet(path))
        return 1;
    Tdm tdm;
    try {
        tdm.openArchive(path);
        tdm.LoadSettings();
    } catch (const DbError &e) {
        std::printf("vehicle_register failed to open the archive: %s\n", qPrintable(e.message()));
        return 1;
    }
    // Set after LoadSettings(), so the hour offset and summer time are the same whatever the
    // loaded settings hold.
    ActiveUser.FusoOrario = 1;
    ActiveUser.oraLegaleAbilitata = true;

    using namespace VehicleRegister;
    GridModel list(vehiclesQuery(), vehiclesColumns());
    list.setCheckable(true);
    list.setRowColor([](const MemTable &rows, int row) { return downloadDueColor(rows, row); });
    CalendarPeriod year{true, TDateTime(), TDateTime()};
    getOppure(QStringLiteral("ANNO"), year.dal, year.al, Today);

    // What showing the dialog does: the list, its first vehicle and that vehicle's year.
    std::vector<double> window, open, listOnly, filtered, calendar;
    // The dialog is created and destroyed inside the timed function, so each run pays for building
    // the window as well as for filling it.
    for (int run = 0; run < Runs; ++run)
        window.push_back(timedMs([&] {
            TdlgVehicle dlg;
            dlg.FormShow();
        }));
    int days = 0;
    bool ok = true;
    for (int run = 0; run < Runs && ok; ++run) {
        open.push_back(timedMs([&] {
            // A list of another length counts as a failure, since its time would not be
            // comparable. ok is shared by all the loops below: the first failure ends them.
            ok = list.refresh() && list.rowCount() == Vehicles;
            const VehicleRef v = vehicleAt(list, 0);
            CalendarGrid grid;
            ok = ok && buildAttivita(grid, v.id, v.vrn, v.vin, year, Today) == CalendarOutcome::Built;
            // Reset in every run, so the printed figure is one vehicle's year and not the sum over
            // the runs. The first two entries of each row are left out of the count.
            days = 0;
            for (const auto &m : grid.stDays)
                days += int(std::count_if(m.begin() + 2, m.end(), [](int s) { return s > 0; }));
        }));
    }
    for (int run = 0; run < Runs && ok; ++run)
        listOnly.push_back(timedMs([&] { ok = list.refresh(); }));
    // A model of its own, because the filter and the sorting must not disturb list, whose last row
    // is still needed below.
    GridModel sorted(vehiclesQuery(), vehiclesColumns());
    sorted.setFilterText(sorted.columnOfField(QStringLiteral("VEHICLE_REGISTRATION_NUMBER")), QStringLiteral("1"));
    // This column repeats a lot, NULL for every third vehicle and one of 17 texts for the others,
    // so sorting by it meets many equal rows.
    sorted.setSortMarker(sorted.columnOfField(QStringLiteral("OSSERVAZIONI")), GridModel::Sort::Down);
    sorted.setSortMarker(sorted.columnOfField(QStringLiteral("PROSSIMO_DOWNLOAD")), GridModel::Sort::Up);
    for (int run = 0; run < Runs && ok; ++run)
        filtered.push_back(timedMs([&] { ok = sorted.refresh(); }));
    // The other end of the list from the vehicle used above, so the calendar is also timed on a
    // different one.
    const VehicleRef last = vehicleAt(list, list.rowCount() - 1);
    for (int run = 0; run < Runs && ok; ++run)
        calendar.push_back(timedMs([&] {
            CalendarGrid grid;
            ok = buildAttivita(grid, last.id, last.vrn, last.vin, year, Today) == CalendarOutcome::Built;
        }));
    // Checked before any median is taken: after a failure some of the vectors may be short or
    // empty.
    if (!ok) {
        std::printf("vehicle_register failed: %s\n", qPrintable(list.lastError()));
        return 1;
    }
    std::printf("vehicle_register vehicles %d\n", list.rowCount());
    std::printf("vehicle_register calendar_days_with_data %d\n", days);
    std::printf("vehicle_register window_opened_median_ms %.1f (goal < 300)\n", median(window));
    std::printf("vehicle_register list_and_first_calendar_median_ms %.1f\n", median(open));
    std::printf("vehicle_register list_median_ms %.1f\n", median(listOnly));
    std::printf("vehicle_register filtered_sorted_list_median_ms %.1f\n", median(filtered));
    std::printf("vehicle_register calendar_year_median_ms %.1f\n", median(calendar));
    return 0;
}
