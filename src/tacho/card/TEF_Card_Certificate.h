#pragma once
// The card certificate. First generation: the 194-byte RSA certificate; second
// generation: the whole block (certificates vary in length), at most 341 bytes.

#include "tacho/card/TCardEF.h"

#include <vector>

class TEF_Card_Certificate : public TCardEF {
public:
    explicit TEF_Card_Certificate(Bytes data);

    uint8_t cardCertificate[194] = {};
};

class TEF_Card_Certificate2 : public TCardEF {
public:
    explicit TEF_Card_Certificate2(Bytes data);

    std::vector<uint8_t> cardCertificate;
};
