#pragma once
// Fresh archives for the archive tests, embedded or on the test server.

#include "archive/ServerCredentials.h"

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>

enum class ArchiveMode { Embedded, Server };

std::string modeName(const ::testing::TestParamInfo<ArchiveMode> &info);

struct TestServer {
    QString host;     // "127.0.0.1" or "127.0.0.1/PORT"
    QString confPath; // owner-only file with user= and password=
    ServerLogin login;
};

// The server of scripts/test, when configured and reachable; otherwise nullopt with the reason.
std::optional<TestServer> testServer(QString *why);

// Without the server: skip, except under CI (CI=true), where it fails.
#define SKIP_OR_FAIL_WITHOUT_SERVER(mode)                                                  \
    do {                                                                                   \
        if ((mode) == ArchiveMode::Server) {                                               \
            QString why_;                                                                  \
            if (!testServer(&why_)) {                                                      \
                if (qEnvironmentVariable("CI") == u"true")                                 \
                    FAIL() << "test server required under CI: " << why_.toStdString();     \
                GTEST_SKIP() << "test server unreachable: " << why_.toStdString();         \
            }                                                                              \
        }                                                                                  \
    } while (0)

// Points the per-user settings of this process (QStandardPaths) at a private folder holding the
// test server's credentials file, as the program expects it.
void installServerConfig(const TestServer &server);

class TestArchive {
public:
    // A new archive with the complete schema; throws DbError.
    static std::shared_ptr<TestArchive> create(ArchiveMode mode);
    ~TestArchive();

    ArchiveMode mode;
    QString name; // as given to the program (path, or host:path)
    QString user, password;
    QString folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// Base of a test suite run in both modes on one fresh archive per suite and mode.
template <class Suite>
class ArchiveSuite : public ::testing::TestWithParam<ArchiveMode> {
protected:
    static void TearDownTestSuite() { archives().clear(); }
    // The suite's archive for the current mode, created on first use; prepare runs once on it.
    template <class Prepare>
    static std::shared_ptr<TestArchive> suiteArchive(ArchiveMode mode, Prepare prepare)
    {
        auto &a = archives()[mode];
        if (!a) {
            a = TestArchive::create(mode);
            prepare(*a);
        }
        return a;
    }

private:
    static std::map<ArchiveMode, std::shared_ptr<TestArchive>> &archives()
    {
        static std::map<ArchiveMode, std::shared_ptr<TestArchive>> a;
        return a;
    }
};
