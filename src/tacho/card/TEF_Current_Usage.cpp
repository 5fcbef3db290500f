/*
 * Decodes the session open on a card: 4 bytes of time, then 15 of vehicle registration.
 */
#include "tacho/card/TEF_Current_Usage.h"

#include "tacho/card/CardFields.h"

using namespace cardfields;

TEF_Current_Usage::TEF_Current_Usage(Bytes data) : TSignedCardEF(data)
{
    FixedLayout layout(data, 19);
    ByteReader r = layout.reader();
    sessionOpenTime = readTimeReal(r);
    readVehicleRegistration(r, sessionOpenVehicle);
}
