/*
 * Feeds fixed inputs to version comparison, descriptor parsing, the two address functions and the
 * rule for asking, then compares each result with a written expectation. Refused input comes back
 * as false, an empty version or an empty address. The tests share no state, so they can run in any
 * order.
 */
#include "core/UpdateCheck.h"

#include <gtest/gtest.h>

using namespace UpdateCheck;

TEST(UpdateCheck, comparesMajorThenMinorAsWholeNumbers)
{
    // Major and minor are compared as separate whole numbers, not as a decimal: 1.7 is older than
    // 1.67 because 7 is below 67.
    struct Case {
        const char *server;
        bool newer;
    } cases[] = {
        {"1.70", true},  {"1.68", true},   {"2.0", true},     {" 1.70 ", true}, {"1.123456", true},
        {"1.67", false}, {"1.7", false},   {"1.066", false},  {"0.99", false},  {"1.0", false},
        {"", false},     {"abc", false},   {"1", false},      {"1.", false},    {".70", false},
        {"1.x", false},  {"-1.70", false}, {"1.70b", false},  {"1.7.1", false}, {"99999999999.1", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isNewer(QString::fromUtf8(c.server)), c.newer) << c.server;
    // The table above is written against 1.67, so a new program version fails here and its rows
    // have to be reconsidered.
    EXPECT_EQ(programVersion(), QStringLiteral("1.67"));
    EXPECT_FALSE(isNewer("1.70", "garbage")) << "a malformed own version never asks for an update";
    // at most five digits of the minor number count
    EXPECT_EQ(parseVersion("1.1234567")->minor, 12345);
}

TEST(UpdateCheck, readsTheDescriptorEntries)
{
    // Keys match in either case, the first VERSION wins over the later 9.99, and the URL keeps its
    // own equals sign.
    const Descriptor d = parseDescriptor("; comment\r\n[Cronarca]\r\n  version = 1.70 \r\nURL=https://example.org/get?x=1\r\n"
                                         "VERSION=9.99\n");
    EXPECT_EQ(d.version, QStringLiteral("1.70"));
    EXPECT_EQ(d.url, QStringLiteral("https://example.org/get?x=1"));
    EXPECT_TRUE(parseDescriptor("garbage without entries").version.isEmpty());
    // The replaced text is 13 bytes long, so the size stays one byte over the limit and even a
    // well-formed first entry is ignored.
    EXPECT_TRUE(parseDescriptor(QByteArray(MaxDescriptorBytes + 1, 'a').replace(0, 13, "VERSION=9.99\n")).version.isEmpty());
}

TEST(UpdateCheck, opensOnlyWebPagesAndFindsTheDescriptor)
{
    struct Page {
        const char *url;
        const char *opened;
    } pages[] = {
        {"https://example.org/download/", "https://example.org/download/"},
        {"http://example.org", "http://example.org"},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"/download/setup.exe", ""},
        {"", ""},
    };
    for (const Page &p : pages)
        EXPECT_EQ(downloadPage({"1.70", QString::fromUtf8(p.url)}).toString(), QString::fromUtf8(p.opened)) << p.url;

    // A bare host gets the standard path, with or without a trailing slash; an address with its
    // own path is kept.
    struct Address {
        const char *setting;
        const char *descriptor;
    } addresses[] = {
        {"https://updates.example.org", "https://updates.example.org/download/update.inf"},
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/download/update.inf"},
        {"https://example.org/cronarca/version.txt", "https://example.org/cronarca/version.txt"},
        {"", ""},
        {"ftp://example.org", ""},
        {"example.org", ""},
    };
    for (const Address &a : addresses)
        EXPECT_EQ(descriptorUrl(QString::fromUtf8(a.setting)).toString(), QString::fromUtf8(a.descriptor)) << a.setting;
}

TEST(UpdateCheck, questionNeedsAnAddressSevenDaysAndNoFailureTheSameDay)
{
    const TDateTime today = TDateTime::fromDateTime(2024, 5, 20, 0, 0);
    const TDateTime never;
    struct Case {
        const char *what;
        TDateTime lastCheck, lastFailed;
        bool configured, due;
    };
    // Failures count by calendar day: one at 23:00 yesterday, an hour before today's midnight, no
    // longer blocks the question.
    const Case cases[] = {
        {"never checked", never, never, true, true},
        {"no address", never, never, false, false},
        {"6 days ago", today.addDays(-6).addSecs(23 * 3600), never, true, false},
        {"7 days ago", today.addDays(-7), never, true, true},
        {"failed earlier today", never, today.addSecs(8 * 3600), true, false},
        {"failed yesterday", never, today.addDays(-1).addSecs(23 * 3600), true, true},
        {"failed today, checked recently", today.addDays(-2), today, true, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(UpdateCheck::questionDue(today, c.lastCheck, c.lastFailed, c.configured), c.due) << c.what;
}
