#pragma once
// JSON forms of the record types shared by the card and VU dumps. Times are ISO-8601 UTC
// (null for none), card numbers and names text, raw bytes upper-case hex.

#include "core/ByteReader.h"
#include "core/Codec.h"
#include "core/TDateTime.h"
#include "core/TachoTypes.h"
#include "core/JsonOut.h"

#include <string>
#include <vector>

namespace jsonfields {

inline JsonValue timeJson(uint32_t t)
{
    const TDateTime d = UnixToDateTime(t);
    if (t == 0 || d.isZero())
        return nullptr;
    return d.toIsoUtf8();
}

inline std::string hexJson(Bytes b) { return toHex(b); }
template <size_t N>
std::string hexJson(const uint8_t (&a)[N])
{
    return hexJson(Bytes(a, N));
}

// Characters without a code page byte of their own (licence numbers, VINs, part numbers).
template <size_t N>
QString textJson(const uint8_t (&a)[N])
{
    return trimControl(ansiToUnicode(Bytes(a, N)));
}

inline JsonObject registrationJson(const TVehicleRegistrationIdentification &v)
{
    return JsonObject{{"vehicleRegistrationNation", v.vehicleRegistrationNation},
                       {"vehicleRegistrationNumber", registrationNumberText(v.vehicleRegistrationNumber)}};
}

inline JsonObject fullCardNumberJson(const TFullCardNumber &c)
{
    return JsonObject{{"cardType", c.cardType},
                       {"cardIssuingMemberState", c.cardIssuingMemberState},
                       {"cardNumber", getCardNumberString(c.cardNumber)}};
}

template <class T, class Fn>
JsonArray arrayJson(const std::vector<T> &items, Fn toJson)
{
    JsonArray a;
    a.reserve(items.size());
    for (const T &item : items)
        a.append(toJson(item));
    return a;
}

} // namespace jsonfields
