/*
 * Decodes the event log: one reader runs through the block and fills the type groups in turn.
 */
#include "tacho/card/TEF_Events_Data.h"

#include "tacho/card/CardFields.h"

using namespace cardfields;

namespace {
constexpr size_t EventRecordSize = 24;

bool readEventRecord(ByteReader &r, TCardEventRecord &e)
{
    e.eventType = r.u8();
    e.eventBeginTime = readTimeReal(r);
    e.eventEndTime = readTimeReal(r);
    readVehicleRegistration(r, e.eventVehicleRegistration);
    return e.eventBeginTime != 0;
}
} // namespace

TEF_Events_Data::TEF_Events_Data(Bytes data, int noOfEventsPerType, int groups)
    : TSignedCardEF(data), noOfEventsPerType(noOfEventsPerType)
{
    // Shared by the groups and not rewound: with 12 events per type, the second group starts at
    // byte 12 * 24 = 288.
    ByteReader r(data);
    cardEventRecords.resize(size_t(groups));
    for (std::vector<TCardEventRecord> &group : cardEventRecords)
        readRecords(r, size_t(noOfEventsPerType), EventRecordSize, group, readEventRecord);
}
