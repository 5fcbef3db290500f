#pragma once
// Record types shared by the card and vehicle unit decoders. Character fields are kept
// undecoded, with their code page byte; Codec.h turns them into text.

#include <cstdint>

struct TName {
    uint8_t codePage = 0;
    uint8_t name[35] = {};
};

struct TAddress {
    uint8_t codePage = 0;
    uint8_t address[35] = {};
};

struct TVehicleRegistrationNumber {
    uint8_t codePage = 0;
    uint8_t vehicleRegNumber[13] = {};
};

struct TVehicleRegistrationIdentification {
    uint8_t vehicleRegistrationNation = 0;
    TVehicleRegistrationNumber vehicleRegistrationNumber;
};

// 16 bytes in the file, split by card type: a driver card has a 14-character
// identification and two index characters, any other card 13 characters and three.
struct TCardNumber {
    uint8_t cardType = 0;
    uint8_t driverIdentification[14] = {};
    uint8_t ownerIdentification[13] = {};
    uint8_t cardConsecutiveIndex = 0;
    uint8_t cardReplacementIndex = 0;
    uint8_t cardRenewalIndex = 0;
};

struct TFullCardNumber {
    uint8_t cardType = 0;
    uint8_t cardIssuingMemberState = 0;
    TCardNumber cardNumber;
};

struct TExtendedSerialNumber {
    uint32_t serialNumber = 0;
    uint8_t date_Month = 0;
    uint8_t date_Year = 0;
    uint8_t equipmentType = 0;
    uint8_t manufacturerCode = 0;
};

struct TDatef {
    uint16_t year = 0;
    uint8_t month = 0;
    uint8_t day = 0;
};

struct THolderName {
    TName holderSurname;
    TName holderFirstNames;
};

// One ActivityChangeInfo word (cards and vehicle units): slot, driving status, card
// status, activity and the minute of the day at which it starts.
struct TCardActivityChangeInfo {
    uint16_t value = 0;
    uint8_t slot = 0;
    uint8_t drivingStatus = 0;
    uint8_t cardStatus = 0;
    uint8_t activity = 0;
    uint16_t time_ = 0;
};

// Times are kept as read: seconds since 1970-01-01 00:00 UTC, 0 for none.
struct TSpecificConditionRecord {
    uint32_t entryTime = 0;
    uint8_t SpecificConditionType = 0;
};

// A GNSS position; latitude and longitude are the raw signed values of the download.
struct TGnssRecord {
    uint32_t timeStamp = 0;
    uint8_t gnssAccuracy = 0;
    int32_t latitude = 0;
    int32_t longitude = 0;
};
