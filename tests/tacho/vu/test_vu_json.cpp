// The VU members of the decode output: names, text rules, times and hex fields.

#include "tacho/TTachoFile.h"
#include "TestSupport.h"
#include "VuFixture.h"
#include "tacho/json/TachoJson.h"

#include <QJsonObject>

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// GoogleTest finds this by argument-dependent lookup, so it has to be in the global namespace,
// where QString is declared. Failed comparisons then show readable text.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Runs the whole path from bytes to JSON. detect() comes before VehiclesParse() on the same
// object, and a failed parse still gives a document, with parseError set.
QJsonObject decode(const Buf &data)
{
    TTachoFile f;
    f.detect(data);
    f.VehiclesParse(data);
    return toQJson(tachoFileToJson(f));
}

// A missing member or one that is not a string gives an empty string, so a comparison with real
// text fails instead of crashing.
QString text(const QJsonValue &v) { return v.toString(); }

TEST(VuJson, firstGenerationDownload)
{
    Buf data = download1(2);
    // companyOrWorkshopName in code page 2 (ISO 8859-2): 0xB3 is a Polish l with stroke
    data[2 + 491 - 36] = 2;
    // The overview comes first in the download. Before its lock count stand the 2-byte tag and 491
    // bytes, the last 36 being the name: the code page is at 457, the first character at 458.
    data[2 + 491 - 35] = 0xB3;
    const QJsonObject o = decode(data);
    EXPECT_EQ(text(o[u"srcType"]), QStringLiteral("vu"));
    EXPECT_EQ(o[u"parseError"].toInt(), 0);
    EXPECT_EQ(o[u"genType"].toInt(), 1);
    const QJsonObject rec = o[u"vehicleCardFileRec"].toObject();
    EXPECT_EQ(rec[u"vu_Overview"].toInt(), 1);
    EXPECT_EQ(rec[u"vu_Activities"].toInt(), 2);
    EXPECT_EQ(rec[u"vu_Events_Faults"].toInt(), 1);
    EXPECT_EQ(rec[u"vu_Detailed_Speed"].toInt(), 1);
    EXPECT_EQ(rec[u"vu_Technical"].toInt(), 1);

    const QJsonObject ov = o[u"VuOverview"].toObject();
    EXPECT_EQ(text(ov[u"vehicleIdentificationNumber"]), QStringLiteral("WDB9634031L123456"));
    EXPECT_EQ(text(ov[u"vehicleRegistrationIdentification"][u"vehicleRegistrationNumber"]), QStringLiteral("AB123CD"));
    EXPECT_EQ(ov[u"vehicleRegistrationIdentification"][u"vehicleRegistrationNation"].toInt(), 26);
    EXPECT_EQ(text(ov[u"currentDateTime"]), QStringLiteral("2016-01-31T02:00:00Z"));
    EXPECT_EQ(text(ov[u"minDownloadableTime"]), QStringLiteral("2016-01-01T00:00:00Z"));
    // Only the first letter is compared, since the patch replaced the T of the name.
    EXPECT_EQ(text(ov[u"companyOrWorkshopName"]).left(1), QStringLiteral("\u0142"));
    EXPECT_EQ(text(ov[u"fullCardNumber"][u"cardNumber"]), QStringLiteral("I000000012345600"));
    EXPECT_EQ(ov[u"fullCardNumber"][u"cardType"].toInt(), COMPANY_CARD);
    EXPECT_EQ(text(ov[u"memberStateCertificate"]), QString(QStringLiteral("11")).repeated(194));
    EXPECT_EQ(text(ov[u"signature"]), QString(QStringLiteral("5A")).repeated(128));
    EXPECT_EQ(ov[u"noOfLocks"].toInt(), 1);
    const QJsonObject lock = ov[u"companyLocks"][0].toObject();
    EXPECT_EQ(text(lock[u"lockInTime"]), QStringLiteral("2016-01-31T00:00:00Z"));
    EXPECT_TRUE(lock[u"lockOutTime"].isNull()); // still locked (all bits set)
    EXPECT_EQ(text(lock[u"companyName"]), QStringLiteral("Trasporti Rossi"));
    EXPECT_EQ(text(lock[u"companyAddress"]), QStringLiteral("Via Roma 1"));
    EXPECT_EQ(text(ov[u"controlActivity"][0][u"controlCardNumber"][u"cardNumber"]), QStringLiteral("C000000000001100"));

    const QJsonArray days = o[u"VuActivities"].toArray();
    // ASSERT, since the next line reads the second day.
    ASSERT_EQ(days.size(), 2);
    const QJsonObject day = days[1].toObject();
    // The transfer's time was noon on that day, so the output must have been brought back to
    // midnight.
    EXPECT_EQ(text(day[u"downloadedDayDate"]), QStringLiteral("2016-02-01T00:00:00Z"));
    EXPECT_EQ(day[u"odoMeterValueMidnight"].toInt(), 100100);
    const QJsonObject iw = day[u"vuCardIWData"][0].toObject();
    EXPECT_EQ(text(iw[u"cardHolderName"][u"holderSurname"]), QStringLiteral("Bianchi"));
    EXPECT_EQ(text(iw[u"cardHolderName"][u"holderFirstName"]), QStringLiteral("Mario"));
    EXPECT_EQ(text(iw[u"fullCardNumber"][u"cardNumber"]), QStringLiteral("I100000567890012"));
    // The fixture wrote 0x20251231; its hex digits are read as decimal ones.
    EXPECT_EQ(iw[u"cardExpiryDate"].toObject(), (QJsonObject{{"year", 2025}, {"month", 12}, {"day", 31}}));
    EXPECT_EQ(text(iw[u"previousVehicleInfo"][u"vehicleRegistrationIdentification"][u"vehicleRegistrationNumber"]),
              QStringLiteral("XY987ZZ"));
    const QJsonObject change = day[u"vuActivityDailyData"][1].toObject(); // 0xA000
    // 0xA000 has bits 15 and 13 set, which are the slot and the card status. The other fields,
    // down to minute 0, are zero.
    EXPECT_EQ(change, (QJsonObject{{"slot", 1}, {"drivingStatus", 0}, {"cardStatus", 1}, {"activity", 0}, {"time_", 0}}));
    EXPECT_EQ(day[u"vuPlaceDailyWorkPeriodData"][0][u"dailyWorkPeriodCountry"].toInt(), 26);
    EXPECT_EQ(day[u"vuSpecificConditionData"].toArray().size(), 1);
    // First-generation activities have no GNSS list. toArray() also gives an empty array for a
    // missing member, so this holds either way.
    EXPECT_EQ(day[u"vuGNSSPlaceDailyWorkPeriodData"].toArray().size(), 0);

    const QJsonObject ef = o[u"VuEventFault"].toObject();
    EXPECT_EQ(ef[u"noOfVuEvents"].toInt(), 2);
    // The fixture's end time is 200 seconds after midnight, or 3 minutes 20.
    EXPECT_EQ(text(ef[u"vuEvents"][0][u"eventEndTime"]), QStringLiteral("2016-01-31T00:03:20Z"));
    EXPECT_EQ(text(ef[u"vuTimeAdjustments"][0][u"workshopName"]), QStringLiteral("Officina Verdi"));
    EXPECT_EQ(ef[u"vuOverSpeedingControl"][u"numberOfOverspeedSince"].toInt(), 4);

    const QJsonObject block = o[u"VuDetailedSpeedData"][u"vuDetailedSpeedBlocks"][1].toObject();
    EXPECT_EQ(text(block[u"SpeedBlockBeginDate"]), QStringLiteral("2016-01-31T00:01:00Z"));
    // Two hex digits per speed: 51, 52, 53, 54 are 33, 34, 35, 36.
    EXPECT_EQ(text(block[u"strSpeed"]).left(8), QStringLiteral("33343536"));
    // The exact mean is 55.5, so the fraction is dropped, not rounded up.
    EXPECT_EQ(block[u"averageSpeed"].toInt(), 55); // 51..60 repeated
    EXPECT_EQ(block[u"minSpeed"].toInt(), 51);
    EXPECT_EQ(block[u"maxSpeed"].toInt(), 60);

    const QJsonObject tech = o[u"VuTechnicalData"].toObject();
    EXPECT_EQ(text(tech[u"vuPartNumber"]), QStringLiteral("PN-0001"));
    EXPECT_EQ(text(tech[u"vuApprovalNumber"]), QStringLiteral("e1-0084"));
    EXPECT_EQ(tech[u"noOfVuCalibrationRecords"].toInt(), 2);
    EXPECT_EQ(text(tech[u"vuCalibrations"][0][u"tyreSize"]), QStringLiteral("315/80 R 22.5"));
    EXPECT_EQ(text(tech[u"vuCalibrations"][0][u"workshopCardNumber"][u"cardNumber"]), QStringLiteral("W000000000007700"));
}

TEST(VuJson, zeroTimesAreNullAndSecondGenerationFieldsAppear)
{
    // A first-generation overview without locks, controls or a current time, followed by
    // second-generation version 2 activities. The later transfer decides genType.
    const QJsonObject o = decode(cat({overview1(0, 0, 0), activities2(0x32, kDay, 0xFFFFFF)}));
    EXPECT_EQ(o[u"genType"].toInt(), 2);
    EXPECT_TRUE(o[u"VuOverview"][u"currentDateTime"].isNull());
    EXPECT_EQ(o[u"VuOverview"][u"companyLocks"].toArray().size(), 0);
    const QJsonObject day = o[u"VuActivities"][0].toObject();
    // 0xFFFFFF is a signed 24-bit value, so it has to come out as -1 and not as 16777215.
    EXPECT_EQ(day[u"vuPlaceDailyWorkPeriodData"][0][u"entryGNSSPlaceRecord"][u"latitude"].toInt(), -1);
    // The odometer stands behind the extra status byte of version 2 records, so this value comes
    // out right only if that byte is read too.
    EXPECT_EQ(day[u"vuGNSSPlaceDailyWorkPeriodData"][0][u"vehicleOdometerValue"].toInt(), 200123);
    EXPECT_EQ(day[u"vuCardIWData"][0][u"previousVehicleInfo"][u"vuGeneration"].toInt(), 2);
    EXPECT_EQ(text(day[u"signature"]), QString(QStringLiteral("A5")).repeated(64));
    EXPECT_EQ(day[u"ssize"].toInt(), 64);
    // No such transfer was in the download, so the member is left out altogether.
    EXPECT_FALSE(o.contains(QLatin1String("VuEventFault")));
}

TEST(VuJson, identificationOfEachSizeShowsItsOwnFields)
{
    // The 124-byte form ends with the approval number and has no generation or ability, so both
    // are expected as 0. In the 118-byte form the ability byte is 0x03 and the output shows 1.
    struct Case {
        const char *name;
        size_t size;
        const char *approval;
        int generation, ability;
    } cases[] = {{"118 bytes", 118, "e1-0084", 2, 1}, {"124 bytes", kIdentificationV2Size, kLongApprovalNumber, 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonObject tech = decode(cat({overview2(), technical2(0x35, 1, 252, true, c.size)}))[u"VuTechnicalData"].toObject();
        EXPECT_EQ(text(tech[u"vuApprovalNumber"]), QLatin1String(c.approval));
        EXPECT_EQ(tech[u"vuGeneration"].toInt(), c.generation);
        EXPECT_EQ(tech[u"vuAbility"].toInt(), c.ability);
        // The software version lies before the approval number and the calibrations after it, so
        // together they show that neither size shifts its neighbours.
        EXPECT_EQ(text(tech[u"vuSoftwareVersion"]), QStringLiteral("0104"));
        EXPECT_EQ(tech[u"noOfVuCalibrationRecords"].toInt(), 1);
    }
}

TEST(VuJson, invalidDownloadReportsItsErrorAndWhatWasDecoded)
{
    // The last transfer is a bare tag with no data. It sets the error, but the overview and the
    // day before it must be kept.
    const QJsonObject o = decode(cat({overview1(), activities1(kDay, 1), {0x76, 0x34}}));
    EXPECT_EQ(text(o[u"srcType"]), QStringLiteral("vu"));
    EXPECT_EQ(o[u"parseError"].toInt(), 1);
    EXPECT_EQ(o[u"VuActivities"].toArray().size(), 1);
    EXPECT_EQ(o[u"vehicleCardFileRec"][u"vu_Activities"].toInt(), 1);
}

TEST(VuJson, sampleDownloadsGiveCompleteDocuments)
{
    SKIP_WITHOUT_SAMPLES();
    for (const char *name : {"anon_vu_000", "anon_vu_001", "anon_vu_003"}) {
        const Buf data = toVector(readWholeFile(samplesDir() + QStringLiteral("/vu/") + name + ".DDD"));
        const QJsonObject o = decode(data);
        EXPECT_EQ(o[u"parseError"].toInt(), 0) << name;
        // One block per minute of a full day: 24 * 60.
        EXPECT_EQ(o[u"VuDetailedSpeedData"][u"vuDetailedSpeedBlocks"].toArray().size(), 1440) << name;
        EXPECT_FALSE(QJsonDocument(o).toJson().isEmpty());
    }
}

TEST(VuJson, decodeCommandPrintsVuDownloads)
{
    const QString program = binDir() + QStringLiteral("/cronarca");
    // Without the program there is nothing to run, so the test is skipped, not failed.
    if (!QFile::exists(program))
        GTEST_SKIP() << "cronarca not built";
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    struct Case {
        const char *name;
        Buf data;
        int exitCode, parseError, days;
    };
    // The second download ends in a lone 0x76 with no transfer number after it. It must give
    // status 1 and parseError 1, yet still show its one day.
    for (const Case &c : {Case{"good.DDD", download1(3), 0, 0, 3}, Case{"trailing.DDD", cat({download1(1), {0x76}}), 1, 1, 1}}) {
        const QString path = tmp.filePath(QLatin1String(c.name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char *>(c.data.data()), qint64(c.data.size()));
        // Closing writes out the buffered bytes, so the program started next sees the complete
        // file.
        f.close();
        QProcess p;
        p.start(program, {QStringLiteral("decode"), path});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), c.exitCode) << c.name;
        // The document is expected on standard output for both cases, also when the exit status is
        // 1.
        const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        EXPECT_EQ(text(o[u"srcType"]), QStringLiteral("vu")) << c.name;
        EXPECT_EQ(o[u"parseError"].toInt(), c.parseError) << c.name;
        EXPECT_EQ(o[u"genType"].toInt(), 1) << c.name;
        EXPECT_EQ(o[u"VuActivities"].toArray().size(), c.days) << c.name;
        EXPECT_EQ(o[u"vehicleCardFileRec"][u"vu_Activities"].toInt(), c.days) << c.name;
    }
}

} // namespace
