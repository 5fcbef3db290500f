/*
 * Reads VU records field by field from a ByteReader. The order of the reads is the record layout:
 * each function leaves the reader just behind the last field it read, and larger records are built
 * by calling the smaller readers in turn, so an added or dropped read shifts the fields behind it.
 * The gen argument, 1 or 2, is passed down to fullCardNumber, whose length depends on it. The
 * Update methods of the transfer classes use these functions as their record readers.
 */
#include "tacho/vu/VuRecords.h"

#include "core/Codec.h"
#include "core/Constants.h"

namespace VuRecord {

namespace {

// N comes from the destination array, so the same code reads the 35 characters of a name or the 13
// of a registration number after the code page byte.
template <size_t N>
void copyName(ByteReader &r, uint8_t &codePage, uint8_t (&chars)[N])
{
    codePage = r.u8();
    r.copyTo(chars);
}

// Each half of the byte is one decimal digit: 0x24 gives 2 * 10 + 4 = 24.
uint8_t bcd(uint8_t b) { return uint8_t((b >> 4) * 10 + (b & 0x0F)); }

// Takes 11 bytes. The coordinates can be negative, so they are read with i24, while the odometer
// values elsewhere use u24.
TGnssRecord gnssPlace(ByteReader &r)
{
    TGnssRecord g;
    g.timeStamp = r.u32();
    g.gnssAccuracy = r.u8();
    g.latitude = r.i24();
    g.longitude = r.i24();
    return g;
}

} // namespace

TName name(ByteReader &r)
{
    TName n;
    copyName(r, n.codePage, n.name);
    return n;
}

TAddress address(ByteReader &r)
{
    TAddress a;
    copyName(r, a.codePage, a.address);
    return a;
}

TFullCardNumber fullCardNumber(ByteReader &r, int gen)
{
    TFullCardNumber c;
    c.cardType = r.u8();
    c.cardIssuingMemberState = r.u8();
    // The card type must be read before this call, which needs it to interpret the 16 number
    // bytes.
    UpdateCardNumberField(r.take(16), c.cardType, c.cardNumber);
    // This byte makes the second-generation number 19 bytes long instead of 18. Its value is not
    // kept, but without the skip the fields behind it would be read one byte early.
    if (gen == 2)
        r.skip(1); // cardGeneration
    return c;
}

TCardActivityChangeInfo activityChangeInfo(uint16_t word)
{
    TCardActivityChangeInfo a;
    // The raw word is kept beside its parts. For example, 0x19E0 holds activity 3 (0x1800 >> 11)
    // and time 480, the minutes from midnight to 08:00.
    a.value = word;
    a.slot = (word & SLOT_MASK) ? 1 : 0;
    a.drivingStatus = (word & DRIVINGSTATUS_MASK) ? 1 : 0;
    a.cardStatus = (word & CARDSTATUS_MASK) ? 1 : 0;
    a.activity = uint8_t((word & ACTIVITY_MASK) >> 11);
    a.time_ = uint16_t(word & TIME_MASK);
    return a;
}

TDatef datef(ByteReader &r)
{
    Bytes b = r.take(4);
    TDatef d;
    // The year is spread over two BCD bytes: 0x20 and 0x24 give 20 * 100 + 24 = 2024.
    d.year = uint16_t(bcd(b[0]) * 100 + bcd(b[1]));
    d.month = bcd(b[2]);
    d.day = bcd(b[3]);
    return d;
}

TVehicleRegistrationIdentification registrationIdentification(ByteReader &r)
{
    TVehicleRegistrationIdentification v;
    // The nation is expected first, for 15 bytes in all; overview2 handles the shorter record
    // without it on its own.
    v.vehicleRegistrationNation = r.u8();
    copyName(r, v.vehicleRegistrationNumber.codePage, v.vehicleRegistrationNumber.vehicleRegNumber);
    return v;
}

TVuCompanyLocksRecord companyLocks(ByteReader &r, int gen)
{
    TVuCompanyLocksRecord c;
    c.lockInTime = r.u32();
    c.lockOutTime = r.u32();
    c.companyName = name(r);
    c.companyAddress = address(r);
    // The three fixed parts before it take 80 bytes, so the record has 98 bytes in the first
    // generation and 99 in the second.
    c.companyCardNumber = fullCardNumber(r, gen);
    return c;
}

TVuControlActivityRecord controlActivity(ByteReader &r, int gen)
{
    TVuControlActivityRecord c;
    c.controlType = r.u8();
    c.controlTime = r.u32();
    c.controlCardNumber = fullCardNumber(r, gen);
    c.controlPeriodBeginTime = r.u32();
    c.controlPeriodEndTime = r.u32();
    return c;
}

TVuCardIWRecord cardIW(ByteReader &r, int gen)
{
    TVuCardIWRecord c;
    c.cardHolderName.holderSurname = name(r);
    c.cardHolderName.holderFirstNames = name(r);
    c.fullCardNumber = fullCardNumber(r, gen);
    // This date is in BCD digits, while the workshop card's expiry date in a calibration is a
    // 32-bit time. Both take four bytes, so swapping the readers would not show in the record
    // size.
    c.cardExpiryDate = datef(r);
    c.cardInsertionTime = r.u32();
    c.vehicleOdometerValueAtInsertion = r.u24();
    c.cardSlotNumber = r.u8();
    c.cardWithdrawalTime = r.u32();
    c.vehicleOdometerValueAtWithdrawal = r.u24();
    c.previousVehicleInfo.vehicleRegistrationIdentification = registrationIdentification(r);
    c.previousVehicleInfo.cardWithdrawalTime = r.u32();
    // The second generation's previous vehicle info ends with the generation of that VU,
    // so the manual input flag is the record's last byte (130 of 131).
    if (gen == 2)
        c.previousVehicleInfo.vuGeneration = r.u8();
    c.manualInputFlag = r.u8();
    return c;
}

TVuPlaceDailyWorkPeriodRecord placeDailyWorkPeriod(ByteReader &r, int gen)
{
    TVuPlaceDailyWorkPeriodRecord p;
    p.fullCardNumber = fullCardNumber(r, gen);
    p.entryTime = r.u32();
    p.entryTypeDailyWorkPeriod = r.u8();
    p.dailyWorkPeriodCountry = r.u8();
    p.dailyWorkPeriodRegion = r.u8();
    p.vehicleOdometerValue = r.u24();
    // The position adds 11 bytes; with the longer card number the bytes read grow from 28 to 40.
    if (gen == 2)
        p.entryGNSSPlaceRecord = gnssPlace(r);
    return p;
}

TVuGNSSCDRecord gnssAD(ByteReader &r, bool version2)
{
    TVuGNSSCDRecord g;
    g.timeStamp = r.u32();
    // GNSS records come only with second-generation transfers, so the generation is fixed and both
    // numbers take 19 bytes.
    g.cardNumberAndGenDriverSlot = fullCardNumber(r, 2);
    g.cardNumberAndGenCodriverSlot = fullCardNumber(r, 2);
    g.gnssPlaceRecord = gnssPlace(r);
    // The odometer starts at offset 53, or at 54 when the status byte is present, so version2 must
    // match the transfer.
    if (version2)
        r.skip(1); // authenticationStatus
    g.vehicleOdometerValue = r.u24();
    return g;
}

TSpecificConditionRecord specificCondition(ByteReader &r)
{
    TSpecificConditionRecord s;
    s.entryTime = r.u32();
    s.SpecificConditionType = r.u8();
    return s;
}

TVuFaultRecord fault(ByteReader &r, int gen)
{
    TVuFaultRecord f;
    f.faultType = r.u8();
    f.faultRecordPurpose = r.u8();
    f.faultBeginTime = r.u32();
    f.faultEndTime = r.u32();
    // The four card numbers bring the bytes read to 82 in the first generation and 86 in the
    // second.
    f.cardNumberDriverSlotBegin = fullCardNumber(r, gen);
    f.cardNumberCodriverSlotBegin = fullCardNumber(r, gen);
    f.cardNumberDriverSlotEnd = fullCardNumber(r, gen);
    f.cardNumberCodriverSlotEnd = fullCardNumber(r, gen);
    return f;
}

TVuEventRecord event(ByteReader &r, int gen)
{
    TVuEventRecord e;
    e.eventType = r.u8();
    e.eventRecordPurpose = r.u8();
    e.eventBeginTime = r.u32();
    e.eventEndTime = r.u32();
    e.cardNumberDriverSlotBegin = fullCardNumber(r, gen);
    e.cardNumberCodriverSlotBegin = fullCardNumber(r, gen);
    e.cardNumberDriverSlotEnd = fullCardNumber(r, gen);
    e.cardNumberCodriverSlotEnd = fullCardNumber(r, gen);
    // Its offset depends on the four card numbers before it: 82 in the first generation, 86 in the
    // second.
    e.similarEventsNumber = r.u8();
    return e;
}

TVuOverSpeedingControl overSpeedingControl(ByteReader &r)
{
    TVuOverSpeedingControl o;
    o.lastOverspeedControlTime = r.u32();
    o.firstOverspeedSince = r.u32();
    o.numberOfOverspeedSince = r.u8();
    return o;
}

TVuOverSpeedingEventRecord overSpeedingEvent(ByteReader &r, int gen)
{
    TVuOverSpeedingEventRecord o;
    o.eventType = r.u8();
    o.eventRecordPurpose = r.u8();
    o.eventBeginTime = r.u32();
    o.eventEndTime = r.u32();
    o.maxSpeedValue = r.u8();
    o.averageSpeedValue = r.u8();
    o.cardNumberDriverSlotBegin = fullCardNumber(r, gen);
    o.similarEventsNumber = r.u8();
    return o;
}

TVuTimeAdjustmentRecord timeAdjustment(ByteReader &r, int gen)
{
    TVuTimeAdjustmentRecord t;
    t.oldTimeValue = r.u32();
    t.newTimeValue = r.u32();
    t.workshopName = name(r);
    t.workshopAddress = address(r); // offset 44 of the record
    t.workshopCardNumber = fullCardNumber(r, gen);
    return t;
}

TVuDetailedSpeedBlock detailedSpeedBlock(ByteReader &r)
{
    TVuDetailedSpeedBlock b;
    b.SpeedBlockBeginDate = r.u32();
    // Fills the whole array of 60 speeds, which makes a block 64 bytes with its start time.
    r.copyTo(b.speedsPerSecond);
    return b;
}

TVuCalibrationRecord calibration(ByteReader &r, int gen)
{
    TVuCalibrationRecord c;
    c.calibrationPurpose = r.u8();
    c.workshopName = name(r);
    c.workshopAddress = address(r);
    c.workshopCardNumber = fullCardNumber(r, gen);
    c.workshopCardExpiryDate = r.u32();
    r.copyTo(c.vehicleIdentificationNumber);
    c.vehicleRegistrationIdentification = registrationIdentification(r);
    // The next three values are 16 bits wide in the record, so the casts lose nothing.
    c.wVehicleCharacteristicConstant = uint16_t(r.u16());
    c.kConstantOfRecordingEquipment = uint16_t(r.u16());
    c.lTyreCircumference = uint16_t(r.u16());
    r.copyTo(c.tyreSize);
    c.authorisedSpeed = r.u8();
    c.oldOdometerValue = r.u24();
    c.newOdometerValue = r.u24();
    c.oldTimeValue = r.u32();
    c.newTimeValue = r.u32();
    c.nextCalibrationDate = r.u32();
    return c;
}

} // namespace VuRecord
