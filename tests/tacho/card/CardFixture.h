#pragma once
// Builds small card downloads for the tests: EF blocks (tag, appendix, length, data)
// with the fields written big-endian as a card stores them.

#include "core/ByteReader.h"
#include "tacho/TTachoFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cardfixture {

class Writer {
public:
    Writer &u8(unsigned v) { m.push_back(uint8_t(v)); return *this; }
    Writer &u16(unsigned v) { return u8(v >> 8).u8(v); }
    Writer &u24(unsigned v) { return u8(v >> 16).u8(v >> 8).u8(v); }
    Writer &u32(uint32_t v) { return u8(v >> 24).u8(v >> 16).u8(v >> 8).u8(v); }
    Writer &fill(size_t n, uint8_t b = 0) { m.insert(m.end(), n, b); return *this; }
    Writer &bytes(const std::vector<uint8_t> &b) { m.insert(m.end(), b.begin(), b.end()); return *this; }
    // n characters, padded with spaces.
    Writer &text(const std::string &s, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            u8(i < s.size() ? uint8_t(s[i]) : ' ');
        return *this;
    }
    // A name or address: code page byte and 35 characters.
    Writer &name(const std::string &s, uint8_t codePage = 1) { return u8(codePage).text(s, 35); }
    // Nation, code page and 13 characters.
    Writer &registration(uint8_t nation, const std::string &s) { return u8(nation).u8(1).text(s, 13); }
    size_t size() const { return m.size(); }
    operator std::vector<uint8_t>() const { return m; }
    std::vector<uint8_t> m;
};

// 1 Jan 2024 00:00 UTC plus whole days.
constexpr uint32_t Day0 = 1704067200;
constexpr uint32_t day(int n) { return Day0 + uint32_t(n) * 86400; }

class CardFile {
public:
    CardFile &block(uint16_t fid, uint8_t appendix, const std::vector<uint8_t> &data)
    {
        w.u16(fid).u8(appendix).u16(unsigned(data.size())).bytes(data);
        return *this;
    }
    CardFile &raw(const std::vector<uint8_t> &b)
    {
        w.bytes(b);
        return *this;
    }
    const std::vector<uint8_t> &bytes() const { return w.m; }
    Writer w;
};

// EF_Application_Identification of the first generation.
inline std::vector<uint8_t> applicationId(int cardType, int events = 0, int faults = 0, int vehicles = 0, int places = 0,
                                          int calibrations = 0)
{
    Writer w;
    w.u8(cardType).u16(0x0100);
    if (cardType == 1 || cardType == 2) {
        w.u8(events).u8(faults).u16(13776).u16(vehicles).u8(places);
        if (cardType == 2)
            w.u8(calibrations);
    } else {
        w.u16(vehicles); // control or company record count
    }
    return w;
}

// EF_Application_Identification of the second generation for a driver card.
inline std::vector<uint8_t> applicationId2(int events, int faults, int vehicles, int places)
{
    return Writer().u8(1).u16(0x0200).u8(events).u8(faults).u16(13776).u16(vehicles).u16(places).u16(0).u16(0).u16(0);
}

// The 65 bytes of CardIdentification.
inline Writer cardIdentification(const std::string &number16)
{
    Writer w;
    w.u8(0x1A).text(number16, 16).name("MOTORIZZAZIONE").u32(day(0)).u32(day(1)).u32(day(1000));
    return w;
}

// One day record of the activity buffer; change infos as raw words.
inline std::vector<uint8_t> dayRecord(uint16_t previousLength, uint32_t date, const std::vector<uint16_t> &changes,
                                      uint16_t presence = 0x0001, uint16_t distance = 0)
{
    Writer w;
    w.u16(previousLength).u16(unsigned(12 + 2 * changes.size())).u32(date).u16(presence).u16(distance);
    for (uint16_t c : changes)
        w.u16(c);
    return w;
}

// Decodes a whole fixture file.
inline bool parse(TTachoFile &f, const std::vector<uint8_t> &bytes)
{
    f.detect(Bytes(bytes));
    return f.DriversParse(Bytes(bytes));
}

} // namespace cardfixture
