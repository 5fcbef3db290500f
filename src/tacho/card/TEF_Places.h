#pragma once
// EF_Places: newest-record pointer (1 byte in the first generation, 2 in the second) and
// the place records (10 bytes, or 21 with a GNSS place in the second generation);
// empty slots are left out.

#include "tacho/card/CardRecords.h"
#include "tacho/card/TCardEF.h"

#include <vector>

class TEF_Places : public TSignedCardEF {
public:
    TEF_Places(Bytes data, int noOfCardPlaceRecords) : TEF_Places(data, noOfCardPlaceRecords, 1) {}

    uint16_t placePointerNewestRecord = 0;
    int noOfCardPlaceRecords = 0;
    std::vector<TPlaceRecord> placeRecords;

protected:
    TEF_Places(Bytes data, int noOfCardPlaceRecords, int generation);
};

class TEF_Places2 : public TEF_Places {
public:
    TEF_Places2(Bytes data, int noOfCardPlaceRecords) : TEF_Places(data, noOfCardPlaceRecords, 2) {}
};
