/*
 * Composes tachograph downloads in memory, so that a test knows the value of every byte it feeds
 * to the decoder. A chainable writer appends big-endian fields to a buffer; small functions use it
 * to make single records, and larger ones put a tag, counts or array headers, the records and a
 * signature around them. The results are plain byte vectors, which cat() joins into a whole
 * download. Most times are offsets from one fixed day, so expected values can be worked out by
 * hand. Record lengths matter: the second-generation arrays state them as literal numbers, which
 * must change together with the record functions.
 */
#pragma once
// Builds synthetic VU transfers byte by byte, for what no sample download holds. Every
// transfer starts with its tag (0x76, TREP); first-generation signatures are 128 bytes of
// 0x5A, second-generation ones a 64-byte Signature array.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using Buf = std::vector<uint8_t>;

// Each writer returns the object itself, so calls chain in field order. The finished bytes are
// read from b at the end of the chain.
class VuBuf {
public:
    // The cast keeps the low 8 bits only, which lets the wider writers pass shifted values without
    // masking: u24(0x123456) appends 12 34 56.
    VuBuf &u8(uint32_t v) { b.push_back(uint8_t(v)); return *this; }
    VuBuf &u16(uint32_t v) { return u8(v >> 8).u8(v); }
    VuBuf &u24(uint32_t v) { return u8(v >> 16).u8(v >> 8).u8(v); }
    VuBuf &u32(uint32_t v) { return u8(v >> 24).u8(v >> 16).u8(v >> 8).u8(v); }
    VuBuf &fill(size_t n, uint8_t v = 0) { b.insert(b.end(), n, v); return *this; }
    VuBuf &bytes(const Buf &x) { b.insert(b.end(), x.begin(), x.end()); return *this; }
    // n characters of s, padded with spaces.
    VuBuf &text(const std::string &s, size_t n)
    {
        // A string longer than n is cut, so the field takes n bytes in any case and later fields
        // keep their offsets.
        for (size_t i = 0; i < n; ++i)
            u8(i < s.size() ? uint8_t(s[i]) : ' ');
        return *this;
    }
    // 36 bytes: the code page, then 35 characters.
    VuBuf &name(const std::string &s, uint8_t codePage = 1) { return u8(codePage).text(s, 35); }
    // FullCardNumber (18 bytes), or FullCardNumberAndGeneration (19) for gen 2.
    VuBuf &card(uint8_t type, uint8_t nation, const std::string &number, int gen)
    {
        u8(type).u8(nation).text(number, 16);
        return gen == 2 ? u8(2) : *this;
    }
    // 15 bytes: nation, code page 1, then 13 characters.
    VuBuf &registration(uint8_t nation, const std::string &vrn) { return u8(nation).u8(1).text(vrn, 13); }
    VuBuf &signature1() { return fill(128, 0x5A); }
    // A record array: type, record size, count, then the records.
    VuBuf &array(uint8_t type, uint16_t recordSize, uint16_t count, const Buf &records)
    {
        // The header takes 5 bytes. Size and count are written as passed, so the caller must
        // supply exactly recordSize * count bytes; a count of 0 with no records leaves just the
        // header.
        return u8(type).u16(recordSize).u16(count).bytes(records);
    }
    VuBuf &signature2() { return array(0x08, 64, 1, Buf(64, 0xA5)); }
    Buf b;
};

inline Buf tag(uint8_t trep) { return {0x76, trep}; }

inline Buf cat(std::initializer_list<Buf> parts)
{
    Buf all;
    for (const Buf &p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

constexpr uint32_t kDay = 1454198400; // 2016-01-31 00:00:00 UTC

// ---- first generation ------------------------------------------------------------

inline Buf companyLock1()
{
    // 98 bytes. The lock-out time with all bits set means that the lock is still in force.
    return VuBuf().u32(kDay).u32(0xFFFFFFFF).name("Trasporti Rossi").name("Via Roma 1").card(4, 26, "I000000012345600", 1).b;
}

// 31 bytes, or 32 with the generation byte of the longer card number.
inline Buf controlRecord(int gen)
{
    return VuBuf().u8(2).u32(kDay + 3600).card(3, 26, "C000000000001100", gen).u32(kDay - 86400).u32(kDay).b;
}

// The fixed part from the tag to just before the lock count is 493 bytes. Its last 36 are the
// company name, which tests patch by offset, so a change of field lengths here moves that
// position.
inline Buf overview1(int locks = 1, int controls = 1, uint32_t now = kDay + 7200)
{
    VuBuf v;
    v.bytes(tag(0x01)).fill(194, 0x11).fill(194, 0x22).text("WDB9634031L123456", 17).registration(26, "AB123CD");
    // now serves as the current time, the end of the downloadable period and the time of the last
    // download; 0 makes all three zero.
    v.u32(now).u32(kDay - 86400 * 30).u32(now).u8(0x10);
    v.u32(now).card(4, 26, "I000000012345600", 1).name("Trasporti Rossi");
    v.u8(locks);
    for (int i = 0; i < locks; ++i)
        v.bytes(companyLock1());
    v.u8(controls);
    for (int i = 0; i < controls; ++i)
        v.bytes(controlRecord(1));
    return v.signature1().b;
}

// 129 bytes for gen 1. Gen 2 has 131, from the generation byte in the card number and the one
// after the previous vehicle's data.
inline Buf cardIW(int gen, uint8_t manualInputFlag = 1)
{
    VuBuf v;
    v.name("Bianchi").name("Mario").card(1, 26, "I100000567890012", gen);
    // The expiry date is written as decimal digits in hex, 2025-12-31, while the times after it
    // are seconds.
    v.u32(0x20251231).u32(kDay + 300).u24(123456).u8(0).u32(kDay + 4000).u24(123500);
    v.registration(17, "XY987ZZ").u32(kDay - 1000);
    if (gen == 2)
        v.u8(2);
    return v.u8(manualInputFlag).b;
}

// 28 bytes for gen 1. Gen 2 has 29 and adds an 11-byte GNSS record, 40 in all, or 41 with the
// authentication status. The coordinates are ignored for gen 1.
inline Buf place(int gen, uint32_t latitude24 = 0x0A1B2C, uint32_t longitude24 = 0x012345, bool authStatus = false)
{
    VuBuf v;
    v.card(1, 26, "I100000567890012", gen).u32(kDay + 300).u8(0).u8(26).u8(0).u24(123456);
    if (gen == 2) {
        v.u32(kDay + 300).u8(3).u24(latitude24).u24(longitude24);
        if (authStatus)
            v.u8(1);
    }
    return v.b;
}

// One day; the day's time is any moment of it.
inline Buf activities1(uint32_t timeReal, uint32_t odometer, const std::vector<uint16_t> &changes = {0x2000, 0xA000},
                       int iw = 1, int places = 1, int specific = 1)
{
    VuBuf v;
    // The count widths differ by list: two bytes for card records, activity changes and specific
    // conditions, but one byte for places.
    v.bytes(tag(0x02)).u32(timeReal).u24(odometer).u16(iw);
    for (int i = 0; i < iw; ++i)
        v.bytes(cardIW(1));
    v.u16(uint16_t(changes.size()));
    for (uint16_t c : changes)
        v.u16(c);
    v.u8(places);
    for (int i = 0; i < places; ++i)
        v.bytes(place(1));
    v.u16(specific);
    // Entries are one minute apart and the type runs 1, 2, 3, 4, then 1 again.
    for (int i = 0; i < specific; ++i)
        v.u32(timeReal + 60 * i).u8(i % 4 + 1);
    return v.signature1().b;
}

// 83 bytes for gen 1. Gen 2 has 91: one more byte in each of the four card numbers, and 4 filler
// bytes at the end.
inline Buf eventRecord(int gen, uint8_t type)
{
    VuBuf v;
    v.u8(type).u8(3).u32(kDay + 100).u32(kDay + 200);
    for (int i = 0; i < 4; ++i)
        v.card(1, 26, "I100000567890012", gen);
    v.u8(7);
    return gen == 2 ? v.fill(4, 0xFF).b : v.b;
}

inline Buf faultRecord(int gen, uint8_t type)
{
    Buf e = eventRecord(1, type);
    // Dropping the last byte works only on the gen 1 layout, 83 to 82 bytes. In gen 2 the filler
    // follows that byte, so the 90-byte record is built separately below.
    e.pop_back(); // no similarEventsNumber
    if (gen == 2) {
        VuBuf v;
        v.u8(type).u8(3).u32(kDay + 100).u32(kDay + 200);
        for (int i = 0; i < 4; ++i)
            v.card(1, 26, "I100000567890012", 2);
        return v.fill(4, 0xFF).b;
    }
    return e;
}

// 31 bytes, or 32 for gen 2.
inline Buf overSpeedingEvent(int gen)
{
    return VuBuf().u8(7).u8(1).u32(kDay + 500).u32(kDay + 560).u8(98).u8(92).card(1, 26, "I100000567890012", gen).u8(2).b;
}

// 98 bytes, or 99 for gen 2.
inline Buf timeAdjustment(int gen)
{
    return VuBuf().u32(kDay + 10).u32(kDay + 70).name("Officina Verdi").name("Via Po 3").card(2, 26, "W000000000007700", gen).b;
}

inline Buf eventsFaults1(int faults = 1, int events = 2, int over = 1, int adjust = 1)
{
    VuBuf v;
    v.bytes(tag(0x03)).u8(faults);
    for (int i = 0; i < faults; ++i)
        v.bytes(faultRecord(1, 0x35));
    v.u8(events);
    for (int i = 0; i < events; ++i)
        v.bytes(eventRecord(1, 0x05));
    // The overspeeding control data, 9 bytes, stands between the events and the overspeeding count
    // and is present even when over is 0.
    v.u32(kDay + 1000).u32(kDay - 5000).u8(4).u8(over);
    for (int i = 0; i < over; ++i)
        v.bytes(overSpeedingEvent(1));
    v.u8(adjust);
    for (int i = 0; i < adjust; ++i)
        v.bytes(timeAdjustment(1));
    return v.signature1().b;
}

// 64 bytes: the start time and 60 speeds, one per second. They run from base to base + 9 and
// repeat six times, so base 51 gives 51 to 60.
inline Buf speedBlock(uint32_t begin, uint8_t base)
{
    VuBuf v;
    v.u32(begin);
    for (int i = 0; i < 60; ++i)
        v.u8(uint8_t(base + i % 10));
    return v.b;
}

inline Buf detailedSpeed1(int blocks = 2)
{
    VuBuf v;
    v.bytes(tag(0x04)).u16(blocks);
    // Blocks follow each other by a minute, and each starts one km/h higher, so a test can tell
    // them apart.
    for (int i = 0; i < blocks; ++i)
        v.bytes(speedBlock(kDay + 60 * i, uint8_t(50 + i)));
    return v.signature1().b;
}

// VuIdentification: 116 bytes (gen 1), 118 (gen 2: generation and abilities after the approval
// number); the version 2 units' 124 bytes hold a 16-byte approval number and end with it.
constexpr size_t kIdentificationV2Size = 124;
inline const char *const kLongApprovalNumber = "e1*2016/799*0042";

inline Buf identification(int gen, size_t size = 0)
{
    // Only the size 124 selects the long approval number, and gen then has no effect. With any
    // other size, also the default 0, gen alone decides between 116 and 118 bytes.
    const bool longApproval = size == kIdentificationV2Size;
    VuBuf v;
    v.name("Costruttore").name("Strada 5").text("PN-0001", 16).u32(4242).u8(0x03).u8(0x19).u8(6).u8(0xA1);
    v.text("0104", 4).u32(kDay - 86400 * 400).u32(kDay - 86400 * 500);
    if (longApproval)
        return v.text(kLongApprovalNumber, 16).b;
    v.text("e1-0084", 8);
    return gen == 2 ? v.u8(2).u8(0x03).b : v.b;
}

inline Buf calibration(int gen = 1, size_t recordSize = 167, uint32_t oldTime = kDay - 86400)
{
    VuBuf v;
    v.u8(3).name("Officina Verdi").name("Via Po 3").card(2, 26, "W000000000007700", gen).u32(kDay + 86400 * 300);
    v.text("WDB9634031L123456", 17).registration(26, "AB123CD").u16(7746).u16(7746).u16(22176);
    v.text("315/80 R 22.5", 15).u8(90).u24(120000).u24(120010).u32(oldTime).u32(oldTime + 60).u32(kDay + 86400 * 700);
    // The fields take 167 bytes for gen 1 and 168 for gen 2. recordSize must not be smaller, since
    // the subtraction is unsigned; 252 with gen 2 leaves 84 filler bytes.
    v.fill(recordSize - v.b.size(), 0xEE);
    return v.b;
}

inline Buf technical1(int calibrations = 2)
{
    VuBuf v;
    v.bytes(tag(0x05)).bytes(identification(1)).fill(20, 0x33).u8(calibrations);
    for (int i = 0; i < calibrations; ++i)
        v.bytes(calibration());
    return v.signature1().b;
}

// A whole first-generation download with `days` activity days.
inline Buf download1(int days)
{
    Buf all = overview1();
    for (int d = 0; d < days; ++d) {
        // The time is noon and the odometer grows by 100 a day: d = 1 gives 2016-02-01 12:00 and
        // 100100.
        const Buf a = activities1(kDay + 86400u * d + 43200, 100000 + 100 * d);
        all.insert(all.end(), a.begin(), a.end());
    }
    return cat({all, eventsFaults1(), detailedSpeed1(), technical1()});
}

// ---- second generation -----------------------------------------------------------

inline Buf repeat(const Buf &record, int n)
{
    Buf all;
    for (int i = 0; i < n; ++i)
        all.insert(all.end(), record.begin(), record.end());
    return all;
}

// vrnSize 15 (nation and number) or 14 (number only).
inline Buf overview2(uint8_t trep = 0x31, int vrnSize = 15, int locks = 1, int controls = 1)
{
    VuBuf v;
    v.bytes(tag(trep));
    v.array(0x04, 205, 1, Buf(205, 0x41)).array(0x0F, 205, 1, Buf(205, 0x42));
    v.array(0x0A, 17, 1, VuBuf().text("VF1234567890ABCDE", 17).b);
    VuBuf vrn;
    // The size also goes into the array header, so only 15 and 14 agree with the bytes written
    // here.
    if (vrnSize == 15)
        vrn.registration(17, "FR-123-AB");
    else
        vrn.u8(1).text("FR-123-AB", 13);
    v.array(0x24, uint16_t(vrnSize), 1, vrn.b);
    v.array(0x03, 4, 1, VuBuf().u32(kDay + 7200).b);
    v.array(0x13, 8, 1, VuBuf().u32(kDay - 86400 * 10).u32(kDay + 7200).b);
    v.array(0x02, 1, 1, {0x21});
    v.array(0x14, 59, 1, VuBuf().u32(kDay + 7200).card(4, 17, "F000000054321000", 2).name("Transports Dupont").b);
    Buf lock = VuBuf().u32(kDay).u32(0xFFFFFFFF).name("Transports Dupont").name("Rue 1").card(4, 17, "F000000054321000", 2).b;
    v.array(0x10, 99, uint16_t(locks), repeat(lock, locks));
    v.array(0x11, 32, uint16_t(controls), repeat(controlRecord(2), controls));
    return v.signature2().b;
}

// 56 bytes, or 57 with the authentication status, which comes before the odometer. The second card
// is a blank one: type and nation 0 and 16 spaces.
inline Buf gnssAD(bool version2, uint32_t latitude24)
{
    VuBuf v;
    v.u32(kDay + 10800).card(1, 17, "F100000000000100", 2).card(0, 0, "", 2).u32(kDay + 10800).u8(2).u24(latitude24).u24(0x000100);
    if (version2)
        v.u8(1);
    return v.u24(200123).b;
}

// trep 0x22 or 0x32; the place and GNSS records carry latitude24.
inline Buf activities2(uint8_t trep, uint32_t timeReal, uint32_t latitude24 = 0x0A1B2C)
{
    const bool v2 = trep == 0x32;
    VuBuf v;
    v.bytes(tag(trep)).array(0x06, 4, 1, VuBuf().u32(timeReal).b).array(0x05, 3, 1, VuBuf().u24(200000).b);
    v.array(0x0D, 131, 2, cat({cardIW(2, 0), cardIW(2, 1)}));
    // The top bit is the slot, bits 12 and 11 the activity, and the low 11 bits the minute of the
    // day: 0x1878 is slot 0, activity 3, minute 120, and the last one slot 1, activity 1, minute
    // 600.
    v.array(0x01, 2, 3, VuBuf().u16(0x2000).u16(0x1878).u16(0x8000 | 0x0800 | 600).b);
    const Buf p = place(2, latitude24, 0x012345, v2);
    // The size is taken from the record itself, as it is 40 or 41 bytes depending on the version.
    v.array(0x1C, uint16_t(p.size()), 1, p);
    const Buf g = gnssAD(v2, latitude24);
    v.array(0x16, uint16_t(g.size()), 1, g);
    v.array(0x09, 5, 1, VuBuf().u32(timeReal).u8(2).b);
    if (v2)
        v.array(0x22, 55, 0, {}).array(0x23, 58, 0, {});
    return v.signature2().b;
}

inline Buf eventsFaults2(uint8_t trep = 0x33)
{
    VuBuf v;
    v.bytes(tag(trep)).array(0x18, 90, 1, faultRecord(2, 0x31)).array(0x15, 91, 2, repeat(eventRecord(2, 0x07), 2));
    v.array(0x1A, 9, 1, VuBuf().u32(kDay).u32(kDay - 100).u8(3).b);
    v.array(0x1B, 32, 1, overSpeedingEvent(2)).array(0x1E, 99, 1, timeAdjustment(2));
    return v.signature2().b;
}

inline Buf detailedSpeed2(int blocks = 3)
{
    Buf all;
    for (int i = 0; i < blocks; ++i) {
        // All blocks hold the same speeds, 30 to 39; only their start times differ.
        const Buf s = speedBlock(kDay + 60 * i, 30);
        all.insert(all.end(), s.begin(), s.end());
    }
    return VuBuf().bytes(tag(0x24)).array(0x12, 64, uint16_t(blocks), all).signature2().b;
}

// trep 0x25 or 0x35; `withCardArray` false leaves out the VU card array, as some units do.
inline Buf technical2(uint8_t trep, int calibrations, uint16_t calibrationSize, bool withCardArray = true,
                      size_t identificationSize = 118)
{
    const Buf ident = identification(2, identificationSize);
    VuBuf v;
    v.bytes(tag(trep)).array(0x19, uint16_t(ident.size()), 1, ident).array(0x20, 28, 1, Buf(28, 0x33)).array(0x21, 28, 0, {});
    // The size goes to both the header and the record builder, which pads to it, so it must be at
    // least 168.
    v.array(0x0C, calibrationSize, uint16_t(calibrations), repeat(calibration(2, calibrationSize), calibrations));
    if (withCardArray)
        v.array(0x0E, 30, 1, Buf(30, 0x44));
    v.array(0x17, 20, 2, Buf(40, 0x55)).array(0x1F, 5, 0, {});
    return v.signature2().b;
}
