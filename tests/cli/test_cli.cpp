/*
 * Tests the command line from inside and from outside. Some tests call parseCommandLine,
 * chooseRunner or cmdDecode directly; others start the built executables and compare exit status
 * and printed text. The table that cliCommands returns drives both the help check and the routing
 * check, so a command added there is covered by both without a change here. The linkage test skips
 * itself without readelf, and the import test needs the sample cards.
 */
#include "cli/Cli.h"
#include "cli/Launch.h"
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>

namespace {
// A code of -1 marks a run that did not end in time or did not start. The tests expect 0, 1 or 2,
// so such a run fails them, and err then holds the reason.
struct ProgramRun {
    int code;
    QString out;
    QString err;
};

ProgramRun runProgram(const QStringList &args, const QStringList &extraEnv = {},
                      const QString &program = QStringLiteral("cronarca"))
{
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    // Lets the desktop program open its window on a machine without a display. It is set before
    // extraEnv is applied, so a caller can still replace it.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Only the first "=" separates name and value: "A=b=c" sets A to "b=c", because the second
    // section runs to the end of the text.
    for (const QString &kv : extraEnv)
        env.insert(kv.section(u'=', 0, 0), kv.section(u'=', 1));
    p.setProcessEnvironment(env);
    p.start(binDir() + u'/' + program, args);
    // Waiting also collects both output channels, so a program that prints a lot does not block on
    // a full pipe.
    if (!p.waitForFinished(60000)) {
        p.kill();
        // Waits for the killed process to go, so that p is not destroyed while it still runs.
        p.waitForFinished();
        return {-1, QString(), QStringLiteral("the program did not end")};
    }
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}
} // namespace

TEST(CommandLine, parsesGlobalOptionsBeforeAndAfterTheCommand)
{
    // Covers both spellings, "--archive value" and "--workdir=value", on either side of the
    // command. Only "extra" is left as an argument of help.
    CliParse p = parseCommandLine({"--archive", "host:/db/T.FDB", "help", "--workdir=/opt/x", "extra"});
    ASSERT_NE(p.command, nullptr);
    EXPECT_EQ(p.context.archive, QStringLiteral("host:/db/T.FDB"));
    EXPECT_EQ(p.context.workdir, QStringLiteral("/opt/x"));
    EXPECT_EQ(p.context.args, QStringList{QStringLiteral("extra")});
    EXPECT_TRUE(parseCommandLine({}).desktop);
    // The value of an option must not be taken for a command: "/tmp" belongs to --workdir, so
    // there is still no command.
    EXPECT_TRUE(parseCommandLine({"--workdir", "/tmp"}).desktop);
}

TEST(CommandLine, helpVersionAndUsageErrors)
{
    ProgramRun help = runProgram({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("Commands:")));
    size_t n = 0;
    const CliCommand *cmds = cliCommands(n);
    for (size_t i = 0; i < n; ++i)
        EXPECT_TRUE(help.out.contains(QLatin1String(cmds[i].synopsis))) << cmds[i].name;

    ProgramRun version = runProgram({"--version"});
    EXPECT_EQ(version.code, 0);
    // This prefix is written out here, so it has to be changed when the program's version moves
    // past 1.67.
    EXPECT_TRUE(version.out.startsWith(QStringLiteral("cronarca 1.67")));

    // An unknown command, an unknown option and an option without its value all end with status 2.
    for (const QStringList &bad : {QStringList{"frobnicate"}, QStringList{"--bogus"}, QStringList{"--archive"}}) {
        ProgramRun r = runProgram(bad);
        EXPECT_EQ(r.code, 2) << bad.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("Usage")) || r.err.contains(QStringLiteral("needs a value")));
    }
}

TEST(CommandLine, withoutACommandShowsTheMainWindow)
{
    // With this variable set the program has to end by itself; otherwise runProgram kills it after
    // 60 seconds and the code is -1.
    ProgramRun r = runProgram({}, {QStringLiteral("CRONARCA_SMOKE=1")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("window: Cronarca"))) << r.out.toStdString();
}

// Returns the dynamic section of an executable as text. Its NEEDED entries name the libraries
// linked directly, not those that these pull in. The text is empty when readelf is missing or
// fails, and a caller must check for that before testing that a library is absent.
QString neededLibraries(const char *program)
{
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), binDir() + u'/' + QLatin1String(program)});
    if (!readelf.waitForFinished(30000) || readelf.exitCode() != 0)
        return QString();
    return QString::fromUtf8(readelf.readAllStandardOutput());
}

// The command line starts like a small tool: the front `cronarca` needs no Qt at all, and
// `cronarca-cli`, which runs the headless commands, none of the desktop's libraries (they
// cost more than a whole decode); the desktop and `report` run in cronarca-desktop.
TEST(CommandLine, frontNeedsNoQtAndHeadlessProgramNoDesktopLibrary)
{
    const QString front = neededLibraries("cronarca");
    const QString cli = neededLibraries("cronarca-cli");
    if (front.isEmpty() || cli.isEmpty())
        GTEST_SKIP() << "readelf (binutils) not available";
    // Shows that there is a list of libraries to look at; without one, the check for an absent
    // library would pass for nothing.
    EXPECT_TRUE(front.contains(QStringLiteral("NEEDED"))) << front.toStdString();
    EXPECT_FALSE(front.contains(QStringLiteral("libQt6"))) << front.toStdString();
    ASSERT_TRUE(cli.contains(QStringLiteral("libQt6Core"))) << cli.toStdString();
    for (const char *lib : {"libQt6Gui", "libQt6Widgets", "libQt6DBus", "libQt6Network", "libQt6PrintSupport"})
        EXPECT_FALSE(cli.contains(QLatin1String(lib))) << lib;
    // `decode` runs in its own executable, without the archive's and the unpacker's libraries.
    const QString decoder = neededLibraries("cronarca-decode");
    // The skip above looks only at the other two texts. An empty one here would satisfy every
    // absence check below, so it must stop the test first.
    ASSERT_TRUE(decoder.contains(QStringLiteral("libQt6Core"))) << decoder.toStdString();
    for (const char *lib : {"libQt6Gui", "libQt6Widgets", "libfbclient", "libarchive"})
        EXPECT_FALSE(decoder.contains(QLatin1String(lib))) << lib;
}

TEST(CommandLine, frontAndHeadlessProgramTellTheSameVersion)
{
    const ProgramRun front = runProgram({"--version"});
    const ProgramRun cli = runProgram({"--version"}, {}, QStringLiteral("cronarca-cli"));
    EXPECT_EQ(front.code, 0);
    EXPECT_EQ(cli.code, 0);
    EXPECT_EQ(front.out, cli.out);
    EXPECT_EQ(front.out, QStringLiteral("cronarca %1\n").arg(QStringLiteral(CRONARCA_VERSION)));
}

// The front's choice follows the command line as parseCommandLine() reads it.
TEST(CommandLine, eachCommandLineGoesToTheExecutableThatRunsIt)
{
    const struct {
        std::vector<const char *> args;
        Runner runner;
    } cases[] = {
        {{}, Runner::Desktop},
        {{"--workdir", "/tmp"}, Runner::Desktop},
        {{"--archive=host:/db/T.FDB"}, Runner::Desktop},
        {{"--version"}, Runner::Version},
        {{"--archive", "x.fdb", "--version"}, Runner::Version},
        {{"--archive", "--version"}, Runner::Desktop}, // "--version" is the archive's name
        {{"--help", "--version"}, Runner::Headless},
        {{"-h"}, Runner::Headless},
        {{"decode", "--version"}, Runner::Decoder}, // after the command: the command's own
        {{"decode", "x.DDD"}, Runner::Decoder},
        {{"--workdir=/opt/x", "decode", "x.DDD"}, Runner::Decoder},
        {{"--workdir", "/opt/x", "import", "a.zip"}, Runner::Headless},
        {{"report", "violazioni"}, Runner::Desktop},
        {{"--archive", "x.fdb", "report"}, Runner::Desktop},
        {{"frobnicate"}, Runner::Headless},
        {{"--bogus"}, Runner::Headless},
        {{"--archive"}, Runner::Headless},
        {{"-"}, Runner::Headless}, // not an option: an (unknown) command
    };
    for (const auto &c : cases) {
        // Builds the array as main() receives it: program name first, null pointer last. The null
        // is not counted, so "decode x.DDD" gives four entries and an argument count of 3.
        std::vector<char *> argv{const_cast<char *>("cronarca")};
        for (const char *a : c.args)
            argv.push_back(const_cast<char *>(a));
        argv.push_back(nullptr);
        std::string shown;
        for (const char *a : c.args)
            shown += std::string(a) + ' ';
        EXPECT_EQ(chooseRunner(int(argv.size()) - 1, argv.data()), c.runner) << shown;
    }
    // Exactly the commands that the headless executable cannot run go to the desktop one.
    size_t n = 0;
    const CliCommand *cmds = cliCommands(n);
    for (size_t i = 0; i < n; ++i)
        EXPECT_EQ(commandPaints(cmds[i].name), cmds[i].run == nullptr) << cmds[i].name;
}

// Declared here so that the test can run the command in its own process and catch its output in
// files.
int cmdDecode(CliContext &c);

// `cronarca decode` runs in the decoder's own executable (no application object, activity
// days made as they are written): its output is byte for byte the command's output in the
// headless program, and so is its exit status.
TEST(CommandLine, decoderExecutablePrintsWhatTheDecodeCommandPrints)
{
    QStringList files;
    for (const QString &name : QDir(testDataDir() + QStringLiteral("/cards")).entryList({QStringLiteral("valid_*.bin")}, QDir::Files))
        files << testDataDir() + QStringLiteral("/cards/") + name;
    files << testDataDir() + QStringLiteral("/cards/invalid_trailing_bytes.bin");
    if (samplesAvailable())
        for (const QString &name : QDir(samplesDir() + QStringLiteral("/cards")).entryList({QStringLiteral("*.DDD")}, QDir::Files))
            files << samplesDir() + QStringLiteral("/cards/") + name;
    for (const QString &path : files) {
        // The text for failure messages. Messages in this loop must use it instead of path, or a
        // real card's number ends up in the test log.
        const std::string shown = QFileInfo(path).fileName().startsWith(QLatin1String("anon_")) || path.startsWith(testDataDir())
                                      ? QFileInfo(path).fileName().toStdString()
                                      : std::string("a real sample card"); // named by its card number
        CliContext c;
        c.args << path;
        c.out = std::tmpfile();
        c.err = std::tmpfile();
        ASSERT_TRUE(c.out && c.err);
        const int code = cmdDecode(c);
        QByteArray expected;
        // Goes back to the start before reading; C also requires a repositioning between writing
        // to a stream and reading from it.
        std::rewind(c.out);
        char buf[65536];
        // Reads until nothing is left: 100000 bytes arrive as 65536 and then 34464. Appending with
        // a length keeps zero bytes.
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, c.out)) > 0;)
            expected.append(buf, qsizetype(n));
        std::fclose(c.out);
        std::fclose(c.err);

        QProcess p;
        // Started through the front, so its choice of executable is tested too. runProgram would
        // turn the output into a QString, and the comparison would no longer be of bytes.
        p.start(binDir() + QStringLiteral("/cronarca"), {QStringLiteral("decode"), path});
        ASSERT_TRUE(p.waitForFinished(60000)) << shown;
        EXPECT_EQ(p.exitCode(), code) << shown;
        // A mismatch prints only the name; EXPECT_EQ would print bytes of the card's output.
        EXPECT_TRUE(p.readAllStandardOutput() == expected) << shown;
    }
}

TEST(CommandLine, importPrintsOneLinePerFileAndTheCounts)
{
    SKIP_WITHOUT_SAMPLES();
    QTemporaryDir dir;
    // The folder "dati" does not exist yet, so init has to make it.
    const QString archive = dir.path() + QStringLiteral("/dati/TACHO.FDB");
    QFile pw(dir.path() + QStringLiteral("/pw"));
    ASSERT_TRUE(pw.open(QIODevice::WriteOnly));
    pw.write("a-test-password");
    // Closing flushes the text to disk; init is another process and could otherwise find the file
    // empty.
    pw.close();
    ProgramRun init = runProgram({"init", "--archive", archive, "--admin-password-file", pw.fileName()});
    ASSERT_EQ(init.code, 0) << init.err.toStdString();

    const QString card = samplesDir() + QStringLiteral("/cards/anon_card_000.DDD");
    ProgramRun first = runProgram({"--archive", archive, "import", card});
    EXPECT_EQ(first.code, 0) << first.err.toStdString();
    // A failed signature check does not stop the import: the card counts as imported and the
    // status stays 0.
    EXPECT_EQ(first.out, QStringLiteral("202\t*** %1: Importato con successo (verifica firma fallita)\n"
                                        "Importati con successo: 1 di 1 files\n").arg(card));

    QFile text(dir.path() + QStringLiteral("/x.DDD"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a download");
    text.close();
    // The same card again gives a duplicate (100) and the text file an error (-1), so nothing is
    // imported and the status is 1.
    ProgramRun second = runProgram({"import", "--archive", archive, card, text.fileName()});
    EXPECT_EQ(second.code, 1);
    const QStringList lines = second.out.split(u'\n', Qt::SkipEmptyParts);
    // Two lines for the files, then the total, the duplicates and the errors. The lines are
    // indexed below, so a different number must end the test here.
    ASSERT_EQ(lines.size(), 5) << second.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("100\t")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("-1\t*** ") + text.fileName()));
    EXPECT_EQ(lines[2], QStringLiteral("Importati con successo: 0 di 2 files"));
    EXPECT_EQ(lines[3], QStringLiteral("1 files erano già stati importati"));
    EXPECT_EQ(lines[4], QStringLiteral("1 files non importati per errore generico"));

    EXPECT_EQ(runProgram({"import"}).code, 2);
}
