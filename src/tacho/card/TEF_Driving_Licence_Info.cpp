/*
 * Decodes the licence block in card order: a 36-byte authority name, the nation byte and the
 * 16-byte number.
 */
#include "tacho/card/TEF_Driving_Licence_Info.h"

#include "tacho/card/CardFields.h"

using namespace cardfields;

TEF_Driving_Licence_Info::TEF_Driving_Licence_Info(Bytes data) : TSignedCardEF(data)
{
    FixedLayout layout(data, 53);
    ByteReader r = layout.reader();
    readName(r, drivingLicenceIssuingAuthority);
    drivingLicenceIssuingNation = r.u8();
    r.copyTo(drivingLicenceNumber);
    // Means that the block was read; the licence itself is not checked.
    isValid = true;
}
