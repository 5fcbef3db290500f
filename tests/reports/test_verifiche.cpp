// The cross-checks over a fixture archive (VerificheFixture.h, June 2024, Italian time): which
// card insertions and which used vehicles each check reports, the period's bounds cut at local
// midnight, the two reports read back from PDF and spreadsheet, and `cronarca report verifiche`.

#include "ReportTestSupport.h"
#include "VerificheFixture.h"
#include "TestSupport.h"
#include "XlsxReader.h"

#include "core/AppPaths.h"
#include "core/Clock.h"
#include "reports/PagePainter.h"
#include "reports/ReportEngine.h"
#include "reports/VerificheIncrociate.h"
#include "reports/XlsxExport.h"

#include <QTemporaryDir>

namespace {

// "Today" for the whole suite, in Italian time. An empty "Al:" reaches the end of this day, so the
// expected rows of the open-period tests depend on it.
const TDateTime Now = day(2024, 6, 28, 10, 0);

// A zero time prints as "-", so a card that was inserted and has no withdrawal time ends its row
// with "-" instead of a date.
QString when(TDateTime t) { return t.isZero() ? QStringLiteral("-") : t.toItalianDateTime(); }

// "VRN SURNAME FIRST_NAME CARD in out" of every row of "Verifica1".
QStringList insertions(const VerificheIncrociate &v)
{
    // Columns are read by position: plate, surname, first name, card, insertion, withdrawal. A
    // change of column order in the check's table shows up here as wrong text, not as a build
    // error.
    QStringList out;
    const MemTable &t = v.mtListaV;
    for (int r = 0; r < t.rowCount(); ++r)
        out << QStringLiteral("%1 %2 %3 %4 %5 %6")
                   .arg(t.asText(r, 0), t.asText(r, 1), t.asText(r, 2), t.asText(r, 3), when(t.asDateTime(r, 4)),
                        when(t.asDateTime(r, 5)));
    return out;
}

// "SURNAME CARD VRN first last" of every row of "Verifica2".
QStringList uses(const VerificheIncrociate &v)
{
    // Column 0 (the driver's id) and column 3 (the first name) are left out; the rest is put in
    // reading order, so the indexes do not run upwards.
    QStringList out;
    const MemTable &t = v.mtListaC;
    for (int r = 0; r < t.rowCount(); ++r)
        out << QStringLiteral("%1 %2 %3 %4 %5")
                   .arg(t.asText(r, 2), t.asText(r, 1), t.asText(r, 4), when(t.asDateTime(r, 5)), when(t.asDateTime(r, 6)));
    return out;
}

// Base offset of one hour with summer time enabled, which makes two hours in June: an insertion
// stored as 28/06 06:00 is read back as 08:00.
void italianTime()
{
    ActiveUser.FusoOrario = 1;
    ActiveUser.oraLegaleAbilitata = true;
}

// One archive and one fleet serve every test of the suite, so a test that adds rows has to remove
// them before it ends. Each test makes its own VerificheIncrociate, which holds the results.
class Verifiche : public ::testing::Test {
protected:
    // The clock and the work folder are set before the archive is created, and the fleet comes
    // last because it writes its records into that archive.
    static void SetUpTestSuite()
    {
        setAppClock(&clock);
        setWorkdir(binDir());
        archive = new RegisterArchive;
        italianTime();
        setExampleCompany();
        fleet = new verifiche_fixture::Fleet(*archive);
    }
    // Undone in reverse: the fleet was built on the archive, so it goes first. The clock is unset
    // at the end so that tests outside this suite do not run on the fixed time.
    static void TearDownTestSuite()
    {
        delete fleet;
        delete archive;
        setAppClock(nullptr);
    }

    // Turns fixture ids into the records the checks take. Each id must belong to a driver in the
    // archive, because the lookup's result is dereferenced directly.
    static std::vector<VerificaConducente> drivers(std::initializer_list<int> ids)
    {
        std::vector<VerificaConducente> out;
        for (int id : ids)
            out.push_back(*VerificheIncrociate::driverById(id));
        return out;
    }

    // Local time and UTC two hours apart, as in Italian summer: 10:00 and 08:00 on 28/06/2024.
    static inline FixedClock clock{Now, Now.addSecs(-2 * 3600)};
    // Pointers rather than objects, so that construction waits for SetUpTestSuite instead of
    // happening at program start, before the clock and folder are set.
    static inline RegisterArchive *archive = nullptr;
    static inline verifiche_fixture::Fleet *fleet = nullptr;
};

TEST_F(Verifiche, aForeignCardInACompanyVehicleIsFoundOurCardsInAnyLetterCaseAreNot)
{
    VerificheIncrociate v;
    // "Al:" is exclusive. 10/06 in Italian time begins at 22:00 UTC on 09/06, so the insertion at
    // 23:30 on the 9th (21:30 UTC) counts and the one at 00:30 on the 10th (22:30 UTC) does not.
    const int found = v.veicoliConducenti({{QStringLiteral("FB482KT")}, drivers({fleet->rossi, fleet->bianchi, fleet->weber}),
                                           day(2024, 6, 1), day(2024, 6, 10)});
    // Rossi's insertion is ours; Weber's card, held in lower case on the driver's side, is his
    // too; Neri's on the "Al:" day (00:30 Italian time) is left out.
    EXPECT_EQ(insertions(v), QStringList({"FB482KT NERI PAOLO I9999999999999 05/06/2024 07:00 05/06/2024 18:00",
                                          "FB482KT NERI PAOLO I9999999999999 09/06/2024 23:30 -"}));
    // The return value is the number of rows found, the same as the length of the result table.
    EXPECT_EQ(found, 2);
    // The drivers compared, by identification in upper case.
    ASSERT_EQ(v.mtListaC.rowCount(), 3);
    // The two tables swap roles between the checks. Here mtListaV holds the results and mtListaC
    // the drivers compared; in conducentiVeicoli mtListaC holds the results and mtListaV the
    // vehicles.
    EXPECT_EQ(v.mtListaC.asText(2, 1), QStringLiteral("DF000012345678"));

    // Without Weber among the drivers his insertion is someone else's.
    v.veicoliConducenti({{QStringLiteral("FB482KT")}, drivers({fleet->rossi}), day(2024, 6, 1), day(2024, 6, 10)});
    // The same insertion was silent above only because Weber was among the drivers: the check
    // compares with the drivers passed in, not with all those in the archive.
    EXPECT_TRUE(insertions(v).contains(QStringLiteral("FB482KT WEBER JONAS DF000012345678 06/06/2024 07:00 06/06/2024 16:00")));
}

TEST_F(Verifiche, thePeriodRunsFromDalToTheStartOfAlInLocalDaysAndAnEmptyAlReachesToday)
{
    // Rossi and Weber are passed in each case, so only Neri's three insertions can appear. Moving
    // "Al:" from 10/06 to 11/06 adds the one at 00:30 on the 10th; moving "Dal:" from 05/06 to
    // 06/06 drops the one at 07:00 on the 5th.
    const struct {
        TDateTime dal, al;
        QStringList starts; // of Neri's insertions found
    } cases[] = {
        {day(2024, 6, 1), day(2024, 6, 10), {"05/06/2024 07:00", "09/06/2024 23:30"}},
        {day(2024, 6, 1), day(2024, 6, 11), {"05/06/2024 07:00", "09/06/2024 23:30", "10/06/2024 00:30"}},
        {day(2024, 6, 5), day(2024, 6, 9), {"05/06/2024 07:00"}},
        {day(2024, 6, 6), day(2024, 6, 10), {"09/06/2024 23:30"}},
        {TDateTime(), day(2024, 6, 9), {"05/06/2024 07:00"}},
        // Open on both sides: everything up to today.
        {TDateTime(), TDateTime(), {"05/06/2024 07:00", "09/06/2024 23:30", "10/06/2024 00:30"}},
        {day(2024, 6, 10), TDateTime(), {"10/06/2024 00:30"}},
    };
    for (const auto &c : cases) {
        // A fresh object per case, so that no rows can carry over from the case before.
        VerificheIncrociate v;
        v.veicoliConducenti({{QStringLiteral("FB482KT")}, drivers({fleet->rossi, fleet->weber}), c.dal, c.al});
        QStringList starts;
        for (int r = 0; r < v.mtListaV.rowCount(); ++r)
            starts << v.mtListaV.asDateTime(r, 4).toItalianDateTime();
        // The period is added to the message because the loop would otherwise not tell which case
        // failed.
        EXPECT_EQ(starts, c.starts) << c.dal.toItalianDate().toStdString() << " - " << c.al.toItalianDate().toStdString();
    }
}

TEST_F(Verifiche, anEmptyAlEndsWithTodayNotLater)
{
    // A unit whose clock ran ahead recorded an insertion tomorrow.
    verifiche_fixture::addInsertion(*archive->tdm, QStringLiteral("EK731PZ"), QStringLiteral("NERI"), QStringLiteral("PAOLO"),
                                    QStringLiteral("I999999999999901"), day(2024, 6, 29, 6), TDateTime());
    // Stored in UTC: 06:00 to 07:00 is 08:00 to 09:00 in Italy. The open period ends at 22:00 UTC
    // on the 28th, so this row is found and the one of the 29th is not. The 16-character card
    // number is reported by its first 14 characters.
    verifiche_fixture::addInsertion(*archive->tdm, QStringLiteral("EK731PZ"), QStringLiteral("NERI"), QStringLiteral("PAOLO"),
                                    QStringLiteral("I999999999999901"), day(2024, 6, 28, 6), day(2024, 6, 28, 7));
    VerificheIncrociate v;
    v.veicoliConducenti({{QStringLiteral("EK731PZ")}, drivers({fleet->rossi}), day(2024, 6, 20), TDateTime()});
    EXPECT_EQ(insertions(v), QStringList({"EK731PZ NERI PAOLO I9999999999999 28/06/2024 08:00 28/06/2024 09:00"}));
    // The archive is shared by the suite, so the added insertions must not stay. The condition
    // takes out every insertion stored under this exact plate.
    archive->exec(QStringLiteral("DELETE FROM VEHICLE_CARD_IW_DATA WHERE VRN = 'EK731PZ'"));
}

TEST_F(Verifiche, localDaysBecomeUtcInstantsAcrossTheClockChanges)
{
    // dal and al are local days, from and to the UTC instants expected. 31/03 starts at offset +1
    // (23:00 the day before) and ends at +2 (22:00), so it lasts 23 hours; 27/10 starts at +2 and
    // ends at +1, so it lasts 25.
    const struct {
        TDateTime dal, al, from, to;
    } cases[] = {
        {day(2024, 6, 1), day(2024, 6, 10), day(2024, 5, 31, 22), day(2024, 6, 9, 22)},
        // Summer time starts on 31/03 and ends on 27/10: the days around keep their own offsets.
        {day(2024, 3, 31), day(2024, 4, 1), day(2024, 3, 30, 23), day(2024, 3, 31, 22)},
        {day(2024, 10, 27), day(2024, 10, 28), day(2024, 10, 26, 22), day(2024, 10, 27, 23)},
        // Open: from before any record, up to the end of today (28/06, Italian time).
        {TDateTime(), TDateTime(), TDateTime(), day(2024, 6, 28, 22)},
    };
    for (const auto &c : cases) {
        // Today is an argument here, not read from the clock, and matters when "Al:" is empty.
        const auto [from, to] = VerificheIncrociate::bounds(c.dal, c.al, Now.date());
        EXPECT_EQ(from.toItalianDateTime(), c.from.toItalianDateTime()) << c.dal.toItalianDate().toStdString();
        EXPECT_EQ(to.toItalianDateTime(), c.to.toItalianDateTime()) << c.al.toItalianDate().toStdString();
    }
}

TEST_F(Verifiche, aDriversCardUsedInAVehicleOutsideTheListIsFound)
{
    VerificheIncrociate v;
    // The mirror check: it starts from the drivers' cards and reports the vehicles used that are
    // not in the list. A driver's earlier card counts as his too, which is why Rossi appears under
    // two numbers.
    const int found = v.conducentiVeicoli({{QStringLiteral("FB482KT"), QStringLiteral("EK731PZ")},
                                           drivers({fleet->rossi, fleet->bianchi}), day(2024, 6, 1), day(2024, 6, 10)});
    // Rossi in the hired vehicle, with his card in force and with his previous one; not in ours,
    // whatever the letter case of the plate; Bianchi's use that begins on the "Al:" day is left out.
    EXPECT_EQ(uses(v), QStringList({"ROSSI I100000000000100 XY123AB 02/06/2024 07:00 02/06/2024 14:00",
                                    "ROSSI I100000000000101 XY123AB 04/06/2024 07:00 04/06/2024 17:00"}));
    EXPECT_EQ(found, 2);
    // Column 0 keeps the driver's id, which uses() does not print.
    EXPECT_EQ(v.mtListaC.asInt(0, 0), fleet->rossi);
    EXPECT_EQ(v.mtListaV.rowCount(), 2); // the vehicles compared

    // With XY123AB in the list Rossi's two uses disappear, and "Al:" one day later lets in
    // Bianchi's use of 10/06 at 00:30. The exact comparison also shows that a second run replaces
    // the earlier rows instead of adding to them.
    v.conducentiVeicoli({{QStringLiteral("FB482KT"), QStringLiteral("EK731PZ"), QStringLiteral("XY123AB")},
                         drivers({fleet->rossi, fleet->bianchi, fleet->bianchi}), day(2024, 6, 1), day(2024, 6, 11)});
    EXPECT_EQ(uses(v), QStringList({"BIANCHI I100000000000201 GG555HH 10/06/2024 00:30 10/06/2024 10:00"}))
        << "a driver chosen twice is looked at once";
}

TEST_F(Verifiche, aPlateChosenTwiceIsLookedAtOnce)
{
    // The second plate differs from the first by letter case and a trailing space. Neri's two
    // insertions would come out as four rows if the two were taken as separate vehicles.
    VerificheIncrociate v;
    v.veicoliConducenti({{QStringLiteral("FB482KT"), QStringLiteral("fb482kt ")}, drivers({fleet->rossi, fleet->weber}),
                         day(2024, 6, 1), day(2024, 6, 10)});
    EXPECT_EQ(v.mtListaV.rowCount(), 2);
}

TEST_F(Verifiche, bothReportsPrintTheirRowsThePeriodAndTheCountsAsPdfAndSpreadsheet)
{
    QTemporaryDir out;
    ReportEngine &rep = frxRep1();
    VerificheIncrociate v;
    v.veicoliConducenti({{QStringLiteral("FB482KT"), QStringLiteral("EK731PZ")}, drivers({fleet->rossi, fleet->weber}),
                         day(2024, 6, 1), day(2024, 6, 10)});
    // The report prints the rows left in v by the last check, so the check must run first. Mind
    // the order of the dates: "Al:" comes before "Dal:" here, the opposite of the check's own
    // arguments.
    ASSERT_TRUE(v.reportVerifiche1(day(2024, 6, 10), day(2024, 6, 1), rep)) << rep.lastError().toStdString();
    const QString pdf1 = out.filePath(QStringLiteral("verifica1.pdf"));
    ASSERT_TRUE(writeReportPdf(rep, pdf1));
    // simplified() turns each run of spaces and line breaks into one space, so a row spread over
    // the page's columns can be matched as a single string.
    QString text = pdfLayoutText(pdf1).simplified();
    for (const char *piece : {"Autotrasporti Esempio Srl", "Verifica incrociata Veicoli/Conducenti", "dal 01/06/2024 al 10/06/2024",
                              "Veicoli verificati 2", "Inserimenti 2", "Conducenti 2", "FB482KT",
                              "NERI PAOLO I9999999999999 05/06/2024 07:00 05/06/2024 18:00",
                              "NERI PAOLO I9999999999999 09/06/2024 23:30", "Inserimenti nel veicolo: 2", "Pagina 1 di 1"})
        EXPECT_TRUE(text.contains(QLatin1String(piece))) << piece << "\n" << text.toStdString();
    // EK731PZ still counts in "Veicoli verificati 2"; only its group of rows is absent.
    EXPECT_FALSE(text.contains(QStringLiteral("EK731PZ"))) << "a vehicle without foreign cards has no group";
    EXPECT_FALSE(text.contains(QStringLiteral("Nessuna carta estranea")));

    const QString xlsx1 = out.filePath(QStringLiteral("verifica1.xlsx"));
    ASSERT_TRUE(writeReportXlsx(rep, xlsx1));
    const Sheet sheet = readSheet(xlsx1, QStringLiteral("Verifica1"));
    const auto *neri = sheet.rowWithText(QStringLiteral("NERI"));
    ASSERT_NE(neri, nullptr);
    QStringList cells;
    // Cells that are not text, such as dates, contribute their number format in place of a value.
    for (const SheetCell &c : *neri)
        cells << (c.isText ? c.text : c.format);
    EXPECT_EQ(cells.first(), QStringLiteral("FB482KT")) << "the vehicle is a column of its own";
    EXPECT_TRUE(cells.contains(QStringLiteral("I9999999999999")));

    // With only FB482KT in the list EK731PZ becomes an outside vehicle, so Rossi has three uses
    // and Bianchi two, five in all.
    v.conducentiVeicoli({{QStringLiteral("FB482KT")}, drivers({fleet->rossi, fleet->bianchi}), TDateTime(), day(2024, 6, 11)});
    // A zero "Dal:" is printed as a row of dots. The plate ek731pz below is printed in the letter
    // case it was recorded in, although plates are compared without regard to case.
    ASSERT_TRUE(v.reportVerifiche2(day(2024, 6, 11), TDateTime(), rep));
    const QString pdf2 = out.filePath(QStringLiteral("verifica2.pdf"));
    ASSERT_TRUE(writeReportPdf(rep, pdf2));
    text = pdfLayoutText(pdf2).simplified();
    for (const char *piece : {"Verifica incrociata Conducenti/Veicoli", "dal ............... al 11/06/2024",
                              "Conducenti verificati 2", "Utilizzi 5", "ROSSI MARIO",
                              "I100000000000100 XY123AB 02/06/2024 07:00 02/06/2024 14:00",
                              "I100000000000101 ek731pz 07/06/2024 07:00 07/06/2024 17:00", "Utilizzi di veicoli non scelti: 3",
                              "BIANCHI LUCA", "I100000000000201 GG555HH 10/06/2024 00:30 10/06/2024 10:00",
                              "Utilizzi di veicoli non scelti: 2"})
        EXPECT_TRUE(text.contains(QLatin1String(piece))) << piece << "\n" << text.toStdString();

    // Nothing found: the report says so.
    v.veicoliConducenti({{QStringLiteral("EK731PZ")}, drivers({fleet->rossi}), day(2024, 6, 1), day(2024, 6, 10)});
    // The same object and engine are used again, so this also shows that nothing of the earlier
    // rows remains in the report.
    ASSERT_TRUE(v.reportVerifiche1(day(2024, 6, 10), day(2024, 6, 1), rep));
    const QString empty = out.filePath(QStringLiteral("vuota.pdf"));
    ASSERT_TRUE(writeReportPdf(rep, empty));
    EXPECT_TRUE(pdfLayoutText(empty).simplified().contains(
        QStringLiteral("Nessuna carta estranea inserita nei veicoli scelti nel periodo.")));

    // CRONARCA_SCREENSHOTS=folder keeps the PDFs, for the README's pictures of their pages.
    if (const QString keep = qEnvironmentVariable("CRONARCA_SCREENSHOTS"); !keep.isEmpty()) {
        // QFile::copy does not overwrite an existing file, so the copies of an earlier run are
        // removed first.
        QFile::remove(keep + QStringLiteral("/verifica1.pdf"));
        QFile::remove(keep + QStringLiteral("/verifica2.pdf"));
        QFile::copy(pdf1, keep + QStringLiteral("/verifica1.pdf"));
        QFile::copy(pdf2, keep + QStringLiteral("/verifica2.pdf"));
    }
}

TEST_F(Verifiche, theLongestValuesPrintWhole)
{
    // Names of 50 characters, a plate of 20 and a card number of 16, as the archive's columns hold them.
    const QString surname = QStringLiteral("DELLA ROVERE MONTEFELTRO DI SAN LEO E CASTELDURANT");
    const QString first = QStringLiteral("GIOVANNI BATTISTA MARIA FRANCESCO ANTONIO GIUSEPPE");
    const QString plate = QStringLiteral("ABCDEFGHIJKLMNOPQRST");
    // Guards the test's own data: a shortened literal would still pass the checks below without
    // testing the full width.
    ASSERT_EQ(surname.size(), 50);
    ASSERT_EQ(first.size(), 50);
    VerificheIncrociate v;
    // The result tables are filled by hand, without running a check, so the values must follow the
    // column order that insertions() and uses() read.
    v.mtListaV.append({plate, surname, first, QStringLiteral("DF000012345678"), day(2024, 6, 5, 7), day(2024, 6, 5, 18)});
    v.mtListaC.append({7, QStringLiteral("DF00001234567801"), surname, first, plate, day(2024, 6, 5, 7), day(2024, 6, 5, 18)});
    QTemporaryDir out;
    ReportEngine &rep = frxRep1();
    for (int report : {1, 2}) {
        ASSERT_TRUE(report == 1 ? v.reportVerifiche1(day(2024, 6, 30), day(2024, 6, 1), rep)
                                : v.reportVerifiche2(day(2024, 6, 30), day(2024, 6, 1), rep));
        const QString pdf = out.filePath(QStringLiteral("lunga%1.pdf").arg(report));
        ASSERT_TRUE(writeReportPdf(rep, pdf));
        // Names wrap (the row grows) or shrink to fit: every word is there, none cut.
        const QStringList words = pdfLayoutText(pdf).simplified().split(u' ');
        for (const QString &whole : {surname, first, plate})
            for (const QString &word : whole.split(u' '))
                EXPECT_TRUE(words.contains(word)) << report << " " << word.toStdString();
        if (const QString keep = qEnvironmentVariable("CRONARCA_SCREENSHOTS"); !keep.isEmpty()) {
            QFile::remove(keep + QStringLiteral("/verifica-lunga%1.pdf").arg(report));
            QFile::copy(pdf, keep + QStringLiteral("/verifica-lunga%1.pdf").arg(report));
        }
    }
}

// The command line on an archive of its own: the program opens it itself.
TEST(VerificheCommand, writesEitherCheckForTheVehiclesAndDriversNamedOrForAll)
{
    // Not a test of the Verifiche suite: it has its own archive, and the fixed clock is not set
    // here, so most runs name their period explicitly.
    RegisterArchive a;
    italianTime();
    const verifiche_fixture::Fleet fleet(a);
    // italianTime() changes only the settings in this process's memory; the program takes them
    // from the archive, so they are saved there.
    ASSERT_TRUE(a.tdm->SaveSettings({QStringLiteral("FUSOORARIO"), QStringLiteral("ORALEGALE")}));
    ASSERT_TRUE(a.tdm->createAdminAccount(QStringLiteral("a-test-password")));
    // The test lets go of the archive before the program opens it. The fleet's ids stay usable,
    // being read from the fleet object.
    a.tdm->DataModuleDestroy();
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("v.pdf")), xlsx = out.filePath(QStringLiteral("v.xlsx"));
    const QStringList base = {"--archive", a.path, "report", "verifiche"};
    const QStringList june = {"--from", "01/06/2024", "--to", "10/06/2024"};

    // Plates in any letter case; drivers by id, card number or identification.
    ProgramRun r = runProgram(base + QStringList{"veicoli-conducenti", "--vehicle", "fb482kt", "--driver", QString::number(fleet.rossi),
                                                 "I100000000000201", "df000012345678", "--out", pdf} + june);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), pdf + QStringLiteral(": 1 pages, 2 insertions of cards outside the drivers"));
    const QString text = pdfLayoutText(pdf).simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("NERI PAOLO I9999999999999 09/06/2024 23:30"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("WEBER")));

    // --all: every vehicle and every driver; the hired vehicle is then one of the list.
    r = runProgram(base + QStringList{"conducenti-veicoli", "--all", "--from", "01/06/2024", "--to", "11/06/2024", "--out", xlsx});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("1 uses of vehicles outside the vehicles"))) << r.out.toStdString();
    EXPECT_NE(readSheet(xlsx, QStringLiteral("Verifica2")).rowWithText(QStringLiteral("GG555HH")), nullptr);
    // --all completes only the side not named.
    r = runProgram(base + QStringList{"conducenti-veicoli", "--vehicle", "FB482KT", "EK731PZ", "--all", "--out", pdf} + june);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("2 uses of vehicles outside the vehicles"))) << r.out.toStdString();

    // Code 2 is for arguments that are refused, code 1 for a valid request whose file cannot be
    // written, here into a folder that does not exist. --all does not excuse an unknown vehicle or
    // driver named beside it.
    const struct {
        QStringList args;
        int code;
    } failures[] = {
        {{"veicoli-conducenti", "--vehicle", "FB482KT", "--out", pdf}, 2},                 // no drivers, no --all
        {{"veicoli-conducenti", "--vehicle", "ZZ000ZZ", "--all", "--out", pdf}, 2},        // unknown vehicle
        {{"veicoli-conducenti", "--driver", "999", "--all", "--out", pdf}, 2},             // unknown driver
        {{"veicoli-conducenti", "--all", "--vehicle", "--out", pdf}, 2},                   // --vehicle without a value
        {{"veicoli-conducenti", "--all", "--out", out.filePath("v.txt")}, 2},
        {{"veicoli-conducenti", "--all", "--from", "31/02/2024", "--out", pdf}, 2},
        {{"veicoli-conducenti", "--all", "--from", "10/06/2024", "--to", "01/06/2024", "--out", pdf}, 2},
        {{"altri", "--all", "--out", pdf}, 2},
        {{"veicoli-conducenti", "--all", "--out", out.filePath("missing/v.pdf")}, 1},
    };
    for (const auto &f : failures)
        EXPECT_EQ(runProgram(base + f.args).code, f.code) << f.args.join(u' ').toStdString();
}

} // namespace
