/*
 * Decodes the single control record of a driver card straight into the record fields the object
 * inherits.
 */
#include "tacho/card/TEF_Control_Activity_Data.h"

#include "tacho/card/CardFields.h"

using namespace cardfields;

TEF_Control_Activity_Data::TEF_Control_Activity_Data(Bytes data) : TSignedCardEF(data)
{
    FixedLayout layout(data, 46);
    ByteReader r = layout.reader();
    readControlActivityRecord(r, *this);
}
