// The anonymised sample downloads against the values another decoder found in them
// (golden/anon_vu_*/, one JSON file per transfer).

#include "core/Codec.h"
#include "tacho/TTachoFile.h"
#include "TestSupport.h"
#include "tacho/vu/VuObjects.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

// Readable QString values in failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Times are compared as text, since the golden files hold them in ISO form.
QString iso(uint32_t t) { return UnixToDateTime(t).toIso(); }

// The golden objects of one download, grouped by transfer kind. Within a kind they stay in file
// name order, which the test relies on when it pairs activity day `d` with the parser's day `d`.
struct Golden {
    std::vector<QJsonObject> overview, activities, eventsFaults, speed, technical;
};

// Sorts the JSON files into groups by the kind found in their names; a name that fits none is
// passed over. A missing folder gives an empty `Golden`, which the test catches by demanding
// exactly one overview.
Golden loadGolden(const QString &name)
{
    Golden g;
    QDir dir(samplesDir() + QStringLiteral("/golden/") + name);
    // Sorting by name is what fixes the order of the days; the order in the file system would be
    // arbitrary.
    for (const QString &f : dir.entryList({QStringLiteral("*.golden.json")}, QDir::Files, QDir::Name)) {
        const QJsonObject o = QJsonDocument::fromJson(readWholeFile(dir.filePath(f))).object();
        if (f.contains(QLatin1String("OVERVIEW")))
            g.overview.push_back(o);
        else if (f.contains(QLatin1String("ACTIVITIES")))
            g.activities.push_back(o);
        else if (f.contains(QLatin1String("EVENTS_AND_FAULTS")))
            g.eventsFaults.push_back(o);
        else if (f.contains(QLatin1String("DETAILED_SPEED")))
            g.speed.push_back(o);
        else if (f.contains(QLatin1String("TECHNICAL_DATA")))
            g.technical.push_back(o);
    }
    return g;
}

// A missing key counts as 0, because an undefined JSON value converts to an empty array. The place
// count below depends on this.
int count(const QJsonObject &o, const char *key) { return int(o.value(QLatin1String(key)).toArray().size()); }

struct Sample {
    // Serves three times: as the name of the .DDD file, of the golden folder and of the test.
    const char *name;
    // Besides being an expected value, it selects the JSON keys under which the golden file keeps
    // the places.
    int genType;
};

class VuSample : public ::testing::TestWithParam<Sample> {};

// Decodes one sample and compares it, kind by kind, with the golden objects. Fatal assertions
// guard the steps on which later ones depend, such as a successful parse before the overview is
// dereferenced; ordinary mismatches are collected, so one run shows them together.
TEST_P(VuSample, decodesWithTheGoldenCountsAndValues)
{
    // Has to precede the reads, as the checks below cannot pass without the sample files.
    SKIP_WITHOUT_SAMPLES();
    const Sample s = GetParam();
    const std::vector<uint8_t> data = toVector(readWholeFile(samplesDir() + QStringLiteral("/vu/") + s.name + ".DDD"));
    ASSERT_FALSE(data.empty());
    const Golden g = loadGolden(QString::fromLatin1(s.name));
    ASSERT_EQ(g.overview.size(), 1u);

    TTachoFile f;
    f.detect(data);
    // The source type must be recognised from the bytes alone, since `detect` is given no file
    // name.
    EXPECT_EQ(f.srcType, SRC_TYPE_VU);
    ASSERT_TRUE(f.VehiclesParse(data));
    EXPECT_EQ(f.parseError, 0);
    EXPECT_EQ(f.genType, s.genType);

    const TVehicleCardFile &rec = f.vehicleCardFileRec;
    EXPECT_TRUE(rec.active);
    EXPECT_EQ(rec.vu_Overview, 1);
    // There is one golden file per transfer, so the number of files is the expected counter.
    EXPECT_EQ(rec.vu_Activities, int(g.activities.size()));
    EXPECT_EQ(rec.vu_Events_Faults, int(g.eventsFaults.size()));
    EXPECT_EQ(rec.vu_Detailed_Speed, int(g.speed.size()));
    EXPECT_EQ(rec.vu_Technical, int(g.technical.size()));

    const TVuOverview &ov = *f.VuOverview;
    const QJsonObject &gov = g.overview[0];
    // A key absent from the JSON yields an empty string, so it shows up as a mismatch and not as a
    // crash.
    EXPECT_EQ(iso(ov.currentDateTime), gov[u"currentDateTime"].toString());
    EXPECT_EQ(iso(ov.minDownloadableTime), gov[u"downloadablePeriod"][u"minTime"].toString());
    EXPECT_EQ(iso(ov.maxDownloadableTime), gov[u"downloadablePeriod"][u"maxTime"].toString());
    EXPECT_EQ(iso(ov.downloadingTime), gov[u"downloadActivities"][0][u"downloadingTime"].toString());
    EXPECT_EQ(ov.noOfLocks, count(gov, "companyLocks"));
    EXPECT_EQ(ov.noOfControls, count(gov, "controlActivities"));
    EXPECT_EQ(int(ov.companyLocks.size()), ov.noOfLocks);

    // Fatal, because the loop uses one index for both lists.
    ASSERT_EQ(f.VuActivities.size(), g.activities.size());
    for (size_t d = 0; d < g.activities.size(); ++d) {
        SCOPED_TRACE("activity day " + std::to_string(d));
        const TVehicle_Activities &a = *f.VuActivities[d];
        const QJsonObject &ga = g.activities[d];
        // The other decoder keeps the day's time as sent; this one cuts it to 00:00 UTC.
        EXPECT_EQ(iso(a.downloadedDayDate).left(10), ga[u"dateOfDay"].toString().left(10));
        EXPECT_TRUE(iso(a.downloadedDayDate).endsWith(QLatin1String("T00:00:00Z")));
        EXPECT_EQ(a.odoMeterValueMidnight, uint32_t(ga[u"odometerMidnightKm"].toInt()));
        EXPECT_EQ(a.noOfVuCardIWRecords, count(ga, "cardIwData"));
        EXPECT_EQ(a.noOfActivityChanges, count(ga, "activityChanges"));
        // The first generation writes `placeRecords` and the second `places`. The absent one
        // counts 0, so the sum suits both.
        EXPECT_EQ(a.noOfPlaceRecords, count(ga, "placeRecords") + count(ga, "places"));
        EXPECT_EQ(a.noOfGNSSADRecords, count(ga, "gnssAccumulatedDriving"));
        EXPECT_EQ(a.noOfSpecificConditionRecords, count(ga, "specificConditions"));
        const QJsonArray changes = ga[u"activityChanges"].toArray();
        for (int i = 0; i < changes.size(); ++i) {
            // The golden file also keeps the original two bytes in base64, which allows the
            // undecoded word to be compared as well as the time taken from it.
            const QByteArray raw = QByteArray::fromBase64(changes[i][u"rawData"].toString().toLatin1());
            ASSERT_EQ(raw.size(), 2);
            // Big-endian: 0x8A and 0x58 give 0x8A58. The casts to `uint8_t` are needed where
            // `char` is signed, as 0x8A would otherwise become a negative number and spoil the
            // result.
            EXPECT_EQ(a.vuActivityDailyData[i].value, uint16_t((uint8_t(raw[0]) << 8) | uint8_t(raw[1])));
            EXPECT_EQ(a.vuActivityDailyData[i].time_, changes[i][u"timeOfChangeMinutes"].toInt());
        }
        const QJsonArray iw = ga[u"cardIwData"].toArray();
        for (int i = 0; i < iw.size(); ++i) {
            const TVuCardIWRecord &r = a.vuCardIWData[i];
            EXPECT_EQ(iso(r.cardInsertionTime), iw[i][u"cardInsertionTime"].toString());
            EXPECT_EQ(r.vehicleOdometerValueAtInsertion, uint32_t(iw[i][u"odometerAtInsertionKm"].toInt()));
            EXPECT_EQ(r.vehicleOdometerValueAtWithdrawal, uint32_t(iw[i][u"odometerAtWithdrawalKm"].toInt()));
            // The record keeps the flag as a number and the JSON as a boolean, hence the
            // comparison with 0.
            EXPECT_EQ(r.manualInputFlag != 0, iw[i][u"manualInputFlag"].toBool());
            EXPECT_EQ(r.cardExpiryDate.year, iw[i][u"cardExpiryDate"][u"year"].toInt());
            EXPECT_EQ(r.cardExpiryDate.month, iw[i][u"cardExpiryDate"][u"month"].toInt());
        }
        const QJsonArray places = ga[s.genType == 1 ? u"placeRecords" : u"places"].toArray();
        for (int i = 0; i < places.size(); ++i) {
            const TVuPlaceDailyWorkPeriodRecord &p = a.vuPlaceDailyWorkPeriodData[i];
            // First generation places sit one level deeper, under `placeRecord`; in the second the
            // entry itself holds the fields.
            const QJsonObject gp = s.genType == 1 ? places[i][u"placeRecord"].toObject() : places[i].toObject();
            EXPECT_EQ(p.vehicleOdometerValue, uint32_t(gp[u"vehicleOdometerKm"].toInt()));
            // Entry positions are compared for the second generation only, as raw integers without
            // conversion to degrees.
            if (s.genType == 2) {
                EXPECT_EQ(p.entryGNSSPlaceRecord.latitude, gp[u"entryGnssPlaceRecord"][u"geoCoordinates"][u"latitude"].toInt());
                EXPECT_EQ(p.entryGNSSPlaceRecord.longitude, gp[u"entryGnssPlaceRecord"][u"geoCoordinates"][u"longitude"].toInt());
            }
        }
        // Empty when the key is absent, in which case the loop does nothing.
        const QJsonArray gnss = ga[u"gnssAccumulatedDriving"].toArray();
        for (int i = 0; i < gnss.size(); ++i) {
            const TVuGNSSCDRecord &r = a.vuGNSSPlaceDailyWorkPeriodData[i];
            EXPECT_EQ(r.vehicleOdometerValue, uint32_t(gnss[i][u"vehicleOdometerKm"].toInt()));
            // The golden file calls the position `gnssPlaceAuthRecord`, while the parser keeps it
            // in `gnssPlaceRecord` for both versions of the transfer.
            EXPECT_EQ(r.gnssPlaceRecord.latitude, gnss[i][u"gnssPlaceAuthRecord"][u"geoCoordinates"][u"latitude"].toInt());
            EXPECT_EQ(r.gnssPlaceRecord.longitude, gnss[i][u"gnssPlaceAuthRecord"][u"geoCoordinates"][u"longitude"].toInt());
        }
    }

    // Exactly one is required: a second events transfer would replace the first in `VuEventFault`,
    // and the comparison with `g.eventsFaults[0]` would no longer hold.
    ASSERT_EQ(g.eventsFaults.size(), 1u);
    ASSERT_TRUE(f.VuEventFault);
    const TVuEventFault &ef = *f.VuEventFault;
    const QJsonObject &gef = g.eventsFaults[0];
    EXPECT_EQ(ef.noOfVuFaults, count(gef, "faults"));
    EXPECT_EQ(ef.noOfVuEvents, count(gef, "events"));
    EXPECT_EQ(ef.noOfVuOverSpeedingEvents, count(gef, "overspeedingEvents"));
    EXPECT_EQ(ef.noOfVuTimeAdjRecords, count(gef, "timeAdjustments"));
    EXPECT_EQ(ef.vuOverSpeedingControl.numberOfOverspeedSince,
              gef[u"overspeedingControl"][u"numberOfOverspeedSinceLastControl"].toInt());
    const QJsonArray events = gef[u"events"].toArray();
    for (int i = 0; i < events.size(); ++i) {
        EXPECT_EQ(iso(ef.vuEvents[i].eventBeginTime), events[i][u"beginTime"].toString());
        EXPECT_EQ(iso(ef.vuEvents[i].eventEndTime), events[i][u"endTime"].toString());
        EXPECT_EQ(ef.vuEvents[i].similarEventsNumber, events[i][u"similarEventsNumber"].toInt());
    }
    const QJsonArray faults = gef[u"faults"].toArray();
    for (int i = 0; i < faults.size(); ++i)
        EXPECT_EQ(iso(ef.vuFaults[i].faultBeginTime), faults[i][u"beginTime"].toString());
    const QJsonArray over = gef[u"overspeedingEvents"].toArray();
    for (int i = 0; i < over.size(); ++i) {
        EXPECT_EQ(ef.vuOverSpeedingEvents[i].maxSpeedValue, over[i][u"maxSpeedKmh"].toInt());
        EXPECT_EQ(ef.vuOverSpeedingEvents[i].averageSpeedValue, over[i][u"averageSpeedKmh"].toInt());
    }

    ASSERT_EQ(g.speed.size(), 1u);
    ASSERT_TRUE(f.VuDetailedSpeedData);
    const TVuDetailedSpeedData &sp = *f.VuDetailedSpeedData;
    const QJsonArray blocks = g.speed[0][u"speedBlocks"].toArray();
    // Fatal, so that both block lists can be indexed up to the same end.
    ASSERT_EQ(sp.noOfSpeedBlocks, int(blocks.size()));
    for (int i = 0; i < blocks.size(); ++i) {
        const TVuDetailedSpeedBlock &b = sp.vuDetailedSpeedBlocks[i];
        // Fatal as well: if one block were out of step, the following ones would be too, and each
        // could add 60 more failures to the output.
        ASSERT_EQ(iso(b.SpeedBlockBeginDate), blocks[i][u"beginDate"].toString()) << "block " << i;
        const QJsonArray speeds = blocks[i][u"speedsKmh"].toArray();
        for (int k = 0; k < 60; ++k)
            ASSERT_EQ(b.speedsPerSecond[k], speeds[k].toInt()) << "block " << i << " second " << k;
    }

    ASSERT_EQ(g.technical.size(), 1u);
    ASSERT_TRUE(f.VuTechnicalData);
    const TVuTechnicalData &t = *f.VuTechnicalData;
    const QJsonObject &gt = g.technical[0];
    EXPECT_EQ(iso(t.vuManufacturingDate), gt[u"vuIdentification"][u"manufacturingDate"].toString());
    EXPECT_EQ(iso(t.vuSoftInstallationDate),
              gt[u"vuIdentification"][u"softwareIdentification"][u"softwareInstallationDate"].toString());
    EXPECT_EQ(t.vuSerialNumber.manufacturerCode, gt[u"vuIdentification"][u"serialNumber"][u"manufacturerCode"].toInt());
    // Both sides are trimmed, so padding around the approval number does not count as a
    // difference.
    EXPECT_EQ(trimControl(ansiToUnicode(Bytes(t.vuApprovalNumber))),
              gt[u"vuIdentification"][u"approvalNumber"][u"value"].toString().trimmed());
    const QJsonArray cal = gt[u"calibrationRecords"].toArray();
    ASSERT_EQ(t.noOfVuCalibrationRecords, int(cal.size()));
    for (int i = 0; i < cal.size(); ++i) {
        const TVuCalibrationRecord &c = t.vuCalibrations[i];
        EXPECT_EQ(c.wVehicleCharacteristicConstant, cal[i][u"wVehicleCharacteristicConstant"].toInt());
        EXPECT_EQ(c.kConstantOfRecordingEquipment, cal[i][u"kConstantOfRecordingEquipment"].toInt());
        // Both decoders keep the unit as sent, eighths of a millimetre, so no conversion is
        // needed; 22176, for example, would be 2772 mm.
        EXPECT_EQ(c.lTyreCircumference, cal[i][u"lTyreCircumferenceEighthsMm"].toInt());
        EXPECT_EQ(c.authorisedSpeed, cal[i][u"authorisedSpeedKmh"].toInt());
        EXPECT_EQ(c.newOdometerValue, uint32_t(cal[i][u"newOdometerValueKm"].toInt()));
        EXPECT_EQ(iso(c.oldTimeValue), cal[i][u"oldTimeValue"].toString());
        EXPECT_EQ(iso(c.nextCalibrationDate), cal[i][u"nextCalibrationDate"].toString());
    }
}

// Two samples of the first generation and one of the second, so both forms of the golden place
// records are exercised.
INSTANTIATE_TEST_SUITE_P(AnonymisedDownloads, VuSample,
                         ::testing::Values(Sample{"anon_vu_000", 1}, Sample{"anon_vu_001", 1}, Sample{"anon_vu_003", 2}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
