#pragma once
// EF_Application_Identification: the card type and the record counts of the EFs that
// follow it in the download.

#include "tacho/card/TCardEF.h"

class TEF_Application_Identification : public TSignedCardEF {
public:
    explicit TEF_Application_Identification(Bytes data) : TEF_Application_Identification(data, 1) {}

    uint8_t typeOfTachographCardId = 0;
    uint8_t cardType = 0;
    uint16_t cardStructureVersion = 0;
    uint8_t noOfEventsPerType = 0;
    uint8_t noOfFaultsPerType = 0;
    uint16_t activityStructureLength = 0;
    uint16_t noOfCardVehicleRecords = 0;
    uint16_t noOfCardPlaceRecords = 0;
    uint16_t noOfGNSSADRecords = 0;            // second generation, driver card
    uint16_t noOfSpecificConditionRecords = 0; // second generation, driver card
    uint16_t noOfCardVehicleUnitRecords = 0;   // second generation, driver card
    uint16_t noOfCalibrationRecords = 0;       // workshop card
    uint16_t noOfControlActivityRecords = 0;   // control card
    uint16_t noOfCompanyActivityRecords = 0;   // company card

protected:
    TEF_Application_Identification(Bytes data, int generation);
};

class TEF_Application_Identification2 : public TEF_Application_Identification {
public:
    explicit TEF_Application_Identification2(Bytes data) : TEF_Application_Identification(data, 2) {}
};
