#pragma once
// EF_Company_Activity_Data of a company card: newest-record pointer and 46-byte company
// activity records; empty slots are left out.

#include "tacho/card/CardRecords.h"
#include "tacho/card/TCardEF.h"

#include <vector>

class TEF_Company_Activity_Data : public TCardEF {
public:
    TEF_Company_Activity_Data(Bytes data, int noOfCompanyActivityRecords);

    uint16_t companyPointerNewestRecord = 0;
    int noOfCompanyActivityRecords = 0;
    std::vector<TCompanyActivityRecord> companyActivityRecords;
};

class TEF_Company_Activity_Data2 : public TEF_Company_Activity_Data {
public:
    using TEF_Company_Activity_Data::TEF_Company_Activity_Data;
};
