/*
 * Decodes the place entries of a card. The generation selects pointer width, slot size and record
 * reader together, and both readers fill the same TPlaceRecord.
 */
#include "tacho/card/TEF_Places.h"

#include "tacho/card/CardFields.h"

using namespace cardfields;

namespace {
constexpr size_t PlaceRecordSize = 10;
// The 10 bytes of the first generation and 11 of GNSS data: a 4-byte time, the accuracy byte and
// two 3-byte coordinates.
constexpr size_t PlaceRecordSize2 = 21;

bool readPlaceRecord(ByteReader &r, TPlaceRecord &p)
{
    p.entryTime = readTimeReal(r);
    p.entryTypeDailyWorkPeriod = r.u8();
    p.dailyWorkPeriodCountry = r.u8();
    p.dailyWorkPeriodRegion = r.u8();
    p.vehicleOdometerValue = r.u24();
    return p.entryTime != 0;
}

bool readPlaceRecord2(ByteReader &r, TPlaceRecord &p)
{
    // The entry time alone decides whether the slot is used, but the GNSS bytes are read in either
    // case, so an empty slot also consumes its full 21 bytes.
    const bool used = readPlaceRecord(r, p);
    TGnssRecord &g = p.entryGNSSPlaceRecord;
    g.timeStamp = readTimeReal(r);
    g.gnssAccuracy = r.u8();
    g.latitude = r.i24();
    g.longitude = r.i24();
    return used;
}
} // namespace

TEF_Places::TEF_Places(Bytes data, int noOfCardPlaceRecords, int generation)
    : TSignedCardEF(data), noOfCardPlaceRecords(noOfCardPlaceRecords)
{
    const size_t pointerSize = generation == 1 ? 1 : 2;
    {
        FixedLayout layout(data, pointerSize);
        ByteReader r = layout.reader();
        placePointerNewestRecord = uint16_t(generation == 1 ? r.u8() : r.u16());
    }
    ByteReader r = recordsFrom(data, pointerSize);
    if (generation == 1)
        readRecords(r, size_t(noOfCardPlaceRecords), PlaceRecordSize, placeRecords, readPlaceRecord);
    else
        readRecords(r, size_t(noOfCardPlaceRecords), PlaceRecordSize2, placeRecords, readPlaceRecord2);
}
