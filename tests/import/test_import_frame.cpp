/*
 * Exercises ImportCommands around a fake per-file importer: the order in which files are taken,
 * how outcomes are counted, what the summary says, and which files leave the card reader folder.
 * Each test file holds its own result code as text, which FakePipeline reads back as the outcome.
 * The fixture installs a scripted user interaction and a recording summary view for the whole
 * process, and the tests compare what those two collected with the returned ImportRun.
 */
#include "ArchiveBuilder.h"
#include "core/Constants.h"
#include "import/ImportCommands.h"
#include "core/Interaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace {
// Creates the parent folders first, so tests can name files in folders that do not exist yet.
void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Keeps the last summary and counts the calls, so that no summary at all can be told from an empty
// one.
struct RecordingSummary : ImportSummaryView {
    void showSummary(const QString &caption, const std::vector<SummaryLine> &lines) override
    {
        ++shown;
        this->caption = caption;
        this->lines = lines;
    }
    int shown = 0;
    QString caption;
    std::vector<SummaryLine> lines;
};

// A stand-in for the per-file pipeline: the file's content names its result code.
struct FakePipeline {
    FileOutcome operator()(const QString &path, int cnt, int total, bool showResult, bool &termina)
    {
        // Noted before the file is opened, so an unreadable file still counts as handed to the
        // pipeline.
        seen << QFileInfo(path).fileName();
        showResults.push_back(showResult);
        QFile f(path);
        FileOutcome o;
        if (!f.open(QIODevice::ReadOnly)) {
            o.code = TACHO_UNDEFINED;
            o.reason = f.errorString();
            return o;
        }
        // Text that is no number gives 0, which is the code for success, so a typo in a test file
        // would pass as an import.
        o.code = f.readAll().trimmed().toInt();
        // The file that asks to stop still returns its own code; the request concerns the files
        // after it.
        if (cnt == stopAt)
            termina = true;
        return o;
    }
    QStringList seen;
    std::vector<bool> showResults;
    // Files are counted from 1, so the default 0 matches none and the run is not stopped.
    int stopAt = 0;
};

class ImportFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setUserInteraction(&ui);
        setImportSummaryView(&summary);
    }
    void TearDown() override
    {
        // The globals point at members of this fixture, so they are cleared before those members
        // are destroyed.
        setUserInteraction(nullptr);
        setImportSummaryView(nullptr);
    }
    QStringList texts() const
    {
        QStringList r;
        // Colour is folded into the text as a prefix, so one list comparison checks both.
        for (const auto &l : summary.lines)
            r << (l.red ? QStringLiteral("[red]") : QString()) + l.text;
        return r;
    }
    QTemporaryDir dir;
    ScriptedInteraction ui;
    RecordingSummary summary;
    FakePipeline pipeline;
};
} // namespace

TEST_F(ImportFrameTest, oneFileShowsNoSummaryAndLetsThePipelineTell)
{
    writeFile(dir.path() + QStringLiteral("/a.DDD"), "0");
    // Passed by reference, because a copied FakePipeline would record the calls in itself and
    // leave the fixture's lists empty.
    ImportCommands cmd(std::ref(pipeline));
    ImportRun run = cmd.caricaFiles({dir.path() + QStringLiteral("/a.DDD")});
    EXPECT_EQ(run.imported, 1);
    EXPECT_EQ(summary.shown, 0);
    EXPECT_EQ(pipeline.showResults, std::vector<bool>{true});
}

TEST_F(ImportFrameTest, summaryOfTwoFilesOneAlreadyImported)
{
    const QString a = dir.path() + QStringLiteral("/a.DDD"), b = dir.path() + QStringLiteral("/b.DDD");
    writeFile(a, "0");
    // 100 is the code for a file already imported. It appears in the summary as a count only,
    // while the file that succeeded gets a line of its own.
    writeFile(b, "100");
    ImportCommands cmd(std::ref(pipeline));
    cmd.caricaFiles({a, b});
    ASSERT_EQ(summary.shown, 1);
    EXPECT_EQ(summary.caption, QStringLiteral("Riepilogo importazione files ..."));
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("Importati con successo: 1 di 2 files"), QString(),
                                    QStringLiteral("   1 files erano già stati importati "), QString(),
                                    a + QStringLiteral(": Importato con successo")}));
    EXPECT_EQ(pipeline.showResults, (std::vector<bool>{false, false}));
}

TEST_F(ImportFrameTest, zipFilesFollowTheLooseFileAndHostileEntriesAreFailedItems)
{
    // The upper-case extension shows that archives are recognised whatever the case of their
    // suffix.
    const QString zip = dir.path() + QStringLiteral("/pack.ZIP"), loose = dir.path() + QStringLiteral("/loose.DDD");
    writeFile(loose, "0");
    ASSERT_EQ(writeZip(zip, {{QStringLiteral("one.DDD"), "0"},
                             {QStringLiteral("sub/two.DDD"), "202"},
                             {QStringLiteral("../../x.DDD"), "0"},
                             {QStringLiteral("three.DDD"), "200"}}),
              QString());
    ImportCommands cmd(std::ref(pipeline));
    // The zip is passed first, yet the loose file is handled first.
    ImportRun run = cmd.caricaFiles({zip, loose});
    EXPECT_EQ(pipeline.seen, (QStringList{"loose.DDD", "one.DDD", "two.DDD", "three.DDD"}));
    // The three are loose and one with code 0, and two with 202, an import whose signature check
    // failed. The 200 of three.DDD counts as invalid.
    EXPECT_EQ(run.imported, 3);
    EXPECT_EQ(run.invalid, 1);
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/../x.DDD")));
    // The refused entry is a failed item of its own, with its reason, after the extracted files.
    EXPECT_EQ(run.generic, 1);
    ASSERT_EQ(run.files.size(), 5);
    // The name is the archive's path plus the entry's name exactly as stored, with its climbing
    // parts left in.
    EXPECT_EQ(run.files[4], QFileInfo(zip).absoluteFilePath() + QStringLiteral("/../../x.DDD"));
    EXPECT_EQ(run.outcomes[4].code, TACHO_UNDEFINED);
    EXPECT_EQ(run.outcomes[4].reason, QStringLiteral("percorso non sicuro: non estratto"));
    EXPECT_TRUE(ui.texts(ScriptedInteraction::Kind::Warning).isEmpty()); // told in the summary, not apart
    // The temporary folders are gone once the command is over.
    EXPECT_FALSE(QFileInfo::exists(run.files[1]));
    // A failed signature check counts as imported, but its line is still marked in red.
    EXPECT_TRUE(texts().contains(QStringLiteral("[red]*** ") + run.files[2] +
                                 QStringLiteral(": Importato con successo (verifica firma fallita)")));
}

TEST_F(ImportFrameTest, stopDuringFileTwoOfFiveSkipsTheRest)
{
    QStringList files;
    for (int i = 1; i <= 5; ++i) {
        files << dir.path() + QStringLiteral("/f%1.DDD").arg(i);
        writeFile(files.last(), "0");
    }
    pipeline.stopAt = 2;
    ImportCommands cmd(std::ref(pipeline));
    ImportRun run = cmd.caricaFiles(files);
    // Skipped files do not reach the pipeline; their outcomes are filled in by the command.
    EXPECT_EQ(pipeline.seen.size(), 2);
    EXPECT_TRUE(run.stoppedByUser);
    for (int i = 2; i < 5; ++i)
        EXPECT_EQ(run.outcomes[size_t(i)].code, TACHO_FILE_SKIPPED);
    const QStringList t = texts();
    EXPECT_EQ(t.first(), QStringLiteral("*** OPERAZIONE TERMINATA DALL'UTENTE ***"));
    // The second file counts as imported, although the stop was asked for while it ran.
    EXPECT_EQ(t[1], QStringLiteral("Importati con successo: 2 di 5 files"));
    EXPECT_EQ(t.last(), QStringLiteral("[red]*** ") + files[4] +
                            QStringLiteral(": Non importato (operazione annullata dall'utente)"));
}

TEST_F(ImportFrameTest, folderTreeTakesDddFilesOfAnyCaseOnly)
{
    writeFile(dir.path() + QStringLiteral("/x/a.ddd"), "0");
    writeFile(dir.path() + QStringLiteral("/y/z/b.DDD"), "-1");
    // Archives inside a folder are not opened by this command, so c.DDD must not appear among the
    // files seen.
    ASSERT_EQ(writeZip(dir.path() + QStringLiteral("/y/c.zip"), {{QStringLiteral("c.DDD"), "0"}}), QString());
    writeFile(dir.path() + QStringLiteral("/y/notes.txt"), "0");
    ImportCommands cmd(std::ref(pipeline));
    ImportRun run = cmd.caricaCartella(dir.path());
    EXPECT_EQ(pipeline.seen, (QStringList{"a.ddd", "b.DDD"}));
    EXPECT_EQ(run.generic, 1);
    EXPECT_TRUE(texts().contains(QStringLiteral("   1 files non importati per errore generico")));
}

TEST_F(ImportFrameTest, cardReaderRemovesOnlyWhatIsSafelyArchived)
{
    const QString reader = dir.path() + QStringLiteral("/reader");
    const QString archive = dir.path() + QStringLiteral("/archive");
    QDir().mkpath(reader);
    QDir().mkpath(archive);
    const QString script = dir.path() + QStringLiteral("/reader.sh");
    writeFile(script, QStringLiteral("#!/bin/sh\nprintf 0 > \"$1/good.DDD\"\nprintf 200 > \"$1/bad.DDD\"\n"
                                     "printf 0 > \"$1/nocopy.DDD\"\n").toUtf8());
    // The script is started as a program, so it needs the execute right.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Adds to the fake outcome the path of an archived copy: a real one for good.DDD, one that
    // does not exist for nocopy.DDD, none for bad.DDD.
    auto importer = [&](const QString &path, int cnt, int total, bool show, bool &termina) {
        FileOutcome o = pipeline(path, cnt, total, show, termina);
        if (QFileInfo(path).fileName() == u"good.DDD") {
            o.archivedCopy = archive + QStringLiteral("/good.DDD");
            QFile::copy(path, o.archivedCopy);
        } else if (QFileInfo(path).fileName() == u"nocopy.DDD") {
            o.archivedCopy = archive + QStringLiteral("/missing.DDD"); // the copy is not there
        }
        return o;
    };
    ImportCommands cmd(importer);
    // The arguments are the program, its parameters and the folder to import from afterwards; the
    // script gets that folder as its first parameter.
    ImportRun run = cmd.lettoreCarte({script, {reader}, reader});
    EXPECT_EQ(run.files.size(), 3);
    // Deletion needs both a successful code and a copy that exists. bad.DDD lacks the first and
    // nocopy.DDD the second, so both stay in the reader.
    EXPECT_FALSE(QFile::exists(reader + QStringLiteral("/good.DDD")));
    EXPECT_TRUE(QFile::exists(reader + QStringLiteral("/bad.DDD")));
    EXPECT_TRUE(QFile::exists(reader + QStringLiteral("/nocopy.DDD")));
}

TEST_F(ImportFrameTest, cardReaderThatCannotStartIsToldAndImportsNothing)
{
    ImportCommands cmd(std::ref(pipeline));
    ImportRun run = cmd.lettoreCarte({dir.path() + QStringLiteral("/no-such-program"), {}, dir.path()});
    EXPECT_TRUE(run.files.isEmpty());
    ASSERT_EQ(ui.texts(ScriptedInteraction::Kind::Warning).size(), 1);
    EXPECT_TRUE(ui.texts().first().startsWith(QStringLiteral("Impossibile eseguire il programma del lettore carte")));
    // An empty program name gets its own message instead of a failed start.
    cmd.lettoreCarte({QString(), {}, dir.path()});
    EXPECT_EQ(ui.texts().last(), QStringLiteral("Il programma del lettore carte non è configurato."));
}
