/*
 * Decodes the fault log, whose two type groups lie back to back without a header, through one
 * shared reader.
 */
#include "tacho/card/TEF_Faults_Data.h"

#include "tacho/card/CardFields.h"

using namespace cardfields;

namespace {
constexpr size_t FaultRecordSize = 24;
constexpr size_t FaultGroups = 2;

bool readFaultRecord(ByteReader &r, TCardFaultRecord &f)
{
    f.faultType = r.u8();
    f.faultBeginTime = readTimeReal(r);
    f.faultEndTime = readTimeReal(r);
    readVehicleRegistration(r, f.faultVehicleRegistration);
    // A begin time of 0 marks an empty slot. A group without used slots stays as an empty list, so
    // the other keeps its index.
    return f.faultBeginTime != 0;
}
} // namespace

TEF_Faults_Data::TEF_Faults_Data(Bytes data, int noOfFaultsPerType)
    : TSignedCardEF(data), noOfFaultsPerType(noOfFaultsPerType)
{
    ByteReader r(data);
    cardFaultRecords.resize(FaultGroups);
    for (std::vector<TCardFaultRecord> &group : cardFaultRecords)
        readRecords(r, size_t(noOfFaultsPerType), FaultRecordSize, group, readFaultRecord);
}
