/*
 * Collects the records of one downloaded day, decoding raw blocks into typed vectors. Each update
 * method hands appendRecords the block, the record count, the record size and a decoder for one
 * record. First- and second-generation variants of a record share a vector and differ in size and
 * decoder argument.
 */
#include "tacho/vu/TVehicle_Activities.h"

using namespace VuRecord;

// Drops the time of day, leaving midnight UTC: 100000 - 100000 % 86400 = 86400.
TVehicle_Activities::TVehicle_Activities(uint32_t timeReal, uint32_t odometerMidnight)
    : downloadedDayDate(timeReal - timeReal % 86400u), odoMeterValueMidnight(odometerMidnight)
{
}

void TVehicle_Activities::UpdateCardIWData(Bytes p, int count)
{
    appendRecords(p, count, VuSize::CardIW1, vuCardIWData, [](ByteReader &r) { return cardIW(r, 1); });
    // Taken from the vector and not from count, so the number agrees with the records actually
    // held.
    noOfVuCardIWRecords = int(vuCardIWData.size());
}

void TVehicle_Activities::UpdateCardIWData2(Bytes p, int count)
{
    appendRecords(p, count, VuSize::CardIW2, vuCardIWData, [](ByteReader &r) { return cardIW(r, 2); });
    noOfVuCardIWRecords = int(vuCardIWData.size());
}

void TVehicle_Activities::UpdateActivityChangeData(Bytes p, int count)
{
    // Each record is a single 16-bit word, hence the size of 2.
    appendRecords(p, count, 2, vuActivityDailyData,
                  [](ByteReader &r) { return activityChangeInfo(uint16_t(r.u16())); });
    noOfActivityChanges = int(vuActivityDailyData.size());
}

void TVehicle_Activities::UpdatePlaceDailyWorkPeriodData(Bytes p, int count)
{
    appendRecords(p, count, VuSize::PlaceDailyWorkPeriod1, vuPlaceDailyWorkPeriodData,
                  [](ByteReader &r) { return placeDailyWorkPeriod(r, 1); });
    noOfPlaceRecords = int(vuPlaceDailyWorkPeriodData.size());
}

void TVehicle_Activities::UpdatePlaceDailyWorkPeriodData2(Bytes p, int count)
{
    appendRecords(p, count, VuSize::PlaceDailyWorkPeriod2, vuPlaceDailyWorkPeriodData,
                  [](ByteReader &r) { return placeDailyWorkPeriod(r, 2); });
    noOfPlaceRecords = int(vuPlaceDailyWorkPeriodData.size());
}

void TVehicle_Activities::UpdateGNSSADData(Bytes p, int count, bool version2)
{
    // The flag picks both the record size and the decoder layout; the two must change together, or
    // records would be read out of step.
    appendRecords(p, count, version2 ? VuSize::GNSSAD_V2 : VuSize::GNSSAD, vuGNSSPlaceDailyWorkPeriodData,
                  [version2](ByteReader &r) { return gnssAD(r, version2); });
    noOfGNSSADRecords = int(vuGNSSPlaceDailyWorkPeriodData.size());
}

void TVehicle_Activities::UpdateSpecificConditionData(Bytes p, int count)
{
    appendRecords(p, count, VuSize::SpecificCondition, vuSpecificConditionData,
                  [](ByteReader &r) { return specificCondition(r); });
    noOfSpecificConditionRecords = int(vuSpecificConditionData.size());
}
