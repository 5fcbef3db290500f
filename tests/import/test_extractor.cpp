#include "ArchiveBuilder.h"
#include "import/ArchiveExtractor.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
QStringList filesUnder(const QString &dir)
{
    QStringList r;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        r << it.next();
    r.sort();
    return r;
}
} // namespace

TEST(ArchiveExtractor, safeRelativePathTable)
{
    struct Case { const char *in; const char *out; };
    const Case cases[] = {
        {"a.DDD", "a.DDD"}, {"dir/b.ddd", "dir/b.ddd"}, {"dir\\c.DDD", "dir/c.DDD"}, {"./d.DDD", "d.DDD"},
        {"../x.DDD", ""}, {"a/../../x.DDD", ""}, {"/etc/passwd", ""}, {"\\\\server\\x", ""}, {"C:\\x.DDD", ""},
        {"c:x", ""}, {"", ""}, {"a/\x01.DDD", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ArchiveExtractor::safeRelativePath(QString::fromLatin1(c.in)).toStdString(), c.out) << c.in;
}

TEST(ArchiveExtractor, extractsNestedFilesAndRefusesHostileEntries)
{
    QTemporaryDir work, out;
    const QString outside = work.path() + QStringLiteral("/x.DDD");
    const QString zip = work.path() + QStringLiteral("/hostile.zip");
    ASSERT_TRUE(QDir().mkpath(out.path() + QStringLiteral("/sub")));
    const QString dest = out.path() + QStringLiteral("/sub");
    ASSERT_EQ(writeZip(zip, {{QStringLiteral("a.DDD"), "AAA"},
                             {QStringLiteral("../../x.DDD"), "evil"},
                             {QStringLiteral("/tmp/abs.DDD"), "evil"},
                             {QStringLiteral("link.DDD"), "/etc/passwd", true},
                             {QStringLiteral("deep/er/b.DDD"), "BBB"},
                             {QStringLiteral("a.DDD"), "second"}}),
              QString());
    const ExtractResult r = ArchiveExtractor().extract(zip, dest);
    EXPECT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.refused.size(), 3);
    EXPECT_FALSE(QFile::exists(outside));
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/abs.DDD")));
    ASSERT_EQ(r.files.size(), 3);
    EXPECT_TRUE(r.files[0].endsWith(QStringLiteral("/a.DDD")));
    EXPECT_TRUE(r.files[1].endsWith(QStringLiteral("/deep/er/b.DDD")));
    EXPECT_TRUE(r.files[2].endsWith(QStringLiteral("/a_1.DDD"))); // the duplicate name is kept apart
    EXPECT_EQ(filesUnder(out.path()).size(), 3);
    QFile f(r.files[0]);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("AAA"));
}

TEST(ArchiveExtractor, capStopsACompressionBomb)
{
    QTemporaryDir work, out;
    const QString zip = work.path() + QStringLiteral("/bomb.zip");
    ASSERT_EQ(writeZip(zip, {{QStringLiteral("small.DDD"), QByteArray(1000, 'x')},
                             {QStringLiteral("zeros.DDD"), QByteArray(8 * 1024 * 1024, '\0')}}),
              QString());
    ASSERT_LT(QFileInfo(zip).size(), 100 * 1024); // it really compresses
    ArchiveExtractor x;
    x.maxTotalBytes = 1024 * 1024;
    const ExtractResult r = x.extract(zip, out.path());
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.contains(QStringLiteral("supera il limite"))) << r.message.toStdString();
    EXPECT_EQ(r.files.size(), 1); // what came before the cap is complete and kept
    EXPECT_EQ(filesUnder(out.path()).size(), 1);
}

TEST(ArchiveExtractor, encryptedAndBrokenArchivesGiveAClearMessage)
{
    QTemporaryDir work, out;
    const QString enc = work.path() + QStringLiteral("/enc.zip");
    const QString err = writeZip(enc, {{QStringLiteral("a.DDD"), "secret data"}}, "password");
    if (err.isEmpty()) {
        const ExtractResult r = ArchiveExtractor().extract(enc, out.path());
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.message.contains(QStringLiteral("protetto da password"))) << r.message.toStdString();
        EXPECT_TRUE(filesUnder(out.path()).isEmpty());
    }
    const QString junk = work.path() + QStringLiteral("/junk.rar");
    QFile j(junk);
    ASSERT_TRUE(j.open(QIODevice::WriteOnly));
    j.write("this is not an archive at all");
    j.close();
    const ExtractResult r = ArchiveExtractor().extract(junk, out.path());
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("L'archivio junk.rar"))) << r.message.toStdString();
    const ExtractResult missing = ArchiveExtractor().extract(work.path() + QStringLiteral("/none.zip"), out.path());
    EXPECT_FALSE(missing.ok);
}

#include "RarBuilder.h"

TEST(ArchiveExtractor, storedRar4AndRar5ArchivesExtractLikeZip)
{
    QTemporaryDir work;
    const RarMembers members = {{QStringLiteral("a.DDD"), QByteArray("first file")},
                                {QStringLiteral("dir/b.DDD"), QByteArray(3000, 'b')},
                                {QStringLiteral("../evil.DDD"), QByteArray("x")}};
    for (int version : {4, 5}) {
        QTemporaryDir out;
        const QString rar = work.path() + QStringLiteral("/t%1.RAR").arg(version);
        ASSERT_TRUE(version == 4 ? writeRar4(rar, members) : writeRar5(rar, members));
        const ExtractResult r = ArchiveExtractor().extract(rar, out.path());
        EXPECT_TRUE(r.ok) << version << ": " << r.message.toStdString();
        ASSERT_EQ(r.files.size(), 2) << version;
        EXPECT_EQ(r.refused, QStringList{QStringLiteral("../evil.DDD")}) << version;
        QFile f(r.files[1]);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray(3000, 'b')) << version;
    }
}
