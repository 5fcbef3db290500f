/*
 * Checks the low-level reading of big-endian numbers and the date type built on top of such
 * values. The reader functions turn bytes into integers, ByteReader adds a cursor with bounds
 * checks, and UnixToDateTime turns a 32-bit second count into a TDateTime, whose calendar fields,
 * month arithmetic and Italian date parsing are tested last.
 */
#include "core/ByteReader.h"
#include "core/TDateTime.h"

#include <QDateTime>
#include <gtest/gtest.h>

TEST(BigEndianReaders, readTableOfValues)
{
    const uint8_t ff[] = {0xFF, 0xFF, 0xFF, 0xFF};
    const uint8_t min3[] = {0x80, 0x00, 0x00};
    const uint8_t one[] = {0x00, 0x00, 0x01};
    const uint8_t mixed[] = {0x12, 0x34, 0x56, 0x78};
    // The signed reader extends the top bit of the third byte: FF FF FF is -1 here but 16777215 in
    // the unsigned reader.
    EXPECT_EQ(readBigEndianInt3(Bytes(ff, 3)), -1);
    EXPECT_EQ(readBigEndianInt3(Bytes(min3, 3)), -8388608);
    EXPECT_EQ(readBigEndianInt3(Bytes(one, 3)), 1);
    EXPECT_EQ(readBigEndianUInt3(Bytes(ff, 3)), 16777215u);
    EXPECT_EQ(readBigEndianUInt2(Bytes(mixed, 2)), 0x1234u);
    EXPECT_EQ(readBigEndianUInt3(Bytes(mixed, 3)), 0x123456u);
    EXPECT_EQ(readBigEndianUInt4(Bytes(mixed, 4)), 0x12345678u);
    EXPECT_EQ(readBigEndianUInt4(Bytes(ff, 4)), 0xFFFFFFFFu);
}

TEST(ByteReader, shortReadsThrowAndNeverMoveTheCursorPastTheEnd)
{
    const uint8_t data[] = {1, 2, 3};
    ByteReader r{Bytes(data)};
    EXPECT_EQ(r.u16(), 0x0102u);
    EXPECT_THROW(r.u16(), DecodeError);
    // The failed two-byte read had one byte left and must not consume it, so the next read still
    // returns 3.
    EXPECT_EQ(r.pos(), 2u);
    EXPECT_EQ(r.u8(), 3);
    EXPECT_TRUE(r.atEnd());
    EXPECT_THROW(r.take(1), DecodeError);
    EXPECT_THROW(r.seek(4), DecodeError);
    EXPECT_THROW(readBigEndianUInt4(Bytes(data)), DecodeError);
    // A check that adds the length to the position would wrap round: 3 plus the largest size_t is
    // 2, which looks in range.
    EXPECT_THROW(r.take(size_t(-1)), DecodeError);
}

TEST(UnixToDateTime, convertsWithoutAnyTimeZone)
{
    struct Case { uint32_t secs; const char *iso; };
    const Case cases[] = {
        {0, "1970-01-01T00:00:00Z"},
        {86399, "1970-01-01T23:59:59Z"},
        {1454198400, "2016-01-31T00:00:00Z"},
        {951782400, "2000-02-29T00:00:00Z"},
        {4294967294u, "2106-02-07T06:28:14Z"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(UnixToDateTime(c.secs).toIso().toStdString(), c.iso) << c.secs;
    // All bits set stands for no date and gives the zero date; one second less is still an
    // ordinary time.
    EXPECT_TRUE(UnixToDateTime(4294967295u).isZero());
    EXPECT_EQ(UnixToDateTime(4294967295u).toIso().toStdString(), "1899-12-30T00:00:00Z");
    // Days count from 30 December 1899, which puts 1 January 1970 at 25569; 43200 seconds add half
    // a day.
    EXPECT_DOUBLE_EQ(UnixToDateTime(0).toDays(), 25569.0);
    EXPECT_DOUBLE_EQ(UnixToDateTime(43200).toDays(), 25569.5);
}

TEST(TDateTime, calendarArithmetic)
{
    const TDateTime t = TDateTime::fromDateTime(2024, 2, 29, 13, 45, 7);
    EXPECT_EQ(t.year(), 2024);
    EXPECT_EQ(t.month(), 2);
    EXPECT_EQ(t.day(), 29);
    EXPECT_EQ(t.hour(), 13);
    EXPECT_EQ(t.minute(), 45);
    EXPECT_EQ(t.second(), 7);
    EXPECT_EQ(t.dayOfWeek(), 5); // Thursday
    EXPECT_EQ(TDateTime::fromDate(2026, 12, 13).dayOfWeek(), 1); // Sunday
    EXPECT_EQ(TDateTime::fromDate(1899, 12, 30).seconds(), 0);
    // A date before the zero day must still split into the right calendar day.
    EXPECT_EQ(TDateTime::fromDate(1899, 12, 29).day(), 29);
    // The target month may be shorter: 29 February plus twelve months falls back to the 28th.
    EXPECT_EQ(t.addMonths(12).toItalianDate().toStdString(), "28/02/2025");
    EXPECT_EQ(TDateTime::fromDate(2025, 1, 31).addMonths(1).toItalianDate().toStdString(), "28/02/2025");
    EXPECT_EQ(t.toItalianDateTime().toStdString(), "29/02/2024 13:45");
    EXPECT_EQ(t.toQDateTimeUtc().toSecsSinceEpoch(), t.toUnix());
}

TEST(TDateTime, parsesItalianDates)
{
    EXPECT_EQ(TDateTime::parseItalianDate(QStringLiteral("31/12/2025")), TDateTime::fromDate(2025, 12, 31));
    EXPECT_EQ(TDateTime::parseItalianDate(QStringLiteral("1/2/2024")), TDateTime::fromDate(2024, 2, 1));
    // Impossible days and months must be refused, not rolled over into the next month or year.
    for (const char *bad : {"29/02/2023", "31/04/2024", "12/13/2024", "2024-01-01", "", "ab/cd/efgh", "0/1/2024"})
        EXPECT_FALSE(TDateTime::parseItalianDate(QString::fromLatin1(bad)).has_value()) << bad;
}
