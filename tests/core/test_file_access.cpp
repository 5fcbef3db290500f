/*
 * Exercises the file helpers on real files in a temporary folder: names whose bytes may not be
 * text, opening and bounded reading of regular files, and replacing a file as a whole. Most cases
 * sit in tables of input and expected result, and a refusal is checked by its exact reason as well
 * as by the returned false. contentOf, writeFile and modeOf reach the file through Qt or stat
 * directly, so results are judged without the functions under test. The use of mkfifo, chmod and
 * /dev/zero ties the tests to a POSIX system.
 */
#include "core/FileAccess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(FileAccess, namesOfAnyBytesSurviveTheRoundTripAndPrintOnOneLine)
{
    // Only bytes that are not valid UTF-8 are escaped in the stored form: the single byte E8
    // becomes the four characters \xE8. A newline is valid text, so it stays in storable and
    // becomes the two characters \n only in printable.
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
        // The bytes come back from the QString itself, not from the stored form, so the escapes of
        // storableFileName play no part in the round trip.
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
    // Closing flushes QFile's buffer; without it the read through a second QFile below could find
    // the file still empty.
    w.close();
    const QString fifo = dir.path() + QStringLiteral("/f.DDD");
    // Nobody holds the other end of the fifo, so an ordinary blocking open for reading would hang
    // the test instead of failing it.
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
        // Declared anew for each row, so a successful open is checked to leave the reason empty.
        QString why;
        EXPECT_EQ(openRegularFile(f, c.path, why), c.opens) << c.path.toStdString();
        EXPECT_EQ(why, c.why) << c.path.toStdString();
        if (c.opens)
            EXPECT_EQ(f.readAll(), QByteArray("data"));
    }
}

namespace {
QByteArray contentOf(const QString &path)
{
    QFile f(path);
    // The marker text keeps a missing file from passing for an empty one in a comparison.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // The destructor of f flushes and closes it, so the caller can read the file as soon as this
    // returns.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The mask 0777 drops the file type: a regular file with st_mode 0100640 gives 0640. A failed stat
// gives 0, which matches no mode expected here.
unsigned modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_mode & 0777) : 0u;
}
} // namespace

TEST(FileAccess, boundedReadsTakeOnlyRegularFilesUpToTheirLimit)
{
    QTemporaryDir dir;
    const QString small = dir.path() + QStringLiteral("/small"), exact = dir.path() + QStringLiteral("/exact"),
                  large = dir.path() + QStringLiteral("/large"), fifo = dir.path() + QStringLiteral("/fifo");
    ASSERT_TRUE(writeFile(small, "abc"));
    // 1024 and 1025 bytes lie on the two sides of the limit passed below: a file of exactly the
    // limit is read, one byte more is refused.
    ASSERT_TRUE(writeFile(exact, QByteArray(1024, 'x')));
    ASSERT_TRUE(writeFile(large, QByteArray(1025, 'x')));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0); // no writer: reading it would block for ever
    struct Case {
        QString path;
        qsizetype size; // -1: refused
        QString why;
    } cases[] = {
        {small, 3, QString()},
        {exact, 1024, QString()},
        {large, -1, QStringLiteral("il file supera 1 KB")},
        {fifo, -1, QStringLiteral("non è un file regolare")},
        {QStringLiteral("/dev/zero"), -1, QStringLiteral("non è un file regolare")},
        {dir.path(), -1, QStringLiteral("non è un file regolare")},
        {dir.path() + QStringLiteral("/missing"), -1, systemError(ENOENT)},
    };
    for (const Case &c : cases) {
        // Filled beforehand to show that a refused read empties it: for size -1 the expected
        // length is max(-1, 0) = 0, not the 9 bytes of this text.
        QByteArray data("left over");
        QString why;
        EXPECT_EQ(readRegularFile(c.path, 1024, data, why), c.size >= 0) << c.path.toStdString();
        EXPECT_EQ(why, c.why) << c.path.toStdString();
        EXPECT_EQ(data.size(), std::max<qsizetype>(c.size, 0)) << c.path.toStdString();
    }
    EXPECT_EQ(sizeLimitText(4 * 1024 * 1024), QStringLiteral("4 MB"));
    EXPECT_EQ(sizeLimitText(4 * 1024), QStringLiteral("4 KB"));
}

TEST(FileAccess, aReplacedFileIsWholeOrUntouched)
{
    QTemporaryDir dir;
    const QString target = dir.path() + QStringLiteral("/keep.pdf");
    // Hidden entries are listed too, so a leftover temporary file whose name begins with a dot
    // would be noticed.
    const auto entries = [&] { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot); };

    // A new file, then one replacing it: the permissions of the file there stay.
    QString why;
    ASSERT_TRUE(replaceFileWith(target, "first", why)) << why.toStdString();
    EXPECT_EQ(contentOf(target), QByteArray("first"));
    // 0640 is neither the 0644 usual for a new file under umask 022 nor the 0600 usual for a
    // temporary one, so finding it after the next replacement shows it was carried over.
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    ASSERT_TRUE(replaceFileWith(target, "second", why)) << why.toStdString();
    EXPECT_EQ(contentOf(target), QByteArray("second"));
    EXPECT_EQ(modeOf(target), 0640u);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("keep.pdf")});

    // A writer that fails half way (it wrote part of the file first): the old file stays,
    // the reason is the writer's, and nothing is left beside it.
    EXPECT_FALSE(replaceFile(
        target,
        [](const QString &temp, QString &fillWhy) {
            // The callback fills the path it is handed, not target, so these 11 bytes must vanish
            // with that file while target keeps its old content.
            writeFile(temp, "half a docu");
            fillWhy = systemError(ENOSPC);
            return false;
        },
        why));
    EXPECT_EQ(why, systemError(ENOSPC));
    EXPECT_EQ(contentOf(target), QByteArray("second"));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("keep.pdf")});

    // Places a file cannot go: the system's reason, or what is in the way.
    QDir(dir.path()).mkdir(QStringLiteral("cartella"));
    // A missing parent folder gives ENOENT, a folder in the target's place is named in the
    // message, and a path below keep.pdf, which is a file, gives ENOTDIR.
    struct Case {
        QString target;
        QString why;
    } cases[] = {
        {dir.path() + QStringLiteral("/manca/keep.pdf"), systemError(ENOENT)},
        {dir.path() + QStringLiteral("/cartella"), dir.path() + QStringLiteral("/cartella: non è un file regolare")},
        {target + QStringLiteral("/sotto.pdf"), systemError(ENOTDIR)},
    };
    for (const Case &c : cases) {
        EXPECT_FALSE(replaceFileWith(c.target, "x", why)) << c.target.toStdString();
        EXPECT_EQ(why, c.why) << c.target.toStdString();
    }
    EXPECT_EQ(contentOf(target), QByteArray("second"));
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("cartella"), QStringLiteral("keep.pdf")}));
}
