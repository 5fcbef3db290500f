// Seats sharing a server archive: the files of four overlapping folders (every file in two or
// three of them) imported by four `cronarca import` programs at once, against one program
// importing the four folders one after the other; files stored per second of wall time. Needs
// the private server that scripts/bench starts (CRONARCA_TEST_SERVER, CRONARCA_TEST_SERVER_CONF);
// CRONARCA_SEAT_FILES sets the number of files (200).

#include "SeatFolders.h"

#include "archive/ServerCredentials.h"
#include "archive/db/Database.h"
#include "archive/db/DbError.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

QString program() { return QCoreApplication::applicationDirPath() + QStringLiteral("/cronarca"); }

bool finished(QProcess &p)
{
    if (!p.waitForFinished(1800000))
        p.kill();
    p.waitForFinished();
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        return true;
    std::fprintf(stderr, "bench_seats: %s\n", p.readAllStandardError().constData());
    return false;
}

// Imports the folders, one program per entry of `runs` (each entry a list of folders, all
// running at once), into a new archive; wall time in seconds, negative on failure.
double importTime(const QString &archive, const QString &workdir, const QString &password,
                  const std::vector<QStringList> &runs)
{
    QProcess init;
    init.start(program(), {QStringLiteral("--workdir"), workdir, QStringLiteral("--archive"), archive,
                           QStringLiteral("init"), QStringLiteral("--admin-password-file"), password});
    if (!finished(init))
        return -1;
    QElapsedTimer t;
    t.start();
    std::vector<std::unique_ptr<QProcess>> programs;
    for (const QStringList &folders : runs) {
        programs.push_back(std::make_unique<QProcess>());
        programs.back()->start(program(), QStringList{QStringLiteral("--workdir"), workdir, QStringLiteral("--archive"),
                                                      archive, QStringLiteral("import")} + folders);
    }
    bool ok = true;
    for (auto &p : programs)
        ok = finished(*p) && ok;
    return ok ? double(t.nsecsElapsed()) / 1e9 : -1;
}

void drop(const QString &archive, const ServerLogin &login)
{
    try {
        Database db;
        db.open(archive, login.user, login.password);
        db.drop();
    } catch (const DbError &) {
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString host = qEnvironmentVariable("CRONARCA_TEST_SERVER");
    const QString conf = qEnvironmentVariable("CRONARCA_TEST_SERVER_CONF");
    QString why;
    const auto login = conf.isEmpty() ? std::nullopt : ServerCredentials::readFile(conf, &why);
    if (host.isEmpty() || !login) {
        std::printf("bench_seats: no server (scripts/bench starts one) %s\n", qPrintable(why));
        return 0;
    }
    bool given = false;
    const int count = qEnvironmentVariableIntValue("CRONARCA_SEAT_FILES", &given);
    const int files = given && count > 0 ? count : 200;
    constexpr int Seats = 4;

    QTemporaryDir dir, config;
    // The programs read the server's credentials from their per-user settings folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    const QString credentials = config.path() + QStringLiteral("/Cronarca/cronarca-server.conf");
    QDir().mkpath(QFileInfo(credentials).absolutePath());
    QFile::copy(conf, credentials);
    QFile::setPermissions(credentials, QFile::ReadOwner | QFile::WriteOwner);
    const QString password = dir.path() + QStringLiteral("/pw");
    smallcard::write(password, "a-bench-password");
    const QStringList folders = seatfolders::write(dir.path() + QStringLiteral("/cartelle"), files, Seats);
    if (folders.size() != Seats) {
        std::printf("bench_seats: could not write the files\n");
        return 1;
    }

    int entries = 0; // as seatfolders::write lays them out
    for (int i = 0; i < files; ++i)
        entries += i % 3 == 0 ? 3 : 2;
    std::vector<QStringList> oneSeat{folders}, fourSeats;
    for (const QString &f : folders)
        fourSeats.push_back({f});
    struct Run {
        const char *what;
        std::vector<QStringList> runs;
        double seconds = -1;
    } runs[] = {{"1 seat", oneSeat}, {"4 seats", fourSeats}};
    for (Run &r : runs) {
        const QString tag = QString::fromLatin1(r.what).replace(u' ', u'_');
        QDir().mkpath(dir.path() + u'/' + tag);
        const QString archive = host + u':' + dir.path() + u'/' + tag + QStringLiteral("/TACHO.FDB");
        r.seconds = importTime(archive, dir.path() + u'/' + tag, password, r.runs);
        drop(archive, *login);
        if (r.seconds <= 0) {
            std::printf("bench_seats: %s failed\n", r.what);
            return 1;
        }
        std::printf("import_seats %s: %d files (%d in the folders) in %.2f s, %.1f files/s\n", r.what, files,
                    entries, r.seconds, files / r.seconds);
    }
    std::printf("import_seats 4 seats against 1 seat: %.2fx\n", runs[0].seconds / runs[1].seconds);
    return 0;
}
