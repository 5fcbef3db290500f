#pragma once
// Records of card EFs, as the card data dictionary lays them out. Times (TimeReal) are
// kept as the seconds since 1970-01-01 00:00 UTC read from the card (0: no value);
// characters stay undecoded with their code page (Codec.h turns them into text).

#include "core/TachoTypes.h"

#include <cstdint>
#include <vector>

struct TCardActivityDailyRecord {
    uint16_t activityPreviousRecordLength = 0;
    uint16_t activityRecordLength = 0;
    uint32_t activityRecordDate = 0;
    uint16_t activityDailyPresenceCounter = 0; // BCD on the card, kept raw
    uint16_t activityDayDistance = 0;
    std::vector<TCardActivityChangeInfo> activityChangeInfos;
};

struct TCardEventRecord {
    uint8_t eventType = 0;
    uint32_t eventBeginTime = 0;
    uint32_t eventEndTime = 0;
    TVehicleRegistrationIdentification eventVehicleRegistration;
};

struct TCardFaultRecord {
    uint8_t faultType = 0;
    uint32_t faultBeginTime = 0;
    uint32_t faultEndTime = 0;
    TVehicleRegistrationIdentification faultVehicleRegistration;
};

struct TCardVehicleRecord {
    uint32_t vehicleOdometerBegin = 0;
    uint32_t vehicleOdometerEnd = 0;
    uint32_t vehicleFirstUse = 0;
    uint32_t vehicleLastUse = 0;
    TVehicleRegistrationIdentification vehicleRegistration;
    uint16_t vuDataBlockCounter = 0; // 4 BCD digits as a number
};

struct TCardVehicleRecord2 : TCardVehicleRecord {
    uint8_t vehicleIdentificationNumber[17] = {};
};

struct TPlaceRecord {
    uint32_t entryTime = 0;
    uint8_t entryTypeDailyWorkPeriod = 0;
    uint8_t dailyWorkPeriodCountry = 0;
    uint8_t dailyWorkPeriodRegion = 0;
    uint32_t vehicleOdometerValue = 0;
    TGnssRecord entryGNSSPlaceRecord; // second generation only
};

struct TCardIdentification {
    uint8_t cardIssuingMemberState = 0;
    TCardNumber cardNumber;
    TName cardIssuingAuthorityName;
    uint32_t cardIssueDate = 0;
    uint32_t cardValidityBegin = 0;
    uint32_t cardExpiryDate = 0;
};

struct TDriverCardHolderIdentification {
    THolderName cardHolderName;
    TDatef cardHolderBirthDate;
    uint8_t cardHolderPreferredLanguage[2] = {};
};

struct TWorkshopCardHolderIdentification {
    TName workshopName;
    TAddress workshopAddress;
    THolderName cardHolderName;
    uint8_t cardHolderPreferredLanguage[2] = {};
};

struct TControlCardHolderIdentification {
    TName controlBodyName;
    TAddress controlBodyAddress;
    THolderName cardHolderName;
    uint8_t cardHolderPreferredLanguage[2] = {};
};

struct TCompanyCardHolderIdentification {
    TName companyName;
    TAddress companyAddress;
    uint8_t cardHolderPreferredLanguage[2] = {};
};

// Workshop card calibration record, 105 bytes.
struct TWorkshopCardCalibrationRecord {
    uint8_t calibrationPurpose = 0;
    uint8_t vehicleIdentificationNumber[17] = {};
    TVehicleRegistrationIdentification vehicleRegistration;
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
    uint8_t vuPartNumber[16] = {};
    TExtendedSerialNumber vuSerialNumber;
    TExtendedSerialNumber sensorSerialNumber;
};

// A control made with a control card (driver card EF_Control_Activity_Data and the
// records of a control card), 46 bytes.
struct TControlActivityRecord {
    uint8_t controlType = 0;
    uint32_t controlTime = 0;
    TFullCardNumber controlCardNumber;
    TVehicleRegistrationIdentification controlVehicleRegistration;
    uint32_t controlDownloadPeriodBegin = 0;
    uint32_t controlDownloadPeriodEnd = 0;
};

// An activity of a company card, 46 bytes.
struct TCompanyActivityRecord {
    uint8_t companyActivityType = 0;
    uint32_t companyActivityTime = 0;
    TFullCardNumber cardNumberInformation;
    TVehicleRegistrationIdentification vehicleRegistrationInformation;
    uint32_t downloadPeriodBegin = 0;
    uint32_t downloadPeriodEnd = 0;
};
