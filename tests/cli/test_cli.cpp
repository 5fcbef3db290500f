#include "Cli.h"
#include "TestSupport.h"

#include <QProcess>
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
    p.waitForFinished(60000);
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
