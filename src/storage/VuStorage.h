#pragma once
// Helpers of the VU storage steps (TTachoFile::UpdateVehicle... in VuStorage*.cpp): the texts
// a VU download's fields are stored as, binding of times and card numbers, and the guard that
// turns a step's database error into its false result.

#include "storage/DownloadCommon.h"
#include "core/ByteReader.h"
#include "core/Codec.h"
#include "core/Progress.h"
#include "archive/db/Statement.h"
#include "core/TDateTime.h"
#include "core/TachoTypes.h"

#include <QString>
#include <exception>

namespace VuStore {

// Characters without a code page byte (VIN, part and approval numbers, tyre size): byte for
// byte in the 8-bit Western code page, trimmed.
template <size_t N>
QString plainText(const uint8_t (&chars)[N])
{
    return trimControl(ansiToUnicode(Bytes(chars, N)));
}

// The 17 characters of a VIN, trimmed.
inline QString vinText(const uint8_t (&vin)[17]) { return plainText(vin); }
// The VIN as the vehicle register keeps it: whole, without apostrophes.
inline QString registerVin(const QString &vin) { return QString(vin).remove(u'\''); }
// The VIN as overviews, company locks and the archive folder name carry it: cut at its first ".".
inline QString cutVin(const QString &vin)
{
    const qsizetype dot = vin.indexOf(u'.');
    return dot < 0 ? vin : vin.left(dot);
}

inline QString vrnText(const TVehicleRegistrationIdentification &v)
{
    return registrationNumberText(v.vehicleRegistrationNumber);
}

inline QString cardText(const TFullCardNumber &c) { return getCardNumberString(c.cardNumber); }

// A name or address of the download; code page 2 is ISO 8859-2 as for card holders.
inline QString nameText(const TName &n) { return decodeName(n); }
inline QString addressText(const TAddress &a) { return decodeAddress(a); }
// Upper case of a to z only, other letters as they are.
QString upperAsciiLetters(const QString &s);

// The binders below take a Statement or a RowWriter (the rows of a detail table).
// A download time (seconds since 1970 UTC) as the stored UTC date-time.
template <class Target>
void bindTime(Target &q, const QString &name, uint32_t t)
{
    q.setTimestamp(name, UnixToDateTime(t));
}
// A time the download may leave unset: 0 or all bits set are stored as null.
template <class Target>
void bindOptionalTime(Target &q, const QString &name, uint32_t t)
{
    if (t == 0 || t == 0xFFFFFFFFu)
        q.setNull(name);
    else
        q.setTimestamp(name, UnixToDateTime(t));
}
// A card number with its type and issuing state columns.
template <class Target>
void bindCard(Target &q, const QString &number, const QString &type, const QString &ims, const TFullCardNumber &c)
{
    q.setText(number, cardText(c));
    q.setInt(type, c.cardType);
    q.setInt(ims, c.cardIssuingMemberState);
}

// The month and year of an extended serial number (BCD bytes) as their decimal digits: month
// without, year with a leading zero ("3" and "19" give "319"); never longer than 4 characters.
QString monthYearText(uint8_t month, uint8_t year);

// Runs one storage step: shows its name in the progress window's info line and turns any
// error of the step into false, keeping the reason for the caller.
template <class Fn>
bool step(const char *info, QString &failureReason, Fn &&fn)
{
    if (info)
        ProgressUpdateInfo(QString::fromUtf8(info));
    try {
        fn();
        return true;
    } catch (const std::exception &e) {
        failureReason = (info ? QString::fromUtf8(info) + QStringLiteral(": ") : QString()) + failureText(e);
        return false;
    }
}

} // namespace VuStore
