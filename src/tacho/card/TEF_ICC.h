/*
 * Holds the identity data of the card; the fields are declared in the order in which the
 * constructor reads them from the block.
 */
#pragma once
// EF_ICC (both generations), 25 bytes.

#include "tacho/card/TCardEF.h"
#include "core/TachoTypes.h"

class TEF_ICC : public TCardEF {
public:
    explicit TEF_ICC(Bytes data);

    uint8_t clockStop = 0;
    TExtendedSerialNumber cardExtendedSerialNumber;
    uint8_t cardApprovalNumber[8] = {};
    uint8_t cardPersonaliserID = 0;
    uint8_t embedderIcAssemblerId[5] = {};
    uint8_t icIdentifier[2] = {};
};
