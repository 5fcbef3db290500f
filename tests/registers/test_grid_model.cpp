// The grid layer over a real archive: the model's contract (QAbstractItemModelTester) while it
// pages, filters, sorts and checks; filters bound as parameters; orders; row colours; export.

#include "RegisterFixture.h"
#include "../reports/XlsxReader.h"

#include "core/Clock.h"
#include "core/Interaction.h"
#include "archive/db/Statement.h"
#include "registers/DriverRegister.h"
#include "reports/ReportOutputs.h"

#include <QAbstractItemModelTester>
#include <gtest/gtest.h>

namespace {

// Each download age in the fixture is counted back from this instant, and the test clock returns
// it too, so "23 days ago" stays 23 days whatever day the tests run.
const TDateTime Now = day(2024, 6, 28, 12, 0);

// The archive is filled once for the suite and shared, and the tests read it without changing its
// drivers. What a test does change, such as filters, markers, checks and page size, lives in a
// model of its own.
class GridModelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        archive = std::make_unique<RegisterArchive>();
        using D = RegisterArchive::Driver;
        // Download ages 23, 24 and 28 days, never, and the rest recent.
        const D drivers[] = {
            {"Rossi", "Mario", "I1000000000001", Now.addDays(-23), "Abilitato ADR", "PA1234567X", {}},
            {"Romano", "Luca", "I1000000000002", Now.addDays(-24), "50% ferie", "RM7654321Y", {}},
            {"D'Amico", "Anna", "I1000000000003", Now.addDays(-28), "500 km", "NA0000003Z", {}},
            {"Bianchi", "Paolo", "I1000000000004", TDateTime(), QString(), "MI0000004A", {}},
            {"Bianchi", "Andrea", "I1000000000005", Now.addDays(-2), QString(""), "MI0000005B", {}},
            {"Esposito", "Giulia", "I1000000000006", Now.addDays(-3), QStringLiteral("   "), "NA0000006C", {}},
            {"Gallo", "Sara", "I1000000000007", Now.addDays(-5), QStringLiteral("abc"), "TO0000007D", {}},
            {"Conti", "Marco", "I100000000%%08", Now.addDays(-1), QStringLiteral("x"), "TO0000008E", {}},
        };
        // The keys are kept in the order of the table above, so ids[0] is Rossi, ids[3] the
        // Bianchi never downloaded and ids[4] the one downloaded two days ago. A driver added in
        // the middle shifts these indexes.
        for (const D &d : drivers)
            ids.push_back(archive->addDriver(d));
    }
    static void TearDownTestSuite() { archive.reset(); }
    void SetUp() override { setAppClock(&clock); }
    // The clock is a member of the test object, which lives for one test only, so the program's
    // pointer to it has to be cleared before the object goes.
    void TearDown() override { setAppClock(nullptr); }

    // Returns a model not yet refreshed, so a test can set page size, filters and markers before
    // the first read. Without a parent the caller owns it.
    static GridModel *newModel(QObject *parent = nullptr)
    {
        auto *m = new GridModel(DriverRegister::driversQuery(), DriverRegister::driversColumns(), parent);
        m->setCheckable(true);
        m->setRowColor(DriverRegister::downloadDueColor);
        return m;
    }

    // Reads the remaining pages first, because rowCount() counts only the rows loaded so far. A
    // test that looks at paging must do so before calling this.
    static QStringList surnames(GridModel &m)
    {
        m.fetchAll();
        QStringList out;
        for (int r = 0; r < m.rowCount(); ++r)
            out << m.text(r, QStringLiteral("SURNAME")) + u' ' + m.text(r, QStringLiteral("FIRST_NAME"));
        return out;
    }

    inline static std::unique_ptr<RegisterArchive> archive;
    inline static std::vector<int> ids;
    FixedClock clock{Now, Now};
};

TEST_F(GridModelTest, keepsTheModelContractWhilePagingFilteringSortingAndChecking)
{
    std::unique_ptr<GridModel> m(newModel());
    // Attached before the first refresh, so it watches the reset and each page being added. A
    // broken contract ends the run at once. Declared after the model, it is destroyed before it.
    QAbstractItemModelTester tester(m.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    m->setPageSize(3);
    ASSERT_TRUE(m->refresh());
    // Eight drivers at three a page: the first refresh loads three and leaves five to fetch.
    EXPECT_EQ(m->rowCount(), 3);
    EXPECT_TRUE(m->canFetchMore());
    // Finding a row reads on page by page.
    EXPECT_EQ(m->rowOfKey(ids[0]), 7); // Rossi is the last by surname
    // Rossi is on the last page, so the search loaded 3 + 3 + 2 rows and nothing remains to fetch.
    EXPECT_EQ(m->rowCount(), 8);
    EXPECT_FALSE(m->canFetchMore());

    m->setChecked(1, true);
    m->setChecked(4, true);
    EXPECT_EQ(m->checkedRows(), QList<int>({1, 4}));
    EXPECT_EQ(m->data(m->index(1, 0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // The way a view unticks a box. Of rows 1 and 4 only row 4 stays checked.
    EXPECT_TRUE(m->setData(m->index(1, 0), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(m->checkedCount(), 1);

    // "b" leaves the two Bianchi, and first name downwards puts Paolo before Andrea. Both settings
    // are in place before one refresh.
    m->setFilterText(m->columnOfField(QStringLiteral("SURNAME")), QStringLiteral("b"));
    m->setSortMarker(m->columnOfField(QStringLiteral("FIRST_NAME")), GridModel::Sort::Down);
    ASSERT_TRUE(m->refresh());
    EXPECT_EQ(m->checkedCount(), 0) << "a rebuild clears the checks";
    EXPECT_EQ(surnames(*m), QStringList({"Bianchi Paolo", "Bianchi Andrea"}));
    m->checkAll(true);
    // surnames() above has loaded all the rows the filter lets through, so checking all covers
    // both.
    EXPECT_EQ(m->checkedRows(), QList<int>({0, 1}));
    m->checkAll(false);
    EXPECT_EQ(m->checkedCount(), 0);
}

TEST_F(GridModelTest, titlesComeOnOneOrTwoLevels)
{
    // No refresh here: the titles come from the column definitions and need no rows.
    std::unique_ptr<GridModel> m(newModel());
    QStringList bands, titles, shown;
    // The three lists run in step, one entry a column, so the same index finds a column's band,
    // title and joined text.
    for (int c = 0; c < m->columnCount(); ++c) {
        bands << m->headerData(c, Qt::Horizontal, GridModel::BandRole).toString();
        titles << m->headerData(c, Qt::Horizontal, GridModel::TitleRole).toString();
        shown << m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    EXPECT_EQ(titles, QStringList({"", "Cognome", "Nome", "Numero", "Data fine validità", "N. Patente", "Data ultimo Download",
                                   "Download", "Osservazioni"}));
    EXPECT_EQ(bands, QStringList({"", "", "", "Carta", "Carta", "", "", "Data prossimo", ""}));
    // The one-line form is band, space, title: "Carta" and "Numero" give "Carta Numero". A column
    // without a band shows its title alone.
    EXPECT_EQ(shown[3], QStringLiteral("Carta Numero"));
    EXPECT_EQ(shown[7], QStringLiteral("Data prossimo Download"));
    QStringList filterable;
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal, GridModel::FilterableRole).toBool())
            filterable << titles[c];
    EXPECT_EQ(filterable, QStringList({"Cognome", "Nome", "Numero", "N. Patente", "Osservazioni"}));
}

// One filter typed into one column. The expected names may stand in any order, since both lists
// are sorted before they are compared.
struct FilterCase {
    const char *field;
    const char *text;
    QStringList expected;
};

TEST_F(GridModelTest, filtersMatchTheTypedTextLiterally)
{
    // Surnames match from the beginning, card numbers anywhere. Ten zeros find every card but
    // Conti's, whose run of zeros stops at eight where "%%" begins. If % or _ worked as wildcards,
    // "%%" would find all the drivers and "0_" most of them.
    const FilterCase cases[] = {
        {"SURNAME", "ro", {"Romano Luca", "Rossi Mario"}},             // begins with, any case
        {"SURNAME", "d'am", {"D'Amico Anna"}},                         // a quote is a character
        {"SURNAME", "oss", {}},                                        // begins, not contains
        {"FIRST_NAME", "  an  ", {"Bianchi Andrea", "D'Amico Anna"}},  // trimmed
        {"CARD_NUMBER", "0000000000", {"Bianchi Paolo", "Bianchi Andrea", "D'Amico Anna", "Esposito Giulia",
                                       "Gallo Sara", "Romano Luca", "Rossi Mario"}},
        {"CARD_NUMBER", "%%", {"Conti Marco"}},                        // % is no wildcard
        {"CARD_NUMBER", "0_", {}},                                     // nor is _
        {"DRIVING_LICENCE_NUMBER", "000000", {"Bianchi Paolo", "Bianchi Andrea", "D'Amico Anna", "Esposito Giulia",
                                              "Gallo Sara", "Conti Marco"}},
        {"OSSERVAZIONI", "50%", {"Romano Luca"}},                      // not "500 km"
        {"OSSERVAZIONI", "50", {"D'Amico Anna", "Romano Luca"}},
        {"OSSERVAZIONI", "ab", {"Gallo Sara", "Rossi Mario"}},         // AB in any case
        {"OSSERVAZIONI", " ", {"Bianchi Andrea", "Bianchi Paolo", "Esposito Giulia"}}, // null, empty or blank
        {"OSSERVAZIONI", "x' OR '1'='1", {}},
    };
    for (const FilterCase &c : cases) {
        // A new model for each case, so no filter carries over to the next.
        std::unique_ptr<GridModel> m(newModel());
        const int col = m->columnOfField(QLatin1String(c.field));
        m->setFilterText(col, QString::fromUtf8(c.text));
        const GridModel::Built b = m->buildStatement();
        // Repeats the model's trimming, so "  an  " is looked for as "an". The single blank
        // becomes empty and skips the parameter checks, but still filters for empty remarks.
        const QString typed = QString::fromUtf8(c.text).trimmed();
        if (!typed.isEmpty()) {
            // The text goes in as a parameter only.
            ASSERT_EQ(b.texts.size(), 1u) << c.text;
            // Looks for the text inside the parameter, upper-cased and escaped, since the pattern
            // can have wildcards around it.
            EXPECT_TRUE(b.texts[0].second.contains(Statement::likeEscape(typed.toUpper()))) << c.text;
            // Only texts with a quote or a percent sign are looked for in the SQL. A short one
            // such as "ro" would be found there anyway, inside FROM.
            if (typed.contains(u'\'') || typed.contains(u'%')) {
                EXPECT_FALSE(b.sql.contains(typed.toUpper())) << b.sql.toStdString();
            }
        }
        ASSERT_TRUE(m->refresh()) << c.field << " " << c.text << ": " << m->lastError().toStdString();
        QStringList got = surnames(*m);
        QStringList want = c.expected;
        got.sort();
        want.sort();
        EXPECT_EQ(got, want) << c.field << " '" << c.text << "'";
    }
}

TEST_F(GridModelTest, ordersByTheMarkedColumnsInColumnOrder)
{
    std::unique_ptr<GridModel> m(newModel());
    ASSERT_TRUE(m->refresh());
    // Without markers the order is surname, then first name. Andrea comes before Paolo although
    // Paolo was added first.
    EXPECT_EQ(surnames(*m).mid(0, 3), QStringList({"Bianchi Andrea", "Bianchi Paolo", "Conti Marco"}));

    // The next download sorts by the last one (a driver never downloaded comes first).
    m->setSortMarker(m->columnOfField(QStringLiteral("PROSSIMO_DOWNLOAD")), GridModel::Sort::Up);
    // The next download is the last one plus a fixed number of days, so sorting by the stored date
    // gives the same order. The key at the end settles equal dates.
    EXPECT_TRUE(m->buildStatement().sql.endsWith(QStringLiteral("ORDER BY D.ULTIMO_DOWNLOAD, D.DRIVERS_ID")));
    ASSERT_TRUE(m->refresh());
    // In days since the last download: never, 28, 24, 23, 5, 3, 2, 1.
    EXPECT_EQ(surnames(*m), QStringList({"Bianchi Paolo", "D'Amico Anna", "Romano Luca", "Rossi Mario", "Gallo Sara",
                                         "Esposito Giulia", "Bianchi Andrea", "Conti Marco"}));

    // Two markers: the columns' order decides, not the order of clicking.
    m->clearSortMarkers();
    // First name is marked first, yet surname gets position 1 because its column stands further
    // left.
    m->setSortMarker(m->columnOfField(QStringLiteral("FIRST_NAME")), GridModel::Sort::Down);
    m->setSortMarker(m->columnOfField(QStringLiteral("SURNAME")), GridModel::Sort::Up);
    EXPECT_EQ(m->headerData(m->columnOfField(QStringLiteral("SURNAME")), Qt::Horizontal, GridModel::SortPositionRole).toInt(), 1);
    EXPECT_EQ(m->headerData(m->columnOfField(QStringLiteral("FIRST_NAME")), Qt::Horizontal, GridModel::SortPositionRole).toInt(), 2);
    ASSERT_TRUE(m->refresh());
    // Surname upwards brings the Bianchi to the top, and first name downwards then puts Paolo
    // first, the reverse of the default order.
    EXPECT_EQ(surnames(*m).mid(0, 2), QStringList({"Bianchi Paolo", "Bianchi Andrea"}));
}

TEST_F(GridModelTest, colorsTheRowsWhoseDownloadIsDue)
{
    std::unique_ptr<GridModel> m(newModel());
    ASSERT_TRUE(m->refresh());
    m->fetchAll();
    // The cases sit on both sides of the limits: no colour at 23 days, due soon from 24, overdue
    // at 28. A missing date counts as overdue.
    const std::pair<int, QColor> cases[] = {
        {ids[0], QColor()},                  // 23 days
        {ids[1], DriverRegister::DueSoon},   // 24 days
        {ids[2], DriverRegister::Overdue},   // 28 days
        {ids[3], DriverRegister::Overdue},   // never downloaded
        {ids[4], QColor()},                  // 2 days
    };
    for (const auto &[id, color] : cases) {
        // Rows are found by key, because the grid's order is not the order in which the drivers
        // were added.
        const int row = m->rowOfKey(id);
        const QVariant bg = m->data(m->index(row, 1), Qt::BackgroundRole);
        // A row without a colour may return no value at all, which is read here as an invalid
        // QColor, the value the table expects.
        EXPECT_EQ(bg.isValid() ? bg.value<QColor>() : QColor(), color) << m->text(row, QStringLiteral("SURNAME")).toStdString();
    }
    const int rossi = m->rowOfKey(ids[0]);
    EXPECT_EQ(m->value(rossi, QStringLiteral("DELTA_DOWNLOAD")), FieldValue(23));
    // 28 days after the last download, which was 23 days ago, leaves 28 - 23 = 5 days from Now: 3
    // July 2024, same time of day.
    EXPECT_EQ(m->data(m->index(rossi, m->columnOfField(QStringLiteral("PROSSIMO_DOWNLOAD"))), Qt::DisplayRole).toString(),
              Now.addDays(5).toItalianDateTime());
    EXPECT_EQ(m->data(m->index(rossi, m->columnOfField(QStringLiteral("CARD_VALIDITY_EXPIRE"))), Qt::DisplayRole).toString(),
              QStringLiteral("09/01/2029"));
}

TEST_F(GridModelTest, exportsTheRowsShownAndReadsBack)
{
    QTemporaryDir out;
    ScriptedInteraction ui;
    ScopedInteraction scoped(&ui);
    const QString file = out.filePath(QStringLiteral("conducenti.xlsx"));
    // The replies are queued before the export asks: first the path to save to, then the answer
    // about opening the file.
    ui.queuePath(file);
    ui.queueAnswer(false); // do not open it

    std::unique_ptr<GridModel> m(newModel());
    m->setPageSize(2); // the export reads every page first
    m->setFilterText(m->columnOfField(QStringLiteral("SURNAME")), QStringLiteral("r"));
    ASSERT_TRUE(m->refresh());
    m->fetchAll();
    // The data columns leave out the untitled first column, so sheet column 0 is the surname,
    // which is column 1 in the model.
    ASSERT_TRUE(saveToXls(*m, m->dataColumns()));
    const Sheet sheet = readSheet(file);
    // The header and two drivers, Romano and Rossi.
    ASSERT_EQ(sheet.rows.size(), 3u);
    QStringList header;
    for (const SheetCell &c : sheet.rows[0])
        header << c.text;
    EXPECT_EQ(header, QStringList({"Cognome", "Nome", "Carta Numero", "Carta Data fine validità", "N. Patente",
                                   "Data ultimo Download", "Data prossimo Download", "Osservazioni"}));
    EXPECT_EQ(sheet.rows[1][0].text, QStringLiteral("Romano"));
    EXPECT_EQ(sheet.rows[1][2].text, QStringLiteral("I100000000000201"));
    EXPECT_FALSE(sheet.rows[1][3].isText) << "dates are written as dates";
    EXPECT_EQ(sheet.rows[2][7].text, QStringLiteral("Abilitato ADR"));

    // Nothing to export: told, no file asked.
    m->setFilterText(m->columnOfField(QStringLiteral("SURNAME")), QStringLiteral("zz"));
    ASSERT_TRUE(m->refresh());
    // Drops the messages of the first export, so the list compared below holds only what this one
    // says.
    ui.clear();
    EXPECT_FALSE(saveToXls(*m, m->dataColumns()));
    EXPECT_EQ(ui.texts(), QStringList({"Non ci sono dati da esportare."}));
}

} // namespace

// A timestamp column shows its time at midnight too; a date column shows the day. Neither
// names a format: the kind of the archive's column decides.
TEST_F(GridModelTest, timestampsShowTheirTimeAtMidnightAndDatesTheirDay)
{
    // RDB$DATABASE is Firebird's system table with a single row, so the query returns one row
    // whatever the fixture holds. It still needs the suite's open archive.
    GridQuery q;
    q.select = QStringLiteral("SELECT CAST('15.01.2020 23:30' AS TIMESTAMP) AS INIZIO, CAST('16.01.2020 00:00' AS TIMESTAMP) AS FINE, "
                              "CAST('16.01.2020' AS DATE) AS GIORNO FROM RDB$DATABASE");
    GridModel m(q, {{.field = QStringLiteral("INIZIO"), .title = QStringLiteral("Inizio")},
                    {.field = QStringLiteral("FINE"), .title = QStringLiteral("Fine")},
                    {.field = QStringLiteral("GIORNO"), .title = QStringLiteral("Giorno")}});
    ASSERT_TRUE(m.refresh()) << m.lastError().toStdString();
    ASSERT_EQ(m.rowCount(), 1);
    QStringList shown;
    // This model is not made checkable, and its columns start at 0 with INIZIO.
    for (int c = 0; c < 3; ++c)
        shown << m.data(m.index(0, c), Qt::DisplayRole).toString();
    EXPECT_EQ(shown, QStringList({"15/01/2020 23:30", "16/01/2020 00:00", "16/01/2020"}));
    // Spreadsheets get a date-time for the instant, a date for the day.
    EXPECT_EQ(m.data(m.index(0, 1), Qt::EditRole).metaType().id(), QMetaType::QDateTime);
    EXPECT_EQ(m.data(m.index(0, 2), Qt::EditRole).metaType().id(), QMetaType::QDate);
}
