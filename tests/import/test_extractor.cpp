/*
 * Builds small zip and rar archives in a temporary folder, extracts them into another, and checks
 * what ArchiveExtractor reports against what is on disk. The result of extract is read from
 * several sides: ok, the written files, the refused names, and the failures with their Italian
 * reasons. Archives come from writeZip, writeRar4 and writeRar5, and some are then damaged or
 * altered byte by byte through readAll and writeAll. The size limits are public fields, so a test
 * sets them before it calls extract.
 */
#include "ArchiveBuilder.h"
#include "import/ArchiveExtractor.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Hidden and system files are listed too, so a leftover under a dot name would still be counted.
// The list is sorted because QDirIterator promises no order.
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
    // An empty second string means the path must be refused. The climb is judged over the whole
    // path: a/../../x.DDD enters one folder, leaves two, and so ends outside. In the last row the
    // hex escape ends at the dot, which is no hex digit.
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
    // Extraction goes one level below out, so that a listing of out also covers the folder above
    // the destination.
    const QString dest = out.path() + QStringLiteral("/sub");
    // writeZip returns an error text, empty on success. The member with the extra true is written
    // as a link, its data being the target.
    ASSERT_EQ(writeZip(zip, {{QStringLiteral("a.DDD"), "AAA"},
                             {QStringLiteral("../../x.DDD"), "evil"},
                             {QStringLiteral("/tmp/abs.DDD"), "evil"},
                             {QStringLiteral("link.DDD"), "/etc/passwd", true},
                             {QStringLiteral("deep/er/b.DDD"), "BBB"},
                             {QStringLiteral("a.DDD"), "second"}}),
              QString());
    const ExtractResult r = ArchiveExtractor().extract(zip, dest);
    // Not extracted whole: every refused entry is a failure with its reason.
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.refused.size(), 3);
    // Copied into pairs so that a single comparison covers the number, the archive order, the
    // entry names and the reasons.
    std::vector<std::pair<QString, QString>> failures;
    for (const ExtractFailure &f : r.failures)
        failures.emplace_back(f.entry, f.reason);
    EXPECT_EQ(failures, (std::vector<std::pair<QString, QString>>{
                            {QStringLiteral("../../x.DDD"), QStringLiteral("percorso non sicuro: non estratto")},
                            {QStringLiteral("/tmp/abs.DDD"), QStringLiteral("percorso non sicuro: non estratto")},
                            {QStringLiteral("link.DDD"), QStringLiteral("collegamento: non estratto")}}));
    EXPECT_FALSE(QFile::exists(outside));
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/abs.DDD")));
    // Six entries minus three refused. This must be an ASSERT, because the next lines index the
    // list.
    ASSERT_EQ(r.files.size(), 3);
    EXPECT_TRUE(r.files[0].endsWith(QStringLiteral("/a.DDD")));
    EXPECT_TRUE(r.files[1].endsWith(QStringLiteral("/deep/er/b.DDD")));
    EXPECT_TRUE(r.files[2].endsWith(QStringLiteral("/a_1.DDD"))); // the duplicate name is kept apart
    EXPECT_EQ(filesUnder(out.path()).size(), 3);
    // The first a.DDD must still hold its own bytes: the later entry of the same name may not
    // overwrite it.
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
    // The zip is far smaller than the cap set below, so a refusal can come only from counting the
    // unpacked bytes, not the size of the archive.
    ASSERT_LT(QFileInfo(zip).size(), 100 * 1024); // it really compresses
    ArchiveExtractor x;
    // The 1000 bytes of small.DDD fit under 1048576, while the 8388608 zeros of the next entry
    // pass it midway.
    x.maxTotalBytes = 1024 * 1024;
    const ExtractResult r = x.extract(zip, out.path());
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.contains(QStringLiteral("supera il limite"))) << r.message.toStdString();
    EXPECT_EQ(r.files.size(), 1); // what came before the cap is complete and kept
    // Counted on disk as well, so a partly written zeros.DDD left behind would fail here.
    EXPECT_EQ(filesUnder(out.path()).size(), 1);
}

TEST(ArchiveExtractor, encryptedAndBrokenArchivesGiveAClearMessage)
{
    QTemporaryDir work, out;
    const QString enc = work.path() + QStringLiteral("/enc.zip");
    const QString err = writeZip(enc, {{QStringLiteral("a.DDD"), "secret data"}}, "password");
    // When writeZip cannot produce an encrypted archive here, this part is left out and the rest
    // of the test still runs.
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
    // A path that does not exist must come back as a failed result like the others, not as an
    // exception.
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
        // A fresh folder for each version: in a shared one the second round would meet the files
        // of the first.
        QTemporaryDir out;
        const QString rar = work.path() + QStringLiteral("/t%1.RAR").arg(version);
        ASSERT_TRUE(version == 4 ? writeRar4(rar, members) : writeRar5(rar, members));
        const ExtractResult r = ArchiveExtractor().extract(rar, out.path());
        EXPECT_FALSE(r.ok) << version; // the unsafe entry was not extracted
        ASSERT_EQ(r.files.size(), 2) << version << ": " << r.message.toStdString();
        EXPECT_EQ(r.refused, QStringList{QStringLiteral("../evil.DDD")}) << version;
        ASSERT_EQ(r.failures.size(), 1u) << version;
        EXPECT_EQ(r.failures[0].reason, QStringLiteral("percorso non sicuro: non estratto")) << version;
        // The refused entry takes no place in files, so index 1 is dir/b.DDD.
        QFile f(r.files[1]);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray(3000, 'b')) << version;
    }
}

namespace {
// A file that cannot be opened reads as empty, so the caller's comparison fails instead of the
// helper.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &data)
{
    // Opening with WriteOnly truncates, so an existing file is replaced whole. A failed ASSERT
    // here leaves only this helper; the calling test goes on.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Marks entry n of a zip as encrypted (general purpose flag bit 0, in its local and its
// central header), as an archiver that encrypts only some entries writes it.
QByteArray markedEncrypted(QByteArray zip, int n)
{
    // The flags sit at byte 6 of a local header but at byte 8 of a central one, which has one more
    // two-byte version field before them.
    for (const auto &[signature, flagsAt] : {std::pair{QByteArrayLiteral("PK\x03\x04"), 6}, std::pair{QByteArrayLiteral("PK\x01\x02"), 8}}) {
        qsizetype at = -1;
        // Runs n + 1 times, each search starting one byte after the last match: for n = 1 it finds
        // entry 0, then entry 1. The zip must hold more than n entries, and no signature may occur
        // inside the data.
        for (int i = 0; i <= n; ++i)
            at = zip.indexOf(signature, at + 1);
        zip[at + flagsAt] = char(zip[at + flagsAt] | 0x01);
    }
    return zip;
}

// A failure of the archive as a whole has an empty entry name, so its line starts with the colon.
QStringList failureLines(const ExtractResult &r)
{
    QStringList l;
    for (const ExtractFailure &f : r.failures)
        l << f.entry + QStringLiteral(": ") + f.reason;
    return l;
}
} // namespace

TEST(ArchiveExtractor, whatCannotBeUnpackedIsNamedAndTheRestStillComes)
{
    QTemporaryDir work;
    const QString plain = work.path() + QStringLiteral("/plain.zip");
    ASSERT_EQ(writeZip(plain, {{QStringLiteral("a.DDD"), "AAA"}, {QStringLiteral("b.DDD"), "BBB"}, {QStringLiteral("c.DDD"), "CCC"}}),
              QString());
    const QString mixed = work.path() + QStringLiteral("/mixed.zip");
    writeAll(mixed, markedEncrypted(readAll(plain), 1));
    const QString encrypted = work.path() + QStringLiteral("/enc.zip");
    const bool canEncrypt = writeZip(encrypted, {{QStringLiteral("x.DDD"), "secret"}, {QStringLiteral("y.DDD"), "data"}}, "pw").isEmpty();
    const QString damaged = work.path() + QStringLiteral("/damaged.rar");
    ASSERT_TRUE(writeRar4(damaged, {{QStringLiteral("a.DDD"), QByteArray(2000, 'a')}, {QStringLiteral("b.DDD"), QByteArray(5000, 'b')}}));
    // The argument is read in full before writeAll truncates the same file. The entries are stored
    // unpacked, so 2300 bytes hold all 2000 of a.DDD and its headers, but only the start of the
    // 5000 of b.DDD.
    writeAll(damaged, readAll(damaged).left(2000 + 300)); // cut inside the second entry
    const QString junk = work.path() + QStringLiteral("/junk.zip");
    writeAll(junk, "not an archive at all, whatever its name says");

    struct Case {
        const char *what;
        QString archive;
        // Both limits are in bytes. With maxEntry 2 each 3-byte entry of plain is too large by
        // itself. With maxTotal 4, a.DDD brings the sum to 3, b.DDD would make it 6 and is
        // refused, and c.DDD is then reported as not extracted.
        int64_t maxEntry, maxTotal;
        QStringList extracted;   // entry names
        QStringList failures;    // "entry: reason" (reason's start)
    } cases[] = {
        {"an encrypted entry between plain ones", mixed, 1000, 100000, {"a.DDD", "c.DDD"}, {"b.DDD: protetto da password"}},
        {"a damaged rar", damaged, 100000, 100000, {"a.DDD"}, {"b.DDD: non può essere estratto"}},
        {"a non-archive named .zip", junk, 1000, 100000, {}, {": L'archivio junk.zip non può essere"}},
        {"an entry larger than any download", plain, 2, 100000, {}, {"a.DDD: file troppo grande", "b.DDD: file troppo grande", "c.DDD: file troppo grande"}},
        {"the extraction cap", plain, 1000, 4, {"a.DDD"}, {"b.DDD: L'archivio plain.zip supera il limite", "c.DDD: non estratto: limite"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir out;
        ArchiveExtractor x;
        x.maxEntryBytes = c.maxEntry;
        x.maxTotalBytes = c.maxTotal;
        const ExtractResult r = x.extract(c.archive, out.path());
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.entries, c.extracted);
        EXPECT_EQ(filesUnder(out.path()).size(), c.extracted.size()); // nothing half-written stays
        const QStringList got = failureLines(r);
        // More failures than listed are accepted, but fewer would make the loop below read past
        // the end.
        ASSERT_GE(got.size(), c.failures.size()) << got.join(u'\n').toStdString();
        for (qsizetype i = 0; i < c.failures.size(); ++i)
            EXPECT_TRUE(got[i].startsWith(c.failures[i])) << got[i].toStdString();
        // Each reason has to fit on one line and say something definite; sconosciuto means
        // unknown.
        for (const QString &l : got)
            EXPECT_FALSE(l.contains(u'\n') || l.contains(QStringLiteral("sconosciuto"))) << l.toStdString();
    }
    if (canEncrypt) {
        QTemporaryDir out;
        const ExtractResult r = ArchiveExtractor().extract(encrypted, out.path());
        // With truly encrypted data there is one failure per entry, not a single one for the
        // archive.
        EXPECT_EQ(failureLines(r), (QStringList{QStringLiteral("x.DDD: protetto da password"), QStringLiteral("y.DDD: protetto da password")}));
        EXPECT_TRUE(filesUnder(out.path()).isEmpty());
    }
}

TEST(ArchiveExtractor, manyEntriesOfOneNameAreAllKeptApart)
{
    QTemporaryDir work, out;
    std::vector<ArchiveMember> members;
    for (int i = 0; i < 300; ++i)
        members.push_back({QStringLiteral("same.DDD"), QByteArray::number(i)});
    const QString zip = work.path() + QStringLiteral("/same.zip");
    ASSERT_EQ(writeZip(zip, members), QString());
    const ExtractResult r = ArchiveExtractor().extract(zip, out.path());
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    ASSERT_EQ(r.files.size(), 300);
    // The first file keeps the plain name and the following ones are numbered from 1, so the 300th
    // ends in _299.
    EXPECT_TRUE(r.files[299].endsWith(QStringLiteral("/same_299.DDD")));
    EXPECT_EQ(readAll(r.files[299]), QByteArray("299"));
    // Extracted files must not be readable by the group or by others.
    EXPECT_EQ(QFileInfo(r.files[0]).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
}
