#pragma once
// The Member State (CA) certificate. First generation: the 194-byte RSA certificate
// (128-byte signature, 58-byte public remainder, 8-byte authority reference); second
// generation: the whole block, at most 341 bytes.

#include "tacho/card/TCardEF.h"

#include <vector>

class TEF_CA_Certificate : public TCardEF {
public:
    explicit TEF_CA_Certificate(Bytes data);

    uint8_t MemberStateCertificate[194] = {};
};

class TEF_CA_Certificate2 : public TCardEF {
public:
    explicit TEF_CA_Certificate2(Bytes data);

    std::vector<uint8_t> MemberStateCertificate;
};
