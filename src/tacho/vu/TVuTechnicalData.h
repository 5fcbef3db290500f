#pragma once
// The technical data transfer (TREP 0x05, 0x25, 0x35): VU identification and calibrations.

#include "tacho/vu/VuRecords.h"

class TVuTechnicalData : public TVuSignedData {
public:
    TName vuManufacturerName;
    TAddress vuManufacturerAddress;
    uint8_t vuPartNumber[16] = {};
    TExtendedSerialNumber vuSerialNumber;
    uint8_t vuSoftwareVersion[4] = {};
    uint32_t vuSoftInstallationDate = 0;
    uint32_t vuManufacturingDate = 0;
    uint8_t vuApprovalNumber[16] = {}; // 8 bytes before the version 2 units, the rest zero
    uint8_t vuGeneration = 0; // second generation only, when the record holds it
    uint8_t vuAbility = 0;    // second generation only (bit 0), likewise
    std::vector<TVuCalibrationRecord> vuCalibrations;
    int noOfVuCalibrationRecords = 0;

    void UpdateVuIdentificationData(Bytes p);
    void UpdateVuIdentificationData2(Bytes p);
    void UpdateVuCalibrationData(Bytes p, int count);
    void UpdateVuCalibrationData2(Bytes p, int count);
    void UpdateVuCalibrationData2_2(Bytes p, int count);
};
