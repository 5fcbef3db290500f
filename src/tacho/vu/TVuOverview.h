#pragma once
// The overview transfer (TREP 0x01, 0x21, 0x31): certificates, vehicle, download period,
// company locks and controls.

#include "tacho/vu/VuRecords.h"

class TVuOverview : public TVuSignedData {
public:
    // First generation: the 194-byte certificates; second generation: the certificate
    // array's bytes, at most 341.
    std::vector<uint8_t> memberStateCertificate;
    std::vector<uint8_t> vuCertificate;
    uint8_t vehicleIdentificationNumber[17] = {};
    TVehicleRegistrationIdentification vehicleRegistrationIdentification;
    uint32_t currentDateTime = 0;
    uint32_t minDownloadableTime = 0;
    uint32_t maxDownloadableTime = 0;
    uint8_t cardSlotsStatus = 0;
    uint32_t downloadingTime = 0;
    TFullCardNumber fullCardNumber;
    TName companyOrWorkshopName;
    std::vector<TVuCompanyLocksRecord> companyLocks;
    std::vector<TVuControlActivityRecord> controlActivity;
    int noOfLocks = 0;    // records in companyLocks (all overview transfers together)
    int noOfControls = 0; // records in controlActivity

    void UpdateVuCompanyLocksData(Bytes p, int count);
    void UpdateVuCompanyLocksData2(Bytes p, int count);
    void UpdateVuControlActivityData(Bytes p, int count);
    void UpdateVuControlActivityData2(Bytes p, int count);
    // VuDownloadActivityData: downloadingTime, fullCardNumber, companyOrWorkshopName.
    void UpdateVuDownloadActivityData(ByteReader &r, int gen);
};
