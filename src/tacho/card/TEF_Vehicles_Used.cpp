/*
 * Decodes the vehicles used with a card. Both constructors fetch the pointer through readPointer
 * and then read the slots behind it. The second generation's record reader calls the first's and
 * adds the vehicle identification number.
 */
#include "tacho/card/TEF_Vehicles_Used.h"

#include "tacho/card/CardFields.h"

using namespace cardfields;

namespace {
constexpr size_t PointerSize = 2;
// Two 3-byte odometer values, two 4-byte times, 15 bytes of registration and a 2-byte counter.
constexpr size_t VehicleRecordSize = 31;
// The 31 bytes above and 17 of vehicle identification number.
constexpr size_t VehicleRecordSize2 = 48;

bool readVehicleRecord(ByteReader &r, TCardVehicleRecord &v)
{
    v.vehicleOdometerBegin = r.u24();
    v.vehicleOdometerEnd = r.u24();
    v.vehicleFirstUse = readTimeReal(r);
    v.vehicleLastUse = readTimeReal(r);
    readVehicleRegistration(r, v.vehicleRegistration);
    v.vuDataBlockCounter = readBcdCounter(r);
    return v.vehicleFirstUse != 0;
}

bool readVehicleRecord2(ByteReader &r, TCardVehicleRecord2 &v)
{
    // Here too a first use of 0 marks the slot as empty.
    const bool used = readVehicleRecord(r, v);
    r.copyTo(v.vehicleIdentificationNumber);
    return used;
}

// Works on its argument alone, so the constructors can call it in their initializer lists.
uint16_t readPointer(Bytes data)
{
    FixedLayout layout(data, PointerSize);
    return uint16_t(layout.reader().u16());
}
} // namespace

TEF_Vehicles_Used::TEF_Vehicles_Used(Bytes data, int noOfCardVehicleRecords)
    : TSignedCardEF(data), vehiclePointerNewestRecord(readPointer(data)), noOfCardVehicleRecords(noOfCardVehicleRecords)
{
    ByteReader r = recordsFrom(data, PointerSize);
    readRecords(r, size_t(noOfCardVehicleRecords), VehicleRecordSize, cardVehicleRecords, readVehicleRecord);
}

TEF_Vehicles_Used2::TEF_Vehicles_Used2(Bytes data, int noOfCardVehicleRecords)
    : TSignedCardEF(data), vehiclePointerNewestRecord(readPointer(data)), noOfCardVehicleRecords(noOfCardVehicleRecords)
{
    ByteReader r = recordsFrom(data, PointerSize);
    readRecords(r, size_t(noOfCardVehicleRecords), VehicleRecordSize2, cardVehicleRecords, readVehicleRecord2);
}
