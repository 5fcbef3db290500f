// The loop of a report over several subjects: one output with the subjects' pages in order
// (kept or streamed, the builder refilling the same table), one file per subject under safe
// names that never replace a file, the progress window, a stop and a failure.

#include "ReportFixture.h"
#include "core/Clock.h"
#include "core/DesktopService.h"
#include "core/Interaction.h"
#include "core/Progress.h"
#include "reports/PagePainter.h"
#include "reports/ReportBatch.h"
#include "reports/XlsxExport.h"
#include "XlsxReader.h"

#include <QDirIterator>

namespace {

// Two pages a subject: a title with the subject, rows that run onto the second page, and
// the page number of the whole output in the footer.
const QByteArray batchTemplate =
    "<report><page margins='10'>"
    "<title height='10'><text x='0' y='0' width='150' height='8'>Soggetto [SOGGETTO]</text></title>"
    "<pageFooter height='8'><text x='0' y='0' width='150' height='6'>Pagina [PAGE] di [PAGES]</text></pageFooter>"
    "<section dataset='Righe'><data height='6'><text x='0' y='0' width='150' height='6'>[SOGGETTO] riga [Righe.N]</text></data></section>"
    "</page></report>";
constexpr int RowsPerSubject = 60; // 45 rows fit on a page

BatchOptions options(const char *code)
{
    BatchOptions o;
    o.code = QLatin1String(code);
    return o;
}

class ReportBatchTest : public ReportFixture {
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        setProgressSink(&progress);
        setDesktopService(&desktop);
    }
    void TearDown() override
    {
        setProgressSink(nullptr);
        setDesktopService(nullptr);
        rep.setStreaming(false);
        ReportFixture::TearDown();
    }

    // The builder of the tests: one table, refilled for each subject, as the real builders do.
    BatchStep prepareSubject(size_t i, bool reset)
    {
        resets.push_back(reset);
        righe.clear();
        for (int n = 1; n <= RowsPerSubject; ++n)
            righe.append({n});
        rep.clearDatasets();
        rep.setDataset(QStringLiteral("Righe"), righe);
        rep.clearVariables();
        rep.setVariable(QStringLiteral("SOGGETTO"), subjects[i].name);
        QString error;
        if (!rep.loadFromText(batchTemplate, QString(), &error))
            return BatchStep::Failed;
        return rep.prepareReport(reset) ? BatchStep::Prepared : BatchStep::Failed;
    }

    BatchOutcome run(const BatchOptions &options, const std::function<BatchStep(size_t, bool, QString &)> &prepare = {})
    {
        ReportBatch batch(options, rep);
        return batch.run(subjects, prepare ? prepare : [this](size_t i, bool reset, QString &) { return prepareSubject(i, reset); });
    }

    QStringList filesIn(const QString &path) const
    {
        QStringList names = QDir(path).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        return names;
    }

    std::vector<BatchSubject> subjects{{QStringLiteral("Mario Rossi"), QString(), {QStringLiteral("ROSSI"), QStringLiteral("MARIO")}},
                                       {QStringLiteral("Anna D'Amico"), QStringLiteral("Sede ../Nord"),
                                        {QStringLiteral("D'AMICO"), QStringLiteral("ANNA")}}};
    MemTable righe{QStringLiteral("mtRighe"), {{QStringLiteral("N"), MemTable::Type::Int}}};
    std::vector<bool> resets;
    RecordingProgressSink progress;
    RecordingDesktopService desktop;
    ScriptedInteraction ui;
    ScopedInteraction uiGuard{&ui};
    FixedClock clock{TDateTime::fromDateTime(2024, 3, 4, 9, 5, 7)};
    ScopedClock clockGuard{&clock};
};

// The pages of each subject in turn, the numbers running through the whole output, whether the
// pages are kept or laid out while the file is written (the table refilled meanwhile).
TEST_F(ReportBatchTest, oneOutputHoldsTheSubjectsInOrder)
{
    for (const bool streamed : {false, true}) {
        SCOPED_TRACE(streamed ? "streamed" : "kept");
        rep.setStreaming(streamed);
        resets.clear();
        const BatchOutcome done = run(options("ATT"));
        EXPECT_EQ(resets, (std::vector<bool>{true, false}));
        ASSERT_EQ(done.prepared(), 2);
        EXPECT_EQ(done.firstFailure(), nullptr);
        const QString pdf = folder(streamed ? QStringLiteral("streamed.pdf") : QStringLiteral("kept.pdf"));
        QString error;
        ASSERT_TRUE(writeReportPdf(rep, pdf, &error)) << error.toStdString();
        const QStringList pages = pdfPages(pdf);
        ASSERT_EQ(pages.size(), 4);
        EXPECT_EQ(rep.pagesPerReport(), (std::vector<int>{2, 2}));
        for (int p = 0; p < 4; ++p) {
            const QString who = p < 2 ? QStringLiteral("Mario Rossi") : QStringLiteral("Anna D'Amico");
            EXPECT_TRUE(pages[p].contains(who + QStringLiteral(" riga "))) << p;
            EXPECT_FALSE(pages[p].contains((p < 2 ? QStringLiteral("Anna") : QStringLiteral("Mario")) + u' ')) << p;
            EXPECT_TRUE(pages[p].contains(QStringLiteral("Pagina %1 di 4").arg(p + 1))) << p;
        }
        EXPECT_TRUE(pages[2].contains(QStringLiteral("Soggetto Anna D'Amico")));
        EXPECT_TRUE(pages[3].contains(QStringLiteral("Anna D'Amico riga %1").arg(RowsPerSubject)));
        // The spreadsheet repeats the table for each subject, with its own rows.
        const QString xlsx = folder(streamed ? QStringLiteral("streamed.xlsx") : QStringLiteral("kept.xlsx"));
        ASSERT_TRUE(writeReportXlsx(rep, xlsx, &error)) << error.toStdString();
        EXPECT_EQ(xlsxreader::sheetNames(xlsx).join(u'|').toStdString(), "Righe|Righe (2)");
        const std::vector<Sheet> sheets = readSheets(xlsx);
        ASSERT_EQ(sheets.size(), 2u);
        EXPECT_EQ(sheets[1].lastRow(), 2 + RowsPerSubject);
        EXPECT_EQ(sheets[1].texts(3).value(0).toStdString(), "Anna D'Amico riga 1");
    }
}

// One file per subject, each holding that subject alone, under the names of the report's code,
// the remarks first, apostrophes and separators made "_"; a file already there is kept and the
// new one gets a number.
TEST_F(ReportBatchTest, oneFilePerSubjectUnderSafeNames)
{
    const QString out = folder(QStringLiteral("uscita"));
    ASSERT_TRUE(QDir().mkpath(out));
    const QString taken = QDir(out).filePath(QStringLiteral("ATT_ROSSI_MARIO_04032024090507.pdf"));
    {
        QFile f(taken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("di prima");
    }
    for (const bool streamed : {false, true}) {
        SCOPED_TRACE(streamed ? "streamed" : "kept");
        rep.setStreaming(streamed);
        resets.clear();
        BatchOptions opt = options("ATT");
        opt.folder = out;
        const BatchOutcome done = run(opt);
        EXPECT_EQ(resets, (std::vector<bool>{true, true}));
        ASSERT_EQ(done.prepared(), 2);
        for (const BatchItem &item : done.items) {
            EXPECT_EQ(QFileInfo(item.file).absolutePath(), QFileInfo(out).absoluteFilePath());
            EXPECT_EQ(item.pages, 2);
            const QStringList pages = pdfPages(item.file);
            ASSERT_EQ(pages.size(), 2) << item.file.toStdString();
            EXPECT_TRUE(pages[0].contains(QStringLiteral("Soggetto ") + subjects[item.index].name));
            EXPECT_TRUE(pages[1].contains(QStringLiteral("Pagina 2 di 2")));
        }
    }
    EXPECT_EQ(filesIn(out), (QStringList{"ATT_ROSSI_MARIO_04032024090507.pdf", "ATT_ROSSI_MARIO_04032024090507_2.pdf",
                                         "ATT_ROSSI_MARIO_04032024090507_3.pdf", "Sede .._Nord_ATT_D_AMICO_ANNA_04032024090507.pdf",
                                         "Sede .._Nord_ATT_D_AMICO_ANNA_04032024090507_2.pdf"}));
    QFile kept(taken);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("di prima"));
}

// Remarks, surnames and first names become names inside the folder, whatever they hold.
TEST(ReportBatchNames, stemsAreSafeFileNames)
{
    const TDateTime now = TDateTime::fromDateTime(2024, 12, 31, 23, 59, 58);
    const struct {
        const char *code, *remarks;
        QStringList parts;
        const char *name;
    } cases[] = {
        {"ATT", "", {"ROSSI", "MARIO"}, "ATT_ROSSI_MARIO_31122024235958"},
        {"ATT", "  ", {"ROSSI", "MARIO"}, "ATT_ROSSI_MARIO_31122024235958"},
        {"VIOL", "Milano", {"D'ANGELO", "RITA"}, "Milano_VIOL_D_ANGELO_RITA_31122024235958"},
        {"ORE24", "../../etc", {"X", "Y"}, "_._.._etc_ORE24_X_Y_31122024235958"},
        {"GRA", ".nascosto", {"A", "B"}, "_nascosto_GRA_A_B_31122024235958"},
        {"ATT", "a\\b:c*d?e\"f<g>h|i", {"N\tO", "P\nQ"}, "a_b_c_d_e_f_g_h_i_ATT_N_O_P_Q_31122024235958"},
        {"EVAN", "", {"AB 123 CD"}, "EVAN_AB 123 CD_31122024235958"},
    };
    for (const auto &c : cases) {
        const BatchSubject s{QString(), QString::fromUtf8(c.remarks), c.parts};
        EXPECT_EQ(ReportBatch::safeName(ReportBatch::fileStem(QLatin1String(c.code), s, now)), QString::fromUtf8(c.name))
            << c.remarks;
    }
    // A stem too long for a file name keeps its end, the time.
    QTemporaryDir dir;
    const QString longStem = QString(300, u'è') + QStringLiteral("_31122024235958");
    const QString path = ReportBatch::claimFile(dir.path(), longStem, QStringLiteral(".pdf"));
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(QFileInfo(path).fileName().endsWith(QStringLiteral("è_31122024235958.pdf")));
    EXPECT_LE(QFileInfo(path).fileName().toUtf8().size(), 255);
    QString why;
    EXPECT_TRUE(ReportBatch::claimFile(dir.filePath(QStringLiteral("manca")), QStringLiteral("x"), QStringLiteral(".pdf"), &why).isEmpty());
    EXPECT_FALSE(why.isEmpty());
}

// The progress window counts the subjects with "n di N" and the name; a window a builder opens
// meanwhile (the analysis) neither shows nor closes it.
TEST_F(ReportBatchTest, progressShowsEachSubject)
{
    BatchOptions opt = options("ATT");
    opt.title = QStringLiteral("Attività cond.");
    run(opt, [this](size_t i, bool reset, QString &) {
        ProgressGuard analysis(QStringLiteral("Analisi Attività"), QString(), QString());
        ProgressSetLimits(0, 100);
        ProgressStepBy(50);
        ProgressStoppedByUser();
        return prepareSubject(i, reset);
    });
    EXPECT_EQ(progress.events, (QStringList{"start Attività cond.||", "limits 0 2", "file 1 di 2", "info Mario Rossi", "step 1",
                                            "file 2 di 2", "info Anna D'Amico", "step 1", "stop"}));
    EXPECT_FALSE(ProgressIsOpen());
    EXPECT_EQ(progressSink(), &progress);
}

// A stop asked while a subject's analysis polls ends the loop there: the subjects before it
// stay prepared and are shown.
TEST_F(ReportBatchTest, aStopKeepsWhatWasPrepared)
{
    subjects.push_back({QStringLiteral("Terzo Conducente"), QString(), {QStringLiteral("TERZO")}});
    progress.stopAfterPolls(4); // the loop's and the builder's poll of the first subject, the loop's of the second
    const BatchOutcome done = run(options("ATT"), [this](size_t i, bool reset, QString &) {
        if (ProgressStoppedByUser())
            return BatchStep::Failed; // the analysis ends with its "Terminate!"
        return prepareSubject(i, reset);
    });
    EXPECT_TRUE(done.stopped);
    EXPECT_EQ(done.prepared(), 1);
    EXPECT_EQ(done.firstFailure(), nullptr);
    ReportBatch(options("ATT"), rep).deliver(done);
    EXPECT_TRUE(ui.texts(ScriptedInteraction::Kind::Warning).isEmpty());
    ASSERT_EQ(desktop.calls.size(), 1);
    const QString shown = desktop.calls[0].mid(5);
    EXPECT_EQ(pdfPages(shown).size(), 2);
}

// A subject that fails stops the loop and is named with the reason; the ones before it are
// still shown. The command line's way goes on, the next subject starting the output afresh.
TEST_F(ReportBatchTest, aFailureStopsTheLoopAndIsNamed)
{
    subjects.push_back({QStringLiteral("Terzo Conducente"), QString(), {QStringLiteral("TERZO")}});
    const auto failSecond = [this](size_t i, bool reset, QString &failure) {
        if (i == 1) {
            failure = QStringLiteral("archivio non aperto");
            return BatchStep::Failed;
        }
        return prepareSubject(i, reset);
    };
    BatchOutcome done = run(options("ATT"), failSecond);
    ASSERT_EQ(done.items.size(), 2u);
    ASSERT_NE(done.firstFailure(), nullptr);
    EXPECT_EQ(done.firstFailure()->name, QStringLiteral("Anna D'Amico"));
    ReportBatch(options("ATT"), rep).deliver(done);
    EXPECT_EQ(ui.texts(ScriptedInteraction::Kind::Warning),
              QStringList{"Il rapporto di Anna D'Amico non è stato creato.\narchivio non aperto"});
    ASSERT_EQ(desktop.calls.size(), 1);
    EXPECT_EQ(pdfPages(desktop.calls[0].mid(5)).size(), 2);

    BatchOptions goOn = options("ATT");
    goOn.stopOnFailure = false;
    resets.clear();
    subjects.erase(subjects.begin());
    done = run(goOn, [&](size_t i, bool reset, QString &failure) {
        if (i == 0) {
            failure = QStringLiteral("archivio non aperto");
            return BatchStep::Failed;
        }
        return prepareSubject(i, reset);
    });
    EXPECT_EQ(done.items.size(), 2u);
    EXPECT_EQ(done.prepared(), 1);
    EXPECT_EQ(resets, std::vector<bool>{true}); // the first subject prepared clears what was there
    EXPECT_EQ(rep.prepared().pageCount(), 2);
}

// With files written, the folder is offered; with none, nothing is asked.
TEST_F(ReportBatchTest, theFolderIsOfferedWhenFilesWereWritten)
{
    BatchOptions opt = options("GRA");
    opt.folder = dir.path();
    ui.queueAnswer(true);
    ReportBatch batch(opt, rep);
    batch.deliver(run(opt));
    EXPECT_EQ(ui.texts(ScriptedInteraction::Kind::Question), QStringList{"Si vuole aprire la cartella con i file generati ?"});
    EXPECT_EQ(desktop.calls, QStringList{QStringLiteral("open ") + dir.path()});

    ui.clear();
    desktop.calls.clear();
    batch.deliver(run(opt, [](size_t, bool, QString &) { return BatchStep::Stopped; }));
    EXPECT_TRUE(ui.log().empty());
    EXPECT_TRUE(desktop.calls.isEmpty());
}

} // namespace
