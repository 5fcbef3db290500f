/*
 * Holds the opening time and vehicle of a card session; the second generation inherits the first's
 * constructor and adds nothing.
 */
#pragma once
// EF_Current_Usage, 19 bytes.

#include "tacho/card/TCardEF.h"
#include "core/TachoTypes.h"

class TEF_Current_Usage : public TSignedCardEF {
public:
    explicit TEF_Current_Usage(Bytes data);

    uint32_t sessionOpenTime = 0;
    TVehicleRegistrationIdentification sessionOpenVehicle;
};

class TEF_Current_Usage2 : public TEF_Current_Usage {
public:
    using TEF_Current_Usage::TEF_Current_Usage;
};
