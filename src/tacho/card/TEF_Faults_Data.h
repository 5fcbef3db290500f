#pragma once
// EF_Faults_Data: two fault type groups of n records of 24 bytes (both generations);
// empty slots are left out.

#include "tacho/card/CardRecords.h"
#include "tacho/card/TCardEF.h"

#include <vector>

class TEF_Faults_Data : public TSignedCardEF {
public:
    TEF_Faults_Data(Bytes data, int noOfFaultsPerType);

    int getFaultsRegCount() const { return int(cardFaultRecords.size()); }

    int noOfFaultsPerType = 0;
    std::vector<std::vector<TCardFaultRecord>> cardFaultRecords;
};

class TEF_Faults_Data2 : public TEF_Faults_Data {
public:
    using TEF_Faults_Data::TEF_Faults_Data;
};
