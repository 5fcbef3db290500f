// The import commands end to end: real download files, the real pipeline, a fresh archive.

#include "ArchiveBuilder.h"
#include "import/ImportCommands.h"
#include "core/Interaction.h"
#include "core/Progress.h"
#include "core/AppPaths.h"
#include "core/UserSettings.h"
#include "RarBuilder.h"
#include "StorageFixture.h"
#include "import/TachoImporter.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {
QString sample(const char *rel) { return samplesDir() + QStringLiteral("/") + QLatin1String(rel); }

// Tests import copies, so the samples folder stays as it is whatever a command does with its
// files. An old target is removed first because QFile::copy does not overwrite. A read-only sample
// can give a read-only copy, so the owner's write right is set at the end.
QString copyTo(const QString &from, const QString &to)
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    QFile::remove(to);
    EXPECT_TRUE(QFile::copy(from, to)) << to.toStdString();
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
    return to;
}

void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Takes the place of the summary window. The counter covers the whole test, while the lines are
// those of the latest summary only; the first argument is ignored.
struct RecordingSummary : ImportSummaryView {
    void showSummary(const QString &, const std::vector<SummaryLine> &l) override
    {
        ++shown;
        lines.clear();
        for (const auto &x : l)
            lines << x.text;
    }
    int shown = 0;
    QStringList lines;
};

// Runs the import commands against the storage fixture's archive, with recorders in place of the
// dialogs, the summary and the progress window. A test puts files in its own temporary folder,
// queues the answers a user would give, calls a command and then compares the ImportRun it
// returns, the recorded windows, and the rows and copies in the archive. In an ImportRun, files
// and outcomes belong together by index. GoogleTest builds a new fixture for each test, so logs
// and counters start empty.
class ImportPipelineTest : public StorageTest {
protected:
    void SetUp() override
    {
        StorageTest::SetUp();
        setUserInteraction(&ui);
        setImportSummaryView(&summary);
        setProgressSink(&progress);
    }
    // The global hooks point at members of this fixture, so they are cleared before those members
    // are destroyed.
    void TearDown() override
    {
        setProgressSink(nullptr);
        setImportSummaryView(nullptr);
        setUserInteraction(nullptr);
    }
    std::vector<int> codes(const ImportRun &run)
    {
        std::vector<int> c;
        for (const auto &o : run.outcomes)
            c.push_back(o.code);
        return c;
    }
    QTemporaryDir work;
    ScriptedInteraction ui;
    RecordingSummary summary;
    RecordingProgressSink progress;
    ImportCommands cmd{tachoFileImporter()};
};
} // namespace

TEST_F(ImportPipelineTest, oneFileTellsItsOutcomeAndASecondImportIsRefused)
{
    SKIP_WITHOUT_SAMPLES();
    const QString f = copyTo(sample("cards/anon_card_000.DDD"), work.path() + QStringLiteral("/a.DDD"));
    ImportRun run = cmd.caricaFiles({f});
    EXPECT_EQ(codes(run), std::vector<int>{TACHO_SIGNATURE_FAILURE1});
    // A single file is told by a message of its own; the summary window is for an import of
    // several files, as the second run below shows.
    EXPECT_EQ(summary.shown, 0);
    // Stored, but its signature did not hold: a warning, not a piece of news.
    EXPECT_EQ(ui.texts(ScriptedInteraction::Kind::Warning),
              QStringList{QStringLiteral("Importazione del file %1: terminata con successo (verifica firma fallita)").arg(f)});
    EXPECT_TRUE(ui.texts(ScriptedInteraction::Kind::Information).isEmpty());
    EXPECT_EQ(progress.events.first(), QStringLiteral("start Importazione||"));
    EXPECT_TRUE(progress.events.contains(QStringLiteral("title Analisi file")));
    EXPECT_TRUE(progress.events.contains(QStringLiteral("file ") + f));
    EXPECT_EQ(db().count(QStringLiteral("DOWNLOAD_INFO")), 1);

    const QString other = copyTo(sample("cards/anon_card_001.DDD"), work.path() + QStringLiteral("/b.DDD"));
    run = cmd.caricaFiles({f, other});
    EXPECT_EQ(codes(run), (std::vector<int>{TACHO_HAS_IMPORTED, TACHO_SIGNATURE_FAILURE1}));
    ASSERT_EQ(summary.shown, 1);
    // The file refused as already known is only counted, while the stored one is also named on a
    // line of its own, with its failed signature check.
    EXPECT_EQ(summary.lines, (QStringList{QStringLiteral("Importati con successo: 1 di 2 files"), QString(),
                                          QStringLiteral("   1 files erano già stati importati "), QString(),
                                          QStringLiteral("*** ") + other +
                                              QStringLiteral(": Importato con successo (verifica firma fallita)")}));
    EXPECT_EQ(db().count(QStringLiteral("DOWNLOAD_INFO")), 2); // the refused duplicate writes no record
}

// Each import's file choice starts in the folder of the last one, not in the program's folder.
TEST_F(ImportPipelineTest, fileChoiceStartsWhereTheLastImportWasChosen)
{
    SKIP_WITHOUT_SAMPLES();
    QTemporaryDir home;
    enableUserSettings(home.filePath(QStringLiteral("finestre.ini")));
    const QString f = copyTo(sample("cards/anon_card_004.DDD"), work.path() + QStringLiteral("/d.DDD"));
    // Later entries overwrite earlier ones, so the result is the starting folder of the latest
    // choice of that kind, or empty when there was none.
    const auto startedIn = [&](ScriptedInteraction::Kind kind) {
        QString dir;
        for (const auto &e : ui.log())
            if (e.kind == kind)
                dir = e.dir;
        return dir;
    };
    ui.queueFiles({f});
    cmd.actCaricaDaFileExecute();
    EXPECT_NE(startedIn(ScriptedInteraction::Kind::OpenFiles), workdir());
    cmd.actCaricaDaFileExecute(); // cancelled
    EXPECT_EQ(startedIn(ScriptedInteraction::Kind::OpenFiles), QFileInfo(work.path()).absoluteFilePath());
    cmd.actCaricaDaCartellaExecute(); // the folder choice too
    EXPECT_EQ(startedIn(ScriptedInteraction::Kind::Folder), QFileInfo(work.path()).absoluteFilePath());
    disableUserSettings();
}

// The files of one import share one progress window: it opens once, its bar counts the
// files, each file names itself in it, and its steps are told in Italian.
TEST_F(ImportPipelineTest, oneProgressWindowForTheWholeImport)
{
    SKIP_WITHOUT_SAMPLES();
    const QString a = copyTo(sample("cards/anon_card_002.DDD"), work.path() + QStringLiteral("/c.DDD"));
    const QString b = copyTo(sample("vu/anon_vu_001.DDD"), work.path() + QStringLiteral("/v.DDD"));
    progress.events.clear();
    const ImportRun run = cmd.caricaFiles({a, b});
    EXPECT_EQ(run.imported, 2);
    EXPECT_EQ(progress.events.filter(QRegularExpression(QStringLiteral("^start "))), QStringList{QStringLiteral("start Importazione||")});
    EXPECT_EQ(progress.events.filter(QRegularExpression(QStringLiteral("^stop$"))).size(), 1);
    EXPECT_EQ(progress.events.last(), QStringLiteral("stop"));
    EXPECT_TRUE(progress.events.contains(QStringLiteral("limits 0 2")));
    EXPECT_EQ(progress.position, 2);
    EXPECT_TRUE(progress.events.contains(QStringLiteral("file ") + a));
    EXPECT_TRUE(progress.events.contains(QStringLiteral("file ") + b));
    EXPECT_TRUE(progress.events.contains(QStringLiteral("title Importazione 2/2")));
    for (const char *step : {"info Condizioni particolari", "info Attività del conducente", "info Attività dei lettori"})
        EXPECT_TRUE(progress.events.contains(QString::fromUtf8(step))) << step;
    for (const QString &e : progress.events)
        EXPECT_FALSE(e.contains(QLatin1String("EF_")) || e.contains(QLatin1String("Vehicle "))) << e.toStdString();
}

TEST_F(ImportPipelineTest, zipAndRarArchivesImportTheirFilesAfterTheLooseOne)
{
    SKIP_WITHOUT_SAMPLES();
    const QByteArray c0 = readWholeFile(sample("cards/anon_card_000.DDD"));
    const QByteArray c1 = readWholeFile(sample("cards/anon_card_001.DDD"));
    const QByteArray v0 = readWholeFile(sample("vu/anon_vu_000.DDD"));
    const QString zip = work.path() + QStringLiteral("/in.zip");
    ASSERT_EQ(writeZip(zip, {{QStringLiteral("c0.DDD"), c0},
                             {QStringLiteral("sub/c1.DDD"), c1},
                             {QStringLiteral("../../slip.DDD"), c1},
                             {QStringLiteral("v0.DDD"), v0}}),
              QString());
    const QString loose = copyTo(sample("cards/anon_card_002.DDD"), work.path() + QStringLiteral("/loose.DDD"));
    ImportRun run = cmd.caricaFiles({zip, loose});
    // The entry that would land outside the work folder is a failed item of its own.
    ASSERT_EQ(run.files.size(), 5);
    EXPECT_EQ(run.files.first(), loose);
    const std::vector<int> got = codes(run);
    // Four items are stored; the entry with ../../ is the fifth. It carries the same bytes as
    // sub/c1.DDD, so it is its path and not its content that keeps it out.
    EXPECT_EQ(std::count(got.begin(), got.end(), TACHO_SIGNATURE_FAILURE1), 4);
    EXPECT_EQ(run.generic, 1);
    EXPECT_FALSE(QFile::exists(QDir::tempPath() + QStringLiteral("/slip.DDD")));
    EXPECT_EQ(db().count(QStringLiteral("DOWNLOAD_INFO")), 4);

    db().wipe();
    for (int version : {4, 5}) {
        // Each RAR version starts on empty tables, so the one vehicle counted below has to come
        // from this archive.
        db().wipe();
        const QString rar = work.path() + QStringLiteral("/in%1.rar").arg(version);
        const RarMembers members = {{QStringLiteral("c0.DDD"), c0}, {QStringLiteral("v0.DDD"), v0}};
        ASSERT_TRUE(version == 4 ? writeRar4(rar, members) : writeRar5(rar, members));
        run = cmd.caricaFiles({rar});
        EXPECT_EQ(codes(run), std::vector<int>(2, TACHO_SIGNATURE_FAILURE1)) << version;
        EXPECT_EQ(db().count(QStringLiteral("VEHICLES")), 1) << version;
    }
}

TEST_F(ImportPipelineTest, stoppingDuringFileTwoOfFiveLeavesTheRestUntouched)
{
    SKIP_WITHOUT_SAMPLES();
    QStringList files;
    // Files 0 to 2 hold the same card under different names. File 1 is expected to be stored like
    // file 0 and not refused as known, so equal content alone does not make a duplicate.
    for (int i = 0; i < 5; ++i)
        files << copyTo(sample(i < 3 ? "cards/anon_card_000.DDD" : "cards/anon_card_001.DDD"),
                        work.path() + QStringLiteral("/s%1.DDD").arg(i));
    progress.stopAfterPolls(2); // each file polls once as it ends: the second file asks to stop
    ImportRun run = cmd.caricaFiles(files);
    // The stop takes effect between files: the second one is still stored whole, and the remaining
    // three are reported as skipped instead of dropping out of the run.
    EXPECT_EQ(codes(run), (std::vector<int>{TACHO_SIGNATURE_FAILURE1, TACHO_SIGNATURE_FAILURE1, TACHO_FILE_SKIPPED,
                                           TACHO_FILE_SKIPPED, TACHO_FILE_SKIPPED}));
    ASSERT_EQ(summary.shown, 1);
    EXPECT_EQ(summary.lines.first(), QStringLiteral("*** OPERAZIONE TERMINATA DALL'UTENTE ***"));
    EXPECT_EQ(summary.lines.last(),
              QStringLiteral("*** ") + files[4] + QStringLiteral(": Non importato (operazione annullata dall'utente)"));
}

TEST_F(ImportPipelineTest, folderTreeAndFilesThatAreNoDownloads)
{
    SKIP_WITHOUT_SAMPLES();
    copyTo(sample("cards/anon_card_000.DDD"), work.path() + QStringLiteral("/tree/x/a.ddd"));
    copyTo(sample("vu/anon_vu_001.DDD"), work.path() + QStringLiteral("/tree/y/z/b.DDD"));
    ASSERT_EQ(writeZip(work.path() + QStringLiteral("/tree/c.zip"), {{QStringLiteral("c.DDD"), QByteArray("x")}}), QString());
    writeFile(work.path() + QStringLiteral("/tree/y/x.DDD"), "this is a text file, not a download\n");
    ImportRun run = cmd.caricaCartella(work.path() + QStringLiteral("/tree"));
    // The tree holds four files and three are taken: the two downloads, found at different depths
    // and with the ending in either letter case, and the text file that is named like a download.
    // The zip is left aside.
    ASSERT_EQ(run.files.size(), 3);
    EXPECT_EQ(run.imported, 2);
    EXPECT_EQ(run.generic, 1);
    EXPECT_EQ(db().count(QStringLiteral("DOWNLOAD_INFO")), 2); // the text file leaves no record

    // A truncated download is invalid and leaves a record with state 200; an unreadable path is a
    // failure of that file only.
    const QByteArray card = readWholeFile(sample("cards/anon_card_002.DDD"));
    writeFile(work.path() + QStringLiteral("/cut.DDD"), card.left(card.size() - 7));
    run = cmd.caricaFiles({work.path() + QStringLiteral("/cut.DDD"), work.path() + QStringLiteral("/missing.DDD")});
    EXPECT_EQ(codes(run), (std::vector<int>{TACHO_FILE_INVALID, TACHO_UNDEFINED}));
    EXPECT_FALSE(run.outcomes[1].reason.isEmpty());
    // Exactly one row: the truncated file is recorded, while the missing path adds none with that
    // state.
    EXPECT_EQ(db().count(QStringLiteral("DOWNLOAD_INFO"), QStringLiteral("DOWNLOAD_STATE = 200")), 1);
}

TEST_F(ImportPipelineTest, cardReaderKeepsWhatWasNotStored)
{
    SKIP_WITHOUT_SAMPLES();
    const QString reader = work.path() + QStringLiteral("/reader");
    QDir().mkpath(reader);
    const QString good = sample("cards/anon_card_003.DDD");
    const QString script = work.path() + QStringLiteral("/reader.sh");
    // Plays the part of the reader's program: it gets the target folder as its argument and leaves
    // there a whole card file and the first 100 bytes of the same one. The single arg call fills
    // both places marked %1.
    writeFile(script, QStringLiteral("#!/bin/sh\ncp '%1' \"$1/good.DDD\"\nhead -c 100 '%1' > \"$1/corrupt.DDD\"\n")
                          .arg(good)
                          .toUtf8());
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ImportRun run = cmd.lettoreCarte({script, {reader}, reader});
    ASSERT_EQ(run.files.size(), 2);
    EXPECT_EQ(codes(run), (std::vector<int>{TACHO_FILE_INVALID, TACHO_SIGNATURE_FAILURE1})); // name order
    // The file that was stored is removed from the reader's folder and the invalid one stays
    // there, so a card that failed to import can still be looked at.
    EXPECT_TRUE(QFile::exists(reader + QStringLiteral("/corrupt.DDD")));
    EXPECT_FALSE(QFile::exists(reader + QStringLiteral("/good.DDD")));
    EXPECT_EQ(db().backupFiles().size(), 2); // invalid files are archived too, for the record
}

// ---- hostile and unlucky input ------------------------------------------------------

#include "SmallCard.h"
#include "core/FileAccess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// One text per item: code, file, reason. It relies on files and outcomes having the same order and
// length. An empty reason leaves a blank at the end, which expected texts must have too. The
// second arg call fills two places at once, so a percent sign in a path is not taken for a marker.
QStringList reasons(const ImportRun &run)
{
    QStringList l;
    for (size_t i = 0; i < run.outcomes.size(); ++i)
        l << QStringLiteral("%1 %2 %3").arg(run.outcomes[i].code).arg(run.files[qsizetype(i)], run.outcomes[i].reason);
    return l;
}
} // namespace

TEST_F(ImportPipelineTest, archivesAndEntriesThatCannotBeUnpackedAreFailedItems)
{
    const QString mixed = work.path() + QStringLiteral("/mixed.zip");
    ASSERT_EQ(writeZip(mixed, {{QStringLiteral("c1.DDD"), smallcard::card(1)},
                               {QStringLiteral("c2.DDD"), smallcard::card(2)},
                               {QStringLiteral("c3.DDD"), smallcard::card(3)}}),
              QString());
    {
        // The middle entry encrypted, as some archivers do entry by entry.
        QFile f(mixed);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray z = f.readAll();
        // Bit 0 of the general flags marks a ZIP entry as encrypted. The flags stand 6 bytes into
        // the local header and 8 bytes into the central directory record, and both are set so that
        // the two agree. Searching from one past the first match finds the second entry, c2.DDD,
        // whose data is left as it was.
        for (const auto &[sig, at] : {std::pair{QByteArrayLiteral("PK\x03\x04"), 6}, std::pair{QByteArrayLiteral("PK\x01\x02"), 8}}) {
            const qsizetype second = z.indexOf(sig, z.indexOf(sig) + 1);
            z[second + at] = char(z[second + at] | 0x01);
        }
        // Reading left the position at the end, so without going back the changed bytes would be
        // added as a second copy. The end of the block closes the file, so the import reads it
        // complete.
        f.seek(0);
        f.write(z);
    }
    const QString junk = work.path() + QStringLiteral("/junk.zip");
    writeFile(junk, "no archive");
    const QString damaged = work.path() + QStringLiteral("/damaged.rar");
    ASSERT_TRUE(writeRar4(damaged, {{QStringLiteral("d.DDD"), smallcard::card(4)}}));
    QFile::resize(damaged, QFileInfo(damaged).size() / 2);

    const ImportRun run = cmd.caricaFiles({mixed, junk, damaged});
    const QString m = QFileInfo(mixed).absoluteFilePath();
    // Three entries, the junk zip and the damaged RAR make 5 items. Those that could be unpacked
    // come first, so c3.DDD stands before c2.DDD, and the failed ones follow in the order of their
    // archives.
    ASSERT_EQ(run.files.size(), 5) << reasons(run).join(u'\n').toStdString();
    EXPECT_EQ(run.files[0], m + QStringLiteral("/c1.DDD"));
    EXPECT_EQ(run.files[1], m + QStringLiteral("/c3.DDD"));
    EXPECT_EQ(codes(run), (std::vector<int>{TACHO_SIGNATURE_FAILURE1, TACHO_SIGNATURE_FAILURE1, TACHO_UNDEFINED,
                                           TACHO_UNDEFINED, TACHO_UNDEFINED}));
    EXPECT_EQ(run.files[2], m + QStringLiteral("/c2.DDD"));
    EXPECT_EQ(run.outcomes[2].reason, QStringLiteral("protetto da password"));
    EXPECT_TRUE(run.files[3].endsWith(QStringLiteral("/junk.zip")));
    EXPECT_TRUE(run.files[4].startsWith(QFileInfo(damaged).absoluteFilePath()));
    EXPECT_EQ(run.imported, 2);
    EXPECT_EQ(run.generic, 3);
    ASSERT_EQ(summary.shown, 1);
    EXPECT_EQ(summary.lines.first(), QStringLiteral("Importati con successo: 2 di 5 files"));
    // Entries are recorded under the archive's name, not their deleted temporary path.
    EXPECT_EQ(db().count(QStringLiteral("DOWNLOAD_INFO")), 2);
    auto q = db().tdm->creaQuery(QStringLiteral("SELECT FNAME_SRC FROM DOWNLOAD_INFO ORDER BY DOWNLOAD_INFO_ID"));
    q->execute();
    ASSERT_TRUE(q->next());
    EXPECT_EQ(q->asText(0), m + QStringLiteral("/c1.DDD"));
    EXPECT_EQ(db().backupFiles().size(), 2);
}

TEST_F(ImportPipelineTest, unsafeEntriesAreFailedItemsWithTheirReasonAndNothingLandsOutsideTheWorkFolder)
{
    const QString zip = work.path() + QStringLiteral("/pack.zip");
    const QString escape = work.path() + QStringLiteral("/esce.DDD");
    // One good entry and three ways out of the folder: a leading .., an absolute path, and a path
    // that goes into a and then up twice, which ends one level above the start.
    ASSERT_EQ(writeZip(zip, {{QStringLiteral("ok.DDD"), smallcard::card(11)},
                             {QStringLiteral("../esce.DDD"), smallcard::card(12)},
                             {work.path() + QStringLiteral("/assoluto.DDD"), smallcard::card(13)},
                             {QStringLiteral("a/../../esce.DDD"), smallcard::card(14)}}),
              QString());
    const ImportRun run = cmd.caricaFiles({zip});
    const QString z = QFileInfo(zip).absoluteFilePath();
    // The refused entries keep their names as written in the zip, even the absolute one, whose own
    // leading slash follows the joining slash. The first text ends in a blank because the stored
    // file has an empty reason.
    EXPECT_EQ(reasons(run), (QStringList{QStringLiteral("202 %1/ok.DDD ").arg(z),
                                         QStringLiteral("-1 %1/../esce.DDD percorso non sicuro: non estratto").arg(z),
                                         QStringLiteral("-1 %1/%2/assoluto.DDD percorso non sicuro: non estratto").arg(z, work.path()),
                                         QStringLiteral("-1 %1/a/../../esce.DDD percorso non sicuro: non estratto").arg(z)}));
    EXPECT_EQ(run.imported, 1);
    EXPECT_EQ(run.generic, 3);
    ASSERT_EQ(summary.shown, 1);
    EXPECT_TRUE(summary.lines.contains(QStringLiteral("   3 files non importati per errore generico"))) << summary.lines.join(u'\n').toStdString();
    EXPECT_FALSE(QFile::exists(escape));
    EXPECT_FALSE(QFile::exists(work.path() + QStringLiteral("/assoluto.DDD")));
    EXPECT_EQ(db().count(QStringLiteral("DOWNLOAD_INFO")), 1);
}

TEST_F(ImportPipelineTest, aCardFileHoldingOnlyItsChipIdentificationIsInvalid)
{
    // The first block of every card download, alone: well formed, but it names no card.
    QByteArray chipOnly;
    // The block is complete, with 25 equal bytes as its data, so the refusal comes from the card
    // identification that is missing and not from a broken structure.
    smallcard::block(chipOnly, 0x0002, QByteArray(25, 0x11));
    const QString f = work.path() + QStringLiteral("/chip.DDD");
    writeFile(f, chipOnly);
    const ImportRun run = cmd.caricaFiles({f});
    ASSERT_EQ(codes(run), std::vector<int>{TACHO_FILE_INVALID});
    EXPECT_EQ(run.invalid, 1);
    EXPECT_EQ(run.outcomes[0].reason, QStringLiteral("formato non valido: manca l'identificazione della carta"));
    // An invalid file still gets its row in DOWNLOAD_INFO, with state 200, but no driver is made
    // from it.
    EXPECT_EQ(db().count(QStringLiteral("DOWNLOAD_INFO"), QStringLiteral("DOWNLOAD_STATE = 200")), 1);
    EXPECT_EQ(db().count(QStringLiteral("DRIVERS")), 0);
}

TEST_F(ImportPipelineTest, folderFilesWhateverTheirNameAndUnreadableFoldersAreReported)
{
    const QString tree = work.path() + QStringLiteral("/tree");
    QDir().mkpath(tree + QStringLiteral("/closed"));
    // "caff\xE8.DDD": Latin-1 bytes, as an old Windows disk names it; not UTF-8.
    const QByteArray latin1Name = QFile::encodeName(tree) + QByteArrayLiteral("/caff\xE8.DDD");
    const QByteArray card = smallcard::card(7);
    // The system call takes the name's bytes as they are, while QFile would encode a QString
    // first. O_EXCL makes the call fail if the file is already there.
    const int fd = ::open(latin1Name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, card.constData(), size_t(card.size())), card.size());
    ::close(fd);
    smallcard::write(tree + QStringLiteral("/closed/z.DDD"), smallcard::card(8));
    ::chmod(QFile::encodeName(tree + QStringLiteral("/closed")).constData(), 0);
    // Asks the system whether taking the rights away had any effect: root may read the folder all
    // the same, and then there is no unreadable folder to report.
    const bool canBeClosed = ::access(QFile::encodeName(tree + QStringLiteral("/closed")).constData(), R_OK) != 0;

    // The folder is closed only during this run. The rights come back right after it, since
    // otherwise neither the second import nor the removal of the temporary folder could enter it.
    const ImportRun run = cmd.caricaCartella(tree);
    ::chmod(QFile::encodeName(tree + QStringLiteral("/closed")).constData(), 0700);
    ASSERT_GE(run.files.size(), 1);
    EXPECT_EQ(fileNameToBytes(run.files[0]), latin1Name);
    EXPECT_EQ(run.outcomes[0].code, TACHO_SIGNATURE_FAILURE1) << run.outcomes[0].reason.toStdString();
    auto q = db().tdm->creaQuery(QStringLiteral("SELECT FNAME_SRC, FNAME_DST FROM DOWNLOAD_INFO"));
    q->execute();
    ASSERT_TRUE(q->next());
    // In the table the odd byte is written out as four plain characters, a backslash, x, E and 8,
    // so the column holds ordinary text.
    EXPECT_TRUE(q->asText(0).endsWith(QStringLiteral("/caff\\xE8.DDD"))) << q->asText(0).toStdString();
    // The copy keeps the name's bytes, and its record names it escaped the same way.
    EXPECT_TRUE(q->asText(1).endsWith(QStringLiteral("/caff\\xE8.DDD"))) << q->asText(1).toStdString();
    const QByteArray copyName = fileNameToBytes(run.outcomes[0].archivedCopy);
    EXPECT_TRUE(copyName.endsWith(QByteArrayLiteral("/caff\xE8.DDD"))) << copyName.toStdString();
    QFile copy;
    QString why;
    ASSERT_TRUE(openRegularFile(copy, fileNameFromBytes(copyName), why)) << why.toStdString();
    EXPECT_EQ(copy.readAll(), card);
    if (canBeClosed) { // not when the tests run with every right
        // The unreadable folder is one item itself, behind the file; z.DDD inside it cannot be
        // seen and so is not listed.
        ASSERT_EQ(run.files.size(), 2);
        EXPECT_EQ(run.files[1], tree + QStringLiteral("/closed"));
        EXPECT_EQ(run.outcomes[1].code, TACHO_UNDEFINED);
        EXPECT_TRUE(run.outcomes[1].reason.startsWith(QStringLiteral("cartella non leggibile: "))) << run.outcomes[1].reason.toStdString();
    }
    // Imported again from the same place it is recognised by its stored name.
    const ImportRun again = cmd.caricaCartella(tree);
    EXPECT_EQ(again.outcomes[0].code, TACHO_HAS_IMPORTED);
    // Qt's own clean-up would miss names it cannot carry.
    removeFile(fileNameFromBytes(copyName));
    removeFile(fileNameFromBytes(latin1Name));
}

TEST_F(ImportPipelineTest, oversizedFilesAndEntriesLeaveNoCopies)
{
    // A card header followed by 70 MB: refused as too large, recorded, never copied.
    const QString big = work.path() + QStringLiteral("/big.DDD");
    QByteArray head = smallcard::card(9);
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(head);
        ASSERT_TRUE(f.resize(70LL * 1024 * 1024));
    }
    const QString bigZip = work.path() + QStringLiteral("/big.zip");
    ASSERT_EQ(writeZip(bigZip, {{QStringLiteral("huge.DDD"), head + QByteArray(65 * 1024 * 1024, '\0')},
                                {QStringLiteral("ok.DDD"), smallcard::card(10)}}),
              QString());
    const ImportRun run = cmd.caricaFiles({big, bigZip});
    // The two oversized items share a reason but not a code: the loose file is invalid, while the
    // entry already fails in unpacking and so goes behind ok.DDD, which could be unpacked.
    EXPECT_EQ(codes(run), (std::vector<int>{TACHO_FILE_INVALID, TACHO_SIGNATURE_FAILURE1, TACHO_UNDEFINED}));
    EXPECT_EQ(run.outcomes[0].reason, QStringLiteral("file troppo grande"));
    EXPECT_EQ(run.outcomes[2].reason, QStringLiteral("file troppo grande"));
    EXPECT_TRUE(run.files[2].endsWith(QStringLiteral("big.zip/huge.DDD")));
    // The loose file's row has an empty copy name, so the record itself tells that nothing was
    // archived. The count of 1 also shows that huge.DDD wrote no such row.
    EXPECT_EQ(db().count(QStringLiteral("DOWNLOAD_INFO"), QStringLiteral("DOWNLOAD_STATE = 200 AND FNAME_DST = ''")), 1);
    EXPECT_EQ(db().backupFiles().size(), 1); // only the stored entry's copy
}
