/*
 * Decodes the 4-byte download block, whose meaning depends on the card type passed in.
 */
#include "tacho/card/TEF_Card_Download.h"

#include "tacho/card/CardFields.h"
#include "core/Constants.h"

using namespace cardfields;

TEF_Card_Download::TEF_Card_Download(Bytes data, int cardType) : TSignedCardEF(data), cardType(cardType)
{
    FixedLayout layout(data, 4);
    ByteReader r = layout.reader();
    // Card types other than these two leave both fields at 0.
    if (cardType == DRIVER_CARD)
        LastCardDownload = readTimeReal(r);
    else if (cardType == WORKSHOP_CARD)
        noOfCalibrationsSinceDownload = uint16_t(r.u16());
}
