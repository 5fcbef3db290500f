/*
 * Holds the chip identification as raw bytes, zero until the constructor fills them.
 */
#pragma once
// EF_IC (both generations), 8 bytes.

#include "tacho/card/TCardEF.h"

class TEF_IC : public TCardEF {
public:
    explicit TEF_IC(Bytes data);

    uint8_t icSerialNumber[4] = {};
    uint8_t icManufacturingReferences[4] = {};
};
