#pragma once
// Common parts of the card EF classes. Each class decodes one EF block of a card
// download at construction; `size` is the block length. The twelve signed EFs also keep
// the block bytes, which is what their signature covers.

#include "core/ByteReader.h"

#include <cstdint>
#include <vector>

class TCardEF {
public:
    explicit TCardEF(Bytes data) : size(uint16_t(data.size())) {}
    virtual ~TCardEF() = default;

    uint16_t size = 0;
};

class TSignedCardEF : public TCardEF {
public:
    explicit TSignedCardEF(Bytes data) : TCardEF(data), rawData(data.begin(), data.end()), rawSize(int(data.size())) {}

    std::vector<uint8_t> rawData;
    int rawSize = 0;
};
