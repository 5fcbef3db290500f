#pragma once
// The program run as a script runs it, on archives it created itself: what the command tests
// of the analysis share.

#include "TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

struct ProgramRun {
    int code;
    QString out;
    QString err;
};

inline ProgramRun runProgram(const QStringList &args)
{
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(binDir() + QStringLiteral("/cronarca"), args);
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return {-1, QString(), QStringLiteral("the program did not end")};
    }
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// A new archive made by the program, in its own folder.
class ProgramArchive {
public:
    ProgramArchive()
    {
        path = dir.path() + QStringLiteral("/dati/TACHO.FDB");
        QFile pw(dir.path() + QStringLiteral("/pw"));
        if (pw.open(QIODevice::WriteOnly))
            pw.write("a-test-password");
        pw.close();
        const ProgramRun init = runProgram({"init", "--archive", path, "--admin-password-file", pw.fileName()});
        ok = init.code == 0;
        why = init.err;
    }
    ProgramRun run(const QStringList &args) const { return runProgram(QStringList{"--archive", path} + args); }

    QTemporaryDir dir;
    QString path;
    bool ok = false;
    QString why;
};
