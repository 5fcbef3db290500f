#include "core/FileAccess.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(FileAccess, namesOfAnyBytesSurviveTheRoundTripAndPrintOnOneLine)
{
    struct Case {
        QByteArray bytes;
        const char *storable; // as stored and shown
        const char *printable;
    } cases[] = {
        {"/dati/a.DDD", "/dati/a.DDD", "/dati/a.DDD"},
        {"/dati/caff\xC3\xA8.DDD", "/dati/caff\xC3\xA8.DDD", "/dati/caff\xC3\xA8.DDD"}, // UTF-8 stays text
        {"/dati/caff\xE8.DDD", "/dati/caff\\xE8.DDD", "/dati/caff\\xE8.DDD"},            // Latin-1 byte
        {"/x/\xC0\xAF.DDD", "/x/\\xC0\\xAF.DDD", "/x/\\xC0\\xAF.DDD"},                  // overlong "/" is no separator
        {"/x/\xED\xA0\x80", "/x/\\xED\\xA0\\x80", "/x/\\xED\\xA0\\x80"},                // encoded surrogate
        {"/x/due\nrighe\t.DDD", "/x/due\nrighe\t.DDD", "/x/due\\nrighe\\t.DDD"},
        {"/x/\x7F\x01", "/x/\x7F\x01", "/x/\\x7F\\x01"},
    };
    for (const Case &c : cases) {
        const QString name = fileNameFromBytes(c.bytes);
        EXPECT_EQ(fileNameToBytes(name), c.bytes) << c.storable;
        EXPECT_EQ(storableFileName(name), QString::fromUtf8(c.storable));
        EXPECT_EQ(printableLine(name), QString::fromUtf8(c.printable));
    }
}

TEST(FileAccess, onlyRegularFilesAreOpened)
{
    QTemporaryDir dir;
    const QString regular = dir.path() + QStringLiteral("/a.DDD");
    QFile w(regular);
    ASSERT_TRUE(w.open(QIODevice::WriteOnly));
    w.write("data");
    w.close();
    const QString fifo = dir.path() + QStringLiteral("/f.DDD");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Case {
        QString path;
        bool opens;
        QString why;
    } cases[] = {
        {regular, true, QString()},
        {fifo, false, QStringLiteral("non è un file regolare")},
        {QStringLiteral("/dev/zero"), false, QStringLiteral("non è un file regolare")},
        {dir.path(), false, QStringLiteral("non è un file regolare")},
        {dir.path() + QStringLiteral("/missing.DDD"), false, systemError(ENOENT)}, // the system's words
    };
    for (const Case &c : cases) {
        QFile f;
        QString why;
        EXPECT_EQ(openRegularFile(f, c.path, why), c.opens) << c.path.toStdString();
        EXPECT_EQ(why, c.why) << c.path.toStdString();
        if (c.opens)
            EXPECT_EQ(f.readAll(), QByteArray("data"));
    }
}
