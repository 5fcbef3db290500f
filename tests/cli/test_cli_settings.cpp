// `cronarca settings` run as the real program: refused values and their messages, and two
// programs changing settings of one archive, on an embedded file and on the test server.

#include "ArchiveFixture.h"
#include "TestSupport.h"
#include "archive/Tdm.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
struct ProgramRun {
    int code = -1;
    QString out, err;
};

class SettingsPrograms : public ::testing::TestWithParam<ArchiveMode> {
protected:
    void SetUp() override
    {
        SKIP_OR_FAIL_WITHOUT_SERVER(GetParam());
        // The server's credentials go where the program looks for them: its own config folder.
        QCoreApplication::setApplicationName(QStringLiteral("Cronarca"));
        archive = TestArchive::create(GetParam());
        // The command opens only an archive that has its administrator.
        Tdm data;
        data.openArchive(archive->name);
        ASSERT_TRUE(data.LoadSettings());
        ASSERT_TRUE(data.createAdminAccount(QStringLiteral("a-test-password")));
        data.DataModuleDestroy();
        dm = nullptr;
    }

    void start(QProcess &p, const QStringList &args)
    {
        auto env = QProcessEnvironment::systemEnvironment(); // with the server's credentials
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(binDir() + QStringLiteral("/cronarca"), QStringList{QStringLiteral("--workdir"), workdir.path(),
                                                                     QStringLiteral("--archive"), archive->name,
                                                                     QStringLiteral("settings")} + args);
    }

    static ProgramRun finish(QProcess &p)
    {
        ProgramRun r;
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
            r.err = QStringLiteral("the program did not end");
            return r;
        }
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    ProgramRun run(const QStringList &args)
    {
        QProcess p;
        start(p, args);
        return finish(p);
    }

    QTemporaryDir workdir;
    std::shared_ptr<TestArchive> archive;
};

TEST_P(SettingsPrograms, twoProgramsChangingDifferentSettingsKeepBoth)
{
    // On a server the two run at the same moment; an embedded archive takes one program at a
    // time (the second would be told that the archive is open), so there they follow each other.
    const bool together = GetParam() == ArchiveMode::Server;
    for (int round = 1; round <= 5; ++round) {
        SCOPED_TRACE(round);
        const QString zone = QStringLiteral("FUSOORARIO=%1").arg(round);
        const QString name = QStringLiteral("RAGSOC=Ditta %1").arg(round);
        QProcess p1, p2;
        ProgramRun r1, r2;
        start(p1, {zone});
        if (together) {
            start(p2, {name});
            r1 = finish(p1);
            r2 = finish(p2);
        } else {
            r1 = finish(p1);
            start(p2, {name});
            r2 = finish(p2);
        }
        ASSERT_EQ(r1.code, 0) << r1.err.toStdString();
        ASSERT_EQ(r2.code, 0) << r2.err.toStdString();
        const ProgramRun now = run({QStringLiteral("FUSOORARIO"), QStringLiteral("RAGSOC")});
        ASSERT_EQ(now.out, zone + u'\n' + name + u'\n');
    }
}

TEST_P(SettingsPrograms, aRefusedValueIsToldAndChangesNothing)
{
    struct Case {
        const char *name;
        QStringList args;
        QString message; // the line on standard error
    };
    const QString tail = QStringLiteral("; nessuna impostazione modificata\n");
    const Case cases[] = {
        {"night hour not a number", {"FUSOORARIO=3", "NOTTE_INIZ=abc"},
         "cronarca settings: NOTTE_INIZ: un numero intero da 0 a 24" + tail},
        {"company name with a forged line", {"FUSOORARIO=3", "RAGSOC=Rossi\nFUSOORARIO=9"},
         "cronarca settings: RAGSOC: caratteri di controllo (a capo, tabulazione) non ammessi" + tail},
        {"relative backup folder", {"FUSOORARIO=3", "BACKUPDIR=copie"},
         "cronarca settings: BACKUPDIR: serve un percorso assoluto, che inizi con /" + tail},
        {"backup folder a device", {"FUSOORARIO=3", "BACKUPDIR=/dev/null"},
         "cronarca settings: BACKUPDIR: cartella di sistema o di dispositivi non ammessa" + tail},
    };
    const ProgramRun before = run({});
    ASSERT_EQ(before.code, 0) << before.err.toStdString();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun r = run(c.args);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err.toStdString(), c.message.toStdString());
        EXPECT_EQ(run({}).out, before.out); // the time zone given beside it is not stored either
    }
    // The listing is one line per setting.
    EXPECT_EQ(before.out.count(u'\n'), Tdm::settingKeys().size());
}

TEST_P(SettingsPrograms, lastUpdateTakesBackWhatItPrints)
{
    const ProgramRun set = run({QStringLiteral("LASTUPDATE=29/02/2024 10:15")});
    ASSERT_EQ(set.code, 0) << set.err.toStdString();
    EXPECT_EQ(set.out, QStringLiteral("LASTUPDATE=29/02/2024 10:15\n"));
    const ProgramRun again = run({set.out.trimmed()});
    EXPECT_EQ(again.code, 0) << again.err.toStdString();
    EXPECT_EQ(again.out, set.out);
}

INSTANTIATE_TEST_SUITE_P(Modes, SettingsPrograms, ::testing::Values(ArchiveMode::Embedded, ArchiveMode::Server), modeName);
} // namespace
