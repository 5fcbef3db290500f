/*
 * Checks how a download file is copied into the backup folder, in temporary directories and
 * without a database. Text taken from a file is first made fit to be one path component, folderFor
 * joins such components to a folder, and ArchiveCopies places the copy there. Files created by one
 * ArchiveCopies object stay or go together, by commit or rollback. The remaining tests cover the
 * date read from a file's name and the form in which a path goes into its database column.
 */
#include "storage/ArchiveCopy.h"
#include "core/FileAccess.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Creates the folders on the way and returns the path, so that a call can initialise a constant.
// EXPECT is used because the ASSERT macros need a function returning void; the file is flushed and
// closed when f goes out of scope.
QString writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
    return path;
}

// Counts at any depth, so a copy that ended in an unexpected subfolder is still noticed.
int filesUnder(const QString &dir)
{
    int n = 0;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}
} // namespace

// Separators, colons and control characters become one underscore apiece, and a component that is
// blank or just "." or ".." becomes a single one. Dots inside a longer text may stay: "a/../../b"
// gives "a_.._.._b", which is one plain name once the slashes are gone.
TEST(ArchiveCopy, pathComponentsFromFileContentAreSanitised)
{
    struct Case { const char *in; const char *out; };
    const Case cases[] = {{"ROSSI_MARIO_I1000000123456", "ROSSI_MARIO_I1000000123456"},
                          {"..", "_"}, {".", "_"}, {"", "_"}, {"  ", "_"}, {"a/../../b", "a_.._.._b"},
                          {"x\\y", "x_y"}, {"A\x01\x1f" "B", "A__B"}, {"C:evil", "C_evil"}, {"AB123CD,VIN.1", "AB123CD,VIN.1"}};
    for (const Case &c : cases)
        EXPECT_EQ(sanitizePathComponent(QString::fromLatin1(c.in)).toStdString(), c.out) << c.in;
    // A source file's name keeps its bytes that are not UTF-8 and its characters beyond the
    // basic plane (its copy has exactly its name); a stray half of a pair does not stay.
    const QString latin1 = fileNameFromBytes(QByteArrayLiteral("caff\xE8.DDD"));
    // fileNameFromBytes carries the byte E8 as the lone surrogate U+DCE8, so that half must
    // survive the cleaning for the bytes to come back. The lone U+D800 below stands for no byte
    // and is replaced.
    EXPECT_EQ(fileNameToBytes(sanitizePathComponent(latin1)), QByteArrayLiteral("caff\xE8.DDD"));
    const QString truck = QString::fromUtf8("camion\xF0\x9F\x9A\x9A.DDD");
    EXPECT_EQ(sanitizePathComponent(truck), truck);
    EXPECT_EQ(sanitizePathComponent(QString(QChar(0xD800)) + QStringLiteral("x")), QStringLiteral("_x"));
    QTemporaryDir dir;
    const QString f = ArchiveCopies::folderFor(dir.path(), {QStringLiteral("Conducenti"), QStringLiteral("../../etc"), QStringLiteral("2024")});
    EXPECT_TRUE(f.startsWith(dir.path() + QStringLiteral("/Conducenti/"))) << f.toStdString();
}

// The prefix and the extension match in either case, and the date has to exist in the calendar: 30
// February is refused.
TEST(ArchiveCopy, fileNameDatesTable)
{
    struct Case { const char *name; bool ok; int y, m, d, h, mi; };
    const Case cases[] = {
        {"C_20240315_0812_X.DDD", true, 2024, 3, 15, 8, 12},
        {"c_20240315_0812.ddd", true, 2024, 3, 15, 8, 12},
        {"C_2024XX15_0812.DDD", false, 0, 0, 0, 0, 0},
        {"C_20240230_0812.DDD", false, 0, 0, 0, 0, 0},
        {"C_20240315_2460.DDD", false, 0, 0, 0, 0, 0}, // hour 24
        {"C_20240315_2375.DDD", false, 0, 0, 0, 0, 0}, // minute 75
        {"C_20240315_xx12.DDD", true, 2024, 3, 15, 0, 12}, // a part that is no number counts as 0
        {"C_20240315-0812.DDD", false, 0, 0, 0, 0, 0},
        {"C_20240315_0812.TGD", false, 0, 0, 0, 0, 0},
        {"X_20240315_0812.DDD", false, 0, 0, 0, 0, 0},
        {"C_2024.DDD", false, 0, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        NameDate d;
        EXPECT_EQ(downloadDateFromFileName(QString::fromLatin1(c.name), QStringLiteral("C_"), d), c.ok) << c.name;
        // The fields are compared for accepted names alone; what a refused name leaves in d is not
        // laid down.
        if (c.ok) {
            EXPECT_EQ(d.year, c.y) << c.name;
            EXPECT_EQ(d.month, c.m) << c.name;
            EXPECT_EQ(d.day, c.d) << c.name;
            EXPECT_EQ(d.hour, c.h) << c.name;
            EXPECT_EQ(d.minute, c.mi) << c.name;
        }
    }
}

TEST(ArchiveCopy, neverOverwritesAndRollsBackWhatItCreated)
{
    QTemporaryDir src, backup;
    // Two sources with one name and different contents: the copies meet on the name, and the
    // contents decide whether a second file is needed.
    const QString a = writeFile(src.path() + QStringLiteral("/one/x.DDD"), "first");
    const QString b = writeFile(src.path() + QStringLiteral("/two/x.DDD"), "second");
    const QString folder = ArchiveCopies::folderFor(backup.path(), {QStringLiteral("Conducenti"), QStringLiteral("R_M_1")});

    // Each unit stands for one import. This one commits, so the rollback of the next must not
    // reach its file.
    ArchiveCopies unit1;
    ArchiveCopyResult r1 = unit1.copy(a, backup.path(), folder, QStringLiteral("x.DDD"));
    ASSERT_TRUE(r1.ok) << r1.error.toStdString();
    EXPECT_TRUE(r1.created);
    unit1.commit();

    ArchiveCopies unit2;
    ArchiveCopyResult same = unit2.copy(a, backup.path(), folder, QStringLiteral("x.DDD"));
    EXPECT_TRUE(same.ok);
    // Finding equal content counts as success, but nothing was created, so there is nothing for a
    // rollback to remove.
    EXPECT_FALSE(same.created);
    EXPECT_EQ(same.path, r1.path);
    ArchiveCopyResult other = unit2.copy(b, backup.path(), folder, QStringLiteral("x.DDD"));
    EXPECT_TRUE(other.ok);
    EXPECT_TRUE(other.path.endsWith(QStringLiteral("/x_1.DDD"))) << other.path.toStdString();
    EXPECT_EQ(filesUnder(backup.path()), 2);
    // Takes away x_1.DDD, the one file this unit created, and leaves the x.DDD it merely found.
    unit2.rollback();
    EXPECT_EQ(filesUnder(backup.path()), 1); // the first copy, committed, stays
    QFile kept(r1.path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("first"));

    ArchiveCopies unit3;
    // A missing source and an empty target folder are both reported through ok, not by an
    // exception.
    EXPECT_FALSE(unit3.copy(src.path() + QStringLiteral("/missing.DDD"), backup.path(), folder, QStringLiteral("m.DDD")).ok);
    EXPECT_FALSE(unit3.copy(a, backup.path(), QString(), QStringLiteral("x.DDD")).ok);
}

#include "core/Constants.h"
#include "storage/DownloadCommon.h"

#include <sys/stat.h>

TEST(ArchiveCopy, manyDifferentFilesOfOneNameEachFindAPlaceAtOnce)
{
    QTemporaryDir src, backup;
    const QString folder = ArchiveCopies::folderFor(backup.path(), {QStringLiteral("Conducenti"), QStringLiteral("R_M_1")});
    QStringList paths;
    ArchiveCopies unit;
    const int n = 40;
    for (int i = 0; i < n; ++i) {
        // The content is the number i itself, so no two of the 40 files are equal and each needs a
        // place of its own.
        const QString f = writeFile(src.path() + QStringLiteral("/%1/x.DDD").arg(i), QByteArray::number(i));
        const ArchiveCopyResult r = unit.copy(f, backup.path(), folder, QStringLiteral("x.DDD"));
        ASSERT_TRUE(r.ok) << i << r.error.toStdString();
        EXPECT_TRUE(r.created);
        paths << r.path;
    }
    unit.commit();
    EXPECT_TRUE(paths[0].endsWith(QStringLiteral("/x.DDD")));
    // The first file keeps its name and the next nine take x_1 to x_9, so index 9 is the last with
    // a number and index 10 the first with a name from its content.
    EXPECT_TRUE(paths[9].endsWith(QStringLiteral("/x_9.DDD")));
    // After the numbered names, a name from the content: no search through the others.
    EXPECT_TRUE(QFileInfo(paths[10]).fileName().contains(QRegularExpression(QStringLiteral("^x_[0-9a-f]{16}\\.DDD$"))))
        << paths[10].toStdString();
    EXPECT_EQ(QSet<QString>(paths.begin(), paths.end()).size(), n);
    EXPECT_EQ(filesUnder(backup.path()), n);

    // The same content again finds its own copy, wherever it lies.
    ArchiveCopies again;
    // File 33 lies beyond the numbered names, so its copy has to be found again through the
    // content.
    const ArchiveCopyResult same = again.copy(src.path() + QStringLiteral("/33/x.DDD"), backup.path(), folder, QStringLiteral("x.DDD"));
    EXPECT_TRUE(same.ok);
    EXPECT_FALSE(same.created);
    EXPECT_EQ(same.path, paths[33]);

    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(paths[0]).constData(), &st), 0);
    // The mask drops the file type bits of st_mode. Files may be read and written by their owner
    // alone; folders also need the execute bit, without which they cannot be entered.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(ArchiveCopy, storedPathsKeepTheirFileNameWhole)
{
    const QString name = QStringLiteral("C_20240315_0812_X.DDD");
    QString longFolder;
    // Adds 13 characters a turn and stops at 611, the first multiple not below 600.
    while (longFolder.size() < 600)
        longFolder += QStringLiteral("/una_cartella");
    struct Case {
        const char *what;
        QString path;
        QString stored; // empty: checked by the rules below
    } cases[] = {
        {"short", QStringLiteral("/dati/") + name, QStringLiteral("/dati/") + name},
        {"bytes that are not UTF-8", fileNameFromBytes(QByteArrayLiteral("/dati/caff\xE8.DDD")), QStringLiteral("/dati/caff\\xE8.DDD")},
        {"longer than the column", longFolder + u'/' + name, QString()},
    };
    for (const Case &c : cases) {
        const QString stored = storedFileName(c.path);
        EXPECT_LE(stored.size(), FULL_FILE_NAME_SIZE) << c.what;
        // The stored text writes the byte E8 as the four characters \xE8, so the expected name
        // gets the same replacement. A path that has to be shortened still ends with its whole
        // file name; its first 100 characters are checked below, so the cut falls in between.
        EXPECT_TRUE(stored.endsWith(u'/' + QFileInfo(c.path).fileName().replace(QChar(0xDCE8), QStringLiteral("\\xE8"))))
            << c.what << ": " << stored.toStdString();
        if (!c.stored.isEmpty())
            EXPECT_EQ(stored, c.stored) << c.what;
        else
            EXPECT_TRUE(stored.startsWith(c.path.left(100))) << c.what;
    }
}
