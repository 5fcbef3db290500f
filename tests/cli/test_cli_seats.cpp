// Seats sharing a server archive: four `cronarca import` programs import overlapping folders
// into one archive at the same time. Every file is stored exactly once, none fails (a file
// another seat stored meanwhile is "already imported"), and the archive holds what one import
// of all the folders leaves; a seat deleting the refused files' rows while another imports
// leaves every stored file stored. Needs the test server of scripts/test; CRONARCA_SEAT_FILES
// sets the number of files of the import test (200 by default).

#include "ArchiveFixture.h"
#include "SeatFolders.h"
#include "TestSupport.h"
#include "archive/db/Database.h"
#include "archive/db/DbError.h"
#include "archive/db/Statement.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>

namespace {

// Several programs import into one server database at once, and the result is compared with that
// of a single program importing the same folders into a second database. SetUp gives the programs
// a private settings folder with the server's credentials, newArchive makes a database through
// `init` and notes it in `created`, and TearDown drops what was noted. The printed result lines
// are checked first, then the download tables, then the row count of every table. A tag names the
// working folder of an archive, so programs sharing an archive use the same tag.
struct ProgramRun {
    int code = -1;
    QString out, err;
};

class SharedArchive : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must stay first: the next line uses the server's description without checking that there
        // is one.
        SKIP_OR_FAIL_WITHOUT_SERVER(ArchiveMode::Server);
        server = *testServer(nullptr);
        env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The programs read the server's credentials from their per-user settings folder.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        const QString conf = config.path() + QStringLiteral("/Cronarca/cronarca-server.conf");
        // QFile::copy does not create missing folders, so this comes before it.
        QDir().mkpath(QFileInfo(conf).absolutePath());
        ASSERT_TRUE(QFile::copy(server.confPath, conf));
        // The copy takes over the permissions of its source; these limit the file with the login
        // to its owner.
        QFile::setPermissions(conf, QFile::ReadOwner | QFile::WriteOwner);
        smallcard::write(dir.path() + QStringLiteral("/pw"), "a-test-password");
    }

    void TearDown() override
    {
        // Errors are caught per archive, so one that cannot be opened does not keep the others
        // from being dropped.
        for (const QString &name : created) {
            try {
                Database db;
                db.open(name, server.login.user, server.login.password);
                db.drop();
            } catch (const DbError &) {
            }
        }
    }

    // A new archive on the server, made by `cronarca init`, with its program folder.
    QString newArchive(const QString &tag)
    {
        QDir().mkpath(dir.path() + u'/' + tag);
        // A server archive is named host:path, such as localhost:/tmp/x/condiviso/TACHO.FDB for
        // the tag condiviso.
        const QString name = server.host + u':' + dir.path() + u'/' + tag + QStringLiteral("/TACHO.FDB");
        const ProgramRun r = run(tag, {QStringLiteral("init"), QStringLiteral("--admin-password-file"),
                                       dir.path() + QStringLiteral("/pw")}, name);
        // An ASSERT needs a function returning void, so the failure is only recorded here and the
        // test looks at HasFailure before going on. The name is noted in either case, so a
        // half-made archive is dropped too.
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        created << name;
        return name;
    }

    // Returns at once, which lets several programs run side by side; p must live until `finish`
    // has read it.
    void start(QProcess &p, const QString &tag, const QStringList &args, const QString &archive)
    {
        p.setProcessEnvironment(env);
        p.start(binDir() + QStringLiteral("/cronarca"), QStringList{QStringLiteral("--workdir"), dir.path() + u'/' + tag,
                                                                   QStringLiteral("--archive"), archive} + args);
    }

    static ProgramRun finish(QProcess &p)
    {
        if (!p.waitForFinished(600000))
            p.kill();
        // After a kill this waits for the child to be gone; after a normal end it returns
        // immediately.
        p.waitForFinished();
        // A crash or a kill gives -1, which fails the checks for 0.
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    ProgramRun run(const QString &tag, const QStringList &args, const QString &archive)
    {
        QProcess p;
        start(p, tag, args, archive);
        return finish(p);
    }

    // Rows of every table of the archive (the analysis work tables, private to a connection, aside).
    std::map<QString, int64_t> rowCounts(const QString &archive)
    {
        Database db;
        db.open(archive, server.login.user, server.login.password);
        QStringList tables;
        // The conditions leave out system tables, views and temporary tables; COALESCE treats a
        // null flag as 0. TRIM removes the padding of the fixed-length names.
        Statement list(db.transaction(), QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
                                                        "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL "
                                                        "AND COALESCE(RDB$RELATION_TYPE, 0) = 0"));
        list.execute();
        while (list.next())
            tables << list.asText(0);
        std::map<QString, int64_t> counts;
        for (const QString &t : tables) {
            // A table name cannot be a query parameter, so it is put into the text. Unquoted, it
            // has to be an ordinary upper-case name.
            Statement q(db.transaction(), QStringLiteral("SELECT COUNT(*) FROM %1").arg(t));
            q.execute();
            // COUNT without GROUP BY yields exactly one row, even for an empty table.
            q.next();
            counts[t] = q.asInt64(0);
        }
        return counts;
    }

    // The rows of a query as "a|b" lines.
    static std::string rows(Database &db, const QString &sql)
    {
        // A query without rows gives an empty string, which the check for duplicates relies on.
        QStringList out;
        Statement q(db.transaction(), sql);
        q.execute();
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.columnCount(); ++i)
                cells << q.asText(i).trimmed();
            out << cells.join(u'|');
        }
        return out.join(u'\n').toStdString();
    }

    QTemporaryDir dir, config;
    TestServer server;
    QProcessEnvironment env;
    QStringList created;
};

int fileCount()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("CRONARCA_SEAT_FILES", &ok);
    // A missing, non-numeric, zero or negative value falls back to 200.
    return ok && n > 0 ? n : 200;
}

TEST_F(SharedArchive, fourSeatsImportingOverlappingFoldersStoreEveryFileOnce)
{
    const int count = fileCount();
    const int seats = 4;
    const QStringList folders = seatfolders::write(dir.path() + QStringLiteral("/cartelle"), count, seats);
    ASSERT_EQ(folders.size(), seats);
    const QString shared = newArchive(QStringLiteral("condiviso"));
    const QString single = newArchive(QStringLiteral("sequenziale"));
    // Stops here if either `init` failed, since newArchive cannot end the test itself.
    ASSERT_FALSE(HasFailure());

    // QProcess can be neither copied nor moved, so the vector holds pointers.
    std::vector<std::unique_ptr<QProcess>> programs;
    for (const QString &folder : folders) {
        programs.push_back(std::make_unique<QProcess>());
        // All seats are started before the first is waited for; waiting inside this loop would
        // make them run one after the other.
        start(*programs.back(), QStringLiteral("condiviso"), {QStringLiteral("import"), folder}, shared);
    }
    int storedLines = 0, alreadyLines = 0, entries = 0;
    for (size_t s = 0; s < programs.size(); ++s) {
        const ProgramRun r = finish(*programs[s]);
        EXPECT_EQ(r.code, 0) << "seat " << s + 1 << ": " << r.err.toStdString();
        for (const QString &line : r.out.split(u'\n', Qt::SkipEmptyParts)) {
            if (!line.contains(u'\t'))
                continue; // the counts
            // Counts a file once per seat that saw it, so with overlapping folders the sum exceeds
            // count.
            ++entries;
            const QString code = line.section(u'\t', 0, 0);
            if (code == u"202")
                ++storedLines;
            else if (code == u"100")
                ++alreadyLines;
            else
                ADD_FAILURE() << "seat " << s + 1 << ": " << line.toStdString();
        }
    }
    EXPECT_EQ(storedLines, count);
    // If 200 files appear as 320 entries, 200 lines must say 202 and the other 120 must say 100.
    EXPECT_EQ(alreadyLines, entries - count);

    {
        Database db;
        db.open(shared, server.login.user, server.login.password);
        // One download record per file, stored (with the failed signature check of files
        // without certificates), and one mark of it.
        EXPECT_EQ(rows(db, "SELECT FILE_HASH, COUNT(*) FROM DOWNLOAD_INFO GROUP BY FILE_HASH HAVING COUNT(*) <> 1"),
                  "");
        // Equal distinct and total counts exclude duplicates, and equal minimum and maximum mean
        // that all records have state 201: 200 files give 200|200|201|201.
        EXPECT_EQ(rows(db, "SELECT COUNT(DISTINCT FILE_HASH), COUNT(*), MIN(DOWNLOAD_STATE), MAX(DOWNLOAD_STATE) "
                           "FROM DOWNLOAD_INFO"),
                  QStringLiteral("%1|%1|201|201").arg(count).toStdString());
        // The join ignores marks without a download record, while a missing or doubled mark
        // changes the count.
        EXPECT_EQ(rows(db, "SELECT COUNT(*) FROM DOWNLOAD_STORED S JOIN DOWNLOAD_INFO I "
                           "ON I.DOWNLOAD_INFO_ID = S.DOWNLOAD_INFO_ID"),
                  std::to_string(count));
    }

    // The same folders, one after the other, by one program.
    const ProgramRun one = run(QStringLiteral("sequenziale"), QStringList{QStringLiteral("import")} + folders, single);
    EXPECT_EQ(one.code, 0) << one.err.toStdString();
    const auto expected = rowCounts(single);
    ASSERT_EQ(expected.at(QStringLiteral("DOWNLOAD_INFO")), count);
    // Without activity rows the comparison below could pass on empty tables.
    EXPECT_GT(expected.at(QStringLiteral("VEHICLE_ACT")), 0);
    EXPECT_GT(expected.at(QStringLiteral("DRIVER_ACT")), 0);
    const auto got = rowCounts(shared);
    // Row counts are compared, not contents. A table absent from the shared archive counts as -1,
    // which no real count equals.
    for (const auto &[table, n] : expected)
        EXPECT_EQ(got.count(table) ? got.at(table) : -1, n) << table.toStdString();
}

// Refused files' rows deleted by one seat while another imports: the deletion never takes a
// stored file's row or its marks (one stored with a failed signature check included), so the
// files stay "already imported" for every seat; the refused rows go.
TEST_F(SharedArchive, deletingRefusedRowsWhileAnotherSeatImportsKeepsEveryStoredFile)
{
    const int files = 30;
    const QString first = dir.path() + QStringLiteral("/primi"), second = dir.path() + QStringLiteral("/secondi");
    QDir().mkpath(first);
    QDir().mkpath(second);
    for (int i = 0; i < files; ++i) {
        // Small cards without certificates: stored with a failed signature check (201). Cut
        // short: refused as invalid (200).
        for (const auto &[folder, seed] : {std::pair{first, i}, std::pair{second, 1000 + i}}) {
            const QByteArray card = smallcard::card(seed, QByteArrayLiteral("VERDI"));
            ASSERT_FALSE(smallcard::write(folder + QStringLiteral("/carta_%1.DDD").arg(seed), card).isEmpty());
            ASSERT_FALSE(smallcard::write(folder + QStringLiteral("/rotta_%1.DDD").arg(seed), card.left(card.size() - 7)).isEmpty());
        }
    }
    const QString shared = newArchive(QStringLiteral("storico"));
    ASSERT_FALSE(HasFailure());
    // The lines of an import by their codes.
    const auto codesOf = [](const ProgramRun &r) {
        QMap<QString, int> codes;
        for (const QString &line : r.out.split(u'\n', Qt::SkipEmptyParts))
            if (line.contains(u'\t'))
                ++codes[line.section(u'\t', 0, 0)];
        return codes;
    };
    const ProgramRun before = run(QStringLiteral("storico"), {QStringLiteral("import"), first}, shared);
    ASSERT_EQ(before.code, 1) << before.err.toStdString(); // the cut files fail
    ASSERT_EQ(codesOf(before).value(QStringLiteral("202")), files);
    ASSERT_EQ(codesOf(before).value(QStringLiteral("200")), files);

    // One seat imports the first folder again and the second; the other deletes the refused
    // rows, again and again, meanwhile.
    QProcess importing;
    start(importing, QStringLiteral("storico"), {QStringLiteral("import"), first, second}, shared);
    int deletions = 0;
    do {
        const ProgramRun r = run(QStringLiteral("storico"), {QStringLiteral("history"), QStringLiteral("--delete-refused")}, shared);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("Eliminati "))) << r.out.toStdString();
        ++deletions;
    } while (!importing.waitForFinished(0) && importing.state() != QProcess::NotRunning);
    const ProgramRun again = finish(importing);
    EXPECT_EQ(again.code, 1) << again.err.toStdString();
    const auto codes = codesOf(again);
    EXPECT_EQ(codes.value(QStringLiteral("100")), files) << "the first folder's cards are in the archive already";
    EXPECT_EQ(codes.value(QStringLiteral("202")), files);
    EXPECT_EQ(codes.value(QStringLiteral("200")), 2 * files);
    std::printf("deletions while importing: %d\n", deletions);

    // Every stored file keeps its row and its mark; the last deletion ran after the import.
    const ProgramRun last = run(QStringLiteral("storico"), {QStringLiteral("history"), QStringLiteral("--delete-refused")}, shared);
    ASSERT_EQ(last.code, 0) << last.err.toStdString();
    {
        Database db;
        db.open(shared, server.login.user, server.login.password);
        EXPECT_EQ(rows(db, "SELECT DOWNLOAD_STATE, COUNT(*) FROM DOWNLOAD_INFO GROUP BY DOWNLOAD_STATE"),
                  QStringLiteral("201|%1").arg(2 * files).toStdString());
        EXPECT_EQ(rows(db, "SELECT COUNT(*) FROM DOWNLOAD_STORED S JOIN DOWNLOAD_INFO I ON I.DOWNLOAD_INFO_ID = S.DOWNLOAD_INFO_ID"),
                  std::to_string(2 * files));
        EXPECT_EQ(rows(db, "SELECT COUNT(*) FROM DOWNLOAD_STORED"), std::to_string(2 * files));
    }
    // And they are still refused as imported already, by any seat.
    const ProgramRun third = run(QStringLiteral("storico"), {QStringLiteral("import"), first, second}, shared);
    EXPECT_EQ(codesOf(third).value(QStringLiteral("100")), 2 * files) << third.out.toStdString();
}

} // namespace
