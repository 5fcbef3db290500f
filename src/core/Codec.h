#pragma once
// Shared decoding helpers: text of card numbers, names and registration numbers, the
// tables of nations, activities and event/fault types, period keywords and the activity
// colours.

#include "core/ByteReader.h"
#include "core/TDateTime.h"
#include "core/TachoTypes.h"

#include <QColor>
#include <QString>
#include <string>

// The bytes bin[0..high] as they are (a zero byte does not end the string).
std::string bintoAscii(Bytes bin, int high);
// The bytes bin[0..high] as upper-case hexadecimal text.
std::string bintostr(Bytes bin, int high);
// All bytes of bin as upper-case hexadecimal text.
std::string toHex(Bytes bin);
// The bytes read as ISO/IEC 8859-2 text.
QString EncodeToUTF(const std::string &bytes);
QString EncodeToUTF(Bytes bytes);
// The bytes read in the 8-bit Western European code page (Windows-1252).
QString ansiToUnicode(const std::string &bytes);
QString ansiToUnicode(Bytes bytes);
// Trims characters with codes up to 32 at both ends.
QString trimControl(const QString &s);
// The holder-name rule: code page 2 is ISO 8859-2, anything else Windows-1252; trimmed.
QString decodeNameText(uint8_t codePage, Bytes chars);
inline QString decodeName(const TName &n) { return decodeNameText(n.codePage, Bytes(n.name, sizeof n.name)); }
inline QString decodeAddress(const TAddress &a) { return decodeNameText(a.codePage, Bytes(a.address, sizeof a.address)); }

// Copies of download fields into their records, characters left undecoded.
void UpdateCardNumberField(Bytes p, int cardType, TCardNumber &rec);
void UpdateNameField(Bytes p, TName &rec);
void UpdateAddressField(Bytes p, TAddress &rec);
void UpdateVehicleRegistrationNumberField(Bytes p, TVehicleRegistrationNumber &rec);

// The 13 characters of a registration number, byte for byte, untrimmed.
std::string getRegistrationNumber(const TVehicleRegistrationNumber &vrn);
// Registration number as display text (Windows-1252, trimmed).
QString registrationNumberText(const TVehicleRegistrationNumber &vrn);
// Driver card: 14 characters trimmed + replacement + renewal index; types 0, 2..7: 13
// characters trimmed + consecutive + replacement + renewal; type 8 or more: empty.
QString getCardNumberString(const TCardNumber &cardNumber);

QString getNationNumeric(int code);
QString getAttivita(int code);
bool getEventFaultType(int code, QString &category, QString &value);
// True when s is a date in the user's format (Italian, dd/mm/yyyy).
bool isDate(const QString &s);
// Resolves a period keyword ("OGGI", "SETT", ...) against today's date; unknown
// keywords leave both dates unchanged.
void getOppure(const QString &item, TDateTime &eDal, TDateTime &eAl);
void getOppure(const QString &item, TDateTime &eDal, TDateTime &eAl, TDateTime today);

struct TActivityColor {
    QColor riposo;
    QColor disponibilita;
    QColor lavoro;
    QColor guida;
    QColor altro;
};
extern TActivityColor activityColor;
bool InitApplication();

// Folder last chosen in a save dialog during this run.
extern QString lastSelectPath;
