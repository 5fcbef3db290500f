// `cronarca import`, `decode` and `verify` against unlucky and hostile input, run as the real
// program on a real embedded archive: a crash between the archive copy and the commit, a stop
// signal in the middle of an import, devices and FIFOs, long and strange file names.

#include "ArchiveBuilder.h"
#include "SmallCard.h"
#include "TestSupport.h"
#include "archive/Tdm.h"
#include "core/FileAccess.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The tests run the built cronarca program as a child process and judge it from outside, by exit
// code, output streams and the files left on disk. The fixture gives each test its own temporary
// folder, where SetUp runs `init`, so an archive exists before the test body begins. `run` chains
// `start` and `finish`; tests that must signal a running program or name another archive path
// drive the QProcess themselves. Import prints result lines that begin with a code and a tab, and
// the tests check these against the copies under BACKUP.
struct ProgramRun {
    int code;
    bool crashed;
    QString out;
    QString err;
};

// The child inherits the variables of the test process, and an entry of extra replaces an
// inherited one of the same name. The offscreen platform lets Qt start without a display.
QProcessEnvironment environment(const QStringList &extra)
{
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Only the first = separates key from value, so A=b=c sets A to b=c.
    for (const QString &kv : extra)
        env.insert(kv.section(u'=', 0, 0), kv.section(u'=', 1));
    return env;
}

// Call this once on a process that was started and not yet waited for: waitForFinished also
// returns false for one that failed to start or has already been seen to end, and the result would
// then read as a timeout.
ProgramRun finish(QProcess &p)
{
    if (!p.waitForFinished(120000)) {
        p.kill();
        // Waits for the killed child to be gone before its QProcess is destroyed.
        p.waitForFinished();
        // A hang is reported with crashed false, so it cannot pass for the crash that the fault
        // tests expect.
        return {-1, false, QString(), QStringLiteral("the program did not end")};
    }
    // An exit code means something only after a normal exit, so tests that expect a crash check
    // crashed and leave code alone.
    return {p.exitCode(), p.exitStatus() == QProcess::CrashExit, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// A program folder with an archive; copies go to its BACKUP folder.
class Installation : public ::testing::Test {
protected:
    // The password file must be written before `init` reads it. If the assertion fails, the test
    // body does not run, so tests can rely on an archive being there.
    void SetUp() override
    {
        archive = dir.path() + QStringLiteral("/dati/TACHO.FDB");
        // Just the path is set, the folder is not made. A later test puts a plain file here, which
        // works only while no such folder exists.
        backup = dir.path() + QStringLiteral("/BACKUP");
        files = dir.path() + QStringLiteral("/files");
        QDir().mkpath(files);
        smallcard::write(dir.path() + QStringLiteral("/pw"), "a-test-password");
        const ProgramRun init = run({QStringLiteral("init"), QStringLiteral("--admin-password-file"), dir.path() + QStringLiteral("/pw")});
        ASSERT_EQ(init.code, 0) << init.err.toStdString();
    }

    // Returns without waiting, so the caller can signal the program while it works; p must outlive
    // it. The two global options come first, then the subcommand with its own arguments.
    void start(QProcess &p, const QStringList &args, const QStringList &env = {}, const QString &cwd = {})
    {
        p.setProcessEnvironment(environment(env));
        if (!cwd.isEmpty())
            p.setWorkingDirectory(cwd);
        p.start(binDir() + QStringLiteral("/cronarca"),
                QStringList{QStringLiteral("--workdir"), dir.path(), QStringLiteral("--archive"), archive} + args);
    }

    // The program has ended when this returns, so the next run finds the embedded archive free.
    ProgramRun run(const QStringList &args, const QStringList &env = {}, const QString &cwd = {})
    {
        QProcess p;
        start(p, args, env, cwd);
        return finish(p);
    }

    // Returns the path of the written file. Files in one test get different seeds, because content
    // already in the archive would be answered with 100 instead of 202.
    QString card(const QString &name, int seed) { return smallcard::write(files + u'/' + name, smallcard::card(seed)); }

    QStringList backupEntries(QDir::Filters filters = QDir::Files) const
    {
        QStringList out;
        // Hidden entries and subfolders are included, so a comparison with an empty list also
        // catches leftovers that are not .DDD files. A missing BACKUP folder gives an empty list.
        QDirIterator it(backup, filters | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << it.next();
        return out;
    }

    // Dropping empty parts keeps the final newline from counting as a line.
    static QStringList lines(const QString &out) { return out.split(u'\n', Qt::SkipEmptyParts); }

    // Removed with its contents when the fixture is destroyed, after each test.
    QTemporaryDir dir;
    QString archive, backup, files;
};

// ---- a crash between the archive copy and the commit ----------------------------------

TEST_F(Installation, aCrashBeforeTheCommitLeavesNoCopyWithoutItsRecord)
{
    const QString c = card(QStringLiteral("C_20240315_0812.DDD"), 1);
    // The variable goes to this child alone, so the later runs of the test pass the same point
    // normally.
    const ProgramRun killed = run({QStringLiteral("import"), c}, {QStringLiteral("CRONARCA_FAULT_POINT=storage-before-commit")});
    // Checked first, because a normal exit would mean the fault point was not reached and the rest
    // would prove nothing.
    ASSERT_TRUE(killed.crashed) << killed.out.toStdString() << killed.err.toStdString();
    EXPECT_EQ(backupEntries().filter(QStringLiteral(".DDD")).size(), 1); // the copy was made, the record not committed

    // The next start settles it: the copy without its record goes.
    const ProgramRun next = run({QStringLiteral("import"), files + QStringLiteral("/none.DDD")});
    // The named file does not exist, so this run has nothing to import and ends with 1; the
    // disappearance of the copy can come only from its start.
    EXPECT_EQ(next.code, 1);
    EXPECT_EQ(backupEntries(), QStringList()) << backupEntries().join(u' ').toStdString();

    // Nothing was recorded either: the file imports as new, with one copy.
    const ProgramRun again = run({QStringLiteral("import"), c});
    EXPECT_EQ(again.code, 0) << again.err.toStdString();
    // A surviving record would show here as 100, already imported.
    EXPECT_TRUE(again.out.startsWith(QStringLiteral("202\t"))) << again.out.toStdString();
    EXPECT_EQ(backupEntries().size(), 1);
}

// ---- SIGTERM in the middle of an import ---------------------------------------------

TEST_F(Installation, sigtermStopsTheImportRollsBackTheFileAndPrintsTheSummary)
{
    // Enough files for the signal to arrive before the end; if the import is faster all the same,
    // the check on skipped fails with its own message.
    const int total = 150;
    for (int i = 0; i < total; ++i)
        card(QStringLiteral("s%1.DDD").arg(i, 3, 10, QChar(u'0')), 100 + i);
    QProcess p;
    start(p, {QStringLiteral("import"), files});
    // The loop below runs only in the Running state, so without this wait it could end at once,
    // while the process is still starting.
    ASSERT_TRUE(p.waitForStarted());
    // Once the first file is in the archive the import is well under way.
    QElapsedTimer t;
    t.start();
    // The copy appears before the commit, so the signal may hit the very first file. That is why
    // no check below asks for imported to be above 0.
    while (backupEntries().filter(QStringLiteral(".DDD")).isEmpty() && t.elapsed() < 120000 && p.state() == QProcess::Running)
        QThread::msleep(20);
    p.terminate();
    const ProgramRun r = finish(p);
    // A process killed by an unhandled SIGTERM counts as a crash, so this shows that the program
    // caught the signal and ended by itself.
    ASSERT_FALSE(r.crashed) << r.err.toStdString();
    EXPECT_EQ(r.code, 1);
    const QStringList l = lines(r.out);
    ASSERT_EQ(l.size(), total + 2) << r.out.toStdString(); // one per file, the stop, the total
    int imported = 0, skipped = 0;
    for (int i = 0; i < total; ++i) {
        // Each comparison adds 0 or 1. 202 is a stored file and 400 one left out because of the
        // stop: with 60 stored, 90 lines must carry 400.
        imported += l[i].startsWith(QStringLiteral("202\t"));
        skipped += l[i].startsWith(QStringLiteral("400\t"));
    }
    EXPECT_EQ(imported + skipped, total) << r.out.toStdString();
    EXPECT_GT(skipped, 0) << "the import ended before the signal";
    // Result lines fill indexes 0 to 149, so the stop message is at 150 and the summary at 151.
    EXPECT_EQ(l[total], QStringLiteral("*** OPERAZIONE TERMINATA DALL'UTENTE ***"));
    EXPECT_EQ(l[total + 1], QStringLiteral("Importati con successo: %1 di %2 files").arg(imported).arg(total));
    EXPECT_EQ(backupEntries().filter(QStringLiteral(".DDD")).size(), imported); // the interrupted file left nothing

    // The archive is sound: the rest imports, the stored ones are known.
    const ProgramRun rest = run({QStringLiteral("import"), files});
    EXPECT_EQ(rest.code, 0) << rest.err.toStdString();
    // If the first run stored 60, this one answers 100 for those 60 and stores the other 90, which
    // brings the copies to 150 with no duplicates.
    EXPECT_EQ(lines(rest.out).filter(QStringLiteral("100\t")).size(), imported);
    EXPECT_EQ(backupEntries().filter(QStringLiteral(".DDD")).size(), total);
}

// ---- each file's line as soon as the file is done -------------------------------------

TEST_F(Installation, eachResultLineIsOutBeforeTheNextFileIsDone)
{
    // Standard output is a pipe here. The third file kills the program before its commit: the
    // lines of the two files done before it must already be out.
    const QString stored = card(QStringLiteral("C_20240315_0812.DDD"), 1);
    // Stored beforehand so that the later run answers 100 for it.
    const ProgramRun first = run({QStringLiteral("import"), stored});
    ASSERT_EQ(first.code, 0) << first.err.toStdString();
    QByteArray truncated;
    smallcard::put16(truncated, 0x0002); // a card download whose first block runs past the end
    smallcard::put8(truncated, 0x00);
    // The block announces 0x4000, that is 16384 bytes, but 10 follow.
    smallcard::put16(truncated, 0x4000);
    truncated.append(10, '\x11');
    const QString invalid = smallcard::write(files + QStringLiteral("/C_truncated.DDD"), truncated);
    const QString killer = card(QStringLiteral("C_20240316_0812.DDD"), 2);

    // The order of the arguments matters. The known file and the invalid one must get past without
    // reaching the fault point, and the new one must come last to trigger it.
    const ProgramRun killed = run({QStringLiteral("import"), stored, invalid, killer},
                                  {QStringLiteral("CRONARCA_FAULT_POINT=storage-before-commit")});
    ASSERT_TRUE(killed.crashed) << killed.out.toStdString() << killed.err.toStdString();
    const QStringList l = lines(killed.out);
    // Output to a pipe is normally held in a buffer that a crash discards, so without a flush per
    // file fewer than two lines would arrive.
    ASSERT_EQ(l.size(), 2) << killed.out.toStdString();
    EXPECT_TRUE(l[0].startsWith(QStringLiteral("100\t"))) << l[0].toStdString();
    EXPECT_TRUE(l[1].startsWith(QStringLiteral("200\t"))) << l[1].toStdString();
}

// ---- things that are not regular files --------------------------------------------

TEST_F(Installation, devicesAndFifosAreRefusedBeforeAnythingIsRead)
{
    const QString fifo = files + QStringLiteral("/pipe.DDD");
    // Opening a FIFO for reading blocks until a writer appears, and none does here. A program that
    // opened it before checking its type would hang until finish gives up.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Import reports a refused file as a result line on standard output; decode and verify use
    // standard error. Verify ends with 2 where the others end with 1.
    struct Case {
        QStringList args;
        int code;
        const char *where; // "out" or "err"
    } cases[] = {
        {{QStringLiteral("decode"), QStringLiteral("/dev/zero")}, 1, "err"},
        {{QStringLiteral("decode"), fifo}, 1, "err"},
        {{QStringLiteral("verify"), QStringLiteral("/dev/zero")}, 2, "err"},
        {{QStringLiteral("verify"), fifo}, 2, "err"},
        {{QStringLiteral("import"), fifo}, 1, "out"},
        {{QStringLiteral("import"), QStringLiteral("/dev/zero")}, 1, "out"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const ProgramRun r = run(c.args);
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        // Only the named stream is searched, so the right message on the wrong stream fails.
        EXPECT_TRUE((QLatin1String(c.where) == u"out" ? r.out : r.err).contains(QStringLiteral("non è un file regolare")))
            << r.out.toStdString() << r.err.toStdString();
    }
    EXPECT_EQ(backupEntries(), QStringList());
}

TEST_F(Installation, hostilePasswordFilesAreRefusedBeforeAnythingIsCreated)
{
    const QString fifo = files + QStringLiteral("/pw.fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // 4097 is 4096 + 1, the smallest size over the limit of 4 KB.
    const QString large = smallcard::write(files + QStringLiteral("/pw.large"), QByteArray(4097, 'p'));
    // The fixture's archive already exists, so a path not yet used is needed to see that nothing
    // is created.
    const QString fresh = dir.path() + QStringLiteral("/nuovo.FDB");
    const struct {
        QString file;
        QString reason;
    } cases[] = {
        {fifo, QStringLiteral("non è un file regolare")},
        {QStringLiteral("/dev/zero"), QStringLiteral("non è un file regolare")},
        {files, QStringLiteral("non è un file regolare")},
        {large, QStringLiteral("il file supera 4 KB")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // `start` has already put the fixture's archive before the subcommand; this second
        // --archive names the new one.
        const ProgramRun r = run({QStringLiteral("init"), QStringLiteral("--archive"), fresh,
                                  QStringLiteral("--admin-password-file"), c.file});
        EXPECT_EQ(r.code, 2);
        // The comparison is exact, so further output on standard error fails too. Passing both
        // values in one arg call keeps a % in the path from being taken as a marker.
        EXPECT_EQ(r.err, QStringLiteral("cronarca init: impossibile leggere il file %1: %2\n").arg(c.file, c.reason));
        EXPECT_FALSE(QFile::exists(fresh));
    }
}

// ---- names: long, relative, with a newline ------------------------------------------

TEST_F(Installation, longRelativeAndStrangeNamesStayOneLineAndAreFoundAgain)
{
    QString deep = files;
    // Each turn adds 27 characters, so the folder path ends between 600 and 626 while each single
    // name stays far below the usual limit of 255 bytes.
    while (deep.size() < 600)
        deep += QStringLiteral("/cartella_con_un_nome_lungo");
    QDir().mkpath(deep);
    const QString longPath = smallcard::write(deep + QStringLiteral("/lungo.DDD"), smallcard::card(21));
    ASSERT_GT(longPath.size(), 600);
    const QString newline = card(QStringLiteral("due\nrighe.DDD"), 22);
    card(QStringLiteral("relativo.DDD"), 23);

    // A real newline in a name must be shown as a backslash and an n, otherwise one file would
    // take two output lines. The relative name is shown as a full path.
    struct Case {
        QString arg;
        QString shown; // as the line shows it
    } cases[] = {
        {longPath, longPath},
        {newline, files + QStringLiteral("/due\\nrighe.DDD")},
        {QStringLiteral("relativo.DDD"), files + QStringLiteral("/relativo.DDD")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shown.right(40).toStdString());
        // The working directory matters to the relative name alone, which is resolved against it.
        const ProgramRun first = run({QStringLiteral("import"), c.arg}, {}, files);
        EXPECT_EQ(first.out, QStringLiteral("202\t*** %1: Importato con successo (verifica firma fallita)\n"
                                            "Importati con successo: 1 di 1 files\n")
                                 .arg(c.shown));
        // The same argument must be recognised although the line shows it in another form.
        const ProgramRun second = run({QStringLiteral("import"), c.arg}, {}, files);
        EXPECT_TRUE(second.out.startsWith(QStringLiteral("100\t"))) << second.out.toStdString();
    }
}

// ---- unsafe archive entries, names that are not UTF-8 ---------------------------------

TEST_F(Installation, unsafeArchiveEntriesFailTheRunAndNamesThatAreNotUtf8KeepTheirBytes)
{
    const QString zip = files + QStringLiteral("/pack.zip");
    ASSERT_EQ(writeZip(zip, {{QStringLiteral("ok.DDD"), smallcard::card(51)},
                             {QStringLiteral("../fuori.DDD"), smallcard::card(52)},
                             {QStringLiteral("/tmp/assoluto.DDD"), smallcard::card(53)}}),
              QString());
    // ../ climbs out of the unpacking folder and an absolute path ignores it. Both are refused,
    // yet the good entry is still imported and only the exit code tells that something failed.
    const ProgramRun unpacked = run({QStringLiteral("import"), zip});
    EXPECT_EQ(unpacked.code, 1) << unpacked.out.toStdString();
    // The shown name is the zip's path, a slash and the entry's name as stored, hence the double
    // slash before tmp.
    EXPECT_EQ(lines(unpacked.out),
              (QStringList{QStringLiteral("202\t*** %1/ok.DDD: Importato con successo (verifica firma fallita)").arg(zip),
                           QStringLiteral("-1\t*** %1/../fuori.DDD: Non importato (errore generico) - percorso non sicuro: non estratto").arg(zip),
                           QStringLiteral("-1\t*** %1//tmp/assoluto.DDD: Non importato (errore generico) - percorso non sicuro: non estratto").arg(zip),
                           QStringLiteral("Importati con successo: 1 di 3 files"),
                           QStringLiteral("2 files non importati per errore generico")}));

    // "caff\xE8.DDD" in Latin-1, as an old Windows disk names it: shown and recorded escaped,
    // copied under exactly its bytes.
    const QString latin = files + QStringLiteral("/latin");
    QDir().mkpath(latin);
    // Built as bytes, because a lone 0xE8 is not valid UTF-8 and would not survive a trip through
    // an ordinary QString file name.
    const QByteArray name = QFile::encodeName(latin) + QByteArrayLiteral("/caff\xE8.DDD");
    const QByteArray content = smallcard::card(54);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
    ::close(fd);
    const ProgramRun imported = run({QStringLiteral("import"), latin});
    EXPECT_EQ(imported.code, 0) << imported.out.toStdString() << imported.err.toStdString();
    // Here \xE8 is four visible characters, not one byte.
    EXPECT_TRUE(imported.out.startsWith(QStringLiteral("202\t*** %1/caff\\xE8.DDD: ").arg(latin))) << imported.out.toStdString();
    QStringList copies;
    // backupEntries relies on QDirIterator, which cannot carry such a name, so the walk uses the
    // program's own helper.
    listFilesRecursively(backup, QStringLiteral(".DDD"), copies, nullptr);
    // The copy of ok.DDD from the zip is in BACKUP as well and has to be left out.
    const QStringList named = copies.filter(QStringLiteral("caff"));
    ASSERT_EQ(named.size(), 1) << copies.join(u' ').toStdString();
    EXPECT_TRUE(fileNameToBytes(named[0]).endsWith(QByteArrayLiteral("/caff\xE8.DDD"))) << named[0].toStdString();
    QFile copy;
    QString why;
    ASSERT_TRUE(openRegularFile(copy, named[0], why)) << why.toStdString();
    EXPECT_EQ(copy.readAll(), content);
    // Qt's own clean-up would miss names it cannot carry.
    removeFile(named[0]);
    removeFile(fileNameFromBytes(name));
}

// ---- the archive copy: its failure, its rights ----------------------------------------

TEST_F(Installation, aFailedArchiveCopySaysWhyAndCopiesAreForTheOwnerOnly)
{
    const QString c = card(QStringLiteral("a.DDD"), 31);
    // A plain file in the folder's place makes the copy fail for root too, whom missing write
    // permission would not stop.
    smallcard::write(backup, "a file where the archive folder should be");
    const ProgramRun failed = run({QStringLiteral("import"), c});
    EXPECT_EQ(failed.code, 1);
    const QStringList l = lines(failed.out);
    // The file's result, the count of successes and the count of copy failures.
    ASSERT_EQ(l.size(), 3) << failed.out.toStdString();
    EXPECT_TRUE(l[0].startsWith(QStringLiteral("300\t*** %1: Non importato (errore nella copia di archivio) - copia di backup non riuscita: ").arg(c)))
        << l[0].toStdString();
    // The text after the colon must be a concrete reason, not a placeholder for an unknown error
    // in Italian or English.
    EXPECT_FALSE(l[0].contains(QStringLiteral("sconosciuto")) || l[0].contains(QStringLiteral("Unknown")));
    EXPECT_EQ(l[2], QStringLiteral("1 files non importati per errore nella copia di archivio"));

    QFile::remove(backup);
    const ProgramRun stored = run({QStringLiteral("import"), c});
    EXPECT_EQ(stored.code, 0) << stored.out.toStdString();
    const auto mode = [](const QString &path) {
        struct stat st {};
        // A failed stat gives 0, which matches neither expected mode. The mask drops the file type
        // bits.
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_mode & 0777) : 0u;
    };
    // The walk lists what lies below BACKUP, so the folder itself is added by hand.
    const QStringList folders = backupEntries(QDir::Dirs) << backup;
    for (const QString &folder : folders)
        EXPECT_EQ(mode(folder), 0700u) << folder.toStdString();
    const QStringList copies = backupEntries();
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(mode(copies[0]), 0600u);
}

// ---- a second program through a link ------------------------------------------------

TEST_F(Installation, aSecondProgramThroughALinkIsToldTheArchiveIsInUse)
{
    const QString link = dir.path() + QStringLiteral("/link.FDB");
    ASSERT_TRUE(QFile::link(archive, link));
    Tdm holder;
    // Held open in the test process under its real path, while the child comes through the link. A
    // lock tied to the text of the path would not notice.
    holder.openArchive(archive);
    QProcess p;
    p.setProcessEnvironment(environment({}));
    // Started directly, because `start` passes the fixture's own archive path.
    p.start(binDir() + QStringLiteral("/cronarca"), {QStringLiteral("--workdir"), dir.path(), QStringLiteral("--archive"), link,
                                                   QStringLiteral("import"), card(QStringLiteral("b.DDD"), 41)});
    const ProgramRun r = finish(p);
    // Closed only after the child has ended; earlier, the archive could become free while the
    // child was still trying to open it.
    holder.DataModuleDestroy();
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("è già aperto da un altro programma"))) << r.err.toStdString();
}
} // namespace
