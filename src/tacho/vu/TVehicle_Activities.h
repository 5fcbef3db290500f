#pragma once
// One downloaded day (TREP 0x02, 0x22, 0x32): card insertions, activity changes, places,
// GNSS positions and specific conditions.

#include "tacho/vu/VuRecords.h"

class TVehicle_Activities : public TVuSignedData {
public:
    // timeReal is any time of the day; the day is kept from 00:00 UTC.
    TVehicle_Activities(uint32_t timeReal, uint32_t odometerMidnight);

    uint32_t downloadedDayDate = 0;
    uint32_t odoMeterValueMidnight = 0;
    std::vector<TVuCardIWRecord> vuCardIWData;
    std::vector<TCardActivityChangeInfo> vuActivityDailyData;
    std::vector<TVuPlaceDailyWorkPeriodRecord> vuPlaceDailyWorkPeriodData;
    std::vector<TVuGNSSCDRecord> vuGNSSPlaceDailyWorkPeriodData;
    std::vector<TSpecificConditionRecord> vuSpecificConditionData;
    int noOfVuCardIWRecords = 0;
    int noOfActivityChanges = 0;
    int noOfPlaceRecords = 0;
    int noOfGNSSADRecords = 0;
    int noOfSpecificConditionRecords = 0;

    void UpdateCardIWData(Bytes p, int count);
    void UpdateCardIWData2(Bytes p, int count);
    void UpdateActivityChangeData(Bytes p, int count);
    void UpdatePlaceDailyWorkPeriodData(Bytes p, int count);
    void UpdatePlaceDailyWorkPeriodData2(Bytes p, int count);
    // version2: records of TREP 0x32, whose GNSS place carries an authentication status
    void UpdateGNSSADData(Bytes p, int count, bool version2);
    void UpdateSpecificConditionData(Bytes p, int count);
};
