#pragma once
// Writes RAR4 and RAR5 archives with stored (uncompressed) members, enough for the import
// tests: no RAR writer is installed, and the formats are simple without compression.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <utility>
#include <vector>
#include <zlib.h>

namespace rartest {
inline uint32_t crc(const QByteArray &b)
{
    return uint32_t(crc32(0, reinterpret_cast<const Bytef *>(b.constData()), uInt(b.size())));
}
inline void le16(QByteArray &b, uint32_t v) { b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); }
inline void le32(QByteArray &b, uint32_t v) { le16(b, v & 0xFFFF); le16(b, v >> 16); }
inline void vint(QByteArray &b, uint64_t v)
{
    do {
        uint8_t c = v & 0x7F;
        v >>= 7;
        b.append(char(v ? (c | 0x80) : c));
    } while (v);
}

// A RAR4 block: CRC16 (low half of CRC32 over the rest), then the rest.
inline QByteArray rar4Block(const QByteArray &afterCrc)
{
    QByteArray b;
    le16(b, crc(afterCrc) & 0xFFFF);
    return b + afterCrc;
}

// A RAR5 header: CRC32, size, then the header data.
inline QByteArray rar5Header(const QByteArray &data)
{
    QByteArray sized;
    vint(sized, uint64_t(data.size()));
    sized += data;
    QByteArray b;
    le32(b, crc(sized));
    return b + sized;
}
} // namespace rartest

using RarMembers = std::vector<std::pair<QString, QByteArray>>;

inline bool writeRar4(const QString &path, const RarMembers &members)
{
    using namespace rartest;
    QByteArray out("Rar!\x1a\x07\x00", 7);
    QByteArray main;
    main.append(char(0x73));
    le16(main, 0);
    le16(main, 13);
    le16(main, 0);
    le32(main, 0);
    out += rar4Block(main);
    for (const auto &[name, data] : members) {
        const QByteArray n = name.toUtf8();
        QByteArray h;
        h.append(char(0x74));
        le16(h, 0x8000);
        le16(h, uint32_t(32 + n.size()));
        le32(h, uint32_t(data.size())); // packed
        le32(h, uint32_t(data.size())); // unpacked
        h.append(char(3));              // host: Unix
        le32(h, crc(data));
        le32(h, 0x5A210000);            // a DOS date in 2025
        h.append(char(20));
        h.append(char(0x30));           // stored
        le16(h, uint32_t(n.size()));
        le32(h, 0x81A4);                // regular file, rw-r--r--
        h += n;
        out += rar4Block(h) + data;
    }
    QByteArray end;
    end.append(char(0x7B));
    le16(end, 0x4000);
    le16(end, 7);
    out += rar4Block(end);
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(out) == out.size();
}

inline bool writeRar5(const QString &path, const RarMembers &members)
{
    using namespace rartest;
    QByteArray out("Rar!\x1a\x07\x01\x00", 8);
    QByteArray main;
    vint(main, 1); // main archive header
    vint(main, 0); // header flags
    vint(main, 0); // archive flags
    out += rar5Header(main);
    for (const auto &[name, data] : members) {
        const QByteArray n = name.toUtf8();
        QByteArray h;
        vint(h, 2);      // file header
        vint(h, 0x02);   // data area follows
        vint(h, uint64_t(data.size()));
        vint(h, 0x04);   // file flags: CRC32 present
        vint(h, uint64_t(data.size()));
        vint(h, 0x81A4); // attributes: regular file, rw-r--r--
        le32(h, crc(data));
        vint(h, 0);      // compression: version 0, stored
        vint(h, 1);      // host: Unix
        vint(h, uint64_t(n.size()));
        h += n;
        out += rar5Header(h) + data;
    }
    QByteArray end;
    vint(end, 5);
    vint(end, 0);
    vint(end, 0);
    out += rar5Header(end);
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(out) == out.size();
}
