// The import commands end to end: real download files, the real pipeline, a fresh archive.

#include "ArchiveBuilder.h"
#include "import/ImportCommands.h"
#include "core/Interaction.h"
#include "core/Progress.h"
#include "RarBuilder.h"
#include "StorageFixture.h"
#include "import/TachoImporter.h"

#include <QFile>
#include <QTemporaryDir>

namespace {
QString sample(const char *rel) { return samplesDir() + QStringLiteral("/") + QLatin1String(rel); }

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

class ImportPipelineTest : public StorageTest {
protected:
    void SetUp() override
    {
        StorageTest::SetUp();
        setUserInteraction(&ui);
        setImportSummaryView(&summary);
        setProgressSink(&progress);
    }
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
    EXPECT_EQ(summary.shown, 0);
    EXPECT_EQ(ui.texts(ScriptedInteraction::Kind::Information),
              QStringList{QStringLiteral("Importazione del file %1: terminata con successo (verifica firma fallita)").arg(f)});
    EXPECT_TRUE(progress.events.first().startsWith(QStringLiteral("start Analisi file|") + f));
    EXPECT_EQ(db().count(QStringLiteral("DOWNLOAD_INFO")), 1);

    const QString other = copyTo(sample("cards/anon_card_001.DDD"), work.path() + QStringLiteral("/b.DDD"));
    run = cmd.caricaFiles({f, other});
    EXPECT_EQ(codes(run), (std::vector<int>{TACHO_HAS_IMPORTED, TACHO_SIGNATURE_FAILURE1}));
    ASSERT_EQ(summary.shown, 1);
    EXPECT_EQ(summary.lines, (QStringList{QStringLiteral("Importati con successo: 1 di 2 files"), QString(),
                                          QStringLiteral("   1 files erano già stati importati "), QString(),
                                          QStringLiteral("*** ") + other +
                                              QStringLiteral(": Importato con successo (verifica firma fallita)")}));
    EXPECT_EQ(db().count(QStringLiteral("DOWNLOAD_INFO")), 2); // the refused duplicate writes no record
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
    ASSERT_EQ(run.files.size(), 4);
    EXPECT_EQ(run.files.first(), loose);
    EXPECT_EQ(codes(run), std::vector<int>(4, TACHO_SIGNATURE_FAILURE1));
    EXPECT_FALSE(QFile::exists(QDir::tempPath() + QStringLiteral("/slip.DDD")));
    EXPECT_EQ(db().count(QStringLiteral("DOWNLOAD_INFO")), 4);

    db().wipe();
    for (int version : {4, 5}) {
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
    for (int i = 0; i < 5; ++i)
        files << copyTo(sample(i < 3 ? "cards/anon_card_000.DDD" : "cards/anon_card_001.DDD"),
                        work.path() + QStringLiteral("/s%1.DDD").arg(i));
    progress.stopAfterPolls(2); // each file polls once as it ends: the second file asks to stop
    ImportRun run = cmd.caricaFiles(files);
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
    EXPECT_EQ(db().count(QStringLiteral("DOWNLOAD_INFO"), QStringLiteral("DOWNLOAD_STATE = 200")), 1);
}

TEST_F(ImportPipelineTest, cardReaderKeepsWhatWasNotStored)
{
    SKIP_WITHOUT_SAMPLES();
    const QString reader = work.path() + QStringLiteral("/reader");
    QDir().mkpath(reader);
    const QString good = sample("cards/anon_card_003.DDD");
    const QString script = work.path() + QStringLiteral("/reader.sh");
    writeFile(script, QStringLiteral("#!/bin/sh\ncp '%1' \"$1/good.DDD\"\nhead -c 100 '%1' > \"$1/corrupt.DDD\"\n")
                          .arg(good)
                          .toUtf8());
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ImportRun run = cmd.lettoreCarte({script, {reader}, reader});
    ASSERT_EQ(run.files.size(), 2);
    EXPECT_EQ(codes(run), (std::vector<int>{TACHO_FILE_INVALID, TACHO_SIGNATURE_FAILURE1})); // name order
    EXPECT_TRUE(QFile::exists(reader + QStringLiteral("/corrupt.DDD")));
    EXPECT_FALSE(QFile::exists(reader + QStringLiteral("/good.DDD")));
    EXPECT_EQ(db().backupFiles().size(), 2); // invalid files are archived too, for the record
}
