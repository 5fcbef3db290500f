// The spreadsheets the program writes, read back as a spreadsheet program would: the
// infringement report and the activity chart as the command line writes them, and a
// register's list as "Esporta" writes it. Each table is a sheet with its title in A1, the
// header in row 2 (frozen, filtered), one row per record with typed cells, fitted widths.

#include "CheckFixture.h"
#include "TestSupport.h"
#include "XlsxReader.h"

#include "archive/TUser.h"
#include "core/Interaction.h"
#include "registers/DriverRegister.h"
#include "reports/ReportOutputs.h"

namespace {

// The kind a caption promises, turned by holds() into a test of three things: whether the cell is
// text, its number format, and for some kinds whether the number is whole.
enum class Kind { Text, Date, DateTime, Duration, Money, Count };

struct Column {
    QString caption;
    Kind kind;
};

// One expected sheet of one workbook. cases() lists them and the first test walks the list, so a
// new column or table in a report needs its entry changed there.
struct TableCase {
    QString file, sheet;
    QString title;               // contained in A1, blanks collapsed
    std::vector<Column> columns; // the header row, left to right
    int records;                 // -1: one or more
    // Tells whether the last row sums up the others; that row is then left out of the record count
    // and checked on its own.
    bool totalRow;
};

// Monday: 4 h 31 of driving in a row, a rest started late; Tuesday a working morning;
// Wednesday unknown up to the end (an unrecorded period); Tuesday without a country entered.
const char *const steps = "W60 D271 R45 D270 W285 R660 W60 R600";

// The workbooks are written once for the suite and the tests just read them back, so the tests can
// run in either order. The archive object lives in the set-up function alone; what lasts is the
// directory in `out`.
class SpreadsheetOutputs : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // ActiveUser is a global that the set-up changes below; the copy lets TearDownTestSuite
        // put it back for the suites that run afterwards in the same process.
        savedUser = ActiveUser;
        out = std::make_unique<QTemporaryDir>();
        CheckArchive a;
        // The steps run on from Monday 06:00, in minutes: work to 07:00, driving to 11:31, rest to
        // 12:16, driving to 16:46, work to 21:31, rest to 08:31 on Tuesday, work to 09:31, rest to
        // 19:31. The expected values in the second test come from this timeline.
        a.write(at("2024-03-04 06:00"), QString::fromLatin1(steps));
        a.place(at("2024-03-04 06:00"), 0);
        a.place(at("2024-03-04 21:30"), 1);
        // Rows that the activity string cannot give. The event and the fault make the two records
        // expected in EventiAnomalie; the card and the download time fill the register's columns.
        // They name driver 1, the same one the command line asks for below.
        for (const char *sql : {"INSERT INTO DRIVER_EVENTS (DRIVERS_ID, EVENT_ID, BEGIN_TIME, END_TIME) "
                                "VALUES (1, 18, '2024-03-05 10:00:00', '2024-03-05 10:07:00')",
                                "INSERT INTO DRIVER_FAULTS (DRIVERS_ID, FAULT_TYPE, BEGIN_TIME, END_TIME) "
                                "VALUES (1, 49, '2024-03-05 11:00:00', '2024-03-05 11:20:00')",
                                "INSERT INTO DRIVERS_CARD (DRIVERS_ID, CARD_NUMBER, DRIVING_LICENCE_NUMBER, CARD_ISSUING_STATE, "
                                "CARD_AUTHORITY_NAME, CARD_ISSUE_DATE, CARD_VALIDITY_BEGIN, CARD_VALIDITY_EXPIRE) "
                                "VALUES (1, 'I100000000000001', 'BO1234567', 26, 'Motorizzazione', '2020-01-10', '2020-01-10', '2029-01-09')",
                                "UPDATE DRIVERS SET ULTIMO_DOWNLOAD = '2024-03-07 12:00:00' WHERE DRIVERS_ID = 1"})
            a.tdm->creaQuery(QString::fromLatin1(sql))->execute();
        // The report runs open the archive on their own and see committed rows only, so the
        // inserts have to be committed before them.
        a.tdm->Transaction1().commitRetaining();
        ASSERT_TRUE(a.tdm->createAdminAccount(QStringLiteral("a-test-password")));

        // The drivers' list, exported as the register's "Esporta" does, in UTC.
        ActiveUser.FusoOrario = 0;
        // With no offset and no summer time a stored 12:00 is exported as 12:00, which is what the
        // last check of the second test compares with.
        ActiveUser.oraLegaleAbilitata = false;
        {
            // The inner block ends the model and the scripted answers before DataModuleDestroy
            // shuts the data module down, so nothing that works on the archive outlives it.
            GridModel list(DriverRegister::driversQuery(), DriverRegister::driversColumns());
            ASSERT_TRUE(list.refresh()) << list.lastError().toStdString();
            list.fetchAll();
            ScriptedInteraction ui;
            ScopedInteraction guard(&ui);
            // The export takes its path and its answer from the scripted interaction instead of a
            // window, so both have to be queued before saveToXls is called.
            ui.queuePath(file(QStringLiteral("conducenti.xlsx")));
            ui.queueAnswer(false);
            ASSERT_TRUE(saveToXls(list, list.dataColumns(), QStringLiteral("Anagrafica conducenti")));
        }
        a.tdm->DataModuleDestroy(); // the program opens the archive itself

        // Up to Wednesday for the unrecorded day; the chart of Monday and Tuesday.
        const QStringList base = {"--archive", a.path, "report"};
        // The report's name also names its file, giving the violazioni.xlsx and grafico.xlsx that
        // cases() looks for. Ending the chart on 05/03 gives two days, hence records in rows 3 and
        // 4 and the totals in row 5.
        for (const auto &[report, to] : {std::pair{"violazioni", "06/03/2024"}, std::pair{"grafico", "05/03/2024"}}) {
            const ProgramRun r = runProgram(base + QStringList{QString::fromLatin1(report), "--driver", "1", "--from", "04/03/2024", "--to",
                                                               QString::fromLatin1(to), "--out", file(QString::fromLatin1(report) + ".xlsx")});
            ASSERT_EQ(r.code, 0) << report << ": " << r.err.toStdString();
        }
    }
    static void TearDownTestSuite()
    {
        // Destroying the QTemporaryDir deletes the directory and the workbooks in it, so file()
        // must not be used after this.
        out.reset();
        ActiveUser = savedUser;
    }

    static QString file(const QString &name) { return out->filePath(name); }

    // Static because googletest builds a new fixture object for each test, while the workbooks
    // have to last through the suite.
    inline static std::unique_ptr<QTemporaryDir> out;
    inline static TUser savedUser;
};

// Whether a cell holds the kind of value of its column, with the number format that shows it.
::testing::AssertionResult holds(const SheetCell &c, Kind kind)
{
    // Puts the cell's reference, text and format into the message, since a wrong format and a
    // wrong value would otherwise look alike in a failure.
    const auto fail = [&](const char *what) {
        return ::testing::AssertionFailure() << c.ref.toStdString() << " is not " << what << ": \"" << c.text.toStdString()
                                             << "\" format \"" << c.format.toStdString() << "\"";
    };
    // A spreadsheet date is a count of days with the time as its fraction, so a whole number means
    // midnight: noon would add 0.5. Dates and counts both need it; the other kinds ignore it.
    const bool whole = c.number() == std::floor(c.number());
    switch (kind) {
    case Kind::Text:
        if (!c.isText)
            return fail("a text");
        break;
    case Kind::Date:
        if (c.isText || c.format != u"dd/mm/yyyy" || !whole)
            return fail("a date");
        break;
    // Wholeness is not asked for here, because an instant that falls at midnight is a valid date
    // and time too.
    case Kind::DateTime:
        if (c.isText || c.format != u"dd/mm/yyyy hh:mm")
            return fail("a date and time");
        break;
    case Kind::Duration: {
        // Durations are fractions of a day: 271 minutes are 271 / 1440 = 0.18819..., which binary
        // cannot hold exactly. The product is therefore compared with the nearest minute within a
        // small tolerance. The brackets in [h] let the hours run past 24.
        const double minutes = c.number() * 24 * 60;
        if (c.isText || c.format != u"[h]:mm" || std::abs(minutes - std::round(minutes)) > 1e-6)
            return fail("a duration in whole minutes");
        break;
    }
    case Kind::Money:
        // The format is searched for its two parts rather than compared whole, so the place of the
        // euro sign and a separate pattern for negative amounts are left open.
        if (c.isText || !c.format.contains(u'€') || !c.format.contains(QStringLiteral("#,##0.00")))
            return fail("an amount in euro");
        break;
    case Kind::Count:
        if (c.isText || c.format != u"0" || !whole)
            return fail("a count");
        break;
    }
    return ::testing::AssertionSuccess();
}

const std::vector<TableCase> &cases()
{
    using K = Kind;
    // Captions must match to the letter, titles only need to contain the text given. Where the
    // number of records depends on the report's own rules the entry says -1; a fixed number
    // follows from the set-up, such as one driver or two days.
    static const std::vector<TableCase> all = {
        {"violazioni.xlsx", "Riepilogo", "Rapporto delle violazioni", {{"Voce", K::Text}, {"Valore", K::Text}}, -1, false},
        {"violazioni.xlsx",
         "7",
         "Superamento dei tempi di guida continuati",
         {{"Inizio", K::DateTime}, {"Fine", K::DateTime}, {"Durata", K::Duration}, {"Norma", K::Duration}, {"Differenza", K::Duration},
          {"Equipaggio", K::Text}, {"Sanzione", K::Money}, {"Punti", K::Count}},
         -1,
         false},
        {"violazioni.xlsx",
         "8_2",
         "Ritardato riposo giornaliero",
         {{"Inizio riposo", K::DateTime}, {"Fine riposo", K::DateTime}, {"Termine previsto", K::DateTime}, {"Ritardo", K::Duration},
          {"Equipaggio", K::Text}, {"Sanzione", K::Money}, {"Punti", K::Count}},
         1,
         false},
        {"violazioni.xlsx",
         "MI",
         "Mancati inserimenti manuali",
         {{"Inizio", K::DateTime}, {"Fine", K::DateTime}, {"Durata", K::Duration}, {"Sanzione", K::Money}},
         -1,
         false},
        {"violazioni.xlsx",
         "EventiAnomalie",
         "Eventi e anomalie registrati sulla carta",
         {{"Tipo", K::Text}, {"Descrizione", K::Text}, {"Inizio", K::DateTime}, {"Fine", K::DateTime}, {"Veicolo", K::Text}},
         2,
         false},
        {"grafico.xlsx", "Riepilogo", "Grafico delle attività", {{"Voce", K::Text}, {"Valore", K::Text}}, 4, false},
        {"grafico.xlsx",
         "GraficoAttivita",
         "Grafico delle attività",
         {{"Giorno", K::Date}, {"Riposo", K::Duration}, {"Disp.", K::Duration}, {"Lavoro", K::Duration}, {"Guida", K::Duration}},
         2,
         true},
        {"conducenti.xlsx",
         "Anagrafica conducenti",
         "Anagrafica conducenti",
         {{"Cognome", K::Text}, {"Nome", K::Text}, {"Carta Numero", K::Text}, {"Carta Data fine validità", K::Date},
          {"N. Patente", K::Text}, {"Data ultimo Download", K::DateTime}, {"Data prossimo Download", K::DateTime},
          {"Osservazioni", K::Text}},
         1,
         false},
    };
    return all;
}

TEST_F(SpreadsheetOutputs, everyTableHasTitleHeaderTypedRecordsAndFrozenHeader)
{
    for (const TableCase &t : cases()) {
        SCOPED_TRACE((t.file + u' ' + t.sheet).toStdString());
        // The name is checked first and fatally: if another sheet came back, the checks that
        // follow would judge the wrong table.
        const Sheet sheet = readSheet(file(t.file), t.sheet);
        ASSERT_EQ(sheet.name, t.sheet);
        // Row 1: the title alone.
        const QStringList title = sheet.texts(1);
        // Fatal, because the next line reads the first element. A second text in row 1 would also
        // fail here.
        ASSERT_EQ(title.size(), 1);
        EXPECT_TRUE(title[0].simplified().contains(t.title)) << title[0].toStdString();
        // Row 2: the captions of the data's columns, frozen with the title, with a filter.
        const QStringList header = sheet.texts(2);
        // The loop goes over the expected captions, so their order counts as well as their text.
        // Record cells that lie beyond them are caught further down.
        for (size_t c = 0; c < t.columns.size(); ++c) {
            ASSERT_LT(qsizetype(c), header.size());
            EXPECT_EQ(header[qsizetype(c)], t.columns[c].caption);
            EXPECT_GE(sheet.widths.at(int(c)), t.columns[c].caption.size()) << "column " << c << " fitted to its caption";
        }
        EXPECT_EQ(sheet.frozenRows, 2);
        EXPECT_TRUE(sheet.filter.startsWith(QStringLiteral("A2:"))) << sheet.filter.toStdString();
        // Then one row per record, each cell typed as its column; the totals row last.
        const int records = sheet.lastRow() - 2 - (t.totalRow ? 1 : 0);
        if (t.records >= 0) {
            EXPECT_EQ(records, t.records);
        } else {
            EXPECT_GE(records, 1);
        }
        for (int r = 3; r < 3 + records; ++r) {
            // An empty cell does not appear in the row, as with a crew that was not recorded. The
            // column therefore comes from the cell's own reference and not from its position in
            // the vector.
            for (const SheetCell &c : sheet.row(r)) {
                ASSERT_LT(size_t(c.column()), t.columns.size()) << c.ref.toStdString();
                // The value column of Riepilogo mixes texts, counts and amounts, so just its
                // labels are held to the column's kind; the second test checks some of the values
                // by label.
                if (t.sheet != u"Riepilogo" || c.column() == 0) {
                    EXPECT_TRUE(holds(c, t.columns[size_t(c.column())].kind));
                }
            }
        }
        if (t.totalRow) {
            // value(0) gives an empty string for a row without texts, so a missing totals row
            // fails the check instead of reading past the list.
            const QStringList total = sheet.texts(sheet.lastRow());
            EXPECT_TRUE(total.value(0).startsWith(QStringLiteral("Totale"))) << total.join(u'|').toStdString();
        }
    }
}

// The values behind the cells: minutes, euro, counts and dates as the report computed them.
TEST_F(SpreadsheetOutputs, cellsHoldTheReportsValues)
{
    // lround is needed because 271 / 1440 * 1440 may come out a hair below 271, which a plain cast
    // to int would cut to 270.
    const auto minutes = [](const SheetCell &c) { return int(std::lround(c.number() * 24 * 60)); };
    // Gives -1 when the caption is not in the header; the sum of the fines below relies on that to
    // pass over sheets without fines.
    const auto column = [](const Sheet &s, const QString &caption) { return int(s.texts(2).indexOf(caption)); };

    // 4 h 31 of driving in a row against 4 h 30.
    const Sheet art7 = readSheet(file(QStringLiteral("violazioni.xlsx")), QStringLiteral("7"));
    const std::vector<SheetCell> first = art7.row(3);
    ASSERT_EQ(first.size(), 7u) << "a crew not recorded leaves its cell empty";
    // Driving starts at 07:00, after the 60 minutes of work that begin at 06:00.
    EXPECT_DOUBLE_EQ(first[0].number(), at("2024-03-04 07:00").toDays());
    EXPECT_EQ(minutes(first[2]), 271);
    EXPECT_EQ(minutes(first[3]), 270);
    EXPECT_EQ(minutes(first[4]), 1);
    // Position and column part ways here: with the crew cell absent, the sixth cell present is the
    // fine, which lies one column further to the right.
    EXPECT_EQ(first[5].column(), column(art7, QStringLiteral("Sanzione")));

    // The summary: label and value, counts and the total of the fines of every table.
    const std::vector<Sheet> sheets = readSheets(file(QStringLiteral("violazioni.xlsx")));
    ASSERT_FALSE(sheets.empty());
    const Sheet &summary = sheets.front();
    EXPECT_EQ(summary.name, QStringLiteral("Riepilogo"));
    // Keyed by label, so the checks below do not depend on the order of the summary's rows. Of two
    // rows with one label the later would replace the earlier.
    QHash<QString, SheetCell> values;
    for (int r = 3; r <= summary.lastRow(); ++r) {
        const std::vector<SheetCell> cells = summary.row(r);
        ASSERT_EQ(cells.size(), 2u) << "row " << r;
        values.insert(cells[0].text, cells[1]);
    }
    const QString driver = values.value(QStringLiteral("Conducente")).text;
    EXPECT_TRUE(driver == u"Rossi Mario" || driver == u"Mario Rossi") << driver.toStdString();
    EXPECT_EQ(values.value(QStringLiteral("Periodo")).text, QStringLiteral("dal 04/03/2024 al 06/03/2024"));
    const SheetCell count7 = values.value(QStringLiteral("2.7 guida continuata"));
    EXPECT_TRUE(holds(count7, Kind::Count));
    // This sheet has no totals row, so what lies below title and header is records alone and must
    // equal the count in the summary.
    EXPECT_EQ(int(count7.number()), art7.lastRow() - 2);
    double fines = 0;
    for (const Sheet &s : sheets) {
        const int sanzione = column(s, QStringLiteral("Sanzione"));
        // For a sheet without a Sanzione column the index is -1 and the loop does not start; the
        // summary itself is such a sheet. Cells are matched by column because an empty crew cell
        // shifts the positions.
        for (int r = 3; sanzione >= 0 && r <= s.lastRow(); ++r)
            for (const SheetCell &c : s.row(r))
                if (c.column() == sanzione)
                    fines += c.number();
    }
    const SheetCell total = values.value(QStringLiteral("Totale sanzioni"));
    EXPECT_TRUE(holds(total, Kind::Money));
    // Without a fine in the report the comparison below would hold as 0 = 0 and prove nothing.
    EXPECT_GT(fines, 0);
    EXPECT_DOUBLE_EQ(total.number(), fines);
    EXPECT_TRUE(holds(values.value(QStringLiteral("Totale violazioni")), Kind::Count));

    // The chart: one row a day with its minutes, and the period's totals under them.
    const Sheet chart = readSheet(file(QStringLiteral("grafico.xlsx")), QStringLiteral("GraficoAttivita"));
    const int guida = column(chart, QStringLiteral("Guida"));
    // Column 0 holds the day, so a valid index is above 0. The check also stops -1 from being cast
    // to a huge size_t in the lines below.
    ASSERT_GT(guida, 0);
    EXPECT_DOUBLE_EQ(chart.row(3).at(0).number(), TDateTime::fromDate(2024, 3, 4).toDays());
    // Both driving periods lie within Monday: 271 + 270 = 541 minutes, shown as 9:01.
    EXPECT_EQ(minutes(chart.row(3).at(size_t(guida))), 271 + 270);
    // Tuesday has work and rest only. at() also requires the cell to be there, so a day without
    // driving is written as 0 and not left empty.
    EXPECT_EQ(minutes(chart.row(4).at(size_t(guida))), 0);
    const std::vector<SheetCell> totals = chart.row(5);
    ASSERT_EQ(totals.size(), 5u);
    EXPECT_TRUE(holds(totals[size_t(guida)], Kind::Duration));
    EXPECT_EQ(minutes(totals[size_t(guida)]), 271 + 270);
    const std::vector<SheetCell> card = readSheet(file(QStringLiteral("conducenti.xlsx"))).row(3);
    // The fixed positions used below hold because the set-up fills the columns before them; one
    // empty cell among those would shift the rest to the left.
    ASSERT_GE(card.size(), 6u);
    EXPECT_DOUBLE_EQ(card[3].number(), TDateTime::fromDate(2029, 1, 9).toDays());
    EXPECT_DOUBLE_EQ(card[5].number(), at("2024-03-07 12:00").toDays());
}

} // namespace
