/*
 * Keeps the raw bytes of the card's own certificate, in an array for the first generation and in a
 * vector for the second.
 */
#include "tacho/card/TEF_Card_Certificate.h"

#include "tacho/card/CardFields.h"

#include <algorithm>

using namespace cardfields;

namespace {
constexpr size_t MaxCertificate2 = 341;
}

TEF_Card_Certificate::TEF_Card_Certificate(Bytes data) : TCardEF(data)
{
    FixedLayout layout(data, sizeof cardCertificate);
    ByteReader r = layout.reader();
    r.copyTo(cardCertificate);
}

TEF_Card_Certificate2::TEF_Card_Certificate2(Bytes data) : TCardEF(data)
{
    // Taking the smaller length keeps first() inside a block shorter than 341 bytes.
    Bytes kept = data.first(std::min(data.size(), MaxCertificate2));
    cardCertificate.assign(kept.begin(), kept.end());
}
