#pragma once
// EF_Driver_Activity_Data: the card's cyclic buffer of daily activity records, unrolled
// from the oldest day to the newest.

#include "tacho/card/CardRecords.h"
#include "tacho/card/TCardEF.h"

#include <vector>

class TEF_Driver_Activity_Data : public TSignedCardEF {
public:
    explicit TEF_Driver_Activity_Data(Bytes data);

    // Splits an ActivityChangeInfo word into its fields.
    static void SetChangeInfo(TCardActivityChangeInfo &pActivityChangeInfo, uint16_t value);

    uint16_t activityPointerOldestDayRecord = 0;
    uint16_t activityPointerNewestRecord = 0;
    std::vector<TCardActivityDailyRecord> activityDailyRecords;
};

class TEF_Driver_Activity_Data2 : public TEF_Driver_Activity_Data {
public:
    using TEF_Driver_Activity_Data::TEF_Driver_Activity_Data;
};
