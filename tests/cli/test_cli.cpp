#include "cli/Cli.h"
#include "TestSupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
struct ProgramRun {
    int code;
    QString out;
    QString err;
};

ProgramRun runProgram(const QStringList &args, const QStringList &extraEnv = {})
{
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const QString &kv : extraEnv)
        env.insert(kv.section(u'=', 0, 0), kv.section(u'=', 1));
    p.setProcessEnvironment(env);
    p.start(binDir() + QStringLiteral("/cronarca"), args);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return {-1, QString(), QStringLiteral("the program did not end")};
    }
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}
} // namespace

TEST(CommandLine, parsesGlobalOptionsBeforeAndAfterTheCommand)
{
    CliParse p = parseCommandLine({"--archive", "host:/db/T.FDB", "help", "--workdir=/opt/x", "extra"});
    ASSERT_NE(p.command, nullptr);
    EXPECT_EQ(p.context.archive, QStringLiteral("host:/db/T.FDB"));
    EXPECT_EQ(p.context.workdir, QStringLiteral("/opt/x"));
    EXPECT_EQ(p.context.args, QStringList{QStringLiteral("extra")});
    EXPECT_TRUE(parseCommandLine({}).desktop);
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
    EXPECT_TRUE(version.out.startsWith(QStringLiteral("cronarca 1.67")));

    for (const QStringList &bad : {QStringList{"frobnicate"}, QStringList{"--bogus"}, QStringList{"--archive"}}) {
        ProgramRun r = runProgram(bad);
        EXPECT_EQ(r.code, 2) << bad.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("Usage")) || r.err.contains(QStringLiteral("needs a value")));
    }
}

TEST(CommandLine, withoutACommandShowsTheMainWindow)
{
    ProgramRun r = runProgram({}, {QStringLiteral("CRONARCA_SMOKE=1")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("window: Cronarca"))) << r.out.toStdString();
}

// The command line starts like a small tool: `cronarca` needs none of the desktop's libraries
// (they cost more than a whole decode); the desktop and `report` run in cronarca-desktop.
TEST(CommandLine, headlessProgramNeedsNoDesktopLibrary)
{
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), binDir() + QStringLiteral("/cronarca")});
    if (!readelf.waitForFinished(30000) || readelf.exitCode() != 0)
        GTEST_SKIP() << "readelf (binutils) not available";
    const QString needed = QString::fromUtf8(readelf.readAllStandardOutput());
    ASSERT_TRUE(needed.contains(QStringLiteral("libQt6Core"))) << needed.toStdString();
    for (const char *lib : {"libQt6Gui", "libQt6Widgets", "libQt6DBus", "libQt6Network", "libQt6PrintSupport"})
        EXPECT_FALSE(needed.contains(QLatin1String(lib))) << lib;
}

TEST(CommandLine, importPrintsOneLinePerFileAndTheCounts)
{
    SKIP_WITHOUT_SAMPLES();
    QTemporaryDir dir;
    const QString archive = dir.path() + QStringLiteral("/dati/TACHO.FDB");
    QFile pw(dir.path() + QStringLiteral("/pw"));
    ASSERT_TRUE(pw.open(QIODevice::WriteOnly));
    pw.write("a-test-password");
    pw.close();
    ProgramRun init = runProgram({"init", "--archive", archive, "--admin-password-file", pw.fileName()});
    ASSERT_EQ(init.code, 0) << init.err.toStdString();

    const QString card = samplesDir() + QStringLiteral("/cards/anon_card_000.DDD");
    ProgramRun first = runProgram({"--archive", archive, "import", card});
    EXPECT_EQ(first.code, 0) << first.err.toStdString();
    EXPECT_EQ(first.out, QStringLiteral("202\t*** %1: Importato con successo (verifica firma fallita)\n"
                                        "Importati con successo: 1 di 1 files\n").arg(card));

    QFile text(dir.path() + QStringLiteral("/x.DDD"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a download");
    text.close();
    ProgramRun second = runProgram({"import", "--archive", archive, card, text.fileName()});
    EXPECT_EQ(second.code, 1);
    const QStringList lines = second.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5) << second.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("100\t")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("-1\t*** ") + text.fileName()));
    EXPECT_EQ(lines[2], QStringLiteral("Importati con successo: 0 di 2 files"));
    EXPECT_EQ(lines[3], QStringLiteral("1 files erano già stati importati"));
    EXPECT_EQ(lines[4], QStringLiteral("1 files non importati per errore generico"));

    EXPECT_EQ(runProgram({"import"}).code, 2);
}
