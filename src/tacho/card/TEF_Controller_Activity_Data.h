#pragma once
// EF_Controller_Activity_Data of a control card: newest-record pointer and 46-byte
// control records; empty slots are left out.

#include "tacho/card/CardRecords.h"
#include "tacho/card/TCardEF.h"

#include <vector>

class TEF_Controller_Activity_Data : public TCardEF {
public:
    TEF_Controller_Activity_Data(Bytes data, int noOfControlActivityRecords);

    uint16_t controlPointerNewestRecord = 0;
    int noOfControlActivityRecords = 0;
    std::vector<TControlActivityRecord> controlActivityRecords;
};

class TEF_Controller_Activity_Data2 : public TEF_Controller_Activity_Data {
public:
    using TEF_Controller_Activity_Data::TEF_Controller_Activity_Data;
};
