// The deadlines overview over a fixture archive at the boundaries (ScadenzeFixture.h): which
// downloads, cards and calibrations are listed with which day, days left and state, in which
// order, for which --days; and `cronarca scadenze` in text and JSON, run in this process so that
// the clock is the test's.

#include "ScadenzeFixture.h"

#include "archive/Scadenze.h"
#include "archive/Tdm.h"
#include "cli/Cli.h"
#include "core/Clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

using scadenze_fixture::expectedLines;

// An item as the command's text line shows it.
QString line(const Scadenza &s)
{
    // A driver never downloaded has no date and no days left, so daysLeft is read only in the
    // other case. The two fields then show "never" and "-", which keeps the number of tabs the
    // same.
    return QStringList{QLatin1String(Scadenze::stateKey(s.state)), QLatin1String(Scadenze::kindKey(s.kind)),
                       s.neverDownloaded() ? QStringLiteral("never") : s.date.toItalianDate(),
                       s.neverDownloaded() ? QStringLiteral("-") : QString::number(*s.daysLeft), s.name, s.number}
        .join(u'\t');
}

// Keeps the order of the items, so comparing the result checks the sorting as well as the content.
QStringList lines(const std::vector<Scadenza> &items)
{
    QStringList out;
    for (const Scadenza &s : items)
        out << line(s);
    return out;
}

// The exit code of one command and all it wrote to its two streams.
struct CommandRun {
    int code;
    QString out, err;
};

// Takes over the file: goes back to the start, since writing left the position at the end, reads
// it all and closes it. The caller must not use it afterwards.
QString readAll(FILE *f)
{
    std::rewind(f);
    QByteArray bytes;
    char buf[4096];
    while (size_t n = std::fread(buf, 1, sizeof buf, f))
        bytes.append(buf, qsizetype(n));
    std::fclose(f);
    return QString::fromUtf8(bytes);
}

class ScadenzeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Set before the archive is filled and kept for the whole suite. The clock is static, so
        // the pointer stays valid from test to test.
        setAppClock(&clock);
        archive = new RegisterArchive;
        scadenze_fixture::fill(*archive);
        ASSERT_TRUE(archive->tdm->createAdminAccount(QStringLiteral("a-test-password")));
    }
    static void TearDownTestSuite()
    {
        delete archive;
        setAppClock(nullptr);
    }

    // `cronarca scadenze ARGS` on the fixture's archive, which is closed meanwhile.
    static CommandRun command(const QStringList &args)
    {
        // The command opens the same archive file itself, so the fixture lets go of it first and
        // opens it again below.
        archive->tdm->DataModuleDestroy();
        // Temporary files take the place of standard output and error, so both can be read back.
        FILE *out = std::tmpfile(), *err = std::tmpfile();
        CliParse p = parseCommandLine(QStringList{"--archive", archive->path, "scadenze"} + args, out, err);
        // An exit code of 0 or more means that parsing has already settled the outcome, as with
        // bad usage, and the command is not run. A negative one means go on.
        const int code = p.exitCode >= 0 ? p.exitCode : runCommand(p);
        // The command's data module is gone: the fixture's is the program's again.
        dm = archive->tdm.get();
        archive->tdm->openArchive(archive->path);
        archive->tdm->LoadSettings();
        return {code, readAll(out), readAll(err)};
    }

    static inline FixedClock clock{scadenze_fixture::NowLocal, scadenze_fixture::NowUtc};
    static inline RegisterArchive *archive = nullptr;
};

TEST_F(ScadenzeTest, listsWhatIsDueOrOverdueMostUrgentFirst)
{
    // Drivers at 23 days and vehicles at 85 are not due yet; 24 and 86 are (4 days left), 28 and
    // 90 overdue (none left), never downloaded before all; the card expiring in 31 days waits.
    EXPECT_EQ(lines(Scadenze::leggi(30, scadenze_fixture::NowUtc, scadenze_fixture::NowLocal.date())), expectedLines);
    // Without arguments the instant and the day come from the clock set for the suite, so the
    // result must equal the explicit call above.
    EXPECT_EQ(lines(Scadenze::leggi()), expectedLines) << "the default: 30 days by the program's clock";
}

TEST_F(ScadenzeTest, theDaysBoundCardsAndCalibrationsOnly)
{
    // Each case is written as its difference from the 30-day list. The bound is inclusive: the
    // calibration with 5 days left goes at 4 and stays at 5. At 0 the downloads with 4 days left
    // are still listed, as the bound does not touch them.
    const struct {
        int days;
        QStringList added, missing;
    } cases[] = {
        {4, {}, {"due\tcalibration\t03/07/2024\t5\tVE085AA\tZFA00000000000085", "due\tcard-expiry\t08/07/2024\t10\tDORIA IVO\tI200000000000501"}},
        {5, {}, {"due\tcard-expiry\t08/07/2024\t10\tDORIA IVO\tI200000000000501"}},
        {31, {"due\tcard-expiry\t29/07/2024\t31\tRICCI SARA\tI200000000000701"}, {}},
        {0, {}, {"due\tcalibration\t03/07/2024\t5\tVE085AA\tZFA00000000000085", "due\tcard-expiry\t08/07/2024\t10\tDORIA IVO\tI200000000000501"}},
    };
    for (const auto &c : cases) {
        QStringList expected = expectedLines;
        for (const QString &m : c.missing)
            expected.removeAll(m);
        // Added at the end, which is right only because the card with 31 days left is the least
        // urgent of all.
        expected += c.added;
        EXPECT_EQ(lines(Scadenze::leggi(c.days)), expected) << c.days;
    }
}

TEST_F(ScadenzeTest, commandPrintsOneTabSeparatedLinePerDeadline)
{
    const CommandRun r = command({});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The last line ends with a newline too, so counting newlines counts deadlines. With 31 days
    // there is one more.
    EXPECT_EQ(r.out, expectedLines.join(u'\n') + u'\n');
    EXPECT_EQ(command({"--days", "31", "--format", "text"}).out.count(u'\n'), expectedLines.size() + 1);
}

TEST_F(ScadenzeTest, commandPrintsJson)
{
    const CommandRun r = command({"--format", "json", "--days", "5"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(o.value("today").toString(), QStringLiteral("2024-06-28"));
    EXPECT_EQ(o.value("days").toInt(), 5);
    const QJsonArray items = o.value("items").toArray();
    // Five days drop only the card with 10 left. The size is asserted because the items below are
    // picked by position.
    ASSERT_EQ(items.size(), expectedLines.size() - 1);
    const QJsonObject never = items.at(0).toObject();
    EXPECT_EQ(never.value("kind").toString(), QStringLiteral("card-download"));
    EXPECT_EQ(never.value("state").toString(), QStringLiteral("overdue"));
    EXPECT_EQ(never.value("subject").toString(), QStringLiteral("driver"));
    EXPECT_EQ(never.value("name").toString(), QStringLiteral("GALLI ENZO"));
    EXPECT_TRUE(never.value("date").isNull());
    EXPECT_TRUE(never.value("daysLeft").isNull());
    // The key is present with null for a driver never downloaded, whereas a calibration has no
    // such key at all.
    EXPECT_TRUE(never.contains("lastDownload") && never.value("lastDownload").isNull());
    const QJsonObject conti = items.at(3).toObject();
    EXPECT_EQ(conti.value("name").toString(), QStringLiteral("CONTI UGO"));
    EXPECT_EQ(conti.value("date").toString(), QStringLiteral("2024-06-28"));
    // 31 May plus 28 days is 28 June, today, hence 0 days left. The default of -1 tells a missing
    // number from a real zero.
    EXPECT_EQ(conti.value("daysLeft").toInt(-1), 0);
    EXPECT_EQ(conti.value("lastDownload").toString(), QStringLiteral("2024-05-31T12:00:00")); // Italian time
    const QJsonObject calibration = items.at(7).toObject();
    EXPECT_EQ(calibration.value("kind").toString(), QStringLiteral("calibration"));
    EXPECT_EQ(calibration.value("subject").toString(), QStringLiteral("vehicle"));
    EXPECT_EQ(calibration.value("number").toString(), QStringLiteral("ZFA00000000000085"));
    EXPECT_EQ(calibration.value("daysLeft").toInt(), 5);
    EXPECT_FALSE(calibration.contains("lastDownload"));
}

TEST_F(ScadenzeTest, commandRefusesBadUsage)
{
    // A negative number, a word, a missing value, a number over the limit, an unknown format and
    // an unknown option.
    for (const QStringList &args : {QStringList{"--days", "-1"}, {"--days", "trenta"}, {"--days"}, {"--days", "3651"},
                                    {"--format", "xml"}, {"--oggi"}}) {
        const CommandRun r = command(args);
        EXPECT_EQ(r.code, ExitUsage) << args.join(u' ').toStdString();
        // The complaint goes to the error stream alone, so whoever reads the output gets nothing
        // to mistake for a deadline.
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_FALSE(r.err.isEmpty());
    }
}

} // namespace
