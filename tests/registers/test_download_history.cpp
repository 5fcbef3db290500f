// "Storico dei download" without its window, over a fixture log: the list newest first, the
// filters (contains, upper case, wildcards taken literally) and title sorts, the error texts,
// red rows and flag pictures, the deletion rules of "Elimina" (only refused files; 2 of 3; a
// stop after the first row), what the archive itself protects, and the export read back.

#include "HistoryFixture.h"
#include "RegisterFixture.h"
#include "../reports/XlsxReader.h"

#include "core/Interaction.h"
#include "core/Progress.h"
#include "registers/DownloadHistory.h"
#include "reports/ReportOutputs.h"

#include <QAbstractItemModelTester>
#include <gtest/gtest.h>

namespace {

using namespace historyfixture;

class DownloadHistoryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { archive = std::make_unique<RegisterArchive>(); }
    static void TearDownTestSuite() { archive.reset(); }
    void SetUp() override
    {
        ids = fill();
        setUserInteraction(&ui);
        setProgressSink(&progress);
        model = std::make_unique<GridModel>(DownloadHistory::query(), DownloadHistory::columns(pictures));
        model->setCheckable(true);
        model->setRowColor(DownloadHistory::rowColor);
        tester = std::make_unique<QAbstractItemModelTester>(model.get(), QAbstractItemModelTester::FailureReportingMode::Warning);
        ASSERT_TRUE(model->refresh()) << model->lastError().toStdString();
    }
    void TearDown() override
    {
        tester.reset();
        model.reset();
        setProgressSink(nullptr);
        setUserInteraction(nullptr);
    }

    // The rows as their tags, in list order.
    std::string tags()
    {
        model->fetchAll();
        std::string out;
        for (int r = 0; r < model->rowCount(); ++r)
            for (const auto &[tag, id] : ids)
                if (model->keyOfRow(r) == id)
                    out += tag;
        return out;
    }
    int rowOf(char tag) { return model->rowOfKey(ids.at(tag)); }
    int column(const char *field) { return model->columnOfField(QLatin1String(field)); }
    QVariant cell(char tag, const char *field, int role = Qt::DisplayRole)
    {
        return model->data(model->index(rowOf(tag), column(field)), role);
    }
    void tick(const std::string &tagsToTick)
    {
        for (char t : tagsToTick)
            model->setChecked(rowOf(t), true);
    }
    int rebuilds = 0;
    int elimina(int currentRow = -1)
    {
        return DownloadHistory::elimina(*model, currentRow, [this] {
            ++rebuilds;
            model->refresh();
        });
    }
    std::string remaining()
    {
        std::string out;
        for (const auto &[tag, id] : ids)
            if (count(QStringLiteral("DOWNLOAD_INFO"), QStringLiteral("WHERE DOWNLOAD_INFO_ID = %1").arg(id)) == 1)
                out += tag;
        return out;
    }

    static std::unique_ptr<RegisterArchive> archive;
    std::map<char, int> ids;
    ScriptedInteraction ui;
    RecordingProgressSink progress;
    DownloadHistory::FlagPictures pictures;
    std::unique_ptr<GridModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};
std::unique_ptr<RegisterArchive> DownloadHistoryTest::archive;

TEST_F(DownloadHistoryTest, listsTheNewestOperationFirst)
{
    EXPECT_EQ(tags(), "DCBAEF");
    EXPECT_EQ(model->headerData(column("OP_DATE"), Qt::Horizontal, GridModel::BandRole).toString(), QStringLiteral("Data"));
    EXPECT_EQ(model->headerData(column("OP_DATE"), Qt::Horizontal, GridModel::TitleRole).toString(), QStringLiteral("Operazione"));
    EXPECT_EQ(cell('A', "OP_DATE").toString(), QStringLiteral("01/03/2024 09:00"));
    EXPECT_EQ(cell('A', "DOWNLOAD_DATETIME").toString(), QStringLiteral("01/03/2024 07:30"));
    EXPECT_EQ(cell('A', "CD_ACT_END").toString(), QStringLiteral("29/02/2024"));
    EXPECT_EQ(cell('C', "VU_VRN").toString(), QStringLiteral("AB123CD"));
    // A row is looked for among as many rows as asked (a long list is not read whole for it).
    model->setPageSize(2);
    ASSERT_TRUE(model->refresh());
    EXPECT_EQ(model->rowOfKey(ids.at('F'), 4), -1);
    EXPECT_EQ(model->rowCount(), 4);
    EXPECT_EQ(model->refreshKeeping(ids.at('F'), 6), 5);
}

TEST_F(DownloadHistoryTest, filtersContainTheTextInAnyLetterCase)
{
    struct Case {
        const char *field, *text, *expected;
    };
    const Case cases[] = {
        {"CD_SURNAME", "oss", "A"},
        {"CD_SURNAME", " luca ", "EF"},
        {"CD_SURNAME", "e_l", "E"}, // "_" is no wildcard: DELLUCA stays out
        {"CD_SURNAME", "%", ""},
        {"CD_FIRST_NAME", "an", "E"},
        {"CD_CARD_NUMBER", "2000", "B"},
        {"VU_VRN", "99", "D"},
        {"VU_VRN", "cd", "C"},
    };
    for (const Case &c : cases) {
        model->clearFilters();
        model->setFilterText(column(c.field), QLatin1String(c.text));
        ASSERT_TRUE(model->refresh()) << model->lastError().toStdString();
        EXPECT_EQ(tags(), c.expected) << c.field << " contains '" << c.text << "'";
    }
    // The filtered text is a parameter of the statement, never part of it.
    model->clearFilters();
    model->setFilterText(column("CD_SURNAME"), QStringLiteral("x' OR 1=1 --"));
    EXPECT_FALSE(model->buildStatement().sql.contains(QStringLiteral("1=1")));
    ASSERT_TRUE(model->refresh());
    EXPECT_EQ(tags(), "");
    // Dates, flags, files and outcomes have no filter cell.
    for (const char *f : {"OP_DATE", "CHK_FIRMA_DISABLED", "FNAME_SRC", "STATE_TEXT"})
        EXPECT_FALSE(model->headerData(column(f), Qt::Horizontal, GridModel::FilterableRole).toBool()) << f;
}

// Rows equal in the sorted column come in no particular order among themselves: groups of
// such rows are written between brackets ("[CD]B").
bool matchesGroups(const std::string &got, const std::string &expected)
{
    size_t at = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        std::string group(1, expected[i]);
        if (expected[i] == '[') {
            const size_t end = expected.find(']', i);
            group = expected.substr(i + 1, end - i - 1);
            i = end;
        }
        std::string part = got.substr(at, group.size());
        std::sort(part.begin(), part.end());
        std::sort(group.begin(), group.end());
        if (part != group)
            return false;
        at += group.size();
    }
    return at == got.size();
}

TEST_F(DownloadHistoryTest, sortsByTheTitlesOfDatesNamesAndOutcome)
{
    struct Case {
        const char *field;
        GridModel::Sort sort;
        const char *expected;
    };
    const Case cases[] = {
        {"OP_DATE", GridModel::Sort::Up, "FEABCD"},
        {"DOWNLOAD_DATETIME", GridModel::Sort::Down, "DCBAEF"},
        {"CD_SURNAME", GridModel::Sort::Up, "[CD]BFEA"}, // the vehicles have no surname: first
        {"CD_FIRST_NAME", GridModel::Sort::Down, "FABE[CD]"},
        {"STATE_TEXT", GridModel::Sort::Down, "DC[BF][AE]"}, // by the code
    };
    for (const Case &c : cases) {
        model->clearSortMarkers();
        model->setSortMarker(column(c.field), c.sort);
        ASSERT_TRUE(model->refresh()) << model->lastError().toStdString();
        EXPECT_TRUE(matchesGroups(tags(), c.expected)) << c.field << ": " << tags() << " is not " << c.expected;
    }
    // Flags, plates, card numbers and files do not sort.
    for (const char *f : {"CHK_FIRMA_DISABLED", "VU_VRN", "CD_CARD_NUMBER", "FNAME_SRC", "VU_ACT_BEGIN"}) {
        model->clearSortMarkers();
        model->setSortMarker(column(f), GridModel::Sort::Up);
        EXPECT_EQ(model->sortMarker(column(f)), GridModel::Sort::None) << f;
    }
}

TEST_F(DownloadHistoryTest, showsTheErrorTextsRedRowsAndFlagPictures)
{
    EXPECT_EQ(cell('A', "STATE_TEXT").toString(), QString());
    EXPECT_EQ(cell('B', "STATE_TEXT").toString(), QStringLiteral("Errore File non valido"));
    EXPECT_EQ(cell('C', "STATE_TEXT").toString(), QStringLiteral("Errore Verifica firma"));
    EXPECT_EQ(cell('D', "STATE_TEXT").toString(), QStringLiteral("Errore Aggiornamento DB"));
    EXPECT_EQ(DownloadLog::stateText(100), QStringLiteral("Errore File già importato"));
    EXPECT_EQ(DownloadLog::stateText(-1), QStringLiteral("-1"));
    EXPECT_EQ(DownloadLog::stateText(std::nullopt), QString());

    for (char t : std::string("BCDF"))
        EXPECT_EQ(cell(t, "FNAME_SRC", Qt::BackgroundRole).value<QColor>(), QColor(255, 0, 0)) << t;
    for (char t : std::string("AE"))
        EXPECT_FALSE(cell(t, "CD_SURNAME", Qt::BackgroundRole).isValid()) << t;

    // 1 and any count but 0 show the first picture, 0 the second; a card's row shows no
    // vehicle picture. The text is not shown, but exported.
    const QImage yes = pictures.yes(), no = pictures.no();
    EXPECT_FALSE(yes.isNull());
    EXPECT_NE(yes, no);
    EXPECT_EQ(cell('C', "CHK_FIRMA_DISABLED", Qt::DecorationRole).value<QImage>(), yes);
    EXPECT_EQ(cell('A', "CHK_FIRMA_DISABLED", Qt::DecorationRole).value<QImage>(), no);
    EXPECT_EQ(cell('C', "VU_ACTIVITIES", Qt::DecorationRole).value<QImage>(), yes); // 30 days
    EXPECT_EQ(cell('C', "VU_DETAILED_SPEED", Qt::DecorationRole).value<QImage>(), no);
    EXPECT_FALSE(cell('A', "VU_OVERVIEW", Qt::DecorationRole).isValid());
    EXPECT_EQ(cell('C', "VU_ACTIVITIES").toString(), QString());
    EXPECT_EQ(cell('C', "VU_ACTIVITIES", Qt::EditRole).toInt(), 30);
}

TEST_F(DownloadHistoryTest, deletesOnlyTheRowsOfRefusedFiles)
{
    // Three stored files ticked (one stored with a failed signature check): nothing goes.
    tick("ACE");
    ui.queueAnswer(true);
    EXPECT_EQ(elimina(), 0);
    EXPECT_EQ(ui.texts(), QStringList({"Sei sicuro di voler eliminare i 3 record selezionati ?",
                                       "I record selezionati non possono essere eliminati direttamente.\nOperazione annullata"}));
    EXPECT_EQ(remaining(), "ABCDEF");
    EXPECT_EQ(count(QStringLiteral("DOWNLOAD_STORED")), 5) << "the marks of the stored files stay";
    EXPECT_EQ(rebuilds, 1); // the list is built again after the run, its ticks cleared
}

TEST_F(DownloadHistoryTest, deletesTwoOfThreeTickedRows)
{
    tick("ABD");
    ui.queueAnswer(true);
    EXPECT_EQ(elimina(), 2);
    EXPECT_EQ(remaining(), "ACEF");
    EXPECT_EQ(ui.log().back().text, QStringLiteral("Procedura di eliminazione terminata.\nEliminati 2 di 3 elementi"));
    EXPECT_EQ(ui.log().back().title, QStringLiteral("Elimina"));
    EXPECT_EQ(ui.log().front().title, QStringLiteral("Elimina elementi"));
    // The progress window: the count, then each row's position and file, in list order.
    EXPECT_EQ(progress.events.mid(0, 7),
              QStringList({"start Eliminazione elementi||", "limits 0 3", "file 1 di 3",
                           "info /scarichi/M_20240304_1100_XY999ZZ.DDD", "step 1", "file 2 di 3",
                           "info /scarichi/C_20240302_0800_BIANCHI.DDD"}));
    EXPECT_EQ(progress.events.back(), QStringLiteral("stop"));
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(tags(), "CAEF");

    // "No" deletes nothing.
    model->setChecked(rowOf('E'), true);
    model->setChecked(rowOf('F'), true);
    ui.queueAnswer(false);
    EXPECT_EQ(elimina(), 0);
    EXPECT_EQ(remaining(), "ACEF");
}

TEST_F(DownloadHistoryTest, aStopAfterTheFirstRowEndsTheDeletion)
{
    tick("BDF");
    progress.stopAfterPolls(1);
    ui.queueAnswer(true);
    EXPECT_EQ(elimina(), 1);
    EXPECT_EQ(remaining(), "ABCEF"); // D, the first in list order
    EXPECT_EQ(ui.texts().back(), QStringLiteral("Procedura di eliminazione terminata.\nEliminati 1 di 3 elementi"));
    EXPECT_EQ(progress.polls(), 1);
}

TEST_F(DownloadHistoryTest, oneRowIsDeletedAfterAskingUnlessItIsAStoredFile)
{
    // The current row of a stored file: refused without a question.
    EXPECT_EQ(elimina(rowOf('C')), 0);
    EXPECT_EQ(ui.log().size(), 1u);
    EXPECT_EQ(ui.log()[0].kind, ScriptedInteraction::Kind::Warning);
    EXPECT_EQ(ui.log()[0].text, QStringLiteral("Il record selezionato non può essere eliminato direttamente.\nOperazione annullata"));
    EXPECT_EQ(ui.log()[0].title, QStringLiteral("Elimina record"));
    // A refused file: asked, "No" keeps it, "Yes" deletes it.
    ui.clear();
    ui.queueAnswer(false);
    EXPECT_EQ(elimina(rowOf('B')), 0);
    EXPECT_EQ(ui.texts(), QStringList({"Sei sicuro di voler eliminare il record selezionato ?"}));
    ui.queueAnswer(true);
    EXPECT_EQ(elimina(rowOf('B')), 1);
    EXPECT_EQ(remaining(), "ACDEF");
    EXPECT_EQ(rebuilds, 1);
    // One ticked row wins over the current one; no row and an empty list do nothing.
    model->setChecked(rowOf('F'), true);
    ui.queueAnswer(true);
    EXPECT_EQ(elimina(rowOf('A')), 1);
    EXPECT_EQ(remaining(), "ACDE");
    ui.clear();
    EXPECT_EQ(elimina(-1), 0);
    EXPECT_TRUE(ui.log().empty());
    EXPECT_TRUE(progress.events.isEmpty());
}

TEST_F(DownloadHistoryTest, theArchiveKeepsEveryRowAStoredFileMarkNames)
{
    // A refused row that a mark names (an archive mended by hand, say): the list offers it,
    // the archive keeps it.
    LogRow odd{'G', at(2024, 3, 5, 9, 0), at(2024, 3, 5, 8, 0), 200, QStringLiteral("NERI"), QStringLiteral("GINO"),
               QStringLiteral("I500000000000101")};
    odd.src = QStringLiteral("/scarichi/C_20240305_0800_NERI.DDD");
    odd.mark = true;
    const int g = addRow(odd);
    EXPECT_EQ(DownloadLog::deleteRecord(g), DownloadLog::Deletion::Protected);
    EXPECT_EQ(DownloadLog::deleteRecord(ids.at('C')), DownloadLog::Deletion::Protected);
    EXPECT_EQ(DownloadLog::deleteRecord(ids.at('A')), DownloadLog::Deletion::Protected);
    EXPECT_EQ(DownloadLog::deleteRecord(ids.at('B')), DownloadLog::Deletion::Deleted);
    EXPECT_EQ(DownloadLog::deleteRecord(ids.at('B')), DownloadLog::Deletion::Deleted) << "gone already";
    EXPECT_EQ(count(QStringLiteral("DOWNLOAD_INFO"), QStringLiteral("WHERE DOWNLOAD_INFO_ID = %1").arg(g)), 1);
}

TEST_F(DownloadHistoryTest, deleteRefusedTakesTheRefusedRowsBeforeADay)
{
    EXPECT_EQ(DownloadLog::deleteRefused(at(2024, 3, 2)), 1); // F of 15/02; B is of the 2nd itself
    EXPECT_EQ(remaining(), "ABCDE");
    EXPECT_EQ(DownloadLog::deleteRefused(TDateTime()), 2);
    EXPECT_EQ(remaining(), "ACE");
    EXPECT_EQ(count(QStringLiteral("DOWNLOAD_STORED")), 5);
    EXPECT_EQ(DownloadLog::deleteRefused(TDateTime()), 0);
}

TEST_F(DownloadHistoryTest, exportsEveryColumnUnderItsExportCaptionAndReadsBack)
{
    QTemporaryDir out;
    const QString file = out.filePath(QStringLiteral("storico.xlsx"));
    ui.queuePath(file);
    ui.queueAnswer(false); // do not open it
    const int signature = column("CHK_FIRMA_DISABLED");
    ASSERT_TRUE(saveToXls(*model, model->dataColumns(), QStringLiteral("Storico dei download"), GridModel::ExportTitleRole));
    // The title on screen is the same before and after.
    EXPECT_EQ(model->headerData(signature, Qt::Horizontal, GridModel::TitleRole).toString(),
              QStringLiteral("Controllo Firma Disabilitato"));

    const Sheet sheet = readSheet(file);
    ASSERT_EQ(sheet.rows.size(), 8u); // title, header, six rows
    EXPECT_EQ(sheet.texts(1), QStringList({"Storico dei download"}));
    EXPECT_EQ(sheet.texts(2),
              QStringList({"Data Operazione", "Data Download", "Controllo Firma Disabilitato 1-SI/0-NO", "Veicolo overview",
                           "Veicolo attività", "Veicolo eventi", "Veicolo velocità", "Veicolo dati tecnici", "Veicolo Targa",
                           "Veicolo data inizio attività", "Veicolo data fine attività", "Conducente Cognome",
                           "Conducente Nome", "Conducente N. Carta", "Conducente data inizio attività",
                           "Conducente data fine attività", "File Nome file importato", "File Nome del file di backup",
                           "Causa dell'errore"}));
    // The newest first: D, then C with its flags as numbers and its dates as dates.
    const auto c = sheet.row(4);
    ASSERT_GE(c.size(), 10u);
    EXPECT_FALSE(c[0].isText);
    EXPECT_EQ(c[0].format, QStringLiteral("dd/mm/yyyy hh:mm"));
    EXPECT_NEAR(c[0].number(), TDateTime::fromDateTime(2024, 3, 3, 11, 0).toDays(), 1e-6);
    EXPECT_EQ(c[2].text, QStringLiteral("1"));
    EXPECT_EQ(c[4].text, QStringLiteral("30"));
    EXPECT_EQ(c[6].text, QStringLiteral("0"));
    EXPECT_EQ(sheet.texts(4).value(8), QStringLiteral("AB123CD"));
    EXPECT_EQ(sheet.texts(4).value(18), QStringLiteral("Errore Verifica firma"));
    EXPECT_EQ(sheet.texts(6).value(11), QStringLiteral("ROSSI"));
    EXPECT_EQ(sheet.texts(6).value(16), QStringLiteral("/scarichi/C_20240301_0730_ROSSI.DDD"));
}

} // namespace
