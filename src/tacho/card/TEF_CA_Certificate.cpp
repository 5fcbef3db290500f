/*
 * Keeps the raw bytes of a CA certificate block, in a fixed 194-byte array for the first
 * generation and in a vector for the second.
 */
#include "tacho/card/TEF_CA_Certificate.h"

#include "tacho/card/CardFields.h"

#include <algorithm>

using namespace cardfields;

namespace {
constexpr size_t MaxCertificate2 = 341;
}

TEF_CA_Certificate::TEF_CA_Certificate(Bytes data) : TCardEF(data)
{
    FixedLayout layout(data, sizeof MemberStateCertificate);
    ByteReader r = layout.reader();
    r.copyTo(MemberStateCertificate);
}

TEF_CA_Certificate2::TEF_CA_Certificate2(Bytes data) : TCardEF(data)
{
    // A 400-byte block is cut to 341 bytes, while a 300-byte one is kept whole.
    Bytes kept = data.first(std::min(data.size(), MaxCertificate2));
    MemberStateCertificate.assign(kept.begin(), kept.end());
}
