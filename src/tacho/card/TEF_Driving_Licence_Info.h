/*
 * Holds the issuer and number of a driving licence, with one layout for both generations.
 */
#pragma once
// EF_Driving_Licence_Info, 53 bytes.

#include "tacho/card/TCardEF.h"
#include "core/TachoTypes.h"

class TEF_Driving_Licence_Info : public TSignedCardEF {
public:
    explicit TEF_Driving_Licence_Info(Bytes data);

    TName drivingLicenceIssuingAuthority;
    uint8_t drivingLicenceIssuingNation = 0;
    uint8_t drivingLicenceNumber[16] = {};
    // Turns true as the last step of the decoding constructor.
    bool isValid = false;
};

class TEF_Driving_Licence_Info2 : public TEF_Driving_Licence_Info {
public:
    using TEF_Driving_Licence_Info::TEF_Driving_Licence_Info;
};
