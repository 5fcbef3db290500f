/*
 * Turns raw download bytes into records, display text and fixed wording for codes. The Update
 * functions copy fields undecoded and, for names, addresses and registration numbers, keep the
 * code page byte beside the characters; decoding happens later, when text is asked for, through
 * decodeBytes() and one of two code page tables. Input shorter than a field raises DecodeError
 * through requireBytes(). The period keywords depend on the installed clock unless a date is
 * passed in, and activityColor is shared state that InitApplication() fills.
 */
#include "core/Codec.h"

#include "core/Clock.h"
#include "core/Constants.h"

#include <array>

// The colours are invalid QColor values until InitApplication() has run, so call it before
// anything paints with them.
TActivityColor activityColor;
QString lastSelectPath;

namespace {
const char HexDigits[] = "0123456789ABCDEF";

// Windows-1252 0x80..0x9F (0 where the code page has no character; kept as the byte value).
const char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// ISO 8859-2 0xA0..0xFF
const char16_t Iso8859_2High[96] = {
    0x00A0, 0x0104, 0x02D8, 0x0141, 0x00A4, 0x013D, 0x015A, 0x00A7, 0x00A8, 0x0160, 0x015E, 0x0164,
    0x0179, 0x00AD, 0x017D, 0x017B, 0x00B0, 0x0105, 0x02DB, 0x0142, 0x00B4, 0x013E, 0x015B, 0x02C7,
    0x00B8, 0x0161, 0x015F, 0x0165, 0x017A, 0x02DD, 0x017E, 0x017C, 0x0154, 0x00C1, 0x00C2, 0x0102,
    0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170,
    0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3,
    0x00F4, 0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9};

// Each byte becomes exactly one UTF-16 unit, so the result is as long as the input and a zero byte
// turns into a U+0000 character instead of ending the text. Removing such padding is left to
// trimControl().
template <typename Map>
QString decodeBytes(Bytes bytes, Map map)
{
    QString out;
    out.resize(qsizetype(bytes.size()));
    QChar *d = out.data();
    for (size_t i = 0; i < bytes.size(); ++i)
        d[i] = QChar(map(bytes[i]));
    return out;
}

Bytes asBytes(const std::string &s) { return Bytes(reinterpret_cast<const uint8_t *>(s.data()), s.size()); }

// The view covers only the local parameter c, which is enough because ansiToUnicode() builds its
// own string before returning. The character is not trimmed, so a blank index still takes up one
// position in a card number.
QString indexChar(uint8_t c) { return ansiToUnicode(Bytes(&c, 1)); }
} // namespace

// high is the last index, not a length: 12 returns 13 bytes. A negative high gives an empty
// string, and a bin that is too short throws DecodeError.
std::string bintoAscii(Bytes bin, int high)
{
    if (high < 0)
        return {};
    requireBytes(bin, size_t(high) + 1);
    return std::string(reinterpret_cast<const char *>(bin.data()), size_t(high) + 1);
}

std::string bintostr(Bytes bin, int high)
{
    if (high < 0)
        return {};
    // Must come before first(), which has undefined behaviour when asked for more bytes than the
    // span holds.
    requireBytes(bin, size_t(high) + 1);
    return toHex(bin.first(size_t(high) + 1));
}

std::string toHex(Bytes bin)
{
    // Two digits per byte are reserved up front, high half first: 0x3F fills its pair with '3' and
    // 'F'.
    std::string s(bin.size() * 2, '0');
    for (size_t i = 0; i < bin.size(); ++i) {
        s[2 * i] = HexDigits[bin[i] >> 4];
        s[2 * i + 1] = HexDigits[bin[i] & 15];
    }
    return s;
}

QString EncodeToUTF(Bytes bytes)
{
    // Bytes below 0xA0 equal their code points; the rest index the table from 0xA0. For example
    // 0xA3 reads entry 3, U+0141.
    return decodeBytes(bytes, [](uint8_t b) -> char16_t { return b < 0xA0 ? char16_t(b) : Iso8859_2High[b - 0xA0]; });
}
QString EncodeToUTF(const std::string &bytes) { return EncodeToUTF(asBytes(bytes)); }

QString ansiToUnicode(Bytes bytes)
{
    return decodeBytes(bytes, [](uint8_t b) -> char16_t {
        // Only 0x80..0x9F differ from Unicode: 0x80 reads entry 0, U+20AC, while 0xE8 stays
        // U+00E8.
        return (b >= 0x80 && b < 0xA0) ? Cp1252High[b - 0x80] : char16_t(b);
    });
}
QString ansiToUnicode(const std::string &bytes) { return ansiToUnicode(asBytes(bytes)); }

// Unlike QString::trimmed(), this also strips zero bytes and other control characters, but keeps a
// no-break space (U+00A0). The b < e and e > b tests stop the two scans from crossing, so text
// made up only of padding comes out empty.
QString trimControl(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= 32)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 32)
        --e;
    return s.mid(b, e - b);
}

QString decodeNameText(uint8_t codePage, Bytes chars)
{
    return trimControl(codePage == 2 ? EncodeToUTF(chars) : ansiToUnicode(chars));
}

// The card type comes from the caller, not from the bytes. Both layouts fill the same 16 bytes: 14
// + 1 + 1 for a driver card, 13 + 1 + 1 + 1 for the others.
void UpdateCardNumberField(Bytes p, int cardType, TCardNumber &rec)
{
    requireBytes(p, 16);
    // Clears what an earlier use left in rec, since each branch below sets only the fields of its
    // own layout. A short p has already thrown by now, leaving rec as it was.
    rec = TCardNumber();
    rec.cardType = uint8_t(cardType);
    if (cardType == DRIVER_CARD) {
        for (int i = 0; i < 14; ++i)
            rec.driverIdentification[i] = p[i];
        rec.cardReplacementIndex = p[14];
        rec.cardRenewalIndex = p[15];
    } else {
        for (int i = 0; i < 13; ++i)
            rec.ownerIdentification[i] = p[i];
        rec.cardConsecutiveIndex = p[13];
        rec.cardReplacementIndex = p[14];
        rec.cardRenewalIndex = p[15];
    }
}

void UpdateNameField(Bytes p, TName &rec)
{
    // One code page byte plus 35 characters. The check comes before the first assignment, so a
    // short field leaves rec untouched.
    requireBytes(p, 36);
    rec.codePage = p[0];
    for (int i = 0; i < 35; ++i)
        rec.name[i] = p[1 + i];
}

void UpdateAddressField(Bytes p, TAddress &rec)
{
    requireBytes(p, 36);
    rec.codePage = p[0];
    for (int i = 0; i < 35; ++i)
        rec.address[i] = p[1 + i];
}

void UpdateVehicleRegistrationNumberField(Bytes p, TVehicleRegistrationNumber &rec)
{
    // One code page byte plus 13 characters.
    requireBytes(p, 14);
    rec.codePage = p[0];
    for (int i = 0; i < 13; ++i)
        rec.vehicleRegNumber[i] = p[1 + i];
}

std::string getRegistrationNumber(const TVehicleRegistrationNumber &vrn)
{
    return bintoAscii(Bytes(vrn.vehicleRegNumber, 13), 12);
}

QString registrationNumberText(const TVehicleRegistrationNumber &vrn)
{
    return trimControl(ansiToUnicode(Bytes(vrn.vehicleRegNumber, 13)));
}

// The identification is trimmed before the index characters are added, so padding does not end up
// inside the number: "AB" with 11 spaces and the indexes '0', '1', '2' gives "AB012".
QString getCardNumberString(const TCardNumber &c)
{
    if (c.cardType == 1)
        return trimControl(ansiToUnicode(Bytes(c.driverIdentification, 14))) + indexChar(c.cardReplacementIndex) +
               indexChar(c.cardRenewalIndex);
    if (c.cardType < 8)
        return trimControl(ansiToUnicode(Bytes(c.ownerIdentification, 13))) + indexChar(c.cardConsecutiveIndex) +
               indexChar(c.cardReplacementIndex) + indexChar(c.cardRenewalIndex);
    return QString();
}

QString getNationNumeric(int code)
{
    // The code is the position in this list, for example 0x1A is Italy, so entries must not be
    // reordered or removed.
    static const char *const names[] = {
        "No information available", "Austria", "Albania", "Andorra", "Armenia", "Azerbaijan", "Belgium", "Bulgaria",
        "Bosnia and Herzegovina", "Belarus", "Switzerland", "Cyprus", "Czech Republic", "Germany", "Denmark", "Spain",
        "Estonia", "France", "Finland", "Liechtenstein", "Faeroe Islands", "United Kingdom", "Georgia", "Greece",
        "Hungary", "Croatia", "Italy", "Ireland", "Iceland", "Kazakhstan", "Luxembourg", "Lithuania", "Latvia",
        "Malta", "Monaco", "Republic of Moldova", "Macedonia", "Norway", "Netherlands", "Portugal", "Poland",
        "Romania", "San Marino", "Russian Federation", "Sweden", "Slovakia", "Slovenia", "Turkmenistan", "Turkey",
        "Ukraine", "Vatican City", "Yugoslavia"};
    // Ties the list length to the range test below; it catches a missing or extra entry, but not
    // two that are swapped.
    static_assert(std::size(names) == 0x34);
    if (code >= 0 && code < 0x34)
        return QString::fromLatin1(names[code]);
    switch (code) {
    case 0xFD: return QStringLiteral("European Community");
    case 0xFE: return QStringLiteral("Rest of Europe");
    case 0xFF: return QStringLiteral("Rest of the world");
    // Reached by 0x34..0xFC and by values outside one byte, negatives included.
    default: return QStringLiteral("RFU");
    }
}

QString getAttivita(int code)
{
    switch (code) {
    case 0: return QStringLiteral("Interruzione/Riposo");
    case 1: return QStringLiteral("Disponibilità");
    case 2: return QStringLiteral("Lavoro");
    case 3: return QStringLiteral("Guida");
    default: return QString();
    }
}

// The high half of the code selects the category and the whole code the description: 0x35 gives
// category 3 and "Guasto del sensore". The result is false for codes without an entry here, yet
// value still holds a text that can be shown.
bool getEventFaultType(int code, QString &category, QString &value)
{
    static const char *const categories[8] = {
        "Anomalie generali",
        "Anomalie relative a tentativi di violazione della sicurezza riguardanti l'unità elettronica di bordo",
        "Anomalie relative a tentativi di violazione della sicurezza riguardanti il sensore",
        "Guasti dell'apparecchio di controllo",
        "Guasti della carta",
        "Guasti associati al GNSS",
        "Guasti connessi al modulo di comunicazione remota",
        "Guasti all'interfaccia ITS"};
    struct Desc { int code; const char *text; };
    static const Desc descriptions[] = {
        {0x01, "Inserimento di una carta non valida"},
        {0x02, "Conflitto di carte"},
        {0x03, "Sovrapposizione di orari"},
        {0x04, "Guida in assenza di una carta adeguata"},
        {0x05, "Inserimento carta durante la guida"},
        {0x06, "Chiusura errata ultima sessione carta"},
        {0x07, "Superamento di velocità"},
        {0x08, "Interruzione dell'alimentazione di energia"},
        {0x09, "Errore dati di marcia"},
        {0x0A, "Dati contrastanti sul movimento del veicolo"},
        {0x0B, "Conflitto di orari (fra orologio del GNSS e orologio interno della VU)"},
        {0x0C, "Errore di comunicazione con il dispositivo di comunicazione remota"},
        {0x0D, "Assenza di informazione sulla posizione proveniente dal ricevitore GNSS"},
        {0x0E, "Errore di comunicazione con il dispositivo GNSS esterno"},
        {0x11, "Mancata autenticazione del sensore di movimento"},
        {0x12, "Mancata autenticazione della carta tachigrafica"},
        {0x13, "Cambiamento non autorizzato di sensore di movimento"},
        {0x14, "Errore di integrità nell'immissione dei dati della carta"},
        {0x15, "Errore di integrità dei dati dell'utente memorizzati"},
        {0x16, "Errore nel trasferimento interno di dati"},
        {0x17, "Apertura non autorizzata dell'involucro"},
        {0x18, "Sabotaggio di elementi hardware"},
        {0x19, "Individuazione di manomissione del GNSS"},
        {0x1A, "Mancata autenticazione del dispositivo GNSS esterno"},
        {0x1B, "Certificato del dispositivo GNSS esterno scaduto"},
        {0x21, "Autenticazione fallita"},
        {0x22, "Errore di integrità dei dati memorizzati"},
        {0x23, "Errore nel trasferimento interno di dati"},
        {0x24, "Apertura non autorizzata dell'involucro"},
        {0x25, "Sabotaggio di elementi hardware"},
        {0x31, "Guasto all'interno della VU"},
        {0x32, "Guasto della stampante"},
        {0x33, "Guasto del dispositivo di visualizzazione"},
        {0x34, "Guasto nel trasferimento di dati"},
        {0x35, "Guasto del sensore"},
        {0x36, "Ricevitore del GNSS interno"},
        {0x37, "Dispositivo GNSS esterno"},
        {0x38, "Dispositivo di comunicazione remota"},
        {0x39, "Interfaccia ITS"},
        {0x40, ""},
        {0x51, "Guasto al ricevitore del GNSS interno"},
        {0x52, "Guasto al ricevitore del GNSS esterno"},
        {0x53, "Guasto alla comunicazione del GNSS esterno"},
        {0x54, "Nessun dato sulla posizione dal GNSS"},
        {0x55, "Individuazione di manomissione del GNSS"},
        {0x56, "Certificato del dispositivo GNSS esterno scaduto"},
        {0x61, "Guasto al modulo di comunicazione remota"},
        {0x62, "Guasto alla comunicazione del modulo di comunicazione remota"},
    };
    // Also keeps code >> 4 within 0..7, the eight categories; 0x80 would index past the array.
    if (code < 0 || code >= 0x80) {
        category.clear();
        value = QStringLiteral("A cura del fabbricante");
        return false;
    }
    category = QString::fromUtf8(categories[code >> 4]);
    // A zero low half names the category as a whole, so it counts as known although value is
    // empty.
    if ((code & 0x0F) == 0) {
        value.clear();
        return true;
    }
    for (const Desc &d : descriptions) {
        if (d.code == code) {
            value = QString::fromUtf8(d.text);
            return true;
        }
    }
    // The category stays filled in: 0x0F keeps the general group and only its description is
    // generic.
    value = QStringLiteral("Disponibile per uso futuro");
    return false;
}

bool isDate(const QString &s) { return TDateTime::parseItalianDate(s).has_value(); }

// Reads the clock once and passes the day on, so both ends of the period rest on the same today.
void getOppure(const QString &item, TDateTime &eDal, TDateTime &eAl) { getOppure(item, eDal, eAl, appClock().today()); }

void getOppure(const QString &item, TDateTime &eDal, TDateTime &eAl, TDateTime today)
{
    const TDateTime T = today.date();
    int Y, M, D;
    T.decodeDate(Y, M, D);
    // Day 1 of the week is Sunday here, and a Sunday closes its own week. On Wednesday 15 May
    // 2024, w is 4, so 8 - 4 = 4 days are added and the result is 19 May.
    auto closingSunday = [&] {
        const int w = T.dayOfWeek();
        return w == 1 ? T : T.addDays(8 - w);
    };
    // Keywords are compared exactly, case included. No branch handles the rest, so the caller must
    // set both dates beforehand if it may pass something else.
    if (item == u"OGGI") {
        eDal = T; eAl = T;
    } else if (item == u"IERI") {
        eDal = T.addDays(-1); eAl = T.addDays(-1);
    } else if (item == u"SETT") {
        const TDateTime E = closingSunday();
        eDal = E.addDays(-7); eAl = E;
    } else if (item == u"SETTP") {
        // From the same Wednesday, 19 May less 8 days is 11 May, the day before SETT begins on 12
        // May, so the two periods do not overlap.
        const TDateTime E = closingSunday().addDays(-8);
        eDal = E.addDays(-7); eAl = E;
    } else if (item == u"MESE") {
        // The current month, like the current year below, ends today and not on its last day; the
        // previous ones run to their end.
        eDal = TDateTime::fromDate(Y, M, 1); eAl = T;
    } else if (item == u"MESEP") {
        // January has to step back to December of the year before. The month length is taken for
        // py, so in March 2024 the period ends on 29 February.
        const int py = M == 1 ? Y - 1 : Y, pm = M == 1 ? 12 : M - 1;
        eDal = TDateTime::fromDate(py, pm, 1);
        eAl = TDateTime::fromDate(py, pm, TDateTime::daysInMonth(py, pm));
    } else if (item == u"ANNO") {
        eDal = TDateTime::fromDate(Y, 1, 1); eAl = T;
    } else if (item == u"ANNOP") {
        eDal = TDateTime::fromDate(Y - 1, 1, 1); eAl = TDateTime::fromDate(Y - 1, 12, 31);
    } else if (item == u"ULTIMI6M") {
        // Up to June the subtraction would reach month 0 or less, so six is added and the year
        // drops by one: March 2024 becomes September 2023.
        const int ny = M > 6 ? Y : Y - 1, nm = M > 6 ? M - 6 : M + 6;
        // The day is capped at the length of the target month: 31 August 2024 would give 31
        // February, and becomes 29 February.
        eDal = TDateTime::fromDate(ny, nm, std::min(D, TDateTime::daysInMonth(ny, nm))); eAl = T;
    } else if (item == u"ULTIMI12M") {
        // The cap matters for 29 February: from 2024 it goes back to 28 February 2023.
        eDal = TDateTime::fromDate(Y - 1, M, std::min(D, TDateTime::daysInMonth(Y - 1, M))); eAl = T;
    }
}

// Has no failing path, so the result is true on each call, and calling it again simply sets the
// same colours.
bool InitApplication()
{
    activityColor.guida = QColor(219, 112, 147);
    activityColor.lavoro = QColor(166, 202, 240);
    activityColor.disponibilita = QColor(255, 218, 185);
    activityColor.riposo = QColor(154, 205, 50);
    activityColor.altro = QColor(255, 251, 240);
    return true;
}
