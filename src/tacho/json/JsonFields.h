#pragma once
// JSON forms of the record types shared by the card and VU dumps. Times are ISO-8601 UTC
// (null for none), card numbers and names text, raw bytes upper-case hex.

#include "core/ByteReader.h"
#include "core/Codec.h"
#include "core/TDateTime.h"
#include "core/TachoTypes.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <vector>

namespace jsonfields {

inline QJsonValue timeJson(uint32_t t)
{
    const TDateTime d = UnixToDateTime(t);
    if (t == 0 || d.isZero())
        return QJsonValue::Null;
    return d.toIso();
}

inline QString hexJson(Bytes b) { return QString::fromLatin1(toHex(b)); }
template <size_t N>
QString hexJson(const uint8_t (&a)[N])
{
    return hexJson(Bytes(a, N));
}

// Characters without a code page byte of their own (licence numbers, VINs, part numbers).
template <size_t N>
QString textJson(const uint8_t (&a)[N])
{
    return trimControl(ansiToUnicode(Bytes(a, N)));
}

inline QJsonObject registrationJson(const TVehicleRegistrationIdentification &v)
{
    return QJsonObject{{"vehicleRegistrationNation", v.vehicleRegistrationNation},
                       {"vehicleRegistrationNumber", registrationNumberText(v.vehicleRegistrationNumber)}};
}

inline QJsonObject fullCardNumberJson(const TFullCardNumber &c)
{
    return QJsonObject{{"cardType", c.cardType},
                       {"cardIssuingMemberState", c.cardIssuingMemberState},
                       {"cardNumber", getCardNumberString(c.cardNumber)}};
}

template <class T, class Fn>
QJsonArray arrayJson(const std::vector<T> &items, Fn toJson)
{
    QJsonArray a;
    for (const T &item : items)
        a.append(toJson(item));
    return a;
}

} // namespace jsonfields
