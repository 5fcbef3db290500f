// VU storage of the downloaded days: per day its VEHICLE_CARD_ACTIVITIES row, then the
// activity changes (through ins_up_vehicle_act), card insertions, places, GNSS positions and
// specific conditions under that row. The rows of all days are gathered per table and written
// together, only those new or changed (RowWriter).

#include "storage/VuStorage.h"

#include "tacho/TTachoFile.h"
#include "archive/Tdm.h"
#include "tacho/vu/VuObjects.h"
#include "storage/StoredRows.h"

#include <memory>

using namespace VuStore;

namespace {
// Used both as the parameter names in the statements below and, for kVrn, as the owner column of
// each RowWriter::write() here. A changed name must be changed in the SQL and key lists too.
const QString kOverview = QStringLiteral("VEHICLE_OVERVIEW_ID");
const QString kDayId = QStringLiteral("VEHICLE_CARD_ACTIVITIES_ID");
const QString kVrn = QStringLiteral("VRN");

// A card's expiry date; a date the card does not hold (zeros, bad BCD) is stored as null.
template <class Target>
void bindExpiry(Target &q, const QString &name, const TDatef &d)
{
    // The order of the tests matters: daysInMonth() is reached only with a month from 1 to 12. 31
    // April fails because April has 30 days, and is stored as null. The null takes part in the key
    // of VEHICLE_CARD_IW_DATA, where MATCHING treats two nulls as equal, so an insertion without a
    // valid expiry date still finds its stored row.
    if (d.year > 0 && d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= TDateTime::daysInMonth(d.year, d.month))
        q.setTimestamp(name, TDateTime::fromDate(d.year, d.month, d.day));
    else
        q.setNull(name);
}
// The statement of each table of the days, with the natural key it matches on.
struct DayTable {
    const char *table;
    const char *sql;
    // Column names split at each comma and not trimmed, so the list must hold no spaces. It has to
    // name the same columns as the MATCHING list of sql, otherwise rows are compared under another
    // key than the one the statement uses.
    const char *key;
    // The range column given to RowWriter::write(). In each table below it is also a key column,
    // as is VRN, so the stored rows read for comparison include every row a key could match.
    const char *range;
    bool keyOnly;
};

// C, T, SHORT_DATE and the two ids are outside the key. A change that differs from a stored one
// only in these is not sent, as the procedure would leave the stored row alone anyway.
const DayTable activityTable = {
    "VEHICLE_ACT",
    "EXECUTE PROCEDURE \"ins_up_vehicle_act\" (:VEHICLE_CARD_ACTIVITIES_ID, :VEHICLE_OVERVIEW_ID, :VRN, :FULL_DATE, "
    ":S, :C, :P, :A, :T, :SHORT_DATE)",
    // the procedure leaves a stored change of the same VRN, instant, slot, activity and card status
    "VRN,FULL_DATE,S,A,P", "FULL_DATE", true};

// The withdrawal time and odometer, the previous vehicle and the manual input flag are outside the
// key, so an insertion that comes again with other values for them updates its row. The overview
// id is outside it too, while the day id is part of it.
const DayTable iwTable = {
    "VEHICLE_CARD_IW_DATA",
    "UPDATE OR INSERT INTO VEHICLE_CARD_IW_DATA (VEHICLE_OVERVIEW_ID, VEHICLE_CARD_ACTIVITIES_ID, VRN, "
    "HOLDER_SURNAME, HOLDER_FIRST_NAME, FULL_CARD_NUMBER, CARD_EXPIRY_DATE, CARD_INSERTION_TIME, "
    "ODOMETER_AT_INSERTION, CARD_SLOT_NUMBER, CARD_WITHDRAWAL_TIME, ODOMETER_AT_WITHDRAWAL, "
    "PREV_VREGISTRATION_NATION, PREV_VREGISTRATION_NUMBER, PREV_CARD_WITHDRAWAL_TIME, MANUAL_INPUT_FLAG, "
    "FCN_TYPE, FCN_IMS) VALUES (:VEHICLE_OVERVIEW_ID, :VEHICLE_CARD_ACTIVITIES_ID, :VRN, :HOLDER_SURNAME, "
    ":HOLDER_FIRST_NAME, :FULL_CARD_NUMBER, :CARD_EXPIRY_DATE, :CARD_INSERTION_TIME, :ODOMETER_AT_INSERTION, "
    ":CARD_SLOT_NUMBER, :CARD_WITHDRAWAL_TIME, :ODOMETER_AT_WITHDRAWAL, :PREV_VREGISTRATION_NATION, "
    ":PREV_VREGISTRATION_NUMBER, :PREV_CARD_WITHDRAWAL_TIME, :MANUAL_INPUT_FLAG, :FCN_TYPE, :FCN_IMS) "
    "MATCHING (VEHICLE_CARD_ACTIVITIES_ID, VRN, HOLDER_SURNAME, HOLDER_FIRST_NAME, FULL_CARD_NUMBER, "
    "CARD_EXPIRY_DATE, CARD_INSERTION_TIME, ODOMETER_AT_INSERTION, CARD_SLOT_NUMBER)",
    "VEHICLE_CARD_ACTIVITIES_ID,VRN,HOLDER_SURNAME,HOLDER_FIRST_NAME,FULL_CARD_NUMBER,CARD_EXPIRY_DATE,"
    "CARD_INSERTION_TIME,ODOMETER_AT_INSERTION,CARD_SLOT_NUMBER",
    "CARD_INSERTION_TIME", false};

// The key is the vehicle and the second of the entry, nothing else: a different place type,
// country, odometer value or card at the same time replaces the values of the stored row.
const DayTable placeTable = {
    "VEHICLE_PLACES",
    "UPDATE OR INSERT INTO VEHICLE_PLACES (VEHICLE_OVERVIEW_ID, VEHICLE_CARD_ACTIVITIES_ID, VRN, ENTRY_TIME, "
    "DAILY_WP_ID, DAILY_WP_COUNTRY, DAILY_WP_REGION, VEHICLE_ODOMETER_VALUE, FULL_CARD_NUMBER, FCN_TYPE, "
    "FCN_IMS, LATITUDE, LONGITUDE) VALUES (:VEHICLE_OVERVIEW_ID, :VEHICLE_CARD_ACTIVITIES_ID, :VRN, "
    ":ENTRY_TIME, :DAILY_WP_ID, :DAILY_WP_COUNTRY, :DAILY_WP_REGION, :VEHICLE_ODOMETER_VALUE, "
    ":FULL_CARD_NUMBER, :FCN_TYPE, :FCN_IMS, :LATITUDE, :LONGITUDE) MATCHING (VRN, ENTRY_TIME)",
    "VRN,ENTRY_TIME", "ENTRY_TIME", false};

// ENTRY_TIME is the time of the record and part of the key. GNSS_TIME is the time inside the
// position itself and only a stored value.
const DayTable gnssTable = {
    "VEHICLE_GNSS",
    "UPDATE OR INSERT INTO VEHICLE_GNSS (VEHICLE_OVERVIEW_ID, VEHICLE_CARD_ACTIVITIES_ID, VRN, ENTRY_TIME, "
    "FULL_CARD_NUMBER1, FCN_TYPE1, FCN_IMS1, FULL_CARD_NUMBER2, FCN_TYPE2, FCN_IMS2, GNSS_TIME, GNSS_ACC, "
    "LATITUDE, LONGITUDE, VEHICLE_ODOMETER_VALUE) VALUES (:VEHICLE_OVERVIEW_ID, :VEHICLE_CARD_ACTIVITIES_ID, "
    ":VRN, :ENTRY_TIME, :FULL_CARD_NUMBER1, :FCN_TYPE1, :FCN_IMS1, :FULL_CARD_NUMBER2, :FCN_TYPE2, :FCN_IMS2, "
    ":GNSS_TIME, :GNSS_ACC, :LATITUDE, :LONGITUDE, :VEHICLE_ODOMETER_VALUE) MATCHING (VRN, ENTRY_TIME)",
    "VRN,ENTRY_TIME", "ENTRY_TIME", false};

// The condition type is not in the key, so another type at the same vehicle and time updates the
// row instead of adding one.
const DayTable conditionTable = {
    "VEHICLE_SPCOND",
    "UPDATE OR INSERT INTO VEHICLE_SPCOND (VEHICLE_OVERVIEW_ID, VEHICLE_CARD_ACTIVITIES_ID, VRN, ENTRY_TIME, "
    "SPECIFIC_CONDITION_TYPE) VALUES (:VEHICLE_OVERVIEW_ID, :VEHICLE_CARD_ACTIVITIES_ID, :VRN, :ENTRY_TIME, "
    ":SPECIFIC_CONDITION_TYPE) MATCHING (VRN, ENTRY_TIME)",
    "VRN,ENTRY_TIME", "ENTRY_TIME", false};

// The table description is only read here, but VuDayRows::of() recognises it by its address, so
// the constants above must be passed by reference and never as copies.
std::unique_ptr<RowWriter> makeWriter(const DayTable &t)
{
    return std::make_unique<RowWriter>(QLatin1String(t.table), QLatin1String(t.sql),
                                       QString::fromLatin1(t.key).split(u','), t.keyOnly);
}

// The writers of the days' tables, made when a table gets its first row.
struct VuDayRows {
    struct Entry {
        const DayTable *table;
        // Put before the error text when the final write of this table fails, since by then no day
        // step is running to name it.
        const char *step;
        // Null until of() is first asked for this table, and owned here, so it lives until the
        // gathered rows go out of scope.
        std::unique_ptr<RowWriter> writer;
    };
    // The order here is the order in which UpdateVehicleActivities writes the tables, the same as
    // that of its day steps. A new day table needs an entry here, or of() throws for it.
    Entry tables[5] = {{&activityTable, "Vehicle Activity Daily Data", nullptr},
                       {&iwTable, "Vehicle Card IW Data", nullptr},
                       {&placeTable, "Vehicle Place Daily Work Period Data", nullptr},
                       {&gnssTable, "Vehicle GNSS Place Daily Work Period Data", nullptr},
                       {&conditionTable, "Vehicle Specific Condition Data", nullptr}};

    // Gives the same writer for a table on each call, so the rows of later days are added behind
    // those of earlier ones. An unlisted table throws a logic_error, which step() turns into a
    // false result because the day steps call this inside it.
    RowWriter &of(const DayTable &t)
    {
        for (Entry &e : tables)
            if (e.table == &t) {
                if (!e.writer)
                    e.writer = makeWriter(t);
                return *e.writer;
            }
        throw std::logic_error("unknown day table");
    }
};

// The rows being gathered over the days by UpdateVehicleActivities, and the file they belong
// to (one file is stored at a time, on the program's thread); outside it each day's step
// writes its own rows.
struct Gathering {
    // Only compared with the asking file, never used to reach it.
    const TTachoFile *file = nullptr;
    VuDayRows *rows = nullptr;
} gathering;

// Sets the gathering for a scope and clears it when the scope ends, however it ends.
struct GatheringScope {
    // The rows must outlive the scope, as only their address is kept. Scopes are not to be nested:
    // the end of one clears the gathering and does not bring back an earlier one.
    GatheringScope(const TTachoFile *file, VuDayRows *rows) { gathering = {file, rows}; }
    ~GatheringScope() { gathering = {}; }
};

// Null means the caller has to write its own rows. That is the answer for any other file and,
// since a cleared gathering holds a null file, for every file outside a GatheringScope.
VuDayRows *gatheredRows(const TTachoFile *file) { return gathering.file == file ? gathering.rows : nullptr; }

// Runs a day step's rows: into the rows gathered over the days when there are, else into a
// writer of its own that writes them at once.
template <class Fn>
void dayRows(VuDayRows *gathered, const DayTable &t, Fn &&fill)
{
    // While gathering, fill only adds rows, so an error of the later comparison or write does not
    // show up in the day step but in the final loop of UpdateVehicleActivities. With
    // StoredRows::writeEveryRow() on, add() writes at once and the step itself fails.
    if (gathered) {
        fill(gathered->of(t));
        return;
    }
    // This writer ends with the call, so its rows must be written before returning. The write runs
    // inside the caller's step(), which reports its errors.
    auto own = makeWriter(t);
    fill(*own);
    own->write(kVrn, QLatin1String(t.range));
}
} // namespace

// Each day's own row is written at once because the detail rows need its id; the detail rows are
// gathered and written after the last day. A failure on the way returns false, and rows gathered
// but not yet written are dropped.
bool TTachoFile::UpdateVehicleActivities(int overviewId, const QString &vrn)
{
    // Declared before the scope so that it is destroyed after it: the gathering is cleared while
    // the rows it points to still exist, on the early returns as well.
    VuDayRows rows;
    GatheringScope scope(this, &rows);
    for (const auto &day : VuActivities) {
        int dayId = 0;
        if (!UpdateVehicleCardActivities(*day, overviewId, dayId, vrn))
            return false;
        // The step also succeeds when its select finds no row, leaving the id at 0. Without this
        // test the detail rows would be stored under a day that does not exist.
        if (dayId <= 0) {
            failureReason = QStringLiteral("Vehicle Card Activities: giorno non trovato in archivio");
            return false;
        }
        // Evaluation stops at the first step that fails, so failureReason keeps the text of that
        // step.
        if (!UpdateVehicleActivityDaily(*day, overviewId, vrn, dayId) || !UpdateVehicleIWData(*day, overviewId, vrn, dayId) ||
            !UpdateVehiclePlaceDaily(*day, overviewId, vrn, dayId) || !UpdateVehicleGNSSRecord(*day, overviewId, vrn, dayId) ||
            !UpdateVehicleSpecificConditions(*day, overviewId, vrn, dayId))
            return false;
    }
    // Each day's step showed its name already: a failure here is told under it, quietly.
    for (VuDayRows::Entry &e : rows.tables) {
        // No day had records for this table. A writer can also exist without rows, when every
        // insertion of the days was skipped for its missing withdrawal time.
        if (!e.writer)
            continue;
        try {
            // All gathered rows carry the same vrn, so one owner value covers them. The range runs
            // over all days: with days from 1 to 28 March, the stored rows between the first and
            // last time of that span are read in one query.
            e.writer->write(kVrn, QLatin1String(e.table->range));
        } catch (const std::exception &ex) {
            failureReason = QString::fromLatin1(e.step) + QStringLiteral(": ") + failureText(ex);
            return false;
        }
    }
    return true;
}

bool TTachoFile::UpdateVehicleCardActivities(const TVehicle_Activities &day, int overviewId,
                                             int &VehicleCardActivitiesId, const QString &vrn)
{
    // Cleared before the step, so that the caller never sees an old id after an error or an empty
    // select.
    VehicleCardActivitiesId = 0;
    return step("Attività giornaliere", failureReason, [&] {
        // A day downloaded before is matched by vehicle and date and updated. Its row then carries
        // the current overview id, which the select below relies on to find it.
        auto q = dm->cachedQuery(QStringLiteral(
            "UPDATE OR INSERT INTO VEHICLE_CARD_ACTIVITIES (VEHICLE_OVERVIEW_ID, VRN, ACTIVITY_DATE, "
            "ODOMETR_VALUE_AT_MIDNIGHT) VALUES (:VEHICLE_OVERVIEW_ID, :VRN, :ACTIVITY_DATE, "
            ":ODOMETR_VALUE_AT_MIDNIGHT) MATCHING (VRN, ACTIVITY_DATE)"));
        q->setInt(kOverview, overviewId).setText(kVrn, vrn);
        bindTime(*q, QStringLiteral("ACTIVITY_DATE"), day.downloadedDayDate);
        q->setInt(QStringLiteral("ODOMETR_VALUE_AT_MIDNIGHT"), day.odoMeterValueMidnight);
        q->execute();

        auto sel = dm->cachedQuery(QStringLiteral(
            "SELECT FIRST 1 VEHICLE_CARD_ACTIVITIES_ID FROM VEHICLE_CARD_ACTIVITIES "
            "WHERE VEHICLE_OVERVIEW_ID = :VEHICLE_OVERVIEW_ID AND ACTIVITY_DATE = :ACTIVITY_DATE"));
        sel->setInt(kOverview, overviewId);
        // Bound by the same helper from the same value as in the write above, so the two
        // date-times are equal.
        bindTime(*sel, QStringLiteral("ACTIVITY_DATE"), day.downloadedDayDate);
        sel->execute();
        if (sel->next())
            VehicleCardActivitiesId = int(sel->asInt64(0));
    });
}

bool TTachoFile::UpdateVehicleActivityDaily(const TVehicle_Activities &day, int overviewId, const QString &vrn,
                                            int vcaId)
{
    return step("Attività dei lettori", failureReason, [&] {
        // Leaves before dayRows(), so no writer is made for a table without records; the step
        // still counts as successful.
        if (day.vuActivityDailyData.empty())
            return;
        dayRows(gatheredRows(this), activityTable, [&](RowWriter &q) {
            const TDateTime dayDate = UnixToDateTime(day.downloadedDayDate);
            // Set once per day, as values stay set from row to row. They must be set again for
            // each day because the gathered writer still holds those of the day before.
            q.setInt(kDayId, vcaId).setInt(kOverview, overviewId);
            q.setText(kVrn, vrn).setDate(QStringLiteral("SHORT_DATE"), dayDate);
            for (const TCardActivityChangeInfo &a : day.vuActivityDailyData) {
                // The change is given in minutes from the start of the day. With a day date of
                // 1700006400 and time_ 495 (08:15), the instant is 1700006400 + 29700 =
                // 1700036100.
                const uint32_t instant = day.downloadedDayDate + 60u * a.time_;
                q.setTimestamp(QStringLiteral("FULL_DATE"), UnixToDateTime(instant));
                // S, P and A belong to the key together with FULL_DATE, so changes of both slots
                // in the same minute stay separate rows.
                q.setInt(QStringLiteral("S"), a.slot).setInt(QStringLiteral("C"), a.drivingStatus);
                q.setInt(QStringLiteral("P"), a.cardStatus).setInt(QStringLiteral("A"), a.activity);
                q.setInt(QStringLiteral("T"), a.time_);
                q.add();
                // Called as each row is taken, which while gathering is before the row reaches the
                // archive.
                UpdateActivityDataInfo(1, instant);
            }
        });
    });
}

bool TTachoFile::UpdateVehicleIWData(const TVehicle_Activities &day, int overviewId, const QString &vrn, int vcaId)
{
    return step("Inserimenti ed estrazioni delle carte", failureReason, [&] {
        if (day.vuCardIWData.empty())
            return;
        // An insertion recorded again by a later download of the same days is the same row,
        // whichever overview brought it.
        dayRows(gatheredRows(this), iwTable, [&](RowWriter &q) {
            q.setInt(kOverview, overviewId).setInt(kDayId, vcaId).setText(kVrn, vrn);
            for (const TVuCardIWRecord &r : day.vuCardIWData) {
                // A record without a withdrawal time is not stored at all. The test comes before
                // any value is set, so the skipped record leaves nothing behind in the writer.
                if (r.cardWithdrawalTime == 0)
                    continue;
                // Both names are key columns, so their text must be formed the same way on every
                // import; a change in the conversion would make known insertions look new. Only a
                // to z change: "Müller" becomes "MüLLER".
                q.setText(QStringLiteral("HOLDER_SURNAME"), upperAsciiLetters(nameText(r.cardHolderName.holderSurname)));
                q.setText(QStringLiteral("HOLDER_FIRST_NAME"),
                           upperAsciiLetters(nameText(r.cardHolderName.holderFirstNames)));
                // Of the three columns only the card number is part of the key; type and issuing
                // state are compared as values.
                bindCard(q, QStringLiteral("FULL_CARD_NUMBER"), QStringLiteral("FCN_TYPE"), QStringLiteral("FCN_IMS"),
                         r.fullCardNumber);
                bindExpiry(q, QStringLiteral("CARD_EXPIRY_DATE"), r.cardExpiryDate);
                bindTime(q, QStringLiteral("CARD_INSERTION_TIME"), r.cardInsertionTime);
                q.setInt(QStringLiteral("ODOMETER_AT_INSERTION"), r.vehicleOdometerValueAtInsertion);
                q.setInt(QStringLiteral("CARD_SLOT_NUMBER"), r.cardSlotNumber);
                bindTime(q, QStringLiteral("CARD_WITHDRAWAL_TIME"), r.cardWithdrawalTime);
                q.setInt(QStringLiteral("ODOMETER_AT_WITHDRAWAL"), r.vehicleOdometerValueAtWithdrawal);
                const TVehicleRegistrationIdentification &prev = r.previousVehicleInfo.vehicleRegistrationIdentification;
                q.setInt(QStringLiteral("PREV_VREGISTRATION_NATION"), prev.vehicleRegistrationNation);
                q.setText(QStringLiteral("PREV_VREGISTRATION_NUMBER"), vrnText(prev));
                bindTime(q, QStringLiteral("PREV_CARD_WITHDRAWAL_TIME"), r.previousVehicleInfo.cardWithdrawalTime);
                q.setInt(QStringLiteral("MANUAL_INPUT_FLAG"), r.manualInputFlag);
                q.add();
            }
        });
    });
}

bool TTachoFile::UpdateVehiclePlaceDaily(const TVehicle_Activities &day, int overviewId, const QString &vrn, int vcaId)
{
    return step("Luoghi", failureReason, [&] {
        if (day.vuPlaceDailyWorkPeriodData.empty())
            return;
        dayRows(gatheredRows(this), placeTable, [&](RowWriter &q) {
            q.setInt(kOverview, overviewId).setInt(kDayId, vcaId).setText(kVrn, vrn);
            for (const TVuPlaceDailyWorkPeriodRecord &p : day.vuPlaceDailyWorkPeriodData) {
                // The only key value that changes from row to row here; the vehicle was set above.
                bindTime(q, QStringLiteral("ENTRY_TIME"), p.entryTime);
                q.setInt(QStringLiteral("DAILY_WP_ID"), p.entryTypeDailyWorkPeriod);
                q.setInt(QStringLiteral("DAILY_WP_COUNTRY"), p.dailyWorkPeriodCountry);
                q.setInt(QStringLiteral("DAILY_WP_REGION"), p.dailyWorkPeriodRegion);
                q.setInt(QStringLiteral("VEHICLE_ODOMETER_VALUE"), p.vehicleOdometerValue);
                bindCard(q, QStringLiteral("FULL_CARD_NUMBER"), QStringLiteral("FCN_TYPE"), QStringLiteral("FCN_IMS"),
                         p.fullCardNumber);
                const TGnssRecord &g = p.entryGNSSPlaceRecord;
                q.setInt(QStringLiteral("LATITUDE"), g.latitude != 0 ? g.latitude : 0);
                // Latitude decides for both columns: latitude 0 with longitude 9110 is stored as 0
                // and 0, while latitude 45279 keeps longitude 9110.
                q.setInt(QStringLiteral("LONGITUDE"), g.latitude != 0 ? g.longitude : 0);
                q.add();
            }
        });
    });
}

bool TTachoFile::UpdateVehicleGNSSRecord(const TVehicle_Activities &day, int overviewId, const QString &vrn, int vcaId)
{
    return step("Posizioni GNSS", failureReason, [&] {
        if (day.vuGNSSPlaceDailyWorkPeriodData.empty())
            return;
        dayRows(gatheredRows(this), gnssTable, [&](RowWriter &q) {
            q.setInt(kOverview, overviewId).setInt(kDayId, vcaId).setText(kVrn, vrn);
            for (const TVuGNSSCDRecord &g : day.vuGNSSPlaceDailyWorkPeriodData) {
                bindTime(q, QStringLiteral("ENTRY_TIME"), g.timeStamp);
                // Both cards go into the one row of this time, each with its own three columns,
                // and neither is part of the key.
                bindCard(q, QStringLiteral("FULL_CARD_NUMBER1"), QStringLiteral("FCN_TYPE1"), QStringLiteral("FCN_IMS1"),
                         g.cardNumberAndGenDriverSlot);
                bindCard(q, QStringLiteral("FULL_CARD_NUMBER2"), QStringLiteral("FCN_TYPE2"), QStringLiteral("FCN_IMS2"),
                         g.cardNumberAndGenCodriverSlot);
                bindTime(q, QStringLiteral("GNSS_TIME"), g.gnssPlaceRecord.timeStamp);
                q.setInt(QStringLiteral("GNSS_ACC"), g.gnssPlaceRecord.gnssAccuracy);
                // Stored as recorded, without the test on latitude 0 that the places have.
                q.setInt(QStringLiteral("LATITUDE"), g.gnssPlaceRecord.latitude);
                q.setInt(QStringLiteral("LONGITUDE"), g.gnssPlaceRecord.longitude);
                q.setInt(QStringLiteral("VEHICLE_ODOMETER_VALUE"), g.vehicleOdometerValue);
                q.add();
            }
        });
    });
}

bool TTachoFile::UpdateVehicleSpecificConditions(const TVehicle_Activities &day, int overviewId, const QString &vrn,
                                                 int vcaId)
{
    return step("Condizioni particolari", failureReason, [&] {
        if (day.vuSpecificConditionData.empty())
            return;
        dayRows(gatheredRows(this), conditionTable, [&](RowWriter &q) {
            // The day id is a plain value in this table, not a key column as for the card
            // insertions, so a stored condition is found by vehicle and time alone.
            q.setInt(kOverview, overviewId).setInt(kDayId, vcaId).setText(kVrn, vrn);
            for (const TSpecificConditionRecord &s : day.vuSpecificConditionData) {
                bindTime(q, QStringLiteral("ENTRY_TIME"), s.entryTime);
                q.setInt(QStringLiteral("SPECIFIC_CONDITION_TYPE"), s.SpecificConditionType);
                q.add();
            }
        });
    });
}
