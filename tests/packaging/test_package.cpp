// The Debian package as an office gets it. scripts/package makes it from the tree under test
// (already built: a Release build of its own would cost minutes and test another build); the
// tests read its contents, its declared dependencies against what the executables really link
// and load, run lintian on it, and run the installed layout from an extracted root with an
// empty home folder. Skipped where dpkg-deb is missing.

#include "SmallCard.h"
#include "TestSupport.h"

#include <QDateTime>
#include <QDirIterator>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

// Stays in the global namespace, the one QString belongs to, because gtest finds a PrintTo by
// argument-dependent lookup. Moved into the unnamed namespace below, it would not be found and
// failed comparisons would lose their readable text.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// What one child process left behind. The tests compare code with 0, so the default of -1 counts
// as a failure.
struct Ran {
    int code = -1;
    QString out, err;
};

// Runs a program to its end and blocks meanwhile. A program that does not start, overruns the
// timeout or crashes gives -1, so callers need only test for 0. The default timeout is 300000 ms,
// five minutes, which has to cover scripts/package as well.
Ran run(const QString &program, const QStringList &args, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(),
        const QString &cwd = QString(), int timeoutMs = 300000)
{
    QProcess p;
    p.setProcessEnvironment(env);
    if (!cwd.isEmpty())
        p.setWorkingDirectory(cwd);
    p.start(program, args);
    if (!p.waitForStarted())
        return {-1, QString(), QStringLiteral("%1 did not start").arg(program)};
    // On a timeout the output gathered so far is dropped, and err holds only the message made
    // here.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        // Waits again after kill() so that the child is gone before p is destroyed; QProcess must
        // not be destroyed while its process runs.
        p.waitForFinished();
        return {-1, QString(), QStringLiteral("%1 did not end").arg(program)};
    }
    // exitCode() means something only after a normal exit, so a crash is mapped to -1.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// The folder above binDir(): "/b/bin" gives "/b". This relies on binDir() having no trailing
// slash, since "/b/bin/" would give "/b/bin".
QString buildDir() { return QFileInfo(binDir()).absolutePath(); }

// The files and folders of a tree with their sizes and times, to see that nothing changed.
QStringList snapshot(const QString &folder)
{
    QStringList entries;
    // Hidden entries must be asked for, as AllEntries leaves them out; without the flag a stray
    // dot file would go unseen.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        // One string per entry: path relative to the folder, size, and modification time in
        // milliseconds. A rewrite that keeps both size and time would not show.
        entries << QStringLiteral("%1 %2 %3").arg(fi.filePath().mid(folder.size())).arg(fi.size()).arg(
                       fi.lastModified().toMSecsSinceEpoch());
    }
    // QDirIterator promises no order, so two snapshots can be compared only once sorted.
    entries.sort();
    return entries;
}

// The package that owns a file, empty for none. Debian 12 merged /lib into /usr/lib, while
// dpkg knows a library under either name.
QString owner(const QString &path)
{
    // Starts with the path as given and with its symbolic links resolved, because a soname such as
    // libz.so.1 is usually a link to the real file.
    QStringList names{path, QFileInfo(path).canonicalFilePath()};
    // Walks a copy, since the body appends to names and would otherwise invalidate its own
    // iteration. "/usr/lib/x" adds "/lib/x" (mid(4) drops "/usr"), and "/lib/x" adds "/usr/lib/x".
    for (const QString &n : QStringList(names)) {
        if (n.startsWith(QStringLiteral("/usr/lib/")))
            names << n.mid(4);
        else if (n.startsWith(QStringLiteral("/lib/")))
            names << QStringLiteral("/usr") + n;
    }
    for (const QString &n : names) {
        const Ran r = run(QStringLiteral("dpkg-query"), {QStringLiteral("-S"), n});
        // The first name dpkg knows decides. Its answer reads like "zlib1g:amd64: /lib/..."; the
        // text before the first colon is "zlib1g", and the cut at the comma keeps the first
        // package when several share the file.
        if (r.code == 0)
            return r.out.section(u':', 0, 0).trimmed().section(u',', 0, 0).trimmed();
    }
    return QString();
}

// Builds and unpacks the package once for the whole suite, because that is the slow part. The
// tests share the extracted root and must leave it as they found it.
class PackageTest : public ::testing::Test {
protected:
    // Assertions are not used here: the outcome goes into skip or failure, and SetUp() reports it
    // for each test.
    static void SetUpTestSuite()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dpkg-deb")).isEmpty()) {
            skip = QStringLiteral("dpkg-deb is not installed");
            return;
        }
        // Has to exist before the first call of path(), which dereferences it.
        folder = std::make_unique<QTemporaryDir>();
        auto env = QProcessEnvironment::systemEnvironment();
        // Hands the script the build tree these tests came from, so that it packs those
        // executables.
        env.insert(QStringLiteral("CRONARCA_PACKAGE_FROM"), buildDir());
        env.insert(QStringLiteral("CRONARCA_PACKAGE_LINTIAN"), QStringLiteral("0")); // its own test below
        const Ran made = run(QStringLiteral(CRONARCA_SOURCE_DIR "/scripts/package"), {path(QStringLiteral("out"))}, env);
        // The last line the script prints is taken as the path of the package; anything printed
        // before it is ignored.
        deb = made.out.trimmed().section(u'\n', -1);
        // The existence check also catches a script that ends with 0 but prints something other
        // than a path last.
        if (made.code != 0 || !QFileInfo::exists(deb)) {
            failure = QStringLiteral("scripts/package failed (%1): %2").arg(made.code).arg(made.err);
            return;
        }
        // dpkg-deb -x only unpacks: no maintainer scripts run and no root rights are needed.
        const Ran x = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb, path(QStringLiteral("root"))});
        if (x.code != 0)
            failure = QStringLiteral("dpkg-deb -x: ") + x.err;
    }
    // Deletes the temporary folder with the package, the extracted root and the test's home. After
    // a skip the pointer is null and reset() does nothing.
    static void TearDownTestSuite() { folder.reset(); }

    // Runs before each test. Either branch keeps the test body from running, so the bodies may
    // take deb and root() as valid.
    void SetUp() override
    {
        if (!skip.isEmpty())
            GTEST_SKIP() << skip.toStdString();
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    }

    static QString path(const QString &relative) { return folder->path() + u'/' + relative; }
    static QString root() { return path(QStringLiteral("root")); }

    // "./usr/bin/cronarca" -> its mode, owner and link target.
    struct Entry {
        // The mode is the ten-character form of ls, "drwxr-xr-x"; target is empty unless the entry
        // is a link.
        QString mode, owner, target;
    };
    static QMap<QString, Entry> contents()
    {
        const Ran c = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), deb});
        EXPECT_EQ(c.code, 0) << c.err.toStdString();
        QMap<QString, Entry> entries;
        // Splits a line such as "lrwxrwxrwx root/root 0 2024-01-01 10:00 ./usr/bin/x -> ../lib/x"
        // into mode, owner, path and target. The path is matched lazily, so that " -> " ends it
        // when there is one; spaces inside a path are kept.
        static const QRegularExpression line(QStringLiteral("^(\\S+)\\s+(\\S+)\\s+\\d+\\s+\\S+\\s+\\S+\\s+(.+?)(?: -> (.+))?$"));
        for (const QString &l : c.out.split(u'\n', Qt::SkipEmptyParts)) {
            const auto m = line.match(l);
            EXPECT_TRUE(m.hasMatch()) << l.toStdString();
            entries.insert(m.captured(3), {m.captured(1), m.captured(2), m.captured(4)});
        }
        return entries;
    }

    static QStringList depends()
    {
        const Ran f = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb, QStringLiteral("Depends")});
        EXPECT_EQ(f.code, 0) << f.err.toStdString();
        // Keeps the bare names: "foo (>= 1), bar" gives "foo" and "bar". Version bounds are cut
        // because owner() returns names without them.
        QStringList names;
        for (const QString &d : f.out.split(u',', Qt::SkipEmptyParts))
            names << d.section(u'(', 0, 0).trimmed();
        return names;
    }

    // Read from the extracted root rather than from a list, so an executable added to the package
    // is checked for its dependencies too.
    static QStringList executables() { return QDir(root() + QStringLiteral("/usr/lib/cronarca")).entryList(QDir::Files, QDir::Name); }

    static inline std::unique_ptr<QTemporaryDir> folder;
    static inline QString deb, skip, failure;
};

TEST_F(PackageTest, holdsTheProgramItsFilesAndNothingWritableUnderUsr)
{
    const QMap<QString, Entry> entries = contents();
    ASSERT_FALSE(entries.isEmpty());
    // Things the program creates while running. Folder names match only as whole path components,
    // so "/dati" and "/dati/x" match but "/datiX" does not.
    static const QRegularExpression written(QStringLiteral("/(dati|BACKUP|_tmpPdf|lettore)(/|$)|TACHO\\.FDB|\\.lock$|cronarca\\.ini$|cronarca-server\\.conf$"));
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        const std::string name = it.key().toStdString();
        EXPECT_TRUE(it.key() == u"./" || it.key().startsWith(QStringLiteral("./usr/"))) << name;
        EXPECT_EQ(it->owner, QStringLiteral("root/root")) << name;
        // In "-rwxr-xr-x" index 5 is the write bit of the group and index 8 that of the others.
        // Links are left out because their mode always reads rwxrwxrwx.
        if (!it->mode.startsWith(u'l'))
            EXPECT_TRUE(it->mode[5] != u'w' && it->mode[8] != u'w') << name << " " << it->mode.toStdString();
        EXPECT_FALSE(written.match(it.key()).hasMatch()) << name << " is written at run time: it belongs in the per-user folders";
    }

    // value() returns an empty Entry for a missing path, so an absent executable fails this
    // comparison too.
    for (const QString &exe : {QStringLiteral("cronarca"), QStringLiteral("cronarca-cli"), QStringLiteral("cronarca-desktop"),
                               QStringLiteral("cronarca-decode")})
        EXPECT_EQ(entries.value(QStringLiteral("./usr/lib/cronarca/") + exe).mode, QStringLiteral("-rwxr-xr-x")) << exe.toStdString();
    // The links are relative, so they also work under the extracted root, where the run tests
    // start the program through usr/bin.
    EXPECT_EQ(entries.value(QStringLiteral("./usr/bin/cronarca")).target, QStringLiteral("../lib/cronarca/cronarca"));
    EXPECT_EQ(entries.value(QStringLiteral("./usr/bin/cronarca-desktop")).target, QStringLiteral("../lib/cronarca/cronarca-desktop"));

    // Every file of resources/, folder by folder; the root keys beside and among the certificates.
    QStringList expected;
    // Maps source paths to installed ones: keys/EC_PK.bin goes to the top as EC_PK.bin, any other
    // keys/x becomes certificati/x (mid(5) drops "keys/"), and the rest keep their path. A change
    // to the layout in scripts/package has to be repeated here.
    const QString resources = QStringLiteral(CRONARCA_SOURCE_DIR "/resources/");
    QDirIterator it(resources, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next().mid(resources.size());
        if (file == u"keys/EC_PK.bin")
            expected << QStringLiteral("EC_PK.bin");
        else if (file.startsWith(QStringLiteral("keys/")))
            expected << QStringLiteral("certificati/") + file.mid(5);
        else
            expected << file;
    }
    // The manual is required only when the build has produced it.
    if (QFileInfo::exists(binDir() + QStringLiteral("/manuale.pdf")))
        expected << QStringLiteral("manuale.pdf");
    // Checks one direction only: a file in the package that resources/ lacks is not reported here.
    for (const QString &f : expected)
        EXPECT_TRUE(entries.contains(QStringLiteral("./usr/share/cronarca/") + f)) << f.toStdString();

    for (const char *f : {"applications/cronarca.desktop", "metainfo/it.cronarca.cronarca.metainfo.xml",
                          "icons/hicolor/scalable/apps/cronarca.svg", "icons/hicolor/16x16/apps/cronarca.png",
                          "icons/hicolor/32x32/apps/cronarca.png", "icons/hicolor/48x48/apps/cronarca.png",
                          "icons/hicolor/256x256/apps/cronarca.png", "man/man1/cronarca.1.gz", "man/it/man1/cronarca.1.gz",
                          "doc/cronarca/copyright", "doc/cronarca/changelog.gz"})
        EXPECT_TRUE(entries.contains(QStringLiteral("./usr/share/") + QLatin1String(f))) << f;
    EXPECT_EQ(entries.value(QStringLiteral("./usr/share/man/man1/cronarca-desktop.1.gz")).target, QStringLiteral("cronarca.1.gz"));
}

// Compares in both directions: each library's package must be declared, and each declared package
// must have a use.
TEST_F(PackageTest, declaresThePackagesOfWhatItLinksAndLoadsAndNothingElse)
{
    const QStringList declared = depends();
    QSet<QString> needed;
    for (const QString &exe : executables()) {
        const QString file = root() + QStringLiteral("/usr/lib/cronarca/") + exe;
        // readelf lists the direct dependencies only, while ldd also lists those of the libraries.
        // So readelf says which names count and ldd only where they were found.
        const Ran elf = run(QStringLiteral("readelf"), {QStringLiteral("-d"), file});
        ASSERT_EQ(elf.code, 0) << elf.err.toStdString();
        const Ran ldd = run(QStringLiteral("ldd"), {file});
        ASSERT_EQ(ldd.code, 0) << ldd.err.toStdString();
        static const QRegularExpression neededLine(QStringLiteral("\\(NEEDED\\).*\\[(.+)\\]"));
        for (auto m = neededLine.globalMatch(elf.out); m.hasNext();) {
            // Both tools must agree on the name; the captured path is what owner() looks up.
            const QString lib = m.next().captured(1);
            // "libz.so.1 => /lib/.../libz.so.1 (0x...)", or the loader's own "/lib64/ld-linux-x86-64.so.2 (0x...)"
            const auto where = QRegularExpression(QStringLiteral("(?:%1 => |\\s)(\\S*/%1)\\s").arg(QRegularExpression::escape(lib))).match(ldd.out);
            ASSERT_TRUE(where.hasMatch()) << exe.toStdString() << ": " << lib.toStdString() << " not found";
            const QString package = owner(where.captured(1));
            ASSERT_FALSE(package.isEmpty()) << where.captured(1).toStdString() << " belongs to no package";
            EXPECT_TRUE(declared.contains(package)) << exe.toStdString() << " links " << lib.toStdString() << " of "
                                                    << package.toStdString() << ", not declared";
            needed << package;
        }
    }
    // Loaded at run time: the embedded engine (a plug-in of the client library) and Qt's Italian texts.
    QStringList loaded;
    // dpkg-query -S accepts shell patterns, so the leading "*" finds the engine whatever the
    // architecture's library folder is called.
    for (const QString &file : {QStringLiteral("*/firebird/3.0/plugins/libEngine12.so"),
                                QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_it.qm")}) {
        const QString package = owner(file);
        ASSERT_FALSE(package.isEmpty()) << file.toStdString() << " belongs to no package";
        EXPECT_TRUE(declared.contains(package)) << file.toStdString() << " of " << package.toStdString() << ", not declared";
        loaded << package;
    }
    // A new run-time dependency that no executable links has to be added to the loaded files
    // above, or its declaration fails here.
    for (const QString &d : declared)
        EXPECT_TRUE(needed.contains(d) || loaded.contains(d)) << d.toStdString() << " is declared but neither linked nor loaded";
}

TEST_F(PackageTest, lintianReportsNoErrors)
{
    if (QStandardPaths::findExecutable(QStringLiteral("lintian")).isEmpty())
        GTEST_SKIP() << "lintian is not installed (scripts/test and scripts/package install it)";
    // With --fail-on error, warnings and lesser tags leave the exit code at 0.
    const Ran l = run(QStringLiteral("lintian"), {QStringLiteral("--fail-on"), QStringLiteral("error"), deb});
    EXPECT_EQ(l.code, 0) << l.out.toStdString() << l.err.toStdString();
    // MultilineOption lets ^ match at the start of every line, not just at the start of the
    // output.
    EXPECT_FALSE(l.out.contains(QRegularExpression(QStringLiteral("^E: "), QRegularExpression::MultilineOption))) << l.out.toStdString();
}

TEST_F(PackageTest, runsFromAnExtractedRootWithAnEmptyHome)
{
    // Home and working folder are kept apart, so files dropped in the current folder can be told
    // from those meant for the user.
    const QString home = path(QStringLiteral("home")), work = path(QStringLiteral("work"));
    ASSERT_TRUE(QDir().mkpath(home) && QDir().mkpath(work));
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    // XDG folders set by the caller would win over HOME and lead the program away from the empty
    // home.
    for (const char *v : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "CRONARCA_TEST_SERVER", "CRONARCA_TEST_SERVER_CONF"})
        env.remove(QLatin1String(v));
    // Lets Qt start without a display, as on a build machine.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString cronarca = root() + QStringLiteral("/usr/bin/cronarca");
    // Taken before the first run, so that the comparison at the end covers all the commands below.
    const QStringList before = snapshot(root());

    Ran r = run(cronarca, {QStringLiteral("--version")}, env, work);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("cronarca " CRONARCA_VERSION "\n"));

    // The checks on what write() returns stop the test when an input file could not be made.
    ASSERT_TRUE(smallcard::write(work + QStringLiteral("/password.txt"), "segreta\n").size());
    r = run(cronarca, {QStringLiteral("init"), QStringLiteral("--admin-password-file"), work + QStringLiteral("/password.txt")}, env, work);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The per-user data folder the program derives from HOME; the paths checked below all start
    // here.
    const QString data = home + QStringLiteral("/.local/share/Cronarca/");
    EXPECT_EQ(r.out.trimmed(), data + QStringLiteral("dati/TACHO.FDB"));
    EXPECT_TRUE(QFileInfo::exists(data + QStringLiteral("dati/TACHO.FDB")));

    const QString card = smallcard::write(work + QStringLiteral("/C_20240111_1000_M_ROSSI_I100000010000001.DDD"), smallcard::card(1));
    ASSERT_FALSE(card.isEmpty());
    r = run(cronarca, {QStringLiteral("import"), card}, env, work);
    EXPECT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("202\t"))) << r.out.toStdString();
    // The copy of the imported file is in the per-user archive folder.
    QDirIterator copies(data + QStringLiteral("BACKUP"), {QStringLiteral("*.DDD")}, QDir::Files, QDirIterator::Subdirectories);
    EXPECT_TRUE(copies.hasNext());

    // The office's own template wins over the shipped one.
    QByteArray own = readWholeFile(root() + QStringLiteral("/usr/share/cronarca/report/Violazioni.crr"));
    // Guards the replacement: if the shipped template no longer held this phrase, replace() would
    // change nothing and the report could not show which template was used.
    ASSERT_TRUE(own.contains("Rapporto delle violazioni"));
    own.replace("Rapporto delle violazioni", "Rapporto dell'ufficio");
    ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("report")));
    ASSERT_FALSE(smallcard::write(data + QStringLiteral("report/Violazioni.crr"), own).isEmpty());
    r = run(cronarca, {QStringLiteral("report"), QStringLiteral("violazioni"), QStringLiteral("--driver"), QStringLiteral("I100000010000001"),
                       QStringLiteral("--from"), QStringLiteral("01/01/2024"), QStringLiteral("--to"), QStringLiteral("31/01/2024"),
                       QStringLiteral("--out"), work + QStringLiteral("/violazioni.pdf")},
            env, work);
    EXPECT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    // Without pdftotext only the exit code of the report is checked.
    if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        const Ran text = run(QStringLiteral("pdftotext"), {work + QStringLiteral("/violazioni.pdf"), QStringLiteral("-")});
        EXPECT_TRUE(text.out.contains(QStringLiteral("Rapporto dell'ufficio"))) << text.out.left(400).toStdString();
    }

    // Nothing was written under the extracted root: everything went to the home folder.
    EXPECT_EQ(snapshot(root()), before);
    // The three are password.txt, the card file and violazioni.pdf; a lock or temporary file left
    // in the working folder would raise the count.
    EXPECT_EQ(QDir(work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 3);
}

TEST_F(PackageTest, checksSignaturesWithTheShippedRootKeys)
{
    // Needs a real card file from the samples, so the test is skipped where they are absent.
    SKIP_WITHOUT_SAMPLES();
    auto env = QProcessEnvironment::systemEnvironment();
    // Keeps the run away from the home folder of whoever starts the tests.
    env.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
    const Ran r = run(root() + QStringLiteral("/usr/bin/cronarca"),
                      {QStringLiteral("verify"), samplesDir() + QStringLiteral("/cards/real_gen1_ru_2016.DDD")}, env);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // The verdict must be the last line; whatever is printed before it is not compared.
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("result\tpassed\n")));
}

} // namespace
