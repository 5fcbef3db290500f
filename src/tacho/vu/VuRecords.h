#pragma once
// Records of a vehicle unit download. Fields keep the download's values undecoded: times
// are seconds since 1970-01-01 00:00 UTC (0 for none), names and registrations keep their
// code page byte; Codec.h turns them into text when they are shown or stored.

#include "core/ByteReader.h"
#include "core/TachoTypes.h"

#include <cstdint>
#include <vector>

// What every transfer keeps for the signature checks. First generation: rawData holds the
// bytes from just after the transfer's tag to the end of its 128-byte signature, which is
// also in signature. Second generation: signature holds the Signature array's bytes (at most
// kMaxSignatureSize) and ssize its length; rawData holds the signed records for the overview
// and the transfer's bytes after the tag for the others.
struct TVuSignedData {
    static constexpr size_t kMaxSignatureSize = 135;
    std::vector<uint8_t> signature;
    int ssize = 0;
    std::vector<uint8_t> rawData;
    int rawSize = 0;
};

struct TVuCompanyLocksRecord {
    uint32_t lockInTime = 0;
    uint32_t lockOutTime = 0;
    TName companyName;
    TAddress companyAddress;
    TFullCardNumber companyCardNumber;
};

struct TVuControlActivityRecord {
    uint8_t controlType = 0;
    uint32_t controlTime = 0;
    TFullCardNumber controlCardNumber;
    uint32_t controlPeriodBeginTime = 0;
    uint32_t controlPeriodEndTime = 0;
};

struct TPreviousVehicleInfo {
    TVehicleRegistrationIdentification vehicleRegistrationIdentification;
    uint32_t cardWithdrawalTime = 0;
    uint8_t vuGeneration = 0; // second generation only
};

struct TVuCardIWRecord {
    THolderName cardHolderName;
    TFullCardNumber fullCardNumber;
    TDatef cardExpiryDate;
    uint32_t cardInsertionTime = 0;
    uint32_t vehicleOdometerValueAtInsertion = 0;
    uint8_t cardSlotNumber = 0;
    uint32_t cardWithdrawalTime = 0;
    uint32_t vehicleOdometerValueAtWithdrawal = 0;
    TPreviousVehicleInfo previousVehicleInfo;
    uint8_t manualInputFlag = 0;
};

struct TVuPlaceDailyWorkPeriodRecord {
    TFullCardNumber fullCardNumber;
    uint32_t entryTime = 0;
    uint8_t entryTypeDailyWorkPeriod = 0;
    uint8_t dailyWorkPeriodCountry = 0;
    uint8_t dailyWorkPeriodRegion = 0;
    uint32_t vehicleOdometerValue = 0;
    TGnssRecord entryGNSSPlaceRecord; // second generation only
};

// A VuGNSSADRecord: position taken after three hours of accumulated driving.
struct TVuGNSSCDRecord {
    uint32_t timeStamp = 0;
    TFullCardNumber cardNumberAndGenDriverSlot;
    TFullCardNumber cardNumberAndGenCodriverSlot;
    TGnssRecord gnssPlaceRecord;
    uint32_t vehicleOdometerValue = 0;
};

struct TVuFaultRecord {
    uint8_t faultType = 0;
    uint8_t faultRecordPurpose = 0;
    uint32_t faultBeginTime = 0;
    uint32_t faultEndTime = 0;
    TFullCardNumber cardNumberDriverSlotBegin;
    TFullCardNumber cardNumberCodriverSlotBegin;
    TFullCardNumber cardNumberDriverSlotEnd;
    TFullCardNumber cardNumberCodriverSlotEnd;
};

struct TVuEventRecord {
    uint8_t eventType = 0;
    uint8_t eventRecordPurpose = 0;
    uint32_t eventBeginTime = 0;
    uint32_t eventEndTime = 0;
    TFullCardNumber cardNumberDriverSlotBegin;
    TFullCardNumber cardNumberCodriverSlotBegin;
    TFullCardNumber cardNumberDriverSlotEnd;
    TFullCardNumber cardNumberCodriverSlotEnd;
    uint8_t similarEventsNumber = 0;
};

struct TVuOverSpeedingControl {
    uint32_t lastOverspeedControlTime = 0;
    uint32_t firstOverspeedSince = 0;
    uint8_t numberOfOverspeedSince = 0;
};

struct TVuOverSpeedingEventRecord {
    uint8_t eventType = 0;
    uint8_t eventRecordPurpose = 0;
    uint32_t eventBeginTime = 0;
    uint32_t eventEndTime = 0;
    uint8_t maxSpeedValue = 0;
    uint8_t averageSpeedValue = 0;
    TFullCardNumber cardNumberDriverSlotBegin;
    uint8_t similarEventsNumber = 0;
};

struct TVuTimeAdjustmentRecord {
    uint32_t oldTimeValue = 0;
    uint32_t newTimeValue = 0;
    TName workshopName;
    TAddress workshopAddress;
    TFullCardNumber workshopCardNumber;
};

struct TVuDetailedSpeedBlock {
    uint32_t SpeedBlockBeginDate = 0;
    uint8_t speedsPerSecond[60] = {};
};

struct TVuCalibrationRecord {
    uint8_t calibrationPurpose = 0;
    TName workshopName;
    TAddress workshopAddress;
    TFullCardNumber workshopCardNumber;
    uint32_t workshopCardExpiryDate = 0;
    uint8_t vehicleIdentificationNumber[17] = {};
    TVehicleRegistrationIdentification vehicleRegistrationIdentification;
    uint16_t wVehicleCharacteristicConstant = 0;
    uint16_t kConstantOfRecordingEquipment = 0;
    uint16_t lTyreCircumference = 0;
    uint8_t tyreSize[15] = {};
    uint8_t authorisedSpeed = 0;
    uint32_t oldOdometerValue = 0;
    uint32_t newOdometerValue = 0;
    uint32_t oldTimeValue = 0;
    uint32_t newTimeValue = 0;
    uint32_t nextCalibrationDate = 0;
};

// Record sizes in the download. A second-generation record array declares its own record
// size; records are read at that stride and must be at least as long as the fields read.
namespace VuSize {
constexpr size_t CompanyLocks1 = 98, CompanyLocks2 = 99;
constexpr size_t ControlActivity1 = 31, ControlActivity2 = 32;
constexpr size_t CardIW1 = 129, CardIW2 = 131;
constexpr size_t PlaceDailyWorkPeriod1 = 28, PlaceDailyWorkPeriod2 = 40;
constexpr size_t GNSSAD = 56, GNSSAD_V2 = 57;
constexpr size_t SpecificCondition = 5;
constexpr size_t Fault1 = 82, Fault2 = 86;       // the second generation's 4 trailing bytes are not read
constexpr size_t Event1 = 83, Event2 = 87;
constexpr size_t OverSpeedingControl = 9;
constexpr size_t OverSpeedingEvent1 = 31, OverSpeedingEvent2 = 32;
constexpr size_t TimeAdjustment1 = 98, TimeAdjustment2 = 99;
constexpr size_t DetailedSpeedBlock = 64;
constexpr size_t Identification1 = 116, Identification2 = 118;
// From this size on a VU identification carries the 16-byte approval number of the version 2
// units (124 bytes: nothing after it); shorter ones carry the 8-byte number.
constexpr size_t Identification2_2 = 124;
constexpr size_t ApprovalNumber1 = 8, ApprovalNumber2_2 = 16;
constexpr size_t Calibration1 = 167, Calibration2 = 168; // the longer second-generation records are read that far
constexpr size_t SensorPaired1 = 20;
constexpr size_t Certificate1 = 194, MaxCertificate = 341;
constexpr size_t Signature1 = 128;
} // namespace VuSize

// Generation of a record layout: 1 reads 18-byte full card numbers, 2 reads 19 bytes
// (card number and generation).
namespace VuRecord {
TFullCardNumber fullCardNumber(ByteReader &r, int gen);
TCardActivityChangeInfo activityChangeInfo(uint16_t word);
TDatef datef(ByteReader &r);
TName name(ByteReader &r);
TAddress address(ByteReader &r);
TVehicleRegistrationIdentification registrationIdentification(ByteReader &r);

TVuCompanyLocksRecord companyLocks(ByteReader &r, int gen);
TVuControlActivityRecord controlActivity(ByteReader &r, int gen);
TVuCardIWRecord cardIW(ByteReader &r, int gen);
TVuPlaceDailyWorkPeriodRecord placeDailyWorkPeriod(ByteReader &r, int gen);
// version 2 (TREP 0x32) adds an authentication status after the GNSS place
TVuGNSSCDRecord gnssAD(ByteReader &r, bool version2);
TSpecificConditionRecord specificCondition(ByteReader &r);
TVuFaultRecord fault(ByteReader &r, int gen);
TVuEventRecord event(ByteReader &r, int gen);
TVuOverSpeedingControl overSpeedingControl(ByteReader &r);
TVuOverSpeedingEventRecord overSpeedingEvent(ByteReader &r, int gen);
TVuTimeAdjustmentRecord timeAdjustment(ByteReader &r, int gen);
TVuDetailedSpeedBlock detailedSpeedBlock(ByteReader &r);
TVuCalibrationRecord calibration(ByteReader &r, int gen);

// Decodes `count` records laid out one after the other in p (p.size() / count bytes each,
// at least minSize) and appends them to out. Throws DecodeError when the bytes do not hold
// whole records of that size.
template <class Rec, class ReadOne>
void appendRecords(Bytes p, int count, size_t minSize, std::vector<Rec> &out, ReadOne readOne)
{
    if (count <= 0) {
        if (!p.empty())
            throw DecodeError("record bytes without records");
        return;
    }
    const size_t stride = p.size() / size_t(count);
    if (stride < minSize || stride * size_t(count) != p.size())
        throw DecodeError("record size does not match the record layout");
    out.reserve(out.size() + size_t(count));
    for (size_t i = 0; i < size_t(count); ++i) {
        ByteReader r(p.subspan(i * stride, stride));
        out.push_back(readOne(r));
    }
}
} // namespace VuRecord
