// Where the program finds its files and writes its own, in both layouts: a program folder
// (everything beside the executables) and an installed one (executables in usr/lib/cronarca,
// read-only files in usr/share/cronarca, the rest in the per-user folders).

#include "core/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// GoogleTest finds this by argument-dependent lookup, so it has to sit in the global namespace
// beside QString; inside the unnamed namespace below it would not be found for failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Returns paths relative to folder, each with its leading slash: for ".../root" an entry reads
// "/usr/lib". Hidden entries count too, so a dot file created by accident shows up when two
// listings are compared.
QStringList treeOf(const QString &folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << it.next().mid(folder.size());
    // The iterator promises no order, so two listings of the same tree are comparable only once
    // sorted.
    entries.sort();
    return entries;
}

// Opening a file for writing does not create its parent folders, hence mkpath first. A failed
// ASSERT leaves only this function; the calling test runs on, though marked as failed.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

class AppPathsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QCoreApplication::setApplicationName(QStringLiteral("Cronarca"));
        // The set flag is kept apart from the value because qgetenv gives an empty array both for
        // an unset variable and for one set to nothing.
        for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
            saved.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        }
        // Home and the XDG folders all point inside the temporary folder before a test asks for a
        // path, so the user's real folders stay out of play.
        qputenv("HOME", QFile::encodeName(path("home")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(path("home/data")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path("home/config")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(path("home/cache")));
        QDir().mkpath(path("home"));
    }
    void TearDown() override
    {
        setProgramFolder(QString());
        setWorkdir(QString());
        // A variable that was not set is removed again instead of being left behind as an empty
        // one.
        for (const Saved &s : saved) {
            if (s.set)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
    }

    QString path(const QString &relative) const { return dir.path() + u'/' + relative; }

    // An extracted package: the programs' folder and the shipped files beside it.
    void installedTree()
    {
        QDir().mkpath(path("root/usr/lib/cronarca"));
        touch(path("root/usr/share/cronarca/report/Violazioni.crr"));
        touch(path("root/usr/share/cronarca/immagini/boh.png"));
        setProgramFolder(path("root/usr/lib/cronarca"));
    }

    struct Saved {
        // Points at the string literals of the list in SetUp, which live as long as the program,
        // so nothing has to be copied.
        const char *name;
        QByteArray value;
        bool set;
    };
    std::vector<Saved> saved;
    // GoogleTest builds a new fixture object for each test, so each one gets its own empty folder,
    // deleted with its contents when the object goes.
    QTemporaryDir dir;
};

TEST_F(AppPathsTest, aProgramFolderHoldsEverything)
{
    QDir().mkpath(path("bin"));
    setProgramFolder(path("bin"));
    // The expected folders end in a slash, which is why file names can be appended directly, as in
    // bin + "report/...".
    const QString bin = path("bin/");
    EXPECT_FALSE(installedLayout());
    EXPECT_EQ(workdir(), bin);
    EXPECT_EQ(userDataFolder(), bin);
    EXPECT_EQ(userCacheFolder(), bin);
    EXPECT_EQ(saveDialogFolder(), bin);
    EXPECT_EQ(programFile(QStringLiteral("report/Violazioni.crr")), bin + QStringLiteral("report/Violazioni.crr"));
    EXPECT_EQ(defaultArchivePath(), bin + QStringLiteral("dati/TACHO.FDB"));
}

TEST_F(AppPathsTest, installedTheProgramReadsFromShareAndWritesInThePerUserFolders)
{
    installedTree();
    // Taken before the first path question, so that the comparison at the end covers every call in
    // between.
    const QStringList before = treeOf(path("root"));
    EXPECT_TRUE(installedLayout());
    EXPECT_EQ(workdir(), path("root/usr/share/cronarca/"));
    EXPECT_EQ(userDataFolder(), path("home/data/Cronarca/"));
    EXPECT_EQ(userCacheFolder(), path("home/cache/Cronarca/"));
    EXPECT_EQ(saveDialogFolder(), path("home/"));
    EXPECT_EQ(defaultArchivePath(), path("home/data/Cronarca/dati/TACHO.FDB"));
    // Asking created nothing under the prefix (as root the folders there are writable too).
    EXPECT_EQ(treeOf(path("root")), before);
}

TEST_F(AppPathsTest, installedAnOfficesOwnFileWinsOverTheShippedOne)
{
    installedTree();
    const QString name = QStringLiteral("report/Violazioni.crr");
    EXPECT_EQ(programFile(name), path("root/usr/share/cronarca/report/Violazioni.crr"));
    // The office's copy appears after programFile has already answered once for this name, so the
    // answer has to come from the disk at each call and not from a remembered result.
    touch(path("home/data/Cronarca/report/Violazioni.crr"));
    EXPECT_EQ(programFile(name), path("home/data/Cronarca/report/Violazioni.crr"));
    // A file the office does not have is still the shipped one, and one nobody has is named
    // where it would be shipped.
    EXPECT_EQ(programFile(QStringLiteral("immagini/boh.png")), path("root/usr/share/cronarca/immagini/boh.png"));
    EXPECT_EQ(programFile(QStringLiteral("report/Nessuno.crr")), path("root/usr/share/cronarca/report/Nessuno.crr"));
}

TEST_F(AppPathsTest, workdirMakesAnInstalledProgramRunFromThatFolder)
{
    installedTree();
    QDir().mkpath(path("mine"));
    // The program folder still points into the installed tree here; the working folder has to win
    // over it.
    setWorkdir(path("mine"));
    EXPECT_FALSE(installedLayout());
    EXPECT_EQ(workdir(), path("mine/"));
    EXPECT_EQ(userDataFolder(), path("mine/"));
    // No such file exists under "mine", while the shipped one does. The expected path still lies
    // in "mine": with a working folder set there is no falling back to the shared files.
    EXPECT_EQ(programFile(QStringLiteral("report/Violazioni.crr")), path("mine/report/Violazioni.crr"));
    EXPECT_EQ(defaultArchivePath(), path("mine/dati/TACHO.FDB"));
}

} // namespace
