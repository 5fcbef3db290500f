#pragma once
// Card download files for the benchmarks, made from a sample card: its activity buffers
// rewritten with a regular working day, its holder renamed, as many days as asked.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstdint>

// A card download's EF block (file identifier, appendix), found by walking the blocks.
inline QByteArray *findBlock(QByteArray &file, uint16_t fid, uint8_t appendix, qsizetype &at, qsizetype &len)
{
    qsizetype p = 0;
    while (p + 5 <= file.size()) {
        const auto b = reinterpret_cast<const uint8_t *>(file.constData()) + p;
        const qsizetype l = (b[3] << 8) | b[4];
        if (((b[0] << 8) | b[1]) == fid && b[2] == appendix) {
            at = p + 5;
            len = l;
            return &file;
        }
        p += 5 + l;
    }
    return nullptr;
}

inline void put16(QByteArray &b, qsizetype at, unsigned v)
{
    b[at] = char(v >> 8);
    b[at + 1] = char(v);
}
inline void put32(QByteArray &b, qsizetype at, uint32_t v)
{
    put16(b, at, v >> 16);
    put16(b, at + 2, v & 0xFFFF);
}
inline uint32_t get32(const QByteArray &b, qsizetype at)
{
    const auto p = reinterpret_cast<const uint8_t *>(b.constData()) + at;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

constexpr int CardDays = 300;
constexpr int MonthDays = 30;

// A sample card made into driver `n`'s download of `days` days (8 activity changes a day)
// ending `monthsLater` months of MonthDays days after the first download's last day. Both
// applications' activity buffers and identifications are rewritten; the signatures no longer
// match, which the import records and stores all the same.
inline bool monthlyCard(QByteArray card, int n, int monthsLater, const QString &to, int days = CardDays)
{
    qsizetype at = 0, len = 0;
    if (!findBlock(card, 0x0520, 0, at, len) || len < 143)
        return false;
    const uint32_t begin = get32(card, at + 57), expiry = get32(card, at + 61);
    const uint32_t first = (begin / 86400 + 2) * 86400 + uint32_t(monthsLater * MonthDays) * 86400;
    if (uint64_t(first) + 400ull * 86400 > expiry)
        return false;
    for (uint8_t app : {uint8_t(0), uint8_t(2)}) {
        if (findBlock(card, 0x0520, app, at, len)) {
            const QByteArray number = QStringLiteral("B%1").arg(n, 13, 10, QChar(u'0')).toLatin1() + "00";
            card.replace(at + 1, 16, number);
            const QByteArray surname = QStringLiteral("BENCH %1").arg(n).toLatin1().leftJustified(35, ' ');
            card.replace(at + 66, 35, surname);
        }
        if (!findBlock(card, 0x0504, app, at, len))
            continue;
        static const uint16_t changes[8] = {0, 360, 390, 660, 705, 930, 990, 1020};
        static const uint8_t activities[8] = {0, 2, 3, 0, 3, 2, 1, 0};
        const qsizetype recordLength = 12 + 2 * 8;
        if (4 + days * recordLength > len)
            return false;
        card.replace(at, len, QByteArray(len, '\0'));
        for (int d = 0; d < days; ++d) {
            const qsizetype r = at + 4 + d * recordLength;
            put16(card, r, d == 0 ? 0 : unsigned(recordLength));
            put16(card, r + 2, unsigned(recordLength));
            put32(card, r + 4, first + uint32_t(d) * 86400);
            put16(card, r + 8, unsigned(d % 10 | (d / 10 % 10) << 4));
            put16(card, r + 10, 300);
            for (int c = 0; c < 8; ++c)
                put16(card, r + 12 + 2 * c, unsigned(activities[c]) << 11 | changes[c]);
        }
        put16(card, at, 0);                                          // oldest day record
        put16(card, at + 2, unsigned((days - 1) * recordLength)); // newest day record
    }
    QDir().mkpath(QFileInfo(to).absolutePath());
    QFile out(to);
    return out.open(QIODevice::WriteOnly) && out.write(card) == card.size();
}

