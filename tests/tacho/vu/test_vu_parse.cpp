// VehiclesParse on synthetic transfers: structure, edge cases, signed bytes and the values
// of each record kind.

#include "core/Codec.h"
#include "tacho/TTachoFile.h"
#include "TestSupport.h"
#include "VuFixture.h"
#include "tacho/json/TachoJson.h"

#include <QJsonObject>
#include "tacho/vu/VuObjects.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// Takes the buffer by value, so the caller's copy stays whole. `drop` must not exceed the size,
// because the unsigned subtraction would wrap to a huge length; 0 gives the buffer back unchanged.
Buf truncated(Buf b, size_t drop)
{
    b.resize(b.size() - drop);
    return b;
}

// A complete version 2 download of two days. Both days start 100 seconds after midnight, so the
// parser has to cut the time back. The speed transfer takes no tag argument, because the second
// generation versions share 0x24. The last two numbers are the calibration count and the bytes per
// calibration record.
Buf gen2v2Download()
{
    return cat({overview2(0x31), activities2(0x32, kDay + 100), activities2(0x32, kDay + 86400 + 100), eventsFaults2(0x33),
                detailedSpeed2(), technical2(0x35, 2, 252)});
}

// The version 1 counterpart, with tags 0x21 to 0x25, a single day and one calibration record of
// 222 bytes instead of 252.
Buf gen2v1Download()
{
    return cat({overview2(0x21), activities2(0x22, kDay), eventsFaults2(0x23), detailedSpeed2(), technical2(0x25, 1, 222)});
}

// One input with the state expected after the parse. For a broken download, `genType` and `days`
// describe what had been read before the error, so they are checked for failures as well as for
// successes.
struct StructureCase {
    // Becomes the suffix of the test's name, so it must be unique and hold nothing but letters,
    // digits and underscores.
    const char *name;
    Buf data;
    bool valid;
    // Follows the last transfer recognised, not the first: an overview of generation 1 followed by
    // a day of generation 2 gives 2. Empty input leaves it at 0.
    int genType;
    // Counts completely decoded days. A day that breaks off in the middle is not included.
    int days;
};

class VuStructure : public ::testing::TestWithParam<StructureCase> {};

// Runs once for each `StructureCase` on a fresh `TTachoFile`, so no state passes from one case to
// the next. The checks after the return value also hold for refused input: the parser keeps the
// part it could read.
TEST_P(VuStructure, isValidExactlyWhenWellFormed)
{
    const StructureCase &c = GetParam();
    TTachoFile f;
    EXPECT_EQ(f.VehiclesParse(c.data), c.valid);
    EXPECT_EQ(f.parseError, c.valid ? 0 : 1);
    EXPECT_EQ(f.genType, c.genType);
    EXPECT_EQ(int(f.VuActivities.size()), c.days);
    // The counter in the file record and the vector must agree even after an error, so a day that
    // fails half way may appear in neither.
    EXPECT_EQ(f.vehicleCardFileRec.vu_Activities, c.days);
    // Set for empty and for refused input too, so `active` tells that a parse took place, not that
    // it succeeded.
    EXPECT_TRUE(f.vehicleCardFileRec.active);
    ASSERT_TRUE(f.VuOverview); // made before the first transfer, kept after an error
}

// 65535 x 65535 is 4,294,836,225 bytes, which is more than a signed 32-bit integer can hold. The
// parser has to refuse the declared size against the bytes left, without overflowing and without
// reserving memory for it first.
Buf huge2()
{
    // 65535 records of 65535 bytes declared, a few bytes present.
    return cat({overview2(), tag(0x24), {0x12, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3}});
}

// A day whose time and odometer arrays are correct, so the walk gets as far as the card insertion
// records before it fails. Because the error falls inside the day, the case expects no day at all.
Buf shortCardIWRecords()
{
    VuBuf v;
    v.bytes(tag(0x22)).array(0x06, 4, 1, VuBuf().u32(kDay).b).array(0x05, 3, 1, VuBuf().u24(1).b);
    // The header declares one record of 100 bytes and 100 bytes follow, so a check of the array
    // against the remaining data passes. The refusal has to come from comparing the record size
    // with the layout.
    v.array(0x0D, 100, 1, Buf(100, 0x20)); // card insertion records cut to 100 bytes
    return cat({overview2(0x21), v.b});
}

// The first generation has no array headers with a record size, so this block count is the one
// number the parser can test against the data.
Buf speedCountBeyondData()
{
    Buf s = detailedSpeed1(2);
    // Bytes 0 and 1 are the tag; the block count follows as a big-endian 16-bit number.
    s[2] = 0xFF; // 65535 blocks declared, 2 present
    s[3] = 0xFF;
    return cat({overview1(), s});
}

// Some cases pin down how the walk moves on. In `blockWithout76` a complete day with its own tag
// follows 0x77 0x02, yet no day is expected: the parser stops at a bad tag and does not search for
// the next one. `truncatedSignature` lacks one byte at the very end and keeps both days.
// `technicalWithoutCardArray` puts a day after the shorter transfer, which is found only if the
// walk ends that transfer at the right byte. `calibrationOf222BytesInVersion2` shows that the
// record size comes from the array header, not from the tag.
INSTANTIATE_TEST_SUITE_P(
    Downloads, VuStructure,
    ::testing::Values(
        StructureCase{"empty", {}, true, 0, 0},
        StructureCase{"overviewOnly", overview1(), true, 1, 0},
        StructureCase{"overviewOnlySecondGeneration", overview2(), true, 2, 0},
        StructureCase{"sevenDaysFirstGeneration", download1(7), true, 1, 7},
        StructureCase{"secondGenerationVersion2", gen2v2Download(), true, 2, 2},
        StructureCase{"secondGenerationVersion1", gen2v1Download(), true, 2, 1},
        StructureCase{"lastTransferSecondGeneration", cat({overview1(), activities2(0x22, kDay)}), true, 2, 1},
        StructureCase{"lastTransferFirstGeneration", cat({overview2(), activities1(kDay, 5)}), true, 1, 1},
        StructureCase{"trep34", cat({overview2(), tag(0x34), detailedSpeed2()}), false, 2, 0},
        StructureCase{"blockWithout76", cat({overview1(), {0x77, 0x02}, truncated(activities1(kDay, 5), 0)}), false, 1, 0},
        StructureCase{"unknownTrepFirstGeneration", cat({overview1(), tag(0x06)}), false, 1, 0},
        StructureCase{"trailingByte", cat({overview1(), {0x76}}), false, 1, 0},
        StructureCase{"tagOnly", cat({download1(1), tag(0x02)}), false, 1, 1},
        StructureCase{"truncatedSignature", truncated(download1(2), 1), false, 1, 2},
        StructureCase{"truncatedDay", cat({overview1(), truncated(activities1(kDay, 5), 200)}), false, 1, 0},
        StructureCase{"emptyCalibrationArray", cat({overview2(), technical2(0x35, 0, 252)}), true, 2, 0},
        StructureCase{"technicalWithoutCardArray", cat({overview2(), technical2(0x35, 1, 252, false), activities2(0x32, kDay)}),
                      true, 2, 1},
        StructureCase{"calibrationOf222BytesInVersion2", cat({overview2(), technical2(0x35, 2, 222)}), true, 2, 0},
        StructureCase{"registrationWithoutNation", overview2(0x21, 14), true, 2, 0},
        StructureCase{"recordShorterThanLayout", shortCardIWRecords(), false, 2, 0},
        StructureCase{"countBeyondData", speedCountBeyondData(), false, 1, 0},
        StructureCase{"hugeArray", huge2(), false, 2, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// The vector is compared by index, so the days must stay in the order of their transfers. Date and
// odometer both depend on the index, which exposes a swapped or repeated day: day 3 must show
// 100300 km.
TEST(VuParse, countsEveryTransferKindAndKeepsDaysInFileOrder)
{
    TTachoFile f;
    // A fatal assertion, because the loop below dereferences seven entries of `VuActivities`.
    ASSERT_TRUE(f.VehiclesParse(download1(7)));
    const TVehicleCardFile &r = f.vehicleCardFileRec;
    EXPECT_EQ(r.vu_Overview, 1);
    EXPECT_EQ(r.vu_Activities, 7);
    EXPECT_EQ(r.vu_Events_Faults, 1);
    EXPECT_EQ(r.vu_Detailed_Speed, 1);
    EXPECT_EQ(r.vu_Technical, 1);
    for (int d = 0; d < 7; ++d) {
        const TVehicle_Activities &a = *f.VuActivities[d];
        EXPECT_EQ(a.downloadedDayDate, kDay + 86400u * d) << "day " << d; // noon cut back to 00:00 UTC
        EXPECT_EQ(a.odoMeterValueMidnight, 100000u + 100 * d);
    }
}

// The two kinds behave differently when repeated. Overview lists are appended, so 1 + 2 locks give
// 3 and 0 + 1 controls give 1. An events transfer starts afresh, so 2 and then 5 events give 5,
// not 7. The transfer counters rise in both cases.
TEST(VuParse, secondTransfersOfAKindReplaceOrAdd)
{
    TTachoFile f;
    ASSERT_TRUE(f.VehiclesParse(cat({overview1(1, 0), overview1(2, 1), eventsFaults1(1, 2), eventsFaults1(0, 5)})));
    EXPECT_EQ(f.vehicleCardFileRec.vu_Overview, 2);
    EXPECT_EQ(f.VuOverview->noOfLocks, 3); // the overview's lists grow
    EXPECT_EQ(f.VuOverview->companyLocks.size(), 3u);
    EXPECT_EQ(f.VuOverview->noOfControls, 1);
    EXPECT_EQ(f.vehicleCardFileRec.vu_Events_Faults, 2);
    EXPECT_EQ(f.VuEventFault->noOfVuFaults, 0); // the later events transfer replaces the first
    EXPECT_EQ(f.VuEventFault->noOfVuEvents, 5);
}

// The second input holds nothing but an overview, so whatever else is still set after it would be
// left over from the first download. This lets a caller reuse one `TTachoFile` for several files.
TEST(VuParse, parsingAgainStartsFromAnEmptyState)
{
    TTachoFile f;
    ASSERT_TRUE(f.VehiclesParse(download1(3)));
    ASSERT_TRUE(f.VehiclesParse(overview1()));
    EXPECT_TRUE(f.VuActivities.empty());
    EXPECT_FALSE(f.VuEventFault);
    EXPECT_FALSE(f.VuDetailedSpeedData);
    EXPECT_FALSE(f.VuTechnicalData);
    EXPECT_EQ(f.vehicleCardFileRec.vu_Activities, 0);
}

// In this generation `rawData` is everything after the two tag bytes, and the 128 signature bytes
// are also kept on their own. Each transfer is compared with the very buffer it was built from.
TEST(VuParse, firstGenerationKeepsEachTransfersBytesAndSignature)
{
    // Named variables rather than temporaries, because the table below keeps their addresses.
    const Buf ov = overview1(), day = activities1(kDay, 7), ef = eventsFaults1(), sp = detailedSpeed1(), te = technical1();
    TTachoFile f;
    ASSERT_TRUE(f.VehiclesParse(cat({ov, day, ef, sp, te})));
    // Pointers to the common base `TVuSignedData` let one loop check five different transfer
    // types.
    const std::pair<const TVuSignedData *, const Buf *> transfers[] = {
        {f.VuOverview.get(), &ov}, {f.VuActivities[0].get(), &day}, {f.VuEventFault.get(), &ef},
        {f.VuDetailedSpeedData.get(), &sp}, {f.VuTechnicalData.get(), &te}};
    for (const auto &[d, bytes] : transfers) {
        const Buf afterTag(bytes->begin() + 2, bytes->end());
        EXPECT_EQ(d->rawData, afterTag);
        EXPECT_EQ(d->rawSize, int(afterTag.size()));
        EXPECT_EQ(d->signature, Buf(128, 0x5A));
        EXPECT_EQ(d->ssize, 128);
    }
    // The two certificates are filled with different bytes, so reading them in the wrong order
    // would show.
    EXPECT_EQ(f.VuOverview->memberStateCertificate, Buf(194, 0x11));
    EXPECT_EQ(f.VuOverview->vuCertificate, Buf(194, 0x22));
}

// Unlike the first generation, the overview's `rawData` is not the transfer as sent. It joins the
// records without their 5-byte array headers and leaves out both certificates and the signature.
TEST(VuParse, secondGenerationKeepsSignatureArraysAndTheOverviewsSignedRecords)
{
    TTachoFile f;
    ASSERT_TRUE(f.VehiclesParse(gen2v2Download()));
    const TVuOverview &o = *f.VuOverview;
    EXPECT_EQ(o.memberStateCertificate, Buf(205, 0x41));
    EXPECT_EQ(o.vuCertificate, Buf(205, 0x42));
    EXPECT_EQ(o.ssize, 64);
    EXPECT_EQ(o.signature, Buf(64, 0xA5));
    // VIN 17 + registration 15 + time 4 + period 8 + slots 1 + download 59 + lock 99 + control 32
    ASSERT_EQ(o.rawSize, 235);
    // Comparing the first 17 and the last 32 bytes shows that the records are joined in transfer
    // order. The fatal size check before it keeps these iterators inside the buffer.
    EXPECT_EQ(Buf(o.rawData.begin(), o.rawData.begin() + 17), VuBuf().text("VF1234567890ABCDE", 17).b);
    EXPECT_EQ(Buf(o.rawData.end() - 32, o.rawData.end()), controlRecord(2));
    EXPECT_EQ(f.VuOverview->noOfLocks, 1);
    // The casts give the braced list a single element type; with the different derived pointers
    // the loop would not compile.
    for (const TVuSignedData *d : {static_cast<const TVuSignedData *>(f.VuActivities[1].get()),
                                   static_cast<const TVuSignedData *>(f.VuEventFault.get()),
                                   static_cast<const TVuSignedData *>(f.VuDetailedSpeedData.get()),
                                   static_cast<const TVuSignedData *>(f.VuTechnicalData.get())}) {
        EXPECT_EQ(d->ssize, 64);
        EXPECT_EQ(d->signature, Buf(64, 0xA5));
    }
    // The overview's record arrays stay described after the walk.
    EXPECT_EQ(f.VuCompanyLocksRA.recordSize, 99);
    EXPECT_EQ(f.VuCompanyLocksRA.noOfRecords, 1);
    EXPECT_EQ(f.SignatureRA.size, 64);
}

// For these arrays the record count in the header is ignored and the record size alone gives the
// length. Taken literally, a count of 0 would yield an empty certificate and a count of 7 would
// read 14 bytes, and in both cases the walk would lose its place.
TEST(VuParse, overviewCertificateAndSignatureArraysCountAsOneRecord)
{
    VuBuf v;
    // The arguments are type, record size, count and content: one array claims 0 records of 3
    // bytes, the other 7 records of 2 bytes.
    v.bytes(tag(0x31)).array(0x04, 3, 0, {1, 2, 3}).array(0x0F, 2, 7, {4, 5});
    const Buf full = overview2();
    // Cuts out the middle of a normal overview: past the 2 tag bytes and two certificate arrays of
    // 5 + 205 bytes, that is from byte 422, and up to the last 69 bytes, which are the signature
    // array.
    const Buf rest(full.begin() + 2 + (5 + 205) * 2, full.end() - (5 + 64));
    v.bytes(rest).array(0x08, 4, 0, {9, 9, 9, 9});
    TTachoFile f;
    ASSERT_TRUE(f.VehiclesParse(v.b));
    EXPECT_EQ(f.VuOverview->memberStateCertificate, (Buf{1, 2, 3}));
    EXPECT_EQ(f.VuOverview->vuCertificate, (Buf{4, 5}));
    EXPECT_EQ(f.VuOverview->ssize, 4);
}

// A record of 14 bytes has no nation byte. The nation must then read 0 and the number must keep
// its 13 characters, trailing spaces included; taking a nation byte anyway would shift the number
// by one.
TEST(VuParse, registrationWithoutNationKeepsTheNumber)
{
    TTachoFile f;
    ASSERT_TRUE(f.VehiclesParse(overview2(0x21, 14)));
    const TVehicleRegistrationIdentification &v = f.VuOverview->vehicleRegistrationIdentification;
    EXPECT_EQ(v.vehicleRegistrationNation, 0);
    EXPECT_EQ(getRegistrationNumber(v.vehicleRegistrationNumber), "FR-123-AB    ");
    // The same object then parses the usual 15 bytes, so the nation must be read again and not
    // stay 0.
    ASSERT_TRUE(f.VehiclesParse(overview2(0x31, 15)));
    EXPECT_EQ(f.VuOverview->vehicleRegistrationIdentification.vehicleRegistrationNation, 17);
}

// Coordinates are 24-bit two's complement numbers, so bit 23 has to be extended into the 32-bit
// result. The cases are -1, both ends of the range (-2^23 and 2^23 - 1) and zero.
TEST(VuParse, gnssCoordinatesAreSigned)
{
    struct Case {
        uint32_t raw;
        int32_t expected;
    };
    for (const Case c : {Case{0xFFFFFF, -1}, Case{0x800000, -8388608}, Case{0x7FFFFF, 8388607}, Case{0x000000, 0}}) {
        // Both versions are tried, since their GNSS records differ in layout.
        for (uint8_t trep : {0x22, 0x32}) {
            TTachoFile f;
            ASSERT_TRUE(f.VehiclesParse(cat({overview2(), activities2(trep, kDay, c.raw)})));
            const TVehicle_Activities &a = *f.VuActivities[0];
            EXPECT_EQ(a.vuPlaceDailyWorkPeriodData[0].entryGNSSPlaceRecord.latitude, c.expected);
            // The longitude keeps one positive value, which shows that a negative latitude does
            // not spill into the field after it.
            EXPECT_EQ(a.vuPlaceDailyWorkPeriodData[0].entryGNSSPlaceRecord.longitude, 0x012345);
            EXPECT_EQ(a.vuGNSSPlaceDailyWorkPeriodData[0].gnssPlaceRecord.latitude, c.expected);
        }
    }
}

// Runs the same expectations over both versions of the day transfer. The counts are asserted
// before the records are indexed.
TEST(VuParse, secondGenerationDayRecords)
{
    for (uint8_t trep : {0x22, 0x32}) {
        // Cast to int, because a `uint8_t` would be printed as a character.
        SCOPED_TRACE(int(trep));
        TTachoFile f;
        ASSERT_TRUE(f.VehiclesParse(cat({overview2(), activities2(trep, kDay + 5000)})));
        const TVehicle_Activities &a = *f.VuActivities[0];
        EXPECT_EQ(a.downloadedDayDate, kDay);
        EXPECT_EQ(a.odoMeterValueMidnight, 200000u);
        ASSERT_EQ(a.noOfVuCardIWRecords, 2);
        // The previous vehicle's generation comes before the manual input flag.
        EXPECT_EQ(a.vuCardIWData[0].previousVehicleInfo.vuGeneration, 2);
        EXPECT_EQ(a.vuCardIWData[0].manualInputFlag, 0);
        EXPECT_EQ(a.vuCardIWData[1].manualInputFlag, 1);
        EXPECT_EQ(a.vuCardIWData[0].cardExpiryDate.year, 2025);
        EXPECT_EQ(a.vuCardIWData[0].cardExpiryDate.month, 12);
        EXPECT_EQ(a.vuCardIWData[0].cardExpiryDate.day, 31);
        EXPECT_EQ(getCardNumberString(a.vuCardIWData[0].fullCardNumber.cardNumber), QStringLiteral("I100000567890012"));
        ASSERT_EQ(a.noOfActivityChanges, 3);
        // The word is 0x8A58. Bit 15 gives slot 1, bits 14 and 13 are clear, bits 12 and 11 are 01
        // for available, and the low 11 bits are 0x258, which is minute 600 or 10:00.
        const TCardActivityChangeInfo &c = a.vuActivityDailyData[2]; // 0x8800 | 600
        EXPECT_EQ(c.slot, 1);
        EXPECT_EQ(c.drivingStatus, 0);
        EXPECT_EQ(c.cardStatus, 0);
        EXPECT_EQ(c.activity, ACT_AVAILABLE);
        EXPECT_EQ(c.time_, 600);
        // Here bits 12 and 11 are both set, which means driving, and the low bits are 0x78, minute
        // 120.
        EXPECT_EQ(a.vuActivityDailyData[1].activity, ACT_DRIVING); // 0x1878
        EXPECT_EQ(a.vuActivityDailyData[1].time_, 0x78);
        ASSERT_EQ(a.noOfGNSSADRecords, 1);
        // Version 2 adds an authentication status before the odometer.
        EXPECT_EQ(a.vuGNSSPlaceDailyWorkPeriodData[0].vehicleOdometerValue, 200123u);
        EXPECT_EQ(a.vuGNSSPlaceDailyWorkPeriodData[0].cardNumberAndGenCodriverSlot.cardType, 0);
        ASSERT_EQ(a.noOfSpecificConditionRecords, 1);
        EXPECT_EQ(a.vuSpecificConditionData[0].SpecificConditionType, 2);
    }
}

// Both layouts must decode to the same values, so a single set of expectations serves the two
// buffers.
TEST(VuParse, eventsFaultsRecordsOfBothGenerations)
{
    for (const Buf &ef : {eventsFaults1(1, 2, 1, 1), eventsFaults2(0x33)}) {
        TTachoFile f;
        // The overview is first generation in both rounds, so the parser has to choose the record
        // layout from the events transfer's own tag.
        ASSERT_TRUE(f.VehiclesParse(cat({overview1(), ef})));
        const TVuEventFault &e = *f.VuEventFault;
        ASSERT_EQ(e.noOfVuFaults, 1);
        EXPECT_EQ(e.vuFaults[0].faultRecordPurpose, 3);
        EXPECT_EQ(e.vuFaults[0].faultEndTime, kDay + 200);
        EXPECT_EQ(getCardNumberString(e.vuFaults[0].cardNumberCodriverSlotEnd.cardNumber), QStringLiteral("I100000567890012"));
        ASSERT_EQ(e.noOfVuEvents, 2);
        // Looks at the second event, which is read correctly only if the size of the first one was
        // right.
        EXPECT_EQ(e.vuEvents[1].eventBeginTime, kDay + 100);
        EXPECT_EQ(e.vuEvents[1].similarEventsNumber, 7);
        ASSERT_EQ(e.noOfVuOverSpeedingEvents, 1);
        EXPECT_EQ(e.vuOverSpeedingEvents[0].maxSpeedValue, 98);
        EXPECT_EQ(e.vuOverSpeedingEvents[0].averageSpeedValue, 92);
        EXPECT_EQ(e.vuOverSpeedingEvents[0].similarEventsNumber, 2);
        ASSERT_EQ(e.noOfVuTimeAdjRecords, 1);
        EXPECT_EQ(e.vuTimeAdjustments[0].newTimeValue, kDay + 70);
        EXPECT_EQ(decodeAddress(e.vuTimeAdjustments[0].workshopAddress), QStringLiteral("Via Po 3"));
        EXPECT_EQ(e.vuTimeAdjustments[0].workshopCardNumber.cardType, WORKSHOP_CARD);
    }
}

TEST(VuParse, technicalDataOfEveryGeneration)
{
    struct Case {
        const char *name;
        Buf transfer;
        int calibrations;
        // 0 when the identification carries no generation. The ability is then expected to be 0 as
        // well.
        uint8_t generation;
        const char *approval;
    };
    for (const Case &c : {Case{"gen1", technical1(2), 2, 0, "e1-0084"},
                          Case{"0x25 of 222", technical2(0x25, 3, 222), 3, 2, "e1-0084"},
                          Case{"0x35 of 252", technical2(0x35, 1, 252), 1, 2, "e1-0084"},
                          // the version 2 units' identification: a 16-byte approval number, no generation
                          Case{"0x35, identification of 124", technical2(0x35, 1, 252, true, kIdentificationV2Size), 1,
                               0, kLongApprovalNumber}}) {
        SCOPED_TRACE(c.name);
        TTachoFile f;
        ASSERT_TRUE(f.VehiclesParse(cat({overview1(), c.transfer})));
        const TVuTechnicalData &t = *f.VuTechnicalData;
        EXPECT_EQ(decodeName(t.vuManufacturerName), QStringLiteral("Costruttore"));
        EXPECT_EQ(t.vuSerialNumber.serialNumber, 4242u);
        EXPECT_EQ(t.vuSerialNumber.equipmentType, VEHICLE_UNIT);
        EXPECT_EQ(t.vuSerialNumber.manufacturerCode, 0xA1);
        EXPECT_EQ(t.vuManufacturingDate, kDay - 86400 * 500);
        // The approval field is 8 or 16 bytes long, depending on the identification, so it is
        // converted and trimmed before the comparison.
        EXPECT_EQ(trimControl(ansiToUnicode(Bytes(t.vuApprovalNumber))), QLatin1String(c.approval));
        EXPECT_EQ(t.vuGeneration, c.generation);
        EXPECT_EQ(t.vuAbility, c.generation ? 1 : 0); // bit 0 of 0x03
        ASSERT_EQ(t.noOfVuCalibrationRecords, c.calibrations);
        // The last record is the strictest check of the record size. With three records of 222
        // bytes it starts 444 bytes into the array; a parser assuming 252 would look at byte 504.
        const TVuCalibrationRecord &k = t.vuCalibrations.back();
        EXPECT_EQ(k.calibrationPurpose, 3);
        EXPECT_EQ(k.workshopCardExpiryDate, kDay + 86400 * 300);
        EXPECT_EQ(k.wVehicleCharacteristicConstant, 7746);
        EXPECT_EQ(k.lTyreCircumference, 22176);
        EXPECT_EQ(k.authorisedSpeed, 90);
        EXPECT_EQ(k.oldOdometerValue, 120000u);
        EXPECT_EQ(k.newOdometerValue, 120010u);
        EXPECT_EQ(k.oldTimeValue, kDay - 86400);
        EXPECT_EQ(k.nextCalibrationDate, kDay + 86400 * 700);
    }
}

// Covers the refusals too: 0x34, which has no transfer of its own, unknown numbers, a first byte
// other than 0x76, and input of one byte or none, for which the function must not read past the
// end.
TEST(VuParse, getTrepMapsEveryKnownTransfer)
{
    const std::pair<Buf, int> cases[] = {
        {{0x76, 0x01}, TREP_OVERVIEW}, {{0x76, 0x02}, TREP_ACTIVITIES}, {{0x76, 0x03}, TREP_EVENTS_FAULTS},
        {{0x76, 0x04}, TREP_DETAILED_SPEED}, {{0x76, 0x05}, TREP_TECHNICAL_DATA}, {{0x76, 0x21}, TREP_OVERVIEW_2},
        {{0x76, 0x22}, TREP_ACTIVITIES_2}, {{0x76, 0x23}, TREP_EVENTS_FAULTS_2}, {{0x76, 0x24}, TREP_DETAILED_SPEED_2},
        {{0x76, 0x25}, TREP_TECHNICAL_DATA_2}, {{0x76, 0x31}, TREP_OVERVIEW_2_2}, {{0x76, 0x32}, TREP_ACTIVITIES_2_2},
        {{0x76, 0x33}, TREP_EVENTS_FAULTS_2_2}, {{0x76, 0x35}, TREP_TECHNICAL_DATA_2_2}, {{0x76, 0x34}, TREP_UNDEFINED},
        {{0x76, 0x00}, TREP_UNDEFINED}, {{0x76, 0x06}, TREP_UNDEFINED}, {{0x77, 0x01}, TREP_UNDEFINED},
        {{0x76}, TREP_UNDEFINED}, {{}, TREP_UNDEFINED}};
    for (const auto &[tagBytes, trep] : cases)
        EXPECT_EQ(TTachoFile::GetTrep(tagBytes), trep) << toHex(tagBytes);
}

// The average is an integer division of the sum by 60, so 0 and 1 in turn (30 / 60) give 0. Sixty
// times 255 is 15300, which shows that the sum is not kept in a byte.
TEST(VuParse, speedInfoOfABlock)
{
    struct Case {
        std::vector<uint8_t> speeds; // repeated to 60
        int average, minSpeed, maxSpeed;
    };
    const Case cases[] = {{{0}, 0, 0, 0}, {{255}, 255, 255, 255}, {{0, 1}, 0, 0, 1}, {{10, 20, 30}, 20, 10, 30}, {{59, 61}, 60, 59, 61}};
    for (const Case &c : cases) {
        TVuDetailedSpeedBlock b;
        // 60 is a multiple of each pattern's length, so the patterns repeat a whole number of
        // times and the averages come out as listed.
        for (int i = 0; i < 60; ++i)
            b.speedsPerSecond[i] = c.speeds[i % c.speeds.size()];
        // Starting at -1, which no speed can be, reveals an output that was not written.
        int average = -1, minSpeed = -1, maxSpeed = -1;
        std::string text;
        TVuDetailedSpeedData::getSpeedInfo(b, average, text, minSpeed, maxSpeed);
        EXPECT_EQ(average, c.average);
        EXPECT_EQ(minSpeed, c.minSpeed);
        EXPECT_EQ(maxSpeed, c.maxSpeed);
        EXPECT_EQ(text, toHex(Bytes(b.speedsPerSecond, 60)));
        EXPECT_EQ(text.size(), 120u);
    }
    // Sets just the first and the last second. The expected text and average rely on a new block
    // starting with zeros in the other 58.
    TVuDetailedSpeedBlock b;
    b.speedsPerSecond[0] = 0xAB;
    b.speedsPerSecond[59] = 0x0F;
    int a, mn, mx;
    std::string text;
    TVuDetailedSpeedData::getSpeedInfo(b, a, text, mn, mx);
    EXPECT_EQ(text.substr(0, 4), "AB00");
    // Two hex digits per second put seconds 58 and 59 at characters 116 to 119.
    EXPECT_EQ(text.substr(116), "000F");
    EXPECT_EQ(a, (0xAB + 0x0F) / 60); // 186 / 60, cut to 3
}

// Kept inputs (fuzz regressions in tests/data/vu, the fuzz seeds): each decodes to a clean
// answer and its JSON dump can be made.
TEST(VuParse, keptInputsDecodeCleanly)
{
    // Listing a missing folder gives no names, so without this counter the test would pass having
    // checked nothing.
    int seen = 0;
    for (const QString &folder : {testDataDir() + QStringLiteral("/vu"), testDataDir() + QStringLiteral("/../../fuzz/corpus/fuzz_vu")}) {
        QDir dir(folder);
        for (const QString &name : dir.entryList(QDir::Files)) {
            const std::vector<uint8_t> data = toVector(readWholeFile(dir.filePath(name)));
            TTachoFile f;
            f.detect(data);
            const bool ok = f.VehiclesParse(data);
            // Damaged input may be refused; what matters is that the return value and `parseError`
            // tell the same story.
            EXPECT_EQ(ok, f.parseError == 0) << name.toStdString();
            if (name.startsWith(QLatin1String("gen"))) { // the fuzz seeds are well-formed downloads
                EXPECT_TRUE(ok) << name.toStdString();
            }
            // Set by hand, so that the dump is made as a vehicle unit download whatever `detect`
            // concluded from the bytes.
            f.srcType = SRC_TYPE_VU;
            EXPECT_EQ(toQJson(tachoFileToJson(f))[u"parseError"].toInt(), f.parseError) << name.toStdString();
            ++seen;
        }
    }
    EXPECT_GT(seen, 0);
}

} // namespace
