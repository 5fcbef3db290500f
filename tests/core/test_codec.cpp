/*
 * Checks how raw card and vehicle fields, numeric codes and period keywords become text and dates,
 * with tables of input and expected result where there are several cases. Names, card numbers and
 * registration numbers are first loaded into their structs by an update call and then read back,
 * so those checks cover both steps. The keyword tests put a fixed clock in place for the length of
 * a scope, because the resulting dates depend on the current day.
 */
#include "core/Clock.h"
#include "core/Codec.h"
#include "core/Constants.h"

#include <gtest/gtest.h>

namespace {
// Takes exactly 16 bytes from the pointer and no terminator, so each literal must be padded with
// blanks to 16 characters.
TCardNumber cardNumber(int type, const char *sixteen)
{
    TCardNumber c;
    UpdateCardNumberField(Bytes(reinterpret_cast<const uint8_t *>(sixteen), 16), type, c);
    return c;
}
} // namespace

TEST(Codec, hexAndAsciiKeepEveryByte)
{
    const uint8_t b[] = {0x00, 0x0A, 0xFF, 0x41};
    // The second argument is the index of the last byte, not a count: 3 yields four bytes, 0
    // yields one, and 4 throws because the array ends at index 3.
    EXPECT_EQ(bintostr(Bytes(b), 3), "000AFF41");
    EXPECT_EQ(bintostr(Bytes(b), 0), "00");
    const std::string s = bintoAscii(Bytes(b), 3);
    ASSERT_EQ(s.size(), 4u);
    // The cast is needed where char is signed: there the byte 0xFF would compare as -1 instead of
    // 255.
    EXPECT_EQ(uint8_t(s[2]), 0xFF);
    EXPECT_THROW(bintostr(Bytes(b), 4), DecodeError);
}

TEST(Codec, iso8859_2AndWindows1252)
{
    const uint8_t sc[] = {0xB9, 0xE6};
    EXPECT_EQ(EncodeToUTF(Bytes(sc)).toStdString(), "šć");
    // The letter d is written as \x64 because a hex escape takes in every hex digit after it; a
    // plain d would be read as part of \xF3.
    EXPECT_EQ(EncodeToUTF(std::string("\xA3\xF3\x64\xBC", 4)).toStdString(), "Łódź");
    EXPECT_EQ(ansiToUnicode(std::string("Citt\xE0 \x80", 7)).toStdString(), "Città €");
    EXPECT_TRUE(EncodeToUTF(std::string()).isEmpty());
}

TEST(Codec, holderNameRuleDependsOnCodePage)
{
    // The same byte 0xB9 is š under code page 2 and ¹ under code page 1. The blanks around the
    // name and the closing zero must vanish in both cases.
    const uint8_t chars[] = {' ', 0xB9, 'a', ' ', 0};
    EXPECT_EQ(decodeNameText(2, Bytes(chars)).toStdString(), "ša");
    EXPECT_EQ(decodeNameText(1, Bytes(chars)).toStdString(), "¹a");
    TName n;
    // 36 bytes: the code page first, then the name padded with blanks to 35.
    UpdateNameField(Bytes(reinterpret_cast<const uint8_t *>("\x01ROSSI                              "), 36), n);
    EXPECT_EQ(decodeName(n).toStdString(), "ROSSI");
}

TEST(Codec, cardNumbersFollowTheCardType)
{
    struct Case { int type; const char *raw; const char *text; };
    // The type decides how the 16 characters are read. In the second driver row the five blanks
    // between DF0000123 and the final 12 are dropped, giving DF000012312. The last row repeats the
    // bytes of the first under type 8 and must give no text.
    const Case cases[] = {
        {DRIVER_CARD, "I100000012345601", "I1000000123456" "01"},
        {DRIVER_CARD, "DF0000123     12", "DF000012312"},
        {WORKSHOP_CARD, "W12345       123", "W12345123"},
        {CONTROL_CARD, "C000000000001234", "C000000000001234"},
        {COMPANY_CARD, "AB           001", "AB001"},
        {RESERVED_CARD, "X000000000000999", "X000000000000999"},
        {8, "I100000012345601", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(getCardNumberString(cardNumber(c.type, c.raw)).toStdString(), c.text) << c.raw;
}

TEST(Codec, registrationNumberIsTakenByteForByte)
{
    TVehicleRegistrationNumber v;
    // The literal is split after \x02 because A and B are hex digits and would extend the escape.
    // The 14 bytes are the code page and 13 characters; the first getter keeps the six padding
    // blanks, the second drops them.
    UpdateVehicleRegistrationNumberField(Bytes(reinterpret_cast<const uint8_t *>("\x02" "AB123CD      "), 14), v);
    EXPECT_EQ(getRegistrationNumber(v), "AB123CD      ");
    EXPECT_EQ(registrationNumberText(v).toStdString(), "AB123CD");
}

TEST(Codec, nationNames)
{
    struct Case { int code; const char *name; };
    // 0x34 and 0xFC are RFU while their neighbours 0x33 and 0xFD have names, so a table shifted by
    // one at either edge fails.
    const Case cases[] = {{0x00, "No information available"}, {0x1A, "Italy"}, {0x0F, "Spain"},
                          {0x33, "Yugoslavia"}, {0x34, "RFU"}, {0xFC, "RFU"}, {0xFD, "European Community"},
                          {0xFE, "Rest of Europe"}, {0xFF, "Rest of the world"}};
    for (const Case &c : cases)
        EXPECT_EQ(getNationNumeric(c.code).toStdString(), c.name) << c.code;
}

TEST(Codec, activitiesAndColours)
{
    EXPECT_EQ(getAttivita(0).toStdString(), "Interruzione/Riposo");
    EXPECT_EQ(getAttivita(1).toStdString(), "Disponibilità");
    EXPECT_EQ(getAttivita(3).toStdString(), "Guida");
    EXPECT_TRUE(getAttivita(-1).isEmpty());
    EXPECT_TRUE(getAttivita(4).isEmpty());
    // Runs before the colours are read, so the checks below see them as they stand after start-up.
    EXPECT_TRUE(InitApplication());
    EXPECT_EQ(activityColor.guida, QColor(219, 112, 147));
    EXPECT_EQ(activityColor.riposo, QColor(154, 205, 50));
    EXPECT_EQ(activityColor.altro, QColor(255, 251, 240));
}

TEST(Codec, eventAndFaultTypes)
{
    // A false in defined does not mean empty texts: 0x1C still yields its category and a reserved
    // wording, and 0x90 yields a wording without a category. Codes such as 0x10 and 0x40 are
    // defined but have a category alone.
    struct Case { int code; const char *category; const char *value; bool defined; };
    const Case cases[] = {
        {0x00, "Anomalie generali", "", true},
        {0x07, "Anomalie generali", "Superamento di velocità", true},
        {0x10, "Anomalie relative a tentativi di violazione della sicurezza riguardanti l'unità elettronica di bordo", "", true},
        {0x1C, "Anomalie relative a tentativi di violazione della sicurezza riguardanti l'unità elettronica di bordo", "Disponibile per uso futuro", false},
        {0x35, "Guasti dell'apparecchio di controllo", "Guasto del sensore", true},
        {0x40, "Guasti della carta", "", true},
        {0x41, "Guasti della carta", "Disponibile per uso futuro", false},
        {0x62, "Guasti connessi al modulo di comunicazione remota", "Guasto alla comunicazione del modulo di comunicazione remota", true},
        {0x70, "Guasti all'interfaccia ITS", "", true},
        {0x71, "Guasti all'interfaccia ITS", "Disponibile per uso futuro", false},
        {0x90, "", "A cura del fabbricante", false},
        {0xFF, "", "A cura del fabbricante", false},
    };
    for (const Case &c : cases) {
        // Fresh strings for each code, so text from the case before cannot satisfy a check.
        QString cat, val;
        EXPECT_EQ(getEventFaultType(c.code, cat, val), c.defined) << c.code;
        EXPECT_EQ(cat.toStdString(), c.category) << c.code;
        EXPECT_EQ(val.toStdString(), c.value) << c.code;
    }
}

TEST(Codec, periodKeywordsAgainstAFixedClock)
{
    struct Case { const char *today; const char *key; const char *from; const char *to; };
    // The weekly ranges hold eight dates, Sunday to Sunday: on Monday 14/12/2026 SETT ends on the
    // 20th and starts seven days earlier, on the 13th. SETTP lies eight days before that, 5th to
    // 12th. Going back by months keeps the day number or falls to the month's last day: six months
    // before 31/08/2024 is 29/02/2024, but before 30/06/2026 it is 30/12/2025, not the 31st.
    const Case cases[] = {
        {"13/12/2026", "SETT", "06/12/2026", "13/12/2026"},   // Sunday: the week ends today
        {"14/12/2026", "SETT", "13/12/2026", "20/12/2026"},   // Monday: ends six days later
        {"14/12/2026", "SETTP", "05/12/2026", "12/12/2026"},
        {"14/12/2026", "OGGI", "14/12/2026", "14/12/2026"},
        {"01/03/2024", "IERI", "29/02/2024", "29/02/2024"},
        {"15/03/2026", "MESE", "01/03/2026", "15/03/2026"},
        {"15/01/2026", "MESEP", "01/12/2025", "31/12/2025"},
        {"15/03/2024", "MESEP", "01/02/2024", "29/02/2024"},
        {"15/03/2026", "ANNO", "01/01/2026", "15/03/2026"},
        {"15/03/2026", "ANNOP", "01/01/2025", "31/12/2025"},
        {"31/08/2024", "ULTIMI6M", "29/02/2024", "31/08/2024"},
        {"31/08/2025", "ULTIMI6M", "28/02/2025", "31/08/2025"},
        {"15/03/2026", "ULTIMI6M", "15/09/2025", "15/03/2026"},
        {"30/06/2026", "ULTIMI6M", "30/12/2025", "30/06/2026"},
        {"29/02/2024", "ULTIMI12M", "28/02/2023", "29/02/2024"},
        {"10/05/2026", "ULTIMI12M", "10/05/2025", "10/05/2026"},
    };
    for (const Case &c : cases) {
        const TDateTime today = *TDateTime::parseItalianDate(QString::fromLatin1(c.today));
        // Three in the afternoon rather than midnight, so the keywords are tried with a time of
        // day in the clock. The clock is declared before the scope object and therefore outlives
        // it.
        FixedClock clock(today.addSecs(15 * 3600));
        ScopedClock scoped(&clock);
        TDateTime from, to;
        getOppure(QString::fromLatin1(c.key), from, to);
        EXPECT_EQ(from.toItalianDate().toStdString(), c.from) << c.key << " on " << c.today;
        EXPECT_EQ(to.toItalianDate().toStdString(), c.to) << c.key << " on " << c.today;
    }
}

TEST(Codec, unknownOrLowerCaseKeywordLeavesDatesUnchanged)
{
    FixedClock clock(TDateTime::fromDate(2026, 3, 15));
    ScopedClock scoped(&clock);
    // Both dates lie years before the fixed clock, so a range written by mistake would show. The
    // word oggi differs from a valid keyword in case alone.
    const TDateTime a = TDateTime::fromDate(2020, 1, 1), b = TDateTime::fromDate(2020, 2, 2);
    for (const char *k : {"oggi", "DOMANI", ""}) {
        TDateTime from = a, to = b;
        getOppure(QString::fromLatin1(k), from, to);
        EXPECT_EQ(from, a);
        EXPECT_EQ(to, b);
    }
}

TEST(Codec, isDateUsesTheItalianFormat)
{
    EXPECT_TRUE(isDate(QStringLiteral("31/01/2026")));
    // Read day first, this has month 31, so it also guards against month-first parsing.
    EXPECT_FALSE(isDate(QStringLiteral("01/31/2026")));
    EXPECT_FALSE(isDate(QStringLiteral("domani")));
}
