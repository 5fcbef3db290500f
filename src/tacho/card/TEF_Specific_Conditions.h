#pragma once
// EF_Specific_Conditions: 5-byte records, 56 (first generation) or 112 (second
// generation, after a 2-byte newest-record pointer) on a driver card, 2 on any other;
// records past the end of the block are not read and empty slots are left out.

#include "tacho/card/CardRecords.h"
#include "tacho/card/TCardEF.h"

#include <vector>

class TEF_Specific_Conditions : public TSignedCardEF {
public:
    TEF_Specific_Conditions(Bytes data, int cardType) : TEF_Specific_Conditions(data, cardType, 1) {}

    int cardType = 0;
    uint16_t conditionPointerNewestRecord = 0; // second generation only
    int noOfSpecificConditionRecords = 0;
    std::vector<TSpecificConditionRecord> specificConditionRecords;

protected:
    TEF_Specific_Conditions(Bytes data, int cardType, int generation);
};

class TEF_Specific_Conditions2 : public TEF_Specific_Conditions {
public:
    TEF_Specific_Conditions2(Bytes data, int cardType) : TEF_Specific_Conditions(data, cardType, 2) {}
};
