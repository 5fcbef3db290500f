/*
 * Gives archive tests a fresh database per archive, either as a local file or through a test
 * server named by environment variables. Creating a server archive first takes the cached probe
 * result, then installs the credentials file, and only then creates the database. The archive
 * object owns the temporary folder, so the database lives as long as the last shared pointer to
 * it.
 */
#include "ArchiveFixture.h"

#include "archive/ArchiveCreator.h"
#include "archive/db/Database.h"
#include "archive/db/DbError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

std::string modeName(const ::testing::TestParamInfo<ArchiveMode> &info)
{
    return info.param == ArchiveMode::Embedded ? "Embedded" : "Server";
}

std::optional<TestServer> testServer(QString *why)
{
    static std::optional<TestServer> cached;
    // Kept with the cached result, so later calls report the same reason without probing again;
    // changes to the environment after the first call have no effect.
    static QString reason;
    static bool probed = false;
    if (!probed) {
        probed = true;
        TestServer s;
        s.host = qEnvironmentVariable("CRONARCA_TEST_SERVER");
        s.confPath = qEnvironmentVariable("CRONARCA_TEST_SERVER_CONF");
        QString error;
        std::optional<ServerLogin> login;
        if (s.host.isEmpty() || s.confPath.isEmpty())
            reason = QStringLiteral("CRONARCA_TEST_SERVER / CRONARCA_TEST_SERVER_CONF not set (scripts/test sets them)");
        else if (!(login = ServerCredentials::readFile(s.confPath, &error)))
            reason = QStringLiteral("credentials file unusable: %1").arg(error.isEmpty() ? s.confPath : error);
        else {
            s.login = *login;
            // Reachable when a connection to a name that does not exist is refused by the server
            // itself rather than by the network.
            try {
                Database probe;
                probe.open(s.host + QStringLiteral(":/nonexistent/cronarca-probe.fdb"), s.login.user, s.login.password);
                cached = s;
            } catch (const DbError &e) {
                // Any other error code counts as an answer from the server, so a rejected login
                // also passes here and only shows up when an archive is created.
                if (e.hasCode(335544721)) // network error
                    reason = e.message();
                else
                    cached = s;
            }
        }
    }
    if (why)
        *why = reason;
    return cached;
}

void installServerConfig(const TestServer &server)
{
    static QTemporaryDir config;
    // Must be set before configPath() is asked, or the path would point into the user's real
    // settings.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    const QString path = ServerCredentials::configPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QFile::copy does not overwrite, so a second call would otherwise keep the earlier file.
    QFile::remove(path);
    QFile::copy(server.confPath, path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

std::shared_ptr<TestArchive> TestArchive::create(ArchiveMode mode)
{
    auto a = std::make_shared<TestArchive>();
    a->mode = mode;
    const QString file = a->m_dir.path() + QStringLiteral("/TACHO.FDB");
    if (mode == ArchiveMode::Server) {
        const auto server = testServer(nullptr);
        if (!server)
            throw DbError(QStringLiteral("no test server"));
        installServerConfig(*server);
        a->name = server->host + u':' + file;
        a->user = server->login.user;
        a->password = server->login.password;
    } else {
        a->name = file;
    }
    // If this throws, the destructor still runs and tries to drop whatever was created.
    ArchiveCreator::create(a->name, a->user, a->password);
    return a;
}

TestArchive::~TestArchive()
{
    // The drop runs before m_dir is destroyed and removes the folder; a DbError must not leave a
    // destructor.
    try {
        Database db;
        db.open(name, user, password);
        db.drop();
    } catch (const DbError &) {
    }
}
