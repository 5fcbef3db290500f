#pragma once
// Bounds-checked access to bytes of a download file. Every decoder reads through
// ByteReader: a read past the end throws DecodeError, so a short block can never be
// read past or silently ignored.

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

using Bytes = std::span<const uint8_t>;

class DecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] void throwOverrun(size_t want, size_t have);

inline void requireBytes(Bytes p, size_t n)
{
    if (p.size() < n)
        throwOverrun(n, p.size());
}

// The unsigned big-endian value of the 2, 3 or 4 bytes at the start of p.
inline uint32_t readBigEndianUInt2(Bytes p)
{
    requireBytes(p, 2);
    return (uint32_t(p[0]) << 8) | p[1];
}
inline uint32_t readBigEndianUInt3(Bytes p)
{
    requireBytes(p, 3);
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}
inline uint32_t readBigEndianUInt4(Bytes p)
{
    requireBytes(p, 4);
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
// Three bytes as a big-endian two's-complement number (GNSS coordinates).
inline int32_t readBigEndianInt3(Bytes p)
{
    uint32_t v = readBigEndianUInt3(p);
    return (v & 0x800000u) ? int32_t(v) - 0x1000000 : int32_t(v);
}

class ByteReader {
public:
    explicit ByteReader(Bytes data) : m_data(data) {}

    size_t pos() const { return m_pos; }
    size_t size() const { return m_data.size(); }
    size_t remaining() const { return m_data.size() - m_pos; }
    bool atEnd() const { return m_pos >= m_data.size(); }
    Bytes data() const { return m_data; }

    void seek(size_t pos)
    {
        if (pos > m_data.size())
            throwOverrun(pos, m_data.size());
        m_pos = pos;
    }
    void skip(size_t n) { take(n); }

    // The next n bytes as a view; the cursor moves past them.
    Bytes take(size_t n)
    {
        if (n > remaining())
            throwOverrun(n, remaining());
        Bytes r = m_data.subspan(m_pos, n);
        m_pos += n;
        return r;
    }
    // The next n bytes without moving.
    Bytes peek(size_t n) const
    {
        if (n > remaining())
            throwOverrun(n, remaining());
        return m_data.subspan(m_pos, n);
    }

    uint8_t u8() { return take(1)[0]; }
    uint32_t u16() { return readBigEndianUInt2(take(2)); }
    uint32_t u24() { return readBigEndianUInt3(take(3)); }
    uint32_t u32() { return readBigEndianUInt4(take(4)); }
    int32_t i24() { return readBigEndianInt3(take(3)); }

    // Copies n bytes into dst (a fixed-size field of a record).
    template <size_t N>
    void copyTo(uint8_t (&dst)[N], size_t n = N)
    {
        static_assert(N > 0);
        if (n > N)
            throwOverrun(n, N);
        Bytes b = take(n);
        for (size_t i = 0; i < n; ++i)
            dst[i] = b[i];
    }

    // A sub-reader over the next n bytes; the cursor moves past them.
    ByteReader sub(size_t n) { return ByteReader(take(n)); }

private:
    Bytes m_data;
    size_t m_pos = 0;
};
