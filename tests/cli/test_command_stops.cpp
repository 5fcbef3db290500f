// `cronarca analyse` and `cronarca report` as the real program on a real embedded archive:
// stopped by SIGTERM or Ctrl-C in the middle of their work, and writing a report over a good
// file when the disk fails or the program is killed.

#include "CheckFixture.h"
#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <vector>

namespace {
struct ProgramRun {
    int code = -1;
    bool crashed = false;
    QString out, err;
};

QProcessEnvironment environment(const QStringList &extra)
{
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C")); // the system's reasons in known words
    // Qt's own warning about a missing runtime folder must not mix with the program's lines.
    static QTemporaryDir runtime;
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    for (const QString &kv : extra)
        env.insert(kv.section(u'=', 0, 0), kv.section(u'=', 1));
    return env;
}

ProgramRun finish(QProcess &p)
{
    if (!p.waitForFinished(300000)) {
        p.kill();
        p.waitForFinished();
        return {-1, false, QString(), QStringLiteral("the program did not end")};
    }
    return {p.exitCode(), p.exitStatus() == QProcess::CrashExit, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A driver with two years of full working days: enough for an analysis or a report to take
// a while. The first of June 2023 is a short period for the output tests.
class BusyArchive : public ::testing::Test {
protected:
    static constexpr int Days = 730;

    static void SetUpTestSuite()
    {
        archive = new CheckArchive;
        // Each day: 04:00 work, driving with a break, work, the rest to 04:00 of the next day.
        QString steps;
        for (int d = 0; d < Days; ++d)
            steps += QStringLiteral("W60 D240 R45 D240 W60 R795 ");
        archive->write(at("2022-06-01 04:00"), steps);
        archive->tdm->createAdminAccount(QStringLiteral("a-test-password"));
        archive->tdm->DataModuleDestroy(); // the program opens the archive itself
    }
    static void TearDownTestSuite()
    {
        delete archive;
        archive = nullptr;
    }

    void start(QProcess &p, const QStringList &args, const QStringList &env = {})
    {
        p.setProcessEnvironment(environment(env));
        p.start(binDir() + QStringLiteral("/cronarca"), QStringList{QStringLiteral("--archive"), archive->path} + args);
    }

    ProgramRun run(const QStringList &args, const QStringList &env = {})
    {
        QProcess p;
        start(p, args, env);
        return finish(p);
    }

    // Files in the output folder, hidden ones too: a temporary file left behind shows.
    QStringList outputs() const
    {
        return QDir(out.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    // Runs the command once whole to learn how long it takes, then again with the signal sent
    // a quarter and half way through (before each such run, prepare): the archive being opened,
    // the analysis, the pages. The runs the signal reached; one that had ended before it does
    // not count.
    std::vector<ProgramRun> stoppedRuns(const QStringList &args, int sig, const std::function<void()> &prepare)
    {
        QElapsedTimer t;
        t.start();
        const ProgramRun whole = run(args);
        const qint64 took = t.elapsed();
        EXPECT_EQ(whole.code, 0) << whole.err.toStdString();
        std::vector<ProgramRun> stopped;
        for (const qint64 wait : {took / 4, took / 2}) {
            prepare();
            QProcess p;
            start(p, args);
            if (!p.waitForStarted())
                break;
            QThread::msleep(quint64(wait));
            if (p.state() != QProcess::Running) {
                finish(p);
                continue;
            }
            ::kill(pid_t(p.processId()), sig);
            stopped.push_back(finish(p));
        }
        return stopped;
    }

    static CheckArchive *archive;
    QTemporaryDir out;
};
CheckArchive *BusyArchive::archive = nullptr;

// ---- stopped by a signal ------------------------------------------------------------------

TEST_F(BusyArchive, aSignalStopsAnalyseAndReportWithOneLineAndNoClaimOfCompletion)
{
    const QString keep = out.filePath(QStringLiteral("keep.pdf"));
    const QByteArray old("%PDF-1.4 a report from before\n");
    const QStringList analyse = {QStringLiteral("analyse"), QStringLiteral("--driver"), QStringLiteral("1"),
                                 QStringLiteral("--from"), QStringLiteral("01/06/2022"), QStringLiteral("--infringements")};
    const QStringList report = {QStringLiteral("report"), QStringLiteral("violazioni"), QStringLiteral("--driver"),
                                QStringLiteral("1"), QStringLiteral("--from"), QStringLiteral("01/06/2022"),
                                QStringLiteral("--out"), keep};
    struct Case {
        QStringList args;
        int sig;
        QString line;
    } cases[] = {
        {analyse, SIGTERM, QStringLiteral("cronarca analyse: stopped by SIGTERM; nothing was printed")},
        {analyse, SIGINT, QStringLiteral("cronarca analyse: stopped by SIGINT; nothing was printed")},
        {report, SIGTERM, QStringLiteral("cronarca report: stopped by SIGTERM; %1 was not written").arg(keep)},
        {report, SIGINT, QStringLiteral("cronarca report: stopped by SIGINT; %1 was not written").arg(keep)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        int stopped = 0;
        for (const ProgramRun &r : stoppedRuns(c.args, c.sig, [&] { ASSERT_TRUE(writeFile(keep, old)); })) {
            EXPECT_FALSE(r.crashed);
            if (r.code == 0) {
                // The work was done and the answer on its way when the signal came: the answer
                // is whole and nothing claims a stop.
                EXPECT_EQ(r.err.toStdString(), "");
                EXPECT_TRUE(r.out.endsWith(c.args.first() == u"analyse" ? QStringLiteral("}\n") : QStringLiteral("infringements\n")))
                    << r.out.right(200).toStdString();
                continue;
            }
            ++stopped;
            EXPECT_EQ(r.code, 1);
            EXPECT_EQ(r.out.toStdString(), ""); // no JSON, no "completed"
            EXPECT_EQ(r.err.toStdString(), (c.line + u'\n').toStdString());
            for (const char *sql : {"SELECT", "INSERT", "DELETE", "shutdown", "Terminate"})
                EXPECT_FALSE(r.err.contains(QLatin1String(sql), Qt::CaseInsensitive)) << sql;
            EXPECT_EQ(contentOf(keep), old); // the report from before is still there
            EXPECT_EQ(outputs().join(u' ').toStdString(), "keep.pdf");
        }
        // A machine so fast that every run was done before its signal would leave nothing tested.
        EXPECT_GT(stopped, 0) << "every run ended before the signal: the fixture is too small for this machine";
    }
}

// ---- a report written over a good file --------------------------------------------------

TEST_F(BusyArchive, aReportThatFailsToWriteLeavesTheFileBeforeItAsItWas)
{
    for (const char *name : {"keep.pdf", "keep.xlsx"}) {
        SCOPED_TRACE(name);
        const QString keep = out.filePath(QLatin1String(name));
        const QStringList args = {QStringLiteral("report"), QStringLiteral("violazioni"), QStringLiteral("--driver"),
                                  QStringLiteral("1"), QStringLiteral("--from"), QStringLiteral("01/06/2023"),
                                  QStringLiteral("--to"), QStringLiteral("03/06/2023"), QStringLiteral("--out"), keep};
        const ProgramRun good = run(args);
        ASSERT_EQ(good.code, 0) << good.err.toStdString();
        const QByteArray before = contentOf(keep);
        ASSERT_GT(before.size(), 1000);

        // The disk fills up as the new file is flushed.
        const ProgramRun full = run(args, {QStringLiteral("CRONARCA_FAULT_POINT=output-sync")});
        EXPECT_FALSE(full.crashed);
        EXPECT_EQ(full.code, 1);
        EXPECT_EQ(full.out.toStdString(), "");
        EXPECT_EQ(full.err.toStdString(),
                  QStringLiteral("cronarca report: %1 was not written: No space left on device\n").arg(keep).toStdString());
        EXPECT_EQ(contentOf(keep), before);
        EXPECT_EQ(outputs().filter(QRegularExpression(QStringLiteral("^\\."))).join(u' ').toStdString(), ""); // nothing left beside it

        // Killed just before the new file takes the old one's name.
        const ProgramRun killed = run(args, {QStringLiteral("CRONARCA_FAULT_POINT=output-before-rename")});
        EXPECT_TRUE(killed.crashed);
        EXPECT_EQ(contentOf(keep), before);
        for (const QString &f : outputs())
            if (f != QLatin1String(name) && f.startsWith(u'.'))
                QFile::remove(out.filePath(f)); // what kill -9 leaves: a hidden temporary file
    }
}
} // namespace
