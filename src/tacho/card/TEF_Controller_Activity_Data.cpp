/*
 * Decodes the control log of a control card, a 2-byte pointer followed by as many 46-byte slots as
 * the caller states.
 */
#include "tacho/card/TEF_Controller_Activity_Data.h"

#include "tacho/card/CardFields.h"

using namespace cardfields;

namespace {
constexpr size_t PointerSize = 2;
constexpr size_t ControlRecordSize = 46;

bool readControlRecord(ByteReader &r, TControlActivityRecord &c)
{
    readControlActivityRecord(r, c);
    // With only slots 0 and 2 in use, the list holds them at indexes 0 and 1, so an index is not a
    // slot number.
    return c.controlTime != 0;
}
} // namespace

TEF_Controller_Activity_Data::TEF_Controller_Activity_Data(Bytes data, int noOfControlActivityRecords)
    : TCardEF(data), noOfControlActivityRecords(noOfControlActivityRecords)
{
    {
        FixedLayout layout(data, PointerSize);
        controlPointerNewestRecord = uint16_t(layout.reader().u16());
    }
    ByteReader r = recordsFrom(data, PointerSize);
    readRecords(r, size_t(noOfControlActivityRecords), ControlRecordSize, controlActivityRecords, readControlRecord);
}
