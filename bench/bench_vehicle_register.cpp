// The vehicle register on a fleet archive: 200 vehicles, each with a year of VU data (about 7,000
// activity changes over both slots, a card-activities row a day, card insertions, places, a
// download a month with its overview, a company lock and a calibration). The archive is built
// once with bulk inserts and kept beside this program, so later runs measure at once (delete it
// to build it again). Figures: the register window opened as the user sees it (goal < 300 ms),
// the same work without widgets (the list and the first vehicle's year), the list alone, a
// filtered and sorted list, and the calendar of one vehicle-year. One figure per line.

#include "BenchSupport.h"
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

// IDs are derived from the vehicle number, and ensureFleet() compares this count with the kept
// archive, so changing it makes an archive of another size be rebuilt.
constexpr int Vehicles = 200;
// An odd number of runs has a single middle value.
constexpr int Runs = 7;
// Bumped whenever the synthetic archive changes, so an old copy is not reused.
const char *const ArchiveName = "vehicle-register-200-v1.fdb";
// The last day of the synthetic year is the day before "today".
const TDateTime Today = TDateTime::fromDateTime(2024, 12, 31, 12, 0);
// Midnight, so adding whole days to it gives the date of each synthetic day and adding minutes
// gives the time within it.
const TDateTime FirstDay = TDateTime::fromDate(2024, 1, 1);

// Padded to three digits, so vehicle 7 is BV007ZX; numbers up to 999 keep the same length.
QString vrnOf(int v) { return QStringLiteral("BV%1ZX").arg(v, 3, 10, QChar(u'0')); }
// Thirteen letters and four digits make the 17 characters of a VIN: vehicle 7 is
// ZBENCHVEHICLE0007.
QString vinOf(int v) { return QStringLiteral("ZBENCHVEHICLE%1").arg(v, 4, 10, QChar(u'0')); }

// Fills the archive open in dm, one write() per vehicle. The nine statements are created once and
// bound again for each row, which keeps the bulk load short. They belong to the open archive, so
// the writer must be gone before that archive is closed.
class FleetWriter {
public:
    // Needs dm to point to an open archive. In the VEHICLES insert :ID is used twice, as the
    // vehicle's key and as its company lock's key, so write() has to give the lock the vehicle's
    // own number.
    FleetWriter()
        : m_vehicle(dm->creaQuery(QStringLiteral(
              "INSERT INTO VEHICLES (VEHICLES_ID, VEHICLE_IDENTIFICATION_NUMBER, VEHICLE_REGISTRATION_NATION, "
              "VEHICLE_REGISTRATION_NUMBER, ULTIMO_DOWNLOAD, OSSERVAZIONI, VEHICLE_COMPANY_LOCKS_ID) "
              "VALUES (:ID, :VIN, 26, :VRN, :U, :O, :ID)"))),
          m_lock(dm->creaQuery(QStringLiteral(
              "INSERT INTO VEHICLE_COMPANY_LOCKS (VEHICLE_COMPANY_LOCKS_ID, VEHICLE_OVERVIEW_ID, VRN, VIN, LOCK_IN_TIME, "
              "COMPANY_NAME, COMPANY_CARD_NUMBER) VALUES (:ID, :O, :VRN, :VIN, :T, :C, :N)"))),
          m_calibration(dm->creaQuery(QStringLiteral(
              "INSERT INTO VEHICLE_CALIBRATION (VEHICLE_OVERVIEW_ID, VRN, VIN, NEXT_CALIBRATION_DATE) VALUES (:O, :VRN, :VIN, :D)"))),
          m_overview(dm->creaQuery(QStringLiteral(
              "INSERT INTO VEHICLE_OVERVIEW (VEHICLE_OVERVIEW_ID, VEHICLES_ID, VEHICLE_IDENTIFICATION_NUMBER, "
              "VEHICLE_REGISTRATION_NATION, VEHICLE_REGISTRATION_NUMBER, CURRENT_DATE_TIME) VALUES (:O, :ID, :VIN, 26, :VRN, :T)"))),
          m_download(dm->creaQuery(QStringLiteral(
              "INSERT INTO DOWNLOAD_INFO (FNAME_SRC, FNAME_DST, DOWNLOAD_DATETIME, VU_VRN, VU_VIN, VU_ACT_BEGIN, VU_ACT_END, "
              "DOWNLOAD_STATE) VALUES (:F, :F, :T, :VRN, :VIN, :B, :E, 0)"))),
          m_day(dm->creaQuery(QStringLiteral(
              "INSERT INTO VEHICLE_CARD_ACTIVITIES (VEHICLE_CARD_ACTIVITIES_ID, VEHICLE_OVERVIEW_ID, VRN, ACTIVITY_DATE, "
              "ODOMETR_VALUE_AT_MIDNIGHT) VALUES (:ID, :O, :VRN, :D, :KM)"))),
          m_act(dm->creaQuery(QStringLiteral(
              "INSERT INTO VEHICLE_ACT (VEHICLE_CARD_ACTIVITIES_ID, VEHICLE_OVERVIEW_ID, VRN, FULL_DATE, S, C, P, A, T, SHORT_DATE) "
              "VALUES (:CA, :O, :VRN, :F, :S, 0, :P, :A, :T, :D)"))),
          m_iw(dm->creaQuery(QStringLiteral(
              "INSERT INTO VEHICLE_CARD_IW_DATA (VEHICLE_OVERVIEW_ID, VEHICLE_CARD_ACTIVITIES_ID, VRN, HOLDER_SURNAME, "
              "HOLDER_FIRST_NAME, FULL_CARD_NUMBER, CARD_INSERTION_TIME, CARD_WITHDRAWAL_TIME, CARD_SLOT_NUMBER) "
              "VALUES (:O, :CA, :VRN, 'AUTISTA', :N, :C, :I, :W, 0)"))),
          m_place(dm->creaQuery(QStringLiteral(
              "INSERT INTO VEHICLE_PLACES (VEHICLE_OVERVIEW_ID, VEHICLE_CARD_ACTIVITIES_ID, VRN, ENTRY_TIME, DAILY_WP_ID, "
              "DAILY_WP_COUNTRY) VALUES (:O, :CA, :VRN, :T, :K, 26)")))
    {
    }

    // Counted in act() over all vehicles; ensureFleet() copies it out before the writer is
    // destroyed.
    size_t activityRows = 0;

    // Writes one vehicle with its whole year and commits it. Keys are computed from v, so v must
    // be unique within the archive and two vehicles never share an overview or a day.
    void write(int v)
    {
        // The seed depends on the vehicle only, so a vehicle's data does not depend on how many
        // others were written before it. Adding or moving a draw changes what follows for that
        // vehicle, which calls for a new ArchiveName.
        std::mt19937 rng(7000u + unsigned(v));
        auto uni = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
        const QString vrn = vrnOf(v), vin = vinOf(v);
        // Room for a hundred overviews per vehicle, of which twelve are used: vehicle 3 has 301 to
        // 312.
        const int overviewBase = v * 100;
        // Downloads at the start of each month; the last one decides the due colour.
        TDateTime last;
        // One overview and one download a month, both at the same time, on day 1 to 5 shortly
        // after seven.
        for (int m = 1; m <= 12; ++m) {
            const TDateTime when = TDateTime::fromDateTime(2024, m, uni(1, 5), 7, uni(0, 59));
            const int o = overviewBase + m;
            m_overview->setInt(QStringLiteral("O"), o).setInt(QStringLiteral("ID"), v);
            m_overview->setText(QStringLiteral("VIN"), vin).setText(QStringLiteral("VRN"), vrn);
            m_overview->setTimestamp(QStringLiteral("T"), when);
            m_overview->execute();
            m_download->setText(QStringLiteral("F"), QStringLiteral("/scarichi/%1_%2.DDD").arg(vrn).arg(m));
            m_download->setTimestamp(QStringLiteral("T"), when);
            m_download->setText(QStringLiteral("VRN"), vrn).setText(QStringLiteral("VIN"), vin);
            // The download covers the 31 days before it up to the day before: one made on 3 March
            // 2024 runs from 1 February to 2 March.
            m_download->setTimestamp(QStringLiteral("B"), when.addDays(-31)).setTimestamp(QStringLiteral("E"), when.addDays(-1));
            m_download->execute();
            last = when;
        }
        // Some vehicles were last downloaded long ago.
        if (v % 7 == 0)
            last = Today.addDays(-uni(80, 120));
        // The lock takes the vehicle's number as its key, because the VEHICLES row below refers to
        // it by that number. Lock and calibration both hang on the December overview.
        m_lock->setInt(QStringLiteral("ID"), v).setInt(QStringLiteral("O"), overviewBase + 12);
        m_lock->setText(QStringLiteral("VRN"), vrn).setText(QStringLiteral("VIN"), vin);
        m_lock->setTimestamp(QStringLiteral("T"), FirstDay.addDays(-uni(10, 900)));
        m_lock->setText(QStringLiteral("C"), QStringLiteral("Trasporti %1 srl").arg(QChar(u'A' + v % 26)));
        m_lock->setText(QStringLiteral("N"), QStringLiteral("I%1").arg(100000 + v, 13, 10, QChar(u'0')));
        m_lock->execute();
        m_calibration->setInt(QStringLiteral("O"), overviewBase + 12);
        m_calibration->setText(QStringLiteral("VRN"), vrn).setText(QStringLiteral("VIN"), vin);
        m_calibration->setTimestamp(QStringLiteral("D"), Today.addDays(uni(30, 700)).date());
        m_calibration->execute();
        m_vehicle->setInt(QStringLiteral("ID"), v);
        m_vehicle->setText(QStringLiteral("VIN"), vin).setText(QStringLiteral("VRN"), vrn);
        // For every seventh vehicle this is the older date chosen above, while its twelve overview
        // and download rows keep their monthly dates.
        m_vehicle->setTimestamp(QStringLiteral("U"), last);
        // The statement is shared by all vehicles, so the parameter is bound in both cases:
        // vehicle 3 gets NULL, vehicle 4 gets "Linea 4".
        if (v % 3 == 0)
            m_vehicle->setNull(QStringLiteral("O"));
        else
            m_vehicle->setText(QStringLiteral("O"), QStringLiteral("Linea %1").arg(v % 17));
        m_vehicle->execute();

        // The reading at the start of the day: it is stored first and raised after the day's
        // driving, so a Sunday passes it on unchanged to Monday.
        int km = 100000 + v * 1000;
        // 2024 has 366 days, so the last step, d = 364, is 30 December, the day before Today.
        for (int d = 0; d < 365; ++d) {
            const TDateTime d0 = FirstDay.addDays(d);
            if (d0 >= Today.date())
                break;
            // A day belongs to the download of the following month, which is the first to contain
            // it: for vehicle 3 a day in March goes to overview 304. December has no later
            // download and stays with 312.
            const int o = overviewBase + std::min(12, d0.month() + 1);
            // A thousand keys per vehicle leave room for the 365 days: day 10 of vehicle 3 is
            // 3010. The activity, insertion and place rows of the day all carry this key.
            const int ca = v * 1000 + d;
            m_day->setInt(QStringLiteral("ID"), ca).setInt(QStringLiteral("O"), o).setText(QStringLiteral("VRN"), vrn);
            m_day->setTimestamp(QStringLiteral("D"), d0).setInt(QStringLiteral("KM"), km);
            m_day->execute();
            // Both slots start the day with no card.
            act(ca, o, vrn, d0, 0, 1, 0, 0);
            act(ca, o, vrn, d0, 1, 1, 0, 0);
            if (d0.dayOfWeek() == 1) // Sunday: the vehicle stands
                continue;
            // Minutes of the day: work starts between 04:30 and 07:00 and ends 10 to 13 hours 20
            // minutes later, by 20:20 at the latest, so no shift crosses midnight.
            int t = uni(270, 420);
            const int end = std::min(t + uni(600, 800), 1430);
            iwAndPlaces(ca, o, vrn, d0, t, end, v);
            while (t < end) {
                // r runs from 0 to 99, so the limits read as percentages: 55 driving (3), 25 other
                // work (2), 10 availability (1) and 10 rest (0), in the tachograph's activity
                // codes.
                const int r = uni(0, 99);
                act(ca, o, vrn, d0, 0, 0, r < 55 ? 3 : r < 80 ? 2 : r < 90 ? 1 : 0, t);
                t += uni(5, 60);
            }
            // Closes the shift with the card out again. The last step of t may pass end by up to
            // 59 minutes, and this change is placed at t so that it still comes after every change
            // of the shift.
            act(ca, o, vrn, d0, 0, 1, 0, std::min(t, 1439));
            km += uni(150, 650);
        }
        // One commit per vehicle. A retaining commit keeps the transaction going, so the next
        // write() can execute its statements without starting a new one.
        dm->Transaction1().commitRetaining();
    }

private:
    // Adds one activity change, the card always recorded as no crew (C = 0). p is 1 for no card in
    // the slot, a is the activity code.
    void act(int ca, int o, const QString &vrn, TDateTime d0, int slot, int p, int a, int minute)
    {
        m_act->setInt(QStringLiteral("CA"), ca).setInt(QStringLiteral("O"), o).setText(QStringLiteral("VRN"), vrn);
        // FULL_DATE and T state the same moment in two forms and both come from minute: 330 gives
        // 05:30 and T = 330. A minute of 1440 or more would put FULL_DATE on another day than
        // SHORT_DATE.
        m_act->setTimestamp(QStringLiteral("F"), d0.addSecs(int64_t(minute) * 60));
        m_act->setInt(QStringLiteral("S"), slot).setInt(QStringLiteral("P"), p).setInt(QStringLiteral("A"), a);
        m_act->setInt(QStringLiteral("T"), minute).setDate(QStringLiteral("D"), d0);
        m_act->execute();
        ++activityRows;
    }

    // Records the shift's card insertion and its two places. begin and end must differ, since the
    // loop tells them apart by value.
    void iwAndPlaces(int ca, int o, const QString &vrn, TDateTime d0, int begin, int end, int v)
    {
        m_iw->setInt(QStringLiteral("O"), o).setInt(QStringLiteral("CA"), ca).setText(QStringLiteral("VRN"), vrn);
        m_iw->setText(QStringLiteral("N"), QStringLiteral("MEZZO %1").arg(v));
        m_iw->setText(QStringLiteral("C"), QStringLiteral("I%1").arg(200000 + v, 15, 10, QChar(u'0')));
        // The card goes in two minutes before the first activity and comes out one minute after
        // the planned end: a shift from 300 to 1000 gives 04:58 and 16:41.
        m_iw->setTimestamp(QStringLiteral("I"), d0.addSecs(int64_t(begin) * 60 - 120));
        m_iw->setTimestamp(QStringLiteral("W"), d0.addSecs(int64_t(end) * 60 + 60));
        m_iw->execute();
        for (int k : {begin, end}) {
            m_place->setInt(QStringLiteral("O"), o).setInt(QStringLiteral("CA"), ca).setText(QStringLiteral("VRN"), vrn);
            m_place->setTimestamp(QStringLiteral("T"), d0.addSecs(int64_t(k) * 60));
            // 0 marks the place where the daily period begins, 1 the place where it ends.
            m_place->setInt(QStringLiteral("K"), k == begin ? 0 : 1);
            m_place->execute();
        }
    }

    std::unique_ptr<Statement> m_vehicle, m_lock, m_calibration, m_overview, m_download, m_day, m_act, m_iw, m_place;
};

// Counts through the global dm, so the caller must hold an open Tdm. A database error gives -1,
// which can never equal Vehicles, so an archive without a readable table counts as incomplete.
int vehicleCount()
{
    try {
        auto q = dm->creaQuery(QStringLiteral("SELECT COUNT(*) FROM VEHICLES"));
        q->execute();
        return q->next() ? q->asInt(0) : 0;
    } catch (const DbError &) {
        return -1;
    }
}

// Makes sure the kept archive is there and complete, building it when it is not.
bool ensureFleet(const QString &path)
{
    // Only the number of vehicles is compared. A change to the other synthetic rows is not noticed
    // here, which is why the archive's name has to change with them.
    if (QFile::exists(path)) {
        bool complete = false;
        try {
            Tdm check;
            check.openArchive(path);
            complete = vehicleCount() == Vehicles;
            // Closed before the file may be removed below. An archive that fails to open ends in
            // the empty handler with complete still false, and is then built again.
            check.DataModuleDestroy();
        } catch (const DbError &) {
        }
        if (complete) {
            std::printf("vehicle_register archive reused\n");
            return true;
        }
        QFile::remove(path);
    }
    // Built under another name and renamed when complete: an interrupted build is not reused.
    const QString building = path + QStringLiteral(".building");
    QFile::remove(building);
    try {
        ArchiveCreator::create(building);
        Tdm builder;
        builder.openArchive(building);
        // Firebird then no longer waits for each page to reach the disk. A crash could damage the
        // file, but it would still carry the building name, which is deleted at the next start.
        builder.Database1().setForcedWrites(false);
        builder.LoadSettings();
        size_t rows = 0;
        const double ms = timedMs([&] {
            // The writer lives inside the timed function, so its statements are released before
            // DataModuleDestroy() closes the archive.
            FleetWriter w;
            for (int v = 1; v <= Vehicles; ++v)
                w.write(v);
            rows = w.activityRows;
        });
        std::printf("vehicle_register archive built_s %.1f\n", ms / 1000.0);
        std::printf("vehicle_register archive activity_changes %zu\n", rows);
        builder.DataModuleDestroy();
    } catch (const DbError &e) {
        std::printf("vehicle_register failed to build the archive: %s\n", qPrintable(e.message()));
        return false;
    }
    // QFile::rename() does not overwrite, so it relies on the old archive having been removed
    // above. The builder has closed the file by now.
    if (!QFile::rename(building, path)) {
        std::printf("vehicle_register failed to keep the archive at %s\n", qPrintable(path));
        return false;
    }
    return true;
}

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
