// The sample VU downloads imported into a fresh archive: every table holds what the decoder
// found (records that share a table's natural key count once), and a second import of the
// same file changes no VEHICLE_* count.

#include "core/Codec.h"
#include "StorageFixture.h"
#include "tacho/vu/VuObjects.h"

#include <map>
#include <set>
#include <string>
#include <tuple>

namespace {

// Row counts by table name, plus the earliest and latest activity change as Unix times. Zero in
// firstChange means that no change has been seen yet, so widen() must not let a zero time in.
struct Expected {
    std::map<std::string, int> rows;
    uint32_t firstChange = 0, lastChange = 0;
};

void widen(Expected &e, uint32_t t)
{
    // Zero and all ones stand for no time. An all-ones value would otherwise stay in lastChange
    // for good, since no 32-bit time exceeds it.
    if (t == 0 || t == 0xFFFFFFFFu)
        return;
    // Times 500, 300 and 900 in that order give firstChange 500, then 300, and lastChange 500,
    // then 900.
    if (e.firstChange == 0 || t < e.firstChange)
        e.firstChange = t;
    if (t > e.lastChange)
        e.lastChange = t;
}

// What the archive should hold after importing f alone, from the decoded records and the
// natural key of each table.
Expected expectedRows(const TTachoFile &f)
{
    Expected e;
    // Sets rather than counters, because records sharing a natural key end up as one row. These
    // five are keyed by time alone, so two places entered at the same second count once, even when
    // they come from different days.
    std::set<uint32_t> days, places, gnss, spcond, speed;
    std::set<std::tuple<uint32_t, int, int, int>> changes;
    std::set<std::tuple<uint32_t, QString, QString, QString, int, int, int, uint32_t, uint32_t, int>> iw;
    for (const auto &day : f.VuActivities) {
        days.insert(day->downloadedDayDate);
        for (const TCardActivityChangeInfo &a : day->vuActivityDailyData) {
            // The change time counts minutes from the start of the day: time_ 90 gives an instant
            // 5400 seconds after downloadedDayDate.
            const uint32_t instant = day->downloadedDayDate + 60u * a.time_;
            changes.insert({instant, a.slot, a.activity, a.cardStatus});
            widen(e, instant);
        }
        // Records with no withdrawal time are left out, since the import does not store a card
        // that is still inserted. Names enter the key in upper case, so records differing only in
        // letter case count once, and the manual input flag is no part of the key.
        for (const TVuCardIWRecord &r : day->vuCardIWData)
            if (r.cardWithdrawalTime != 0)
                iw.insert({day->downloadedDayDate, decodeName(r.cardHolderName.holderSurname).toUpper(),
                           decodeName(r.cardHolderName.holderFirstNames).toUpper(),
                           getCardNumberString(r.fullCardNumber.cardNumber), r.cardExpiryDate.year,
                           r.cardExpiryDate.month, r.cardExpiryDate.day, r.cardInsertionTime,
                           r.vehicleOdometerValueAtInsertion, r.cardSlotNumber});
        for (const auto &p : day->vuPlaceDailyWorkPeriodData)
            places.insert(p.entryTime);
        for (const auto &g : day->vuGNSSPlaceDailyWorkPeriodData)
            gnss.insert(g.timeStamp);
        for (const auto &s : day->vuSpecificConditionData)
            spcond.insert(s.entryTime);
    }
    std::set<std::tuple<int, uint32_t, uint32_t>> events, faults, overSpeed;
    std::set<std::pair<uint32_t, uint32_t>> adjustments;
    // Event and fault data, like speed and technical data, can be absent; their sets then stay
    // empty and the expected counts are zero.
    if (f.VuEventFault) {
        for (const auto &r : f.VuEventFault->vuEvents)
            events.insert({r.eventType, r.eventBeginTime, r.eventEndTime});
        for (const auto &r : f.VuEventFault->vuFaults)
            faults.insert({r.faultType, r.faultBeginTime, r.faultEndTime});
        for (const auto &r : f.VuEventFault->vuOverSpeedingEvents)
            overSpeed.insert({r.eventType, r.eventBeginTime, r.eventEndTime});
        for (const auto &r : f.VuEventFault->vuTimeAdjustments)
            adjustments.insert({r.oldTimeValue, r.newTimeValue});
    }
    if (f.VuDetailedSpeedData)
        for (const auto &b : f.VuDetailedSpeedData->vuDetailedSpeedBlocks)
            speed.insert(b.SpeedBlockBeginDate);
    std::set<std::pair<int, uint32_t>> controls;
    // Precondition: f was decoded with an overview, which is read here unconditionally.
    for (const auto &c : f.VuOverview->controlActivity)
        controls.insert({c.controlType, c.controlTime});
    const bool technical = bool(f.VuTechnicalData);

    // VEHICLE_COMPANY_LOCKS is 1 however many locks the overview lists, and VEHICLE_CALIBRATION is
    // at most 1 however many calibrations there are, because the import keeps one record of them.
    // The emptiness test on the calibrations runs only when technical data exist.
    e.rows = {{"VEHICLES", 1},
              {"VEHICLE_OVERVIEW", 1},
              {"VEHICLE_CARD_ACTIVITIES", int(days.size())},
              {"VEHICLE_ACT", int(changes.size())},
              {"VEHICLE_CARD_IW_DATA", int(iw.size())},
              {"VEHICLE_PLACES", int(places.size())},
              {"VEHICLE_GNSS", int(gnss.size())},
              {"VEHICLE_SPCOND", int(spcond.size())},
              {"VEHICLE_EVENTS", int(events.size())},
              {"VEHICLE_FAULTS", int(faults.size())},
              {"VEHICLE_OVER_SPEED", int(overSpeed.size())},
              {"VEHICLE_TIME_ADJUST", int(adjustments.size())},
              {"VEHICLE_SPEED", int(speed.size())},
              {"VEHICLE_CONTROL_ACTIVITY", int(controls.size())},
              {"VEHICLE_COMPANY_LOCKS", 1},
              {"VEHICLE_IDENTIFICATION", technical ? 1 : 0},
              {"VEHICLE_CALIBRATION", technical && !f.VuTechnicalData->vuCalibrations.empty() ? 1 : 0}};
    return e;
}

class VuSamples : public StorageTest {};

TEST_F(VuSamples, eachSampleImportsWhatTheDecoderFound)
{
    SKIP_WITHOUT_SAMPLES();
    const char *const files[] = {"anon_vu_000.DDD", "anon_vu_001.DDD", "anon_vu_003.DDD"};
    for (const char *name : files) {
        // Emptied for each sample, so that the counts below and the single DOWNLOAD_INFO row come
        // from this file alone.
        db().wipe();
        const QString path = samplesDir() + QStringLiteral("/vu/") + QLatin1String(name);
        auto f = decodeDownload(path);
        ASSERT_TRUE(f) << name;
        const Expected e = expectedRows(*f);
        // The samples hold every kind of record the table checks above can miss.
        EXPECT_GT(e.rows.at("VEHICLE_ACT"), 0) << name;
        EXPECT_GT(e.rows.at("VEHICLE_CARD_IW_DATA"), 0) << name;
        EXPECT_GT(e.rows.at("VEHICLE_SPEED"), 0) << name;

        ASSERT_TRUE(f->UpdateVehicleDB(TDateTime(), TACHO_SUCCESSFULL)) << name << " " << f->failureReason.toStdString();
        for (const auto &[table, n] : e.rows)
            EXPECT_EQ(db().count(QString::fromStdString(table)), n) << name << " " << table;

        auto q = db().tdm->creaQuery(QStringLiteral("SELECT DOWNLOAD_STATE, VU_ACT_BEGIN, VU_ACT_END, FNAME_DST, "
                                                    "DOWNLOAD_DATETIME FROM DOWNLOAD_INFO"));
        q->execute();
        ASSERT_TRUE(q->next()) << name;
        EXPECT_EQ(q->asInt64(0), TACHO_SUCCESSFULL) << name;
        // The recorded period runs from the earliest to the latest activity change collected by
        // widen(), not from one midnight to another.
        EXPECT_EQ(q->asDateTime(1), UnixToDateTime(e.firstChange)) << name;
        EXPECT_EQ(q->asDateTime(2), UnixToDateTime(e.lastChange)) << name;
        EXPECT_EQ(q->asDateTime(4), UnixToDateTime(f->VuOverview->currentDateTime)) << name;
        // Read before the next call of next(), which moves off the row and proves that there was
        // only one.
        const QString copy = q->asText(3);
        EXPECT_FALSE(q->next());
        EXPECT_EQ(copy, f->archivedCopy);
        EXPECT_TRUE(copy.startsWith(db().backupDir + QStringLiteral("/Veicoli/"))) << name;
        EXPECT_EQ(readWholeFile(copy), readWholeFile(path)) << name;

        // The same file once more: nothing added but its download record.
        auto again = decodeDownload(path);
        ASSERT_TRUE(again->UpdateVehicleDB(TDateTime(), TACHO_SUCCESSFULL)) << name;
        for (const auto &[table, n] : e.rows)
            EXPECT_EQ(db().count(QString::fromStdString(table)), n) << name << " again " << table;
        // Two download records share one archived copy: importing identical bytes again adds a
        // record but no file.
        EXPECT_EQ(db().count(QStringLiteral("DOWNLOAD_INFO")), 2) << name;
        EXPECT_EQ(db().backupFiles().size(), 1) << name;
    }
}

} // namespace
