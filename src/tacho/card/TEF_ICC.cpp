/*
 * Decodes the card's identification block in one pass of 1 + 8 + 8 + 1 + 5 + 2 = 25 bytes.
 */
#include "tacho/card/TEF_ICC.h"

#include "tacho/card/CardFields.h"

using namespace cardfields;

TEF_ICC::TEF_ICC(Bytes data) : TCardEF(data)
{
    FixedLayout layout(data, 25);
    ByteReader r = layout.reader();
    clockStop = r.u8();
    readExtendedSerialNumber(r, cardExtendedSerialNumber);
    r.copyTo(cardApprovalNumber);
    cardPersonaliserID = r.u8();
    r.copyTo(embedderIcAssemblerId);
    r.copyTo(icIdentifier);
}
