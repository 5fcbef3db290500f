#pragma once
// A small first-generation driver card download that decodes and stores: ICC, IC,
// application identification, identification (holder with a valid birth date) and one day of
// activity inside the card's validity. No certificates, so its import ends with 202. Each
// seed gives another card number, hence another file content; the holder is ROSSI MARIO
// unless another surname is given (another driver).

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>

namespace smallcard {

inline void put8(QByteArray &b, unsigned v) { b.append(char(uint8_t(v))); }
inline void put16(QByteArray &b, unsigned v) { put8(b, v >> 8), put8(b, v); }
inline void put32(QByteArray &b, uint32_t v) { put16(b, v >> 16), put16(b, v); }
inline void text(QByteArray &b, const QByteArray &s, int n)
{
    for (int i = 0; i < n; ++i)
        put8(b, i < s.size() ? uint8_t(s[i]) : ' ');
}
inline void block(QByteArray &file, uint16_t fid, const QByteArray &data)
{
    put16(file, fid);
    put8(file, 0x00);
    put16(file, unsigned(data.size()));
    file += data;
}

constexpr uint32_t Jan2024 = 1704067200; // 1 Jan 2024 00:00 UTC

inline QByteArray card(int seed, const QByteArray &surname = QByteArrayLiteral("ROSSI"))
{
    QByteArray appId;
    put8(appId, 1);          // driver card
    put16(appId, 0x0100);
    put8(appId, 0), put8(appId, 0); // no events or faults
    put16(appId, 64);        // activity buffer
    put16(appId, 0), put8(appId, 0); // no vehicles, no places

    QByteArray ident;
    put8(ident, 0x1A);
    text(ident, QByteArrayLiteral("I1000000") + QByteArray::number(10000000 + seed), 16);
    put8(ident, 1), text(ident, "MOTORIZZAZIONE", 35);
    put32(ident, Jan2024), put32(ident, Jan2024), put32(ident, Jan2024 + 1000 * 86400);
    put8(ident, 1), text(ident, surname, 35);
    put8(ident, 1), text(ident, "MARIO", 35);
    put8(ident, 0x19), put8(ident, 0x80), put8(ident, 0x05), put8(ident, 0x17); // born 17 May 1980
    text(ident, "it", 2);

    QByteArray activity;
    put16(activity, 0), put16(activity, 0); // oldest and newest day at 0
    put16(activity, 0), put16(activity, 16);
    put32(activity, Jan2024 + 10 * 86400);
    put16(activity, 1), put16(activity, 42);
    put16(activity, 0x1800 | unsigned(seed % 60)), put16(activity, 0x023C);
    activity.append(64 - (activity.size() - 4), '\0');

    QByteArray file;
    block(file, 0x0002, QByteArray(25, 0x11));
    block(file, 0x0005, QByteArray(8, 0x22));
    block(file, 0x0501, appId);
    block(file, 0x0520, ident);
    block(file, 0x0504, activity);
    return file;
}

inline QString write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return QString();
    return path;
}

} // namespace smallcard
