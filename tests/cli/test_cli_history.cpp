// `cronarca history` run as the real program over the fixture log: the text lines newest
// first with local download times, the filters, JSON, the spreadsheet read back, the deletion
// of refused rows (before a day, then all) that leaves the stored files and their marks, and
// the usage errors.

#include "ArchiveFixture.h"
#include "HistoryFixture.h"
#include "TestSupport.h"
#include "../reports/XlsxReader.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace historyfixture;

// Runs the real `cronarca history` program against an embedded archive filled from the fixture log
// and checks its exit code, output and effect on the tables. The fixture builds and closes the
// archive in this process, then each test starts the program through run() and gets the result as
// a ProgramRun. Rows are compared as strings of one-letter tags: tagsOf() derives them from the
// printed lines, archiveNow() from the tables. The archive must be closed whenever the program
// runs, so every helper that opens it closes it again before returning.
struct ProgramRun {
    // Stays -1 when the program timed out or crashed, so it cannot be mistaken for an exit status
    // the tests expect.
    int code = -1;
    QString out, err;
};

// GoogleTest builds a new fixture object for each test, so rows deleted in one test are present
// again in the next.
class HistoryCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        QCoreApplication::setApplicationName(QStringLiteral("Cronarca"));
        archive = TestArchive::create(ArchiveMode::Embedded);
        Tdm data;
        data.openArchive(archive->name);
        ASSERT_TRUE(data.LoadSettings());
        ASSERT_TRUE(data.createAdminAccount(QStringLiteral("a-test-password")));
        // Central European time: the UTC download times print an hour later in winter.
        ActiveUser.FusoOrario = 1;
        ActiveUser.oraLegaleAbilitata = true;
        // The program is a separate process and sees the time zone only if it is stored in the
        // archive; setting ActiveUser alone would not reach it.
        ASSERT_TRUE(data.SaveSettings({QStringLiteral("FUSOORARIO"), QStringLiteral("ORALEGALE")}));
        ids = fill();
        // An embedded archive takes one program at a time, so this connection has to end before
        // run() starts the program.
        data.DataModuleDestroy();
        dm = nullptr;
    }

    ProgramRun run(const QStringList &args)
    {
        QProcess p;
        auto env = QProcessEnvironment::systemEnvironment();
        // Lets the Qt program start on a machine without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        // The global options come before the command name, and the test's own arguments follow it.
        p.start(binDir() + QStringLiteral("/cronarca"),
                QStringList{QStringLiteral("--workdir"), workdir.path(), QStringLiteral("--archive"), archive->name,
                            QStringLiteral("history")} + args);
        ProgramRun r;
        // After two minutes the program is killed and waited for, so that no QProcess is destroyed
        // while running; the result keeps code -1 and empty output.
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
            return r;
        }
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    // The source file of each line, as the fixture's tags.
    std::string tagsOf(const QString &out)
    {
        std::string tags;
        // The fifth tab-separated field is the source path. Tags are added in the order printed,
        // so the result checks sorting as well as filtering. A line whose path is not in the
        // fixture adds no tag, which is why the listing test also counts the lines.
        for (const QString &line : out.split(u'\n', Qt::SkipEmptyParts))
            for (const LogRow &r : standardRows())
                if (line.section(u'\t', 4, 4) == r.src)
                    tags += r.tag;
        return tags;
    }

    // What the archive holds now: the rows left, as tags, and the marks.
    std::pair<std::string, int> archiveNow()
    {
        Tdm data;
        data.openArchive(archive->name);
        std::string left;
        // The map iterates by tag, so the string is alphabetical whatever the dates: "ABCDE" means
        // that only F is gone.
        for (const auto &[tag, id] : ids)
            if (count(QStringLiteral("DOWNLOAD_INFO"), QStringLiteral("WHERE DOWNLOAD_INFO_ID = %1").arg(id)) == 1)
                left += tag;
        // Counts the whole table, not just the marks of rows still in the log.
        const int marks = count(QStringLiteral("DOWNLOAD_STORED"));
        data.DataModuleDestroy();
        dm = nullptr;
        return {left, marks};
    }

    QTemporaryDir workdir;
    std::shared_ptr<TestArchive> archive;
    std::map<char, int> ids;
};

TEST_F(HistoryCommand, listsOneTabSeparatedLineARowNewestFirst)
{
    const ProgramRun r = run({});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 6);
    // The line ends in a tab because the last field, the path of the stored copy, is empty for
    // this refused file.
    EXPECT_EQ(lines[0], QStringLiteral("04/03/2024 12:00\t04/03/2024 12:00\tErrore Aggiornamento DB\tXY999ZZ (VF1000000000000002)\t"
                                       "/scarichi/M_20240304_1100_XY999ZZ.DDD\t"));
    // The file name carries 1015 and the download column reads 11:15, the one-hour shift set in
    // SetUp.
    EXPECT_EQ(lines[1], QStringLiteral("03/03/2024 11:00\t03/03/2024 11:15\tErrore Verifica firma\tAB123CD (WDB9634031L000001)\t"
                                       "/scarichi/M_20240303_1015_AB123CD.DDD\t/backup/Veicoli/AB123CD/M_20240303_1015_AB123CD.DDD"));
    EXPECT_EQ(lines[3], QStringLiteral("01/03/2024 09:00\t01/03/2024 08:30\tImportato\tROSSI MARIO (I100000000000101)\t"
                                       "/scarichi/C_20240301_0730_ROSSI.DDD\t"
                                       "/backup/Conducenti/ROSSI_MARIO_I1000000000000/C_20240301_0730_ROSSI.DDD"));
    EXPECT_EQ(tagsOf(r.out), "DCBAEF");
}

TEST_F(HistoryCommand, filtersByDaysRefusalDriverAndVehicle)
{
    struct Case {
        QStringList args;
        const char *expected;
    };
    // Text matches ignore case and may fall inside a name. "e_l" must find only DE_LUCA: taken as
    // an SQL wildcard, the underscore would also match the "ELL" of DELLUCA. Filters given
    // together must all hold, so "luca" (BEF) with --refused (DBF) leaves BF. C is absent from
    // --refused because its file was stored despite the failed signature check.
    const Case cases[] = {
        {{"--refused"}, "DBF"},
        {{"--driver", "luca"}, "BEF"}, // first name LUCA, surnames DE_LUCA and DELLUCA
        {{"--driver", "Rossi Mario"}, "A"},
        {{"--driver", "I3000"}, "E"},
        {{"--driver", "e_l"}, "E"},
        {{"--vehicle", "ab123"}, "C"},
        {{"--vehicle", "VF100"}, "D"},
        {{"--from", "01/03/2024", "--to", "02/03/2024"}, "BA"},
        {{"--to", "20/02/2024"}, "EF"},
        {{"--from", "05/03/2024"}, ""},
        {{"--refused", "--driver", "luca"}, "BF"},
        {{"--driver", "rossi", "--vehicle", "ab"}, ""},
    };
    for (const Case &c : cases) {
        const ProgramRun r = run(c.args);
        // A filter that matches nothing is still a success, with exit code 0 and no lines.
        ASSERT_EQ(r.code, 0) << c.args.join(u' ').toStdString() << ": " << r.err.toStdString();
        EXPECT_EQ(tagsOf(r.out), c.expected) << c.args.join(u' ').toStdString();
    }
}

TEST_F(HistoryCommand, writesJsonAndASpreadsheetReadBack)
{
    const ProgramRun json = run({"--format", "json", "--vehicle", "AB123CD"});
    ASSERT_EQ(json.code, 0) << json.err.toStdString();
    // Output that is not valid JSON parses to an empty object, so the count below would read 0 and
    // fail.
    const QJsonObject doc = QJsonDocument::fromJson(json.out.toUtf8()).object();
    EXPECT_EQ(doc.value(QStringLiteral("count")).toInt(), 1);
    const QJsonObject c = doc.value(QStringLiteral("rows")).toArray().at(0).toObject();
    EXPECT_EQ(c.value(QStringLiteral("id")).toInt(), ids.at('C'));
    EXPECT_EQ(c.value(QStringLiteral("opDate")).toString(), QStringLiteral("2024-03-03T11:00:00"));
    EXPECT_EQ(c.value(QStringLiteral("downloadDate")).toString(), QStringLiteral("2024-03-03T11:15:00"));
    EXPECT_EQ(c.value(QStringLiteral("state")).toInt(), 201);
    EXPECT_EQ(c.value(QStringLiteral("outcome")).toString(), QStringLiteral("Errore Verifica firma"));
    EXPECT_EQ(c.value(QStringLiteral("signatureCheckDisabled")).toInt(), 1);
    // C is a vehicle file, so its driver is null and the details are under "vehicle".
    EXPECT_TRUE(c.value(QStringLiteral("driver")).isNull());
    const QJsonObject v = c.value(QStringLiteral("vehicle")).toObject();
    EXPECT_EQ(v.value(QStringLiteral("registration")).toString(), QStringLiteral("AB123CD"));
    EXPECT_EQ(v.value(QStringLiteral("activities")).toInt(), 30);
    EXPECT_EQ(v.value(QStringLiteral("activityEnd")).toString(), QStringLiteral("2024-03-02"));

    const QString file = workdir.filePath(QStringLiteral("storico.xlsx"));
    const ProgramRun xlsx = run({"--format", "xlsx", "--out", file, "--refused"});
    ASSERT_EQ(xlsx.code, 0) << xlsx.err.toStdString();
    EXPECT_EQ(xlsx.out, file + QStringLiteral("\t3 righe\n"));
    const Sheet sheet = readSheet(file);
    EXPECT_EQ(sheet.texts(1), QStringList({"Storico dei download"}));
    EXPECT_EQ(sheet.texts(2).value(2), QStringLiteral("Controllo Firma Disabilitato 1-SI/0-NO"));
    EXPECT_EQ(sheet.texts(2).value(18), QStringLiteral("Causa dell'errore"));
    // Row 1 is the title, row 2 the headings, and the three refused rows D, B and F fill rows 3 to
    // 5.
    EXPECT_EQ(sheet.lastRow(), 5);
    EXPECT_EQ(sheet.texts(3).value(8), QStringLiteral("XY999ZZ"));
    EXPECT_EQ(sheet.texts(3).value(18), QStringLiteral("Errore Aggiornamento DB"));
    const auto first = sheet.row(3);
    ASSERT_FALSE(first.empty());
    EXPECT_FALSE(first[0].isText);
    // The date must be a numeric cell; the tolerance of 1e-6 days is about 0.09 seconds.
    EXPECT_NEAR(first[1].number(), TDateTime::fromDateTime(2024, 3, 4, 12, 0).toDays(), 1e-6); // local time
    EXPECT_EQ(sheet.texts(4).value(11), QStringLiteral("BIANCHI"));
}

TEST_F(HistoryCommand, deletesOnlyRefusedRowsAndSaysHowMany)
{
    // Only F is both refused and earlier than 2 March. A and E are earlier too but were not
    // refused, and B stays because the day given is itself excluded.
    ProgramRun r = run({"--delete-refused", "--before", "02/03/2024"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Eliminati 1 record di file rifiutati\n"));
    EXPECT_EQ(archiveNow(), std::make_pair(std::string("ABCDE"), 5));
    // The runs build on each other: with F already gone, this one removes B and D.
    r = run({"--delete-refused"});
    EXPECT_EQ(r.out, QStringLiteral("Eliminati 2 record di file rifiutati\n"));
    EXPECT_EQ(archiveNow(), std::make_pair(std::string("ACE"), 5)) << "stored files, 201 included, and their marks stay";
    // Having nothing left to delete is reported as 0 records and is not an error.
    r = run({"--delete-refused"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, QStringLiteral("Eliminati 0 record di file rifiutati\n"));
}

TEST_F(HistoryCommand, refusesBadUsageWithoutTouchingTheLog)
{
    // Covers options that do not combine, --before without the deletion, xlsx without an output
    // file, an unknown format, reversed days, a day that does not exist, a missing, blank or
    // 101-character value, and an unknown option.
    const QStringList bad[] = {
        {"--delete-refused", "--driver", "rossi"},
        {"--delete-refused", "--format", "json"},
        {"--before", "01/03/2024"},
        {"--format", "xlsx"},
        {"--format", "csv"},
        {"--from", "05/03/2024", "--to", "01/03/2024"},
        {"--from", "31/02/2024"},
        {"--driver"},
        {"--driver", "   "},
        {"--vehicle", QString(101, u'A')},
        {"--bogus"},
    };
    for (const QStringList &args : bad) {
        const ProgramRun r = run(args);
        // Usage errors exit with 2 and write only to standard error, so a script reading the
        // output gets no partial listing.
        EXPECT_EQ(r.code, 2) << args.join(u' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("cronarca history: "))) << r.err.toStdString();
    }
    // One check after the loop is enough, since a row deleted by any of the runs would still be
    // missing here.
    EXPECT_EQ(archiveNow().first, "ABCDEF");
}

} // namespace
