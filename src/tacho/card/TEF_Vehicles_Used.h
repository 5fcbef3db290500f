#pragma once
// EF_Vehicles_Used: newest-record pointer and the vehicle records (31 bytes in the
// first generation, 48 with the VIN in the second); empty slots are left out.

#include "tacho/card/CardRecords.h"
#include "tacho/card/TCardEF.h"

#include <vector>

class TEF_Vehicles_Used : public TSignedCardEF {
public:
    TEF_Vehicles_Used(Bytes data, int noOfCardVehicleRecords);

    uint16_t vehiclePointerNewestRecord = 0;
    int noOfCardVehicleRecords = 0;
    std::vector<TCardVehicleRecord> cardVehicleRecords;
};

class TEF_Vehicles_Used2 : public TSignedCardEF {
public:
    TEF_Vehicles_Used2(Bytes data, int noOfCardVehicleRecords);

    uint16_t vehiclePointerNewestRecord = 0;
    int noOfCardVehicleRecords = 0;
    std::vector<TCardVehicleRecord2> cardVehicleRecords;
};
