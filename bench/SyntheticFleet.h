/*
 * Prepares the archive that the vehicle benchmarks read, so that building it stays out of what
 * they measure. ensureFleet is the way in: it opens a kept archive and accepts it when
 * vehicleCount finds the expected number, otherwise it creates one and lets a FleetWriter fill it,
 * one vehicle after another. The writer works through the global dm, so a Tdm must have its
 * archive open before the writer is made and until it is gone. Keys and names are computed from
 * the vehicle number, which is what ties the rows of the different tables together.
 */
#pragma once
// The synthetic fleet of the vehicle benchmarks: 200 vehicles, each with a year of VU data
// (about 7,000 activity changes over both slots, a card-activities row a day, card insertions,
// places, a download a month with its overview, a company lock and a calibration, and the
// events, faults, over-speeding and out-of-scope periods a vehicle unit keeps). Built once with
// bulk inserts and kept beside the program, so later runs measure at once (delete it to build
// it again).

#include "BenchSupport.h"
#include "archive/ArchiveCreator.h"
#include "archive/Tdm.h"

#include <QFile>

#include <cstdio>
#include <random>

namespace fleet {

// Also the test of completeness in ensureFleet: a kept archive with any other count is deleted and
// built again. The keys and names below leave room for 999 vehicles.
constexpr int Vehicles = 200;
// Bumped whenever the synthetic archive changes, so an old copy is not reused.
const char *const ArchiveName = "vehicle-fleet-200-v2.fdb";
// The last day of the synthetic year is the day before "today".
const TDateTime Today = TDateTime::fromDateTime(2024, 12, 31, 12, 0);
// 2024 is a leap year, so the 365 days from here end on 30 December, the day before Today.
const TDateTime FirstDay = TDateTime::fromDate(2024, 1, 1);

// Three digits with leading zeros keep the length fixed: vehicle 7 is BV007ZX.
inline QString vrnOf(int v) { return QStringLiteral("BV%1ZX").arg(v, 3, 10, QChar(u'0')); }
// 13 letters and 4 digits give the 17 characters of a real VIN: vehicle 7 is ZBENCHVEHICLE0007.
inline QString vinOf(int v) { return QStringLiteral("ZBENCHVEHICLE%1").arg(v, 4, 10, QChar(u'0')); }

// Writes whole vehicles through one set of statements, created once and bound again for each row.
// A parameter named twice in the SQL is bound once: :F fills both file names of a download, :C
// both driver cards of an event.
class FleetWriter {
public:
    // Needs the archive open, since every statement comes from dm.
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
              "DAILY_WP_COUNTRY) VALUES (:O, :CA, :VRN, :T, :K, 26)"))),
          m_event(dm->creaQuery(QStringLiteral(
              "INSERT INTO VEHICLE_EVENTS (VEHICLE_OVERVIEW_ID, VRN, EVENT_TYPE, BEGIN_TIME, END_TIME, CARD_NUMBER_DRIVER_BEGIN, "
              "CARD_NUMBER_DRIVER_END) VALUES (:O, :VRN, :K, :B, :E, :C, :C)"))),
          m_fault(dm->creaQuery(QStringLiteral(
              "INSERT INTO VEHICLE_FAULTS (VEHICLE_OVERVIEW_ID, VRN, FAULT_TYPE, BEGIN_TIME, END_TIME, CARD_NUMBER_DRIVER_BEGIN) "
              "VALUES (:O, :VRN, :K, :B, :E, :C)"))),
          m_overSpeed(dm->creaQuery(QStringLiteral(
              "INSERT INTO VEHICLE_OVER_SPEED (VEHICLE_OVERVIEW_ID, VRN, EVENT_TYPE, BEGIN_TIME, END_TIME, MAX_SPEED, AVERAGE_SPEED, "
              "CARD_NUMBER_DRIVER_BEGIN) VALUES (:O, :VRN, 7, :B, :E, :M, :A, :C)"))),
          m_condition(dm->creaQuery(QStringLiteral(
              "INSERT INTO VEHICLE_SPCOND (VEHICLE_OVERVIEW_ID, VRN, ENTRY_TIME, SPECIFIC_CONDITION_TYPE) VALUES (:O, :VRN, :T, :K)")))
    {
    }

    // Counted in act over all the vehicles written and both slots; ensureFleet reads it before the
    // writer goes out of scope.
    size_t activityRows = 0;

    // Writes everything for vehicle v and commits it. The keys derive from v, so a second call
    // with the same v would insert the same keys again.
    void write(int v)
    {
        // Seeded by the vehicle number alone, so a vehicle's data does not depend on which others
        // are written. One sequence of draws serves the whole vehicle: a draw added or moved
        // changes everything after it, which calls for a new ArchiveName.
        std::mt19937 rng(7000u + unsigned(v));
        auto uni = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
        const QString vrn = vrnOf(v), vin = vinOf(v);
        // Overviews are numbered v * 100 + month: vehicle 7 has 701 to 712, clear of vehicle 8's
        // 801.
        const int overviewBase = v * 100;
        // Downloads at the start of each month; the last one decides the due colour.
        TDateTime last;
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
            // The download covers the 30 days that end the day before it: one made on 3 March has
            // activity from 1 February to 2 March.
            m_download->setTimestamp(QStringLiteral("B"), when.addDays(-31)).setTimestamp(QStringLiteral("E"), when.addDays(-1));
            m_download->execute();
            // Ends as the December download, 26 to 30 days before Today. The change for every
            // seventh vehicle reaches only its VEHICLES row, as the download rows are already
            // written.
            last = when;
        }
        // Some vehicles were last downloaded long ago.
        if (v % 7 == 0)
            last = Today.addDays(-uni(80, 120));
        // The lock's key is the vehicle number because m_vehicle's single :ID fills both
        // VEHICLES_ID and VEHICLE_COMPANY_LOCKS_ID. Lock and calibration both belong to the
        // December overview, 712 for vehicle 7.
        m_lock->setInt(QStringLiteral("ID"), v).setInt(QStringLiteral("O"), overviewBase + 12);
        m_lock->setText(QStringLiteral("VRN"), vrn).setText(QStringLiteral("VIN"), vin);
        // Locked in 10 to 900 days before the year begins, so the lock is older than all the
        // activity.
        m_lock->setTimestamp(QStringLiteral("T"), FirstDay.addDays(-uni(10, 900)));
        m_lock->setText(QStringLiteral("C"), QStringLiteral("Trasporti %1 srl").arg(QChar(u'A' + v % 26)));
        m_lock->setText(QStringLiteral("N"), QStringLiteral("I%1").arg(100000 + v, 13, 10, QChar(u'0')));
        m_lock->execute();
        m_calibration->setInt(QStringLiteral("O"), overviewBase + 12);
        m_calibration->setText(QStringLiteral("VRN"), vrn).setText(QStringLiteral("VIN"), vin);
        m_calibration->setTimestamp(QStringLiteral("D"), Today.addDays(uni(30, 700)).date());
        m_calibration->execute();
        // Comes after the downloads because ULTIMO_DOWNLOAD takes the date they leave in last.
        m_vehicle->setInt(QStringLiteral("ID"), v);
        m_vehicle->setText(QStringLiteral("VIN"), vin).setText(QStringLiteral("VRN"), vrn);
        m_vehicle->setTimestamp(QStringLiteral("U"), last);
        // Every third vehicle has a null note, the others one of 17 line numbers: vehicle 20 gets
        // "Linea 3".
        if (v % 3 == 0)
            m_vehicle->setNull(QStringLiteral("O"));
        else
            m_vehicle->setText(QStringLiteral("O"), QStringLiteral("Linea %1").arg(v % 17));
        m_vehicle->execute();

        int km = 100000 + v * 1000;
        for (int d = 0; d < 365; ++d) {
            const TDateTime d0 = FirstDay.addDays(d);
            if (d0 >= Today.date())
                break;
            // A day belongs to the download of the following month: 15 March goes to overview 4.
            // December has no following download, so it shares overview 12 with November.
            const int o = overviewBase + std::min(12, d0.month() + 1);
            // Unique while the day index stays below 1000: vehicle 7 uses 7000 to 7364.
            const int ca = v * 1000 + d;
            m_day->setInt(QStringLiteral("ID"), ca).setInt(QStringLiteral("O"), o).setText(QStringLiteral("VRN"), vrn);
            // The odometer at midnight, before the day's distance is added at the end of the loop.
            m_day->setTimestamp(QStringLiteral("D"), d0).setInt(QStringLiteral("KM"), km);
            m_day->execute();
            // Both slots start the day with no card.
            act(ca, o, vrn, d0, 0, 1, 0, 0);
            // Slot 1 gets no further row that day and so stays empty; slot 0 changes to card
            // present with the first segment.
            act(ca, o, vrn, d0, 1, 1, 0, 0);
            // Counted from Sunday as 1, unlike the isoDayOfWeek of SyntheticDriver.h, where Sunday
            // is 7. A Sunday keeps its day row and the two rows without a card, and the odometer
            // does not move.
            if (d0.dayOfWeek() == 1) // Sunday: the vehicle stands
                continue;
            // Minutes from midnight: the shift starts between 04:30 and 07:00 and lasts 600 to 800
            // minutes, so it ends by 20:20 (420 + 800 = 1220).
            int t = uni(270, 420);
            const int end = std::min(t + uni(600, 800), 1430);
            iwAndPlaces(ca, o, vrn, d0, t, end, v);
            recorded(o, vrn, d0, t, end, v, uni);
            while (t < end) {
                const int r = uni(0, 99);
                // 55% driving, 25% work, 10% availability and 10% rest, the same shares as in
                // YearBuilder.
                act(ca, o, vrn, d0, 0, 0, r < 55 ? 3 : r < 80 ? 2 : r < 90 ? 1 : 0, t);
                t += uni(5, 60);
            }
            // The card leaves slot 0 when the last segment is over, which can be up to 59 minutes
            // after end.
            act(ca, o, vrn, d0, 0, 1, 0, std::min(t, 1439));
            km += uni(150, 650);
        }
        // One commit a vehicle; the retaining kind keeps the transaction going for the next one.
        dm->Transaction1().commitRetaining();
    }

private:
    // Adds one activity change. The minute is stored twice, as T and within FULL_DATE: minute 390
    // gives T 390 and 06:30. A p of 1 means no card in the slot.
    void act(int ca, int o, const QString &vrn, TDateTime d0, int slot, int p, int a, int minute)
    {
        m_act->setInt(QStringLiteral("CA"), ca).setInt(QStringLiteral("O"), o).setText(QStringLiteral("VRN"), vrn);
        m_act->setTimestamp(QStringLiteral("F"), d0.addSecs(int64_t(minute) * 60));
        m_act->setInt(QStringLiteral("S"), slot).setInt(QStringLiteral("P"), p).setInt(QStringLiteral("A"), a);
        m_act->setInt(QStringLiteral("T"), minute).setDate(QStringLiteral("D"), d0);
        m_act->execute();
        ++activityRows;
    }

    void iwAndPlaces(int ca, int o, const QString &vrn, TDateTime d0, int begin, int end, int v)
    {
        m_iw->setInt(QStringLiteral("O"), o).setInt(QStringLiteral("CA"), ca).setText(QStringLiteral("VRN"), vrn);
        m_iw->setText(QStringLiteral("N"), QStringLiteral("MEZZO %1").arg(v));
        m_iw->setText(QStringLiteral("C"), QStringLiteral("I%1").arg(200000 + v, 15, 10, QChar(u'0')));
        // In two minutes before the shift, out one minute after it: a shift from 06:30 to 18:00
        // has the card in from 06:28 to 18:01.
        m_iw->setTimestamp(QStringLiteral("I"), d0.addSecs(int64_t(begin) * 60 - 120));
        m_iw->setTimestamp(QStringLiteral("W"), d0.addSecs(int64_t(end) * 60 + 60));
        m_iw->execute();
        for (int k : {begin, end}) {
            m_place->setInt(QStringLiteral("O"), o).setInt(QStringLiteral("CA"), ca).setText(QStringLiteral("VRN"), vrn);
            m_place->setTimestamp(QStringLiteral("T"), d0.addSecs(int64_t(k) * 60));
            // Begin and end are told apart by value, which works because a shift lasts at least
            // 600 minutes.
            m_place->setInt(QStringLiteral("K"), k == begin ? 0 : 1);
            m_place->execute();
        }
    }

    // What the vehicle unit keeps of a working day: now and then an event (card insertions while
    // driving, time overlaps, power interruptions ...), a fault, an over-speeding; an out-of-scope
    // period of one to three hours about once a month.
    template <class Uni>
    void recorded(int o, const QString &vrn, TDateTime d0, int begin, int end, int v, Uni &uni)
    {
        // Must be built like the card number in iwAndPlaces, so that the records name the driver
        // whose card was inserted: I000000000200007 for vehicle 7.
        const QString card = QStringLiteral("I%1").arg(200000 + v, 15, 10, QChar(u'0'));
        const auto at = [&](int minute) { return d0.addSecs(int64_t(minute) * 60); };
        // The draws that pick from these two tables, uni(0, 9) and uni(0, 4), must follow their
        // lengths.
        static const int eventTypes[] = {1, 3, 5, 6, 8, 9, 10, 12, 18, 35};
        static const int faultTypes[] = {49, 50, 53, 60, 64};
        // With 313 working days, 40% comes to about 125 events a vehicle, 6% to 19 faults and 12%
        // to 38 over-speedings. Each start is drawn far enough before end for the longest duration
        // to fit in the shift.
        if (uni(0, 99) < 40) {
            const int m = uni(begin, end - 5);
            m_event->setInt(QStringLiteral("O"), o).setText(QStringLiteral("VRN"), vrn).setInt(QStringLiteral("K"), eventTypes[uni(0, 9)]);
            m_event->setTimestamp(QStringLiteral("B"), at(m)).setTimestamp(QStringLiteral("E"), at(m + uni(0, 5)));
            m_event->setText(QStringLiteral("C"), card);
            m_event->execute();
        }
        if (uni(0, 99) < 6) {
            const int m = uni(begin, end - 30);
            m_fault->setInt(QStringLiteral("O"), o).setText(QStringLiteral("VRN"), vrn).setInt(QStringLiteral("K"), faultTypes[uni(0, 4)]);
            m_fault->setTimestamp(QStringLiteral("B"), at(m)).setTimestamp(QStringLiteral("E"), at(m + uni(1, 30)));
            m_fault->setText(QStringLiteral("C"), card);
            m_fault->execute();
        }
        if (uni(0, 99) < 12) {
            const int m = uni(begin, end - 10);
            m_overSpeed->setInt(QStringLiteral("O"), o).setText(QStringLiteral("VRN"), vrn);
            m_overSpeed->setTimestamp(QStringLiteral("B"), at(m)).setTimestamp(QStringLiteral("E"), at(m + uni(1, 10)));
            m_overSpeed->setInt(QStringLiteral("M"), uni(92, 110)).setInt(QStringLiteral("A"), uni(91, 95));
            m_overSpeed->setText(QStringLiteral("C"), card);
            m_overSpeed->execute();
        }
        if (uni(0, 29) == 0 && end - begin > 200) {
            // The latest start, end - 190, plus the longest period, 180 minutes, still closes ten
            // minutes before the shift ends.
            const int m = uni(begin + 10, end - 190);
            // Type 1 opens the period and type 2 closes it, as in YearBuilder.
            for (const auto &[minute, kind] : {std::pair{m, 1}, std::pair{m + uni(60, 180), 2}}) {
                m_condition->setInt(QStringLiteral("O"), o).setText(QStringLiteral("VRN"), vrn);
                m_condition->setTimestamp(QStringLiteral("T"), at(minute)).setInt(QStringLiteral("K"), kind);
                m_condition->execute();
            }
        }
    }

    // Every use binds all the named parameters before executing, so no value of the previous row
    // is carried over.
    std::unique_ptr<Statement> m_vehicle, m_lock, m_calibration, m_overview, m_download, m_day, m_act, m_iw, m_place;
    std::unique_ptr<Statement> m_event, m_fault, m_overSpeed, m_condition;
};

// The number of vehicles in the open archive, or -1 when the query fails, a value that never
// equals Vehicles: an archive without the table counts as incomplete.
inline int vehicleCount()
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
inline bool ensureFleet(const QString &path)
{
    // Only the number of vehicles is checked, not their data, so changed contents are noticed only
    // through a new ArchiveName. An archive that cannot be opened is treated as incomplete.
    if (QFile::exists(path)) {
        bool complete = false;
        try {
            Tdm check;
            check.openArchive(path);
            complete = vehicleCount() == Vehicles;
            check.DataModuleDestroy();
        } catch (const DbError &) {
        }
        if (complete) {
            std::printf("vehicle_fleet archive reused\n");
            return true;
        }
        // By now check has gone out of scope, so the archive is no longer held open by it.
        QFile::remove(path);
    }
    // Built under another name and renamed when complete: an interrupted build is not reused.
    const QString building = path + QStringLiteral(".building");
    QFile::remove(building);
    try {
        ArchiveCreator::create(building);
        Tdm builder;
        builder.openArchive(building);
        // Without forced writes the inserts need not wait for the disk. A crash may leave the file
        // damaged, but it still has its building name and is thrown away at the next start.
        builder.Database1().setForcedWrites(false);
        builder.LoadSettings();
        size_t rows = 0;
        // The writer lives inside the timed function so that its statements are released before
        // DataModuleDestroy. Creating and opening the archive are not part of the time.
        const double ms = timedMs([&] {
            FleetWriter w;
            for (int v = 1; v <= Vehicles; ++v)
                w.write(v);
            rows = w.activityRows;
        });
        std::printf("vehicle_fleet archive built_s %.1f\n", ms / 1000.0);
        std::printf("vehicle_fleet archive activity_changes %zu\n", rows);
        builder.DataModuleDestroy();
    } catch (const DbError &e) {
        std::printf("vehicle_fleet failed to build the archive: %s\n", qPrintable(e.message()));
        return false;
    }
    // QFile::rename does not overwrite, so it relies on the old archive having been removed above.
    // If it fails, the building file stays until the next call deletes it and builds again.
    if (!QFile::rename(building, path)) {
        std::printf("vehicle_fleet failed to keep the archive at %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace fleet
