// The EF classes on built blocks: the cyclic activity buffer, change info words,
// holder layouts of the four card types, workshop/control/company EFs, empty slots,
// generation differences and blocks shorter than their layout.

#include "CardFixture.h"
#include "core/Codec.h"
#include "tacho/TTachoFile.h"
#include "tacho/card/CardEFs.h"

#include <gtest/gtest.h>

using namespace cardfixture;

namespace {

// The activity EF whose cyclic buffer holds `linear` rotated so that it starts at `oldest`.
std::vector<uint8_t> activityBlock(const std::vector<uint8_t> &linear, size_t capacity, size_t oldest, size_t newestInLinear)
{
    // The capacity has to be at least linear.size(), because the modulo below would otherwise wrap
    // far enough to overwrite the first bytes written. Bytes not covered by a record stay zero,
    // which reads as a zero record length.
    std::vector<uint8_t> cyclic(capacity, 0);
    for (size_t i = 0; i < linear.size(); ++i)
        cyclic[(oldest + i) % capacity] = linear[i];
    // Both pointers are offsets into the buffer itself, not into the block, so the four bytes they
    // occupy are not counted. With capacity 80, oldest 70 and the newest day 28 bytes into the
    // linear data, the second pointer is (70 + 28) % 80 = 18.
    return Writer().u16(unsigned(oldest)).u16(unsigned((oldest + newestInLinear) % capacity)).bytes(cyclic);
}

// Collects the record dates in list order, so one comparison with an expected vector checks the
// number of days, their order and that none was read twice.
std::vector<uint32_t> dates(const TEF_Driver_Activity_Data &a)
{
    std::vector<uint32_t> d;
    for (const TCardActivityDailyRecord &r : a.activityDailyRecords)
        d.push_back(r.activityRecordDate);
    return d;
}

// Joins the parts back to back without padding or separators. A Writer can stand among the parts
// because it converts to a byte vector, which is how the callers mix builders and finished blocks.
std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const auto &p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Fixture names are padded with spaces to 35 characters, so comparing the result with a bare word
// also requires decodeName to drop that padding.
QString text(const TName &n) { return decodeName(n); }

} // namespace

// Lays the same three days into the buffer at different rotations and expects identical records
// each time, so the result must not depend on where the oldest day starts.
TEST(CardActivity, unrollsTheCyclicBufferFromOldestToNewest)
{
    // A record is 12 bytes plus 2 per change, which makes this one 16 bytes long. In 0x1878 the
    // bits 0x1800 select driving and the low eleven bits, 0x078, are 120 minutes after midnight.
    const std::vector<uint8_t> d1 = dayRecord(0, day(1), {0x0000, 0x1878}); // rest, driving from 02:00
    // The first argument is the length of the day before, here the 16 bytes of d1. The next record
    // passes 12 for the same reason, so these values must follow any change to the number of
    // change words.
    const std::vector<uint8_t> d2 = dayRecord(16, day(2), {});              // a day without changes
    const std::vector<uint8_t> d3 = dayRecord(12, day(3), {0x8000 | 0x1000 | 60}, 0x0123, 456);
    const std::vector<uint8_t> linear = concat({d1, d2, d3});
    // Offset of the last day in the unrotated data, 16 + 12 = 28. activityBlock turns it into the
    // stored pointer by adding the rotation.
    const size_t newest = d1.size() + d2.size();
    struct Case {
        const char *what;
        size_t capacity;
        size_t oldest;
    } const cases[] = {
        {"oldest at 0: no unrolling", 80, 0},
        {"a day straddles the end of the buffer", 80, 70},
        {"the newest day lies before the oldest", 80, 40},
    };
    // Oldest 70 splits the first day into bytes 70 to 79 and 0 to 5. Oldest 40 puts the third day
    // at 68, so its last two bytes land at 0 and 1. Oldest 0 leaves all 42 bytes in one piece.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TEF_Driver_Activity_Data a(Bytes(activityBlock(linear, c.capacity, c.oldest, newest)));
        EXPECT_EQ(a.activityPointerOldestDayRecord, c.oldest);
        EXPECT_EQ(dates(a), (std::vector<uint32_t>{day(1), day(2), day(3)}));
        // The fatal form of the check is needed because the lines below index the list; with fewer
        // days they would read past its end.
        ASSERT_EQ(a.activityDailyRecords.size(), 3u);
        const TCardActivityDailyRecord &first = a.activityDailyRecords[0];
        EXPECT_EQ(first.activityRecordLength, 16);
        ASSERT_EQ(first.activityChangeInfos.size(), 2u);
        EXPECT_EQ(first.activityChangeInfos[1].activity, ACT_DRIVING);
        EXPECT_EQ(first.activityChangeInfos[1].time_, 120);
        EXPECT_TRUE(a.activityDailyRecords[1].activityChangeInfos.empty());
        const TCardActivityDailyRecord &last = a.activityDailyRecords[2];
        EXPECT_EQ(last.activityPreviousRecordLength, 12);
        EXPECT_EQ(last.activityDailyPresenceCounter, 0x0123);
        EXPECT_EQ(last.activityDayDistance, 456);
        ASSERT_EQ(last.activityChangeInfos.size(), 1u);
        // The word is 0x8000 | 0x1000 | 60: the top bit gives slot 1 and the activity bits give
        // working.
        EXPECT_EQ(last.activityChangeInfos[0].slot, 1);
        EXPECT_EQ(last.activityChangeInfos[0].activity, ACT_WORKING);
    }
}

// Damaged or unfinished buffers must end the walk without losing the days already read, even when
// the newest pointer names a record that was not reached.
TEST(CardActivity, theWalkStopsAtAZeroLengthOrARecordRunningPastTheBuffer)
{
    const std::vector<uint8_t> d1 = dayRecord(0, day(1), {0x0000});
    const std::vector<uint8_t> d2 = dayRecord(14, day(2), {0x0000});
    // The newest pointer names a day beyond a zero length: only the first day is read.
    {
        // Day one takes 14 bytes, the zero gap 14 more, so the second day sits at 28, where the
        // newest pointer leads. The walk moves on by record length, meets length 0 at offset 14
        // and cannot step any further.
        const std::vector<uint8_t> linear = concat({d1, Writer().fill(14), d2});
        TEF_Driver_Activity_Data a(Bytes(activityBlock(linear, 60, 0, 28)));
        EXPECT_EQ(dates(a), std::vector<uint32_t>{day(1)});
    }
    // A second day whose length carries past the end of the buffer ends the list.
    {
        std::vector<uint8_t> longDay = d2;
        // Bytes 2 and 3 hold the record's own length, high byte first, so this changes the
        // declared length from 14 to 200 while the data stays 14 bytes long. Starting at offset
        // 14, the record would end at 214 in a buffer of 40.
        longDay[3] = 200;
        const std::vector<uint8_t> linear = concat({d1, longDay});
        TEF_Driver_Activity_Data a(Bytes(activityBlock(linear, 40, 0, 14)));
        EXPECT_EQ(dates(a), std::vector<uint32_t>{day(1)});
    }
    // An empty buffer and a block too short for its pointers give no days.
    EXPECT_TRUE(TEF_Driver_Activity_Data(Bytes(Writer().u16(0).u16(0).m)).activityDailyRecords.empty());
    // One byte cannot hold even the first 2-byte pointer. The object still reports the size of the
    // block it was given, with an empty day list.
    TEF_Driver_Activity_Data tiny(Bytes(Writer().u8(0).m));
    EXPECT_EQ(tiny.size, 1);
    EXPECT_TRUE(tiny.activityDailyRecords.empty());
}

// Sets the bits one field at a time, then all together, so a wrong mask or shift shows up in a
// neighbouring field. From the top the word holds slot, driving status, card status, two activity
// bits and eleven bits of minutes.
TEST(CardActivity, changeInfoWordsSplitIntoTheirFields)
{
    struct Case {
        uint16_t word;
        int slot, drivingStatus, cardStatus, activity, time;
    } const cases[] = {
        {0x0000, 0, 0, 0, ACT_BREAK_REST, 0},
        {0x8000, 1, 0, 0, ACT_BREAK_REST, 0},
        {0x4000, 0, 1, 0, ACT_BREAK_REST, 0},
        {0x2000, 0, 0, 1, ACT_BREAK_REST, 0},
        {0x0800 | 1439, 0, 0, 0, ACT_AVAILABLE, 1439},
        {0x1000 | 480, 0, 0, 0, ACT_WORKING, 480},
        {0x1800 | 0x07FF, 0, 0, 0, ACT_DRIVING, 2047},
        {0xFFFF, 1, 1, 1, ACT_DRIVING, 2047},
    };
    // The minutes are taken as stored, without a limit at the end of the day: 1439 is 23:59, but
    // 0x07FF comes out as 2047. The raw word is kept in value beside the split fields.
    for (const Case &c : cases) {
        TCardActivityChangeInfo info;
        TEF_Driver_Activity_Data2::SetChangeInfo(info, c.word);
        EXPECT_EQ(info.value, c.word);
        EXPECT_EQ(info.slot, c.slot) << std::hex << c.word;
        EXPECT_EQ(info.drivingStatus, c.drivingStatus) << std::hex << c.word;
        EXPECT_EQ(info.cardStatus, c.cardStatus) << std::hex << c.word;
        EXPECT_EQ(info.activity, c.activity) << std::hex << c.word;
        EXPECT_EQ(info.time_, c.time) << std::hex << c.word;
    }
}

TEST(CardIdentification, driverHolderWithBCDBirthDate)
{
    const std::vector<uint8_t> block = Writer()
                                           .bytes(cardIdentification("I100000123456700"))
                                           .name("ROSSI", 1)
                                           .name("MARIO", 1)
                                           .u8(0x19).u8(0x75).u8(0x03).u8(0x21)
                                           .text("it", 2);
    // 65 bytes of card identification, two names of 36 bytes, 4 bytes of birth date and 2 of
    // language add up to 143. Checking this first separates a mistake in the built block from a
    // mistake in the decoder.
    ASSERT_EQ(block.size(), 143u);
    TEF_Identification2 id(Bytes(block), DRIVER_CARD);
    EXPECT_EQ(id.cardIdentification.cardIssuingMemberState, 0x1A);
    EXPECT_EQ(getCardNumberString(id.cardIdentification.cardNumber), "I100000123456700");
    EXPECT_EQ(id.cardIdentification.cardValidityBegin, day(1));
    EXPECT_EQ(id.cardIdentification.cardExpiryDate, day(1000));
    const TDriverCardHolderIdentification &h = id.driverCardHolderIdentification;
    EXPECT_EQ(text(h.cardHolderName.holderSurname), "ROSSI");
    EXPECT_EQ(text(h.cardHolderName.holderFirstNames), "MARIO");
    // The date is packed with two decimal digits per byte, so 0x19 0x75 reads as 1975 and 0x21 as
    // day 21, not 33.
    EXPECT_EQ(h.cardHolderBirthDate.year, 1975);
    EXPECT_EQ(h.cardHolderBirthDate.month, 3);
    EXPECT_EQ(h.cardHolderBirthDate.day, 21);
    EXPECT_EQ(h.cardHolderPreferredLanguage[0], 'i');
    // The object also keeps the undecoded block, byte for byte, next to the fields taken from it.
    EXPECT_EQ(id.rawSize, 143);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), id.rawData.begin()));

    // A block shorter than its layout leaves the missing fields zero.
    TEF_Identification cut(Bytes(block).first(70), DRIVER_CARD);
    // The cut leaves the 65 bytes of card identification whole, its last four being the expiry
    // date, plus five bytes of the holder: the code page and "ROSS". The fifth letter would be at
    // offset 70, just past the end, so name[4] is zero.
    EXPECT_EQ(cut.cardIdentification.cardExpiryDate, day(1000));
    EXPECT_EQ(cut.driverCardHolderIdentification.cardHolderName.holderSurname.codePage, 1);
    EXPECT_EQ(cut.driverCardHolderIdentification.cardHolderName.holderSurname.name[4], 0);
    EXPECT_EQ(cut.driverCardHolderIdentification.cardHolderBirthDate.year, 0);
    EXPECT_EQ(cut.size, 70);
}

// Runs a whole file through detection and parsing instead of calling the EF classes directly. The
// identification block does not state its own card type, so the workshop type has to come from the
// application identification block placed ahead of it.
TEST(CardTypes, workshopCardFileUsesTheWorkshopLayouts)
{
    // Three slots of 105 bytes follow the 3-byte header. Odometer and dates vary with r, so the
    // checks below can tell which slot a kept record came from.
    Writer calibrations;
    calibrations.u16(7).u8(1); // total, newest pointer
    for (int r = 0; r < 3; ++r) {
        calibrations.u8(r == 1 ? 0 : 3) // purpose 0: empty slot
            .text("ZFA12300000123456", 17)
            .registration(0x1A, "AB123CD")
            .u16(8000).u16(8001).u16(3200)
            .text("315/80 R22.5", 15)
            .u8(90)
            .u24(1000).u24(1200 + r)
            .u32(day(r)).u32(day(r) + 60).u32(day(r + 730))
            .text("VU-PART-0001", 16)
            .u32(42).u8(0x12).u8(0x19).u8(6).u8(0x10)
            .u32(43).u8(0x01).u8(0x20).u8(7).u8(0x11);
    }
    const std::vector<uint8_t> holder = Writer()
                                            .name("OFFICINA BIANCHI")
                                            .name("VIA ROMA 1, MILANO")
                                            .name("BIANCHI")
                                            .name("LUCA")
                                            .text("it", 2);
    // bytes() returns a reference into the temporary CardFile, which is gone after this statement.
    // Declaring a vector here makes the copy that keeps the data alive for the parse.
    const std::vector<uint8_t> bytes =
        CardFile()
            .block(0x0002, 0, Writer().fill(25))
            .block(0x0501, 0, applicationId(WORKSHOP_CARD, 0, 0, 0, 0, 3))
            .block(0x0520, 0, concat({cardIdentification("W123456789012345"), holder}))
            .block(0x0509, 0, Writer().u16(5))
            .block(0x050A, 0, calibrations)
            .block(0x050B, 0, Writer().u32(0x01020304).u32(0x05060708).u32(0x090A0B0C).u32(0x0D0E0F10))
            .bytes();
    TTachoFile f;
    ASSERT_TRUE(parse(f, bytes));
    ASSERT_TRUE(f.EF_Application_Identification);
    EXPECT_EQ(f.EF_Application_Identification->cardType, WORKSHOP_CARD);
    EXPECT_EQ(f.EF_Application_Identification->noOfCalibrationRecords, 3);

    ASSERT_TRUE(f.EF_Identification);
    const TWorkshopCardHolderIdentification &w = f.EF_Identification->workshopCardHolderIdentification;
    EXPECT_EQ(text(w.workshopName), "OFFICINA BIANCHI");
    EXPECT_EQ(decodeAddress(w.workshopAddress), "VIA ROMA 1, MILANO");
    EXPECT_EQ(text(w.cardHolderName.holderSurname), "BIANCHI");
    EXPECT_EQ(text(w.cardHolderName.holderFirstNames), "LUCA");
    EXPECT_EQ(w.cardHolderPreferredLanguage[1], 't');
    // A workshop card number: 13 characters and three indexes.
    EXPECT_EQ(f.EF_Identification->cardIdentification.cardNumber.cardConsecutiveIndex, '3');
    // Counting from zero, character 13 of W123456789012345 is '3', the first of the three indexes.
    // Joining all the parts again must give back the full 16 characters.
    EXPECT_EQ(getCardNumberString(f.EF_Identification->cardIdentification.cardNumber), "W123456789012345");
    // The identification object has a separate holder structure for each card type. Decoding a
    // workshop card must leave the driver's one empty.
    EXPECT_EQ(text(f.EF_Identification->driverCardHolderIdentification.cardHolderName.holderSurname), "");

    // For this card the block is two bytes holding a count of calibrations, so the download time
    // keeps its zero value.
    ASSERT_TRUE(f.EF_Card_Download);
    EXPECT_EQ(f.EF_Card_Download->noOfCalibrationsSinceDownload, 5);
    EXPECT_EQ(f.EF_Card_Download->LastCardDownload, 0u);
    EXPECT_EQ(f.driverCardFileRec.ef_Card_Download, 1);

    ASSERT_TRUE(f.EF_Calibration);
    EXPECT_EQ(f.EF_Calibration->calibrationTotalNumber, 7);
    // The total of 7 is a stored counter and is not tied to the number of slots. Of the three
    // slots the one with purpose 0 is dropped, so index 1 is the slot built with r = 2: odometer
    // 1200 + 2 and next calibration on day 2 + 730.
    ASSERT_EQ(f.EF_Calibration->calibrationRecords.size(), 2u);
    const TWorkshopCardCalibrationRecord &c = f.EF_Calibration->calibrationRecords[1];
    EXPECT_EQ(c.calibrationPurpose, 3);
    EXPECT_EQ(c.newOdometerValue, 1202u);
    EXPECT_EQ(c.nextCalibrationDate, day(732));
    EXPECT_EQ(c.lTyreCircumference, 3200);
    EXPECT_EQ(c.authorisedSpeed, 90);
    EXPECT_EQ(c.vuSerialNumber.serialNumber, 42u);
    // Month and year are packed decimal, so 0x12 and 0x19 read as 12 and 19. The type byte after
    // them is a plain number.
    EXPECT_EQ(c.vuSerialNumber.date_Month, 12);
    EXPECT_EQ(c.vuSerialNumber.date_Year, 19);
    EXPECT_EQ(c.sensorSerialNumber.equipmentType, 7);
    EXPECT_EQ(registrationNumberText(c.vehicleRegistration.vehicleRegistrationNumber), "AB123CD");

    ASSERT_TRUE(f.EF_Sensor_Installation_Data);
    // The 16 bytes are split into two runs of eight. Checking the last byte of the first run and
    // the first byte of the second pins down the border between them.
    EXPECT_EQ(f.EF_Sensor_Installation_Data->SensorInstallationSecData[0][7], 0x08);
    EXPECT_EQ(f.EF_Sensor_Installation_Data->SensorInstallationSecData[1][0], 0x09);
    EXPECT_EQ(f.driverCardFileRec.ef_Sensor_Installation_Data, 1);
}

TEST(CardTypes, controlAndCompanyCardsKeepTheirRecordsWithoutEmptySlots)
{
    // Control and company activities share this 46-byte layout, so one builder serves both; a time
    // of 0 makes an empty slot. The chain returns a reference to a temporary, but the lambda's
    // deduced return type is a plain Writer, so the caller receives a copy.
    auto record = [](uint32_t time) {
        return Writer()
            .u8(0x0C)
            .u32(time)
            .u8(DRIVER_CARD).u8(0x1A).text("I100000123456700", 16)
            .registration(0x11, "XY987")
            .u32(day(1)).u32(day(8));
    };
    Writer controls;
    controls.u16(1).bytes(record(day(9))).bytes(record(0)).bytes(record(day(10)));
    const std::vector<uint8_t> controlHolder =
        Writer().name("POLIZIA STRADALE").name("VIA ARENULA").name("VERDI").name("ANNA").text("it", 2);
    // applicationId puts its vehicles argument into the record count for this card type, hence the
    // 3 in that position, matching the three slots built above.
    TTachoFile control;
    ASSERT_TRUE(parse(control, CardFile()
                                   .block(0x0002, 0, Writer().fill(25))
                                   .block(0x0501, 0, applicationId(CONTROL_CARD, 0, 0, 3))
                                   .block(0x0520, 0, concat({cardIdentification("C12345678901234"), controlHolder}))
                                   .block(0x050C, 0, controls)
                                   .bytes()));
    EXPECT_EQ(control.EF_Application_Identification->noOfControlActivityRecords, 3);
    const TControlCardHolderIdentification &ch = control.EF_Identification->controlCardHolderIdentification;
    EXPECT_EQ(text(ch.controlBodyName), "POLIZIA STRADALE");
    EXPECT_EQ(text(ch.cardHolderName.holderFirstNames), "ANNA");
    ASSERT_TRUE(control.EF_Controller_Activity_Data);
    // The pointer is reported as stored and is not adjusted when empty slots are dropped, so it
    // must not be used as an index into the shortened list.
    EXPECT_EQ(control.EF_Controller_Activity_Data->controlPointerNewestRecord, 1);
    const auto &cr = control.EF_Controller_Activity_Data->controlActivityRecords;
    ASSERT_EQ(cr.size(), 2u);
    // The middle slot has time 0 and is left out, which moves the third slot to index 1.
    EXPECT_EQ(cr[1].controlTime, day(10));
    EXPECT_EQ(cr[0].controlType, 0x0C);
    EXPECT_EQ(getCardNumberString(cr[0].controlCardNumber.cardNumber), "I100000123456700");
    EXPECT_EQ(cr[0].controlVehicleRegistration.vehicleRegistrationNation, 0x11);
    EXPECT_EQ(cr[0].controlDownloadPeriodEnd, day(8));

    Writer activities;
    // Here the empty slot comes first, so a reader that stopped at the first empty slot would
    // return nothing.
    activities.u16(0).bytes(record(0)).bytes(record(day(4)));
    const std::vector<uint8_t> companyHolder = Writer().name("TRASPORTI SRL").name("VIA PO 2").text("it", 2);
    TTachoFile company;
    ASSERT_TRUE(parse(company, CardFile()
                                   .block(0x0002, 0, Writer().fill(25))
                                   .block(0x0501, 0, applicationId(COMPANY_CARD, 0, 0, 2))
                                   .block(0x0520, 0, concat({cardIdentification("A12345678901234"), companyHolder}))
                                   .block(0x050D, 0, activities)
                                   .bytes()));
    EXPECT_EQ(text(company.EF_Identification->companyCardHolderIdentification.companyName), "TRASPORTI SRL");
    EXPECT_EQ(decodeAddress(company.EF_Identification->companyCardHolderIdentification.companyAddress), "VIA PO 2");
    ASSERT_TRUE(company.EF_Company_Activity_Data);
    const auto &ar = company.EF_Company_Activity_Data->companyActivityRecords;
    ASSERT_EQ(ar.size(), 1u);
    EXPECT_EQ(ar[0].companyActivityTime, day(4));
    EXPECT_EQ(ar[0].cardNumberInformation.cardType, DRIVER_CARD);
    EXPECT_EQ(ar[0].downloadPeriodBegin, day(1));
}

TEST(CardRecords, emptySlotsAreLeftOutOfEveryList)
{
    // Vehicles: the second of three slots is empty.
    Writer vehicles;
    // In the loop below, the element must be written 0u: the braced list needs one common type,
    // and day() returns uint32_t. The empty slot has zero times but still carries odometer values,
    // a registration and a counter, so those fields do not make it count as used.
    vehicles.u16(2);
    for (uint32_t first : {day(1), 0u, day(3)})
        vehicles.u24(1000).u24(1100).u32(first).u32(first ? first + 3600 : 0).registration(0x1A, "AB123CD").u16(0x1234);
    TEF_Vehicles_Used v(Bytes(vehicles.m), 3);
    EXPECT_EQ(v.vehiclePointerNewestRecord, 2);
    ASSERT_EQ(v.cardVehicleRecords.size(), 2u);
    EXPECT_EQ(v.cardVehicleRecords[1].vehicleFirstUse, day(3));
    // The counter is packed decimal: the stored 0x1234 reads as 1234, not 4660.
    EXPECT_EQ(v.cardVehicleRecords[0].vuDataBlockCounter, 1234);
    EXPECT_EQ(v.cardVehicleRecords[0].vehicleOdometerEnd, 1100u);

    // Faults: two groups, one record each, only the second in use.
    Writer faults;
    faults.u8(0x31).u32(0).u32(0).registration(0, "").u8(0x32).u32(day(5)).u32(day(6)).registration(0x1A, "ZZ");
    TEF_Faults_Data fd(Bytes(faults.m), 1);
    // Emptiness applies to records, not groups. The first group has a fault type but zero times,
    // so its list is empty while the group keeps its index.
    ASSERT_EQ(fd.getFaultsRegCount(), 2);
    EXPECT_TRUE(fd.cardFaultRecords[0].empty());
    ASSERT_EQ(fd.cardFaultRecords[1].size(), 1u);
    EXPECT_EQ(fd.cardFaultRecords[1][0].faultType, 0x32);
    EXPECT_EQ(fd.cardFaultRecords[1][0].faultEndTime, day(6));

    // Places of the first generation: 1-byte pointer, 10-byte records.
    Writer places;
    // The second slot has time 0 but a nonzero entry type, so the time is what marks it as empty.
    places.u8(0).u32(day(7)).u8(0).u8(0x1A).u8(0x05).u24(123456).u32(0).u8(1).u8(0).u8(0).u24(0);
    TEF_Places p(Bytes(places.m), 2);
    ASSERT_EQ(p.placeRecords.size(), 1u);
    EXPECT_EQ(p.placeRecords[0].dailyWorkPeriodCountry, 0x1A);
    EXPECT_EQ(p.placeRecords[0].dailyWorkPeriodRegion, 0x05);
    EXPECT_EQ(p.placeRecords[0].vehicleOdometerValue, 123456u);

    // A card without events yields empty lists.
    TEF_Events_Data none(Bytes(Writer().fill(6 * 2 * 24).m), 2);
    // The block is 6 groups of 2 records of 24 bytes, all zero. The groups must remain, each with
    // an empty list.
    ASSERT_EQ(none.getEventsRegCount(), 6);
    for (const auto &group : none.cardEventRecords)
        EXPECT_TRUE(group.empty());
}

TEST(CardGenerations, secondGenerationRecordsCarryTheirExtraFields)
{
    Writer vehicles;
    // The record is the first generation's 31 bytes followed by a 17-character vehicle
    // identification number. Checking its last character, index 16, shows that the full width was
    // read from the right offset.
    vehicles.u16(0).u24(1).u24(2).u32(day(1)).u32(day(2)).registration(0x1A, "AB123CD").u16(0x0042).text("ZFA12300000123456", 17);
    TEF_Vehicles_Used2 v(Bytes(vehicles.m), 1);
    ASSERT_EQ(v.cardVehicleRecords.size(), 1u);
    EXPECT_EQ(v.cardVehicleRecords[0].vuDataBlockCounter, 42);
    EXPECT_EQ(v.cardVehicleRecords[0].vehicleIdentificationNumber[16], '6');

    Writer places;
    // The pointer takes two bytes here instead of one, and 11 bytes of position data follow the 10
    // bytes of the older record. The position time is 5 seconds later than the entry time so that
    // the two cannot be confused.
    places.u16(0).u32(day(3)).u8(1).u8(0x1A).u8(0).u24(500).u32(day(3) + 5).u8(7).u24(0xFFFFFF).u24(0x800000);
    TEF_Places2 p(Bytes(places.m), 1);
    ASSERT_EQ(p.placeRecords.size(), 1u);
    const TGnssRecord &g = p.placeRecords[0].entryGNSSPlaceRecord;
    EXPECT_EQ(g.timeStamp, day(3) + 5);
    EXPECT_EQ(g.gnssAccuracy, 7);
    // The coordinates are signed 24-bit values and need their sign extended: 0xFFFFFF is -1 and
    // 0x800000 is the lowest value, -8388608. Read as unsigned they would be large positive
    // numbers.
    EXPECT_EQ(g.latitude, -1);
    EXPECT_EQ(g.longitude, -8388608);

    // Specific conditions: fixed counts by card type and generation; records past the
    // end of the block are not read.
    struct Case {
        const char *what;
        int generation, cardType;
        size_t recordsInBlock;
        int expectedCount;
        size_t expectedKept;
    } const cases[] = {
        {"first generation driver", 1, DRIVER_CARD, 56, 56, 56},
        {"second generation driver", 2, DRIVER_CARD, 112, 112, 112},
        {"workshop: two records", 1, WORKSHOP_CARD, 5, 2, 2},
        {"short block", 1, DRIVER_CARD, 3, 56, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Second-generation blocks begin with a 2-byte pointer; first-generation ones begin
        // directly with the records, so the pointer there is expected to stay 0.
        Writer w;
        if (c.generation == 2)
            w.u16(9);
        for (size_t i = 0; i < c.recordsInBlock; ++i)
            w.u32(day(int(i) + 1)).u8(1 + i % 4);
        // A record is five bytes, so these two must not become an entry. In the short block they
        // stand where the fourth record would begin.
        w.u8(0xEE).u8(0xEE); // a partial record
        std::unique_ptr<TEF_Specific_Conditions> s;
        if (c.generation == 2)
            s = std::make_unique<TEF_Specific_Conditions2>(Bytes(w.m), c.cardType);
        else
            s = std::make_unique<TEF_Specific_Conditions>(Bytes(w.m), c.cardType);
        // The count is the fixed number for the card and stays at 56 even when the block holds
        // three records. Code walking the records has to use the list's own size.
        EXPECT_EQ(s->noOfSpecificConditionRecords, c.expectedCount);
        EXPECT_EQ(s->specificConditionRecords.size(), c.expectedKept);
        // Record i is dated day(i + 1), so the last one kept carries the day equal to the number
        // kept. For the workshop case that is day 2, although five records are in the block.
        EXPECT_EQ(s->specificConditionRecords.back().entryTime, day(int(c.expectedKept)));
        EXPECT_EQ(s->conditionPointerNewestRecord, c.generation == 2 ? 9 : 0);
    }
}

TEST(CardGenerations, applicationIdentificationAndCertificatesDifferByGeneration)
{
    TEF_Application_Identification2 driver2(Bytes(applicationId2(12, 24, 200, 112)));
    EXPECT_EQ(driver2.noOfCardPlaceRecords, 112);
    EXPECT_EQ(driver2.noOfCardVehicleRecords, 200);
    // Places and calibrations are two bytes wide here, against one byte each in the first
    // generation. Values above 255 with unequal bytes, such as 0x0105 = 261, reveal a reader that
    // takes one byte or swaps the two.
    const std::vector<uint8_t> workshop2 = Writer().u8(2).u16(0).u8(3).u8(6).u16(100).u16(4).u16(0x0105).u16(0x0203);
    TEF_Application_Identification2 w2{Bytes(workshop2)};
    EXPECT_EQ(w2.noOfCardPlaceRecords, 0x0105);
    EXPECT_EQ(w2.noOfCalibrationRecords, 0x0203);
    TEF_Application_Identification w1(Bytes(applicationId(WORKSHOP_CARD, 3, 6, 4, 5, 9)));
    EXPECT_EQ(w1.noOfCardPlaceRecords, 5);
    EXPECT_EQ(w1.noOfCalibrationRecords, 9);
    TEF_Application_Identification other(Bytes(Writer().u8(5).u16(0).fill(8).m));
    EXPECT_EQ(other.cardType, 5);
    EXPECT_EQ(other.noOfEventsPerType + other.noOfCardVehicleRecords + other.noOfControlActivityRecords, 0);

    // Each byte equals its own offset modulo 256, so a value read back shows where it came from.
    // The 400 bytes are longer than the certificates taken from them.
    Writer big;
    for (int i = 0; i < 400; ++i)
        big.u8(uint8_t(i));
    TEF_Card_Certificate c1(Bytes(big.m));
    EXPECT_EQ(c1.cardCertificate[193], 193);
    TEF_CA_Certificate2 ca2(Bytes(big.m));
    // The second generation sizes its certificate by the block, up to a limit: 400 bytes are cut
    // to 341, while 205 bytes below give exactly 205.
    EXPECT_EQ(ca2.MemberStateCertificate.size(), 341u);
    TEF_Card_Certificate2 c2(Bytes(big.m).first(205));
    EXPECT_EQ(c2.cardCertificate.size(), 205u);
    TEF_CA_Certificate shortCa(Bytes(big.m).first(100));
    // The first-generation storage does not shrink with the block: with 100 bytes given, index 99
    // is the last one filled and index 100 still exists and is zero.
    EXPECT_EQ(shortCa.MemberStateCertificate[99], 99);
    EXPECT_EQ(shortCa.MemberStateCertificate[100], 0);

    // The authority takes 36 bytes and the nation one, so the licence number starts at offset 37;
    // its first letter confirms that position.
    TEF_Driving_Licence_Info lic(Bytes(Writer().name("MIT-UCO").u8(0x1A).text("U1ABC12345", 16).m));
    EXPECT_TRUE(lic.isValid);
    EXPECT_EQ(lic.drivingLicenceNumber[0], 'U');
    EXPECT_EQ(text(lic.drivingLicenceIssuingAuthority), "MIT-UCO");
}
