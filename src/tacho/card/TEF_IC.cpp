/*
 * Copies the chip's serial number and manufacturing references unchanged, four bytes each.
 */
#include "tacho/card/TEF_IC.h"

#include "tacho/card/CardFields.h"

using namespace cardfields;

TEF_IC::TEF_IC(Bytes data) : TCardEF(data)
{
    FixedLayout layout(data, 8);
    ByteReader r = layout.reader();
    r.copyTo(icSerialNumber);
    r.copyTo(icManufacturingReferences);
}
