// The headless commands of the analysis: `cronarca analyse` and `cronarca settings`, run as the
// program itself on archives it created. Output from sample cards is checked, never printed:
// it holds the driver's name.

#include "AnalyseProgram.h"
#include "CheckFixture.h"
#include "TestSupport.h"
#include "archive/Tdm.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <optional>

namespace {
// Empty parts are dropped, so the newline that ends the output adds no entry and a blank line
// between settings goes unnoticed.
QStringList lines(const QString &out) { return out.split(u'\n', Qt::SkipEmptyParts); }

// The exact members of "lists" in the JSON answer. The test compares them as a set, so their order
// here is free, but a list added or renamed in the program must be changed here too.
const QStringList listNames = {
    "superamentoGuidaGiornaliera",      "superamentoPeriodoLavoroSettimanale", "guidaSettimanaleAnomalie",
    "guidaQuindicinaleAnomalie",        "riposoGiornalieroAnomalie",           "riposoGiornalieroAnomalie7",
    "superamentoRiposiRidotti",         "riposiRidotti",                       "riposiRidottiExtra",
    "riposoSettimanaleAnomalie",        "ritardoRiposoSettimanaleAnomalie",    "mancatoinserimentopaeseAnomalie",
    "guidaContinuataAnomalie",          "mancanzaRiposoGiornaliero",
};

// Each timeline row must have these keys and no others. A column without a value still has to be
// there, as a JSON null: DAILY_WP_ID is checked that way.
const QStringList testActColumns = {"TEST_ACT_ID", "DRIVERS_ID", "ENTRY_TIME", "ELAPSED_TIME", "ACT_TYPE",
                                    "ACT_TYPE_CALC", "S", "C", "P", "GIORNO", "VIN", "EQUIPAGGIO",
                                    "OUT_TIME", "DAILY_WP_ID", "NUOVO_GIORNO", "TRA_TIME"};

// Local times without zone, compared as wall-clock values: the machine's zone stays out of it.
QDateTime localIso(const QJsonValue &v)
{
    // In "2024-03-04T06:00:00" the first 10 characters are the date and the time starts at 11,
    // past the T. A value that is not a string gives an empty text and so an invalid date and
    // time.
    const QString s = v.toString();
    return QDateTime(QDate::fromString(s.left(10), Qt::ISODate), QTime::fromString(s.mid(11), Qt::ISODate),
                     QTimeZone::utc());
}

// What the archive holds about its one driver, read after the program closed it.
struct StoredDriver {
    int id = 0;
    QString card, identification;
};

// Opens the archive in the test's own process, so it is called between two runs of the program. An
// archive that fails to open or to answer and one without a matching row both give nullopt, which
// the caller turns into a failed test.
std::optional<StoredDriver> storedDriver(const QString &archive)
{
    Tdm tdm;
    try {
        tdm.openArchive(archive);
        // The inner join leaves out a driver without a card: the test needs the card number as one
        // of its search keys.
        auto q = tdm.creaQuery(QStringLiteral("SELECT D.DRIVERS_ID, D.DRIVER_IDENTIFICATION, C.CARD_NUMBER FROM DRIVERS D "
                                              "JOIN DRIVERS_CARD C ON C.DRIVERS_ID = D.DRIVERS_ID"));
        q->execute();
        std::optional<StoredDriver> d;
        if (q->next())
            d = StoredDriver{q->asInt(0), q->asText(1).trimmed(), q->asText(2).trimmed()};
        // The query goes before the data module it was made on is torn down. The values were
        // copied into d above, so nothing still reads from the row.
        q.reset();
        tdm.DataModuleDestroy();
        return d;
    } catch (const DbError &) {
        return std::nullopt;
    }
}
} // namespace

TEST(AnalyseCommand, printsTheRunOfASampleCardAsJson)
{
    SKIP_WITHOUT_SAMPLES();
    const QString card = samplesDir() + QStringLiteral("/cards/anon_card_000.DDD");
    if (!QFile::exists(card))
        GTEST_SKIP() << "sample card not found";
    ProgramArchive a;
    ASSERT_TRUE(a.ok) << a.why.toStdString();
    // Import must exit with 0 here, whereas the golden test goes by the success message for its
    // small cards, which it expects to be stored with exit status 1.
    const ProgramRun imported = a.run({"import", card});
    ASSERT_EQ(imported.code, 0);
    const auto driver = storedDriver(a.path);
    ASSERT_TRUE(driver.has_value());

    // By the archive's id, by card number and by driver identification: the same driver.
    for (const QString &key : {QString::number(driver->id), driver->card, driver->identification.left(14)}) {
        // With no --to the period is open at its end, and 1990 puts its start well back, so the
        // run is not narrowed to a part of the card. The open end must come back as a null "to"
        // below.
        const ProgramRun r = a.run({"analyse", "--driver", key, "--from", "01/01/1990", "--timeline"});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        QJsonParseError error;
        const QJsonObject out = QJsonDocument::fromJson(r.out.toUtf8(), &error).object();
        // Checked before any member is read: text that does not parse gives an empty object, and
        // every check after it would fail without telling why.
        ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();

        EXPECT_EQ(out.value("driver").toObject().value("id").toInt(), driver->id);
        EXPECT_TRUE(out.value("driver").toObject().value("name").isString());
        EXPECT_EQ(out.value("from").toString(), QStringLiteral("1990-01-01T00:00:00"));
        EXPECT_TRUE(out.value("to").isNull());
        // Only its presence is asked, since the value may be null; the check after the timeline
        // loop runs only when it is a string.
        EXPECT_TRUE(out.contains("lastDownload"));
        EXPECT_TRUE(out.value("completed").toBool());

        const QJsonObject lists = out.value("lists").toObject();
        QStringList names = lists.keys();
        QStringList expected = listNames;
        // Both sides are sorted, so the comparison fails on a missing name as well as on an extra
        // one, but not on a different order.
        names.sort();
        expected.sort();
        EXPECT_EQ(names, expected);
        for (const QString &name : listNames)
            EXPECT_TRUE(lists.value(name).isArray()) << name.toStdString();

        const QJsonArray timeline = out.value("timeline").toArray();
        // An empty timeline would let the loop below pass without checking anything, and last()
        // further down needs at least one row.
        ASSERT_FALSE(timeline.isEmpty());
        // Anchored at both ends, so a trailing Z, an offset such as +01:00 or fractions of a
        // second are refused.
        const QRegularExpression isoLocal(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$"));
        for (qsizetype i = 0; i < timeline.size(); ++i) {
            const QJsonObject row = timeline[i].toObject();
            SCOPED_TRACE("row " + std::to_string(i + 1));
            QStringList columns = row.keys();
            QStringList wanted = testActColumns;
            columns.sort();
            wanted.sort();
            ASSERT_EQ(columns, wanted);
            // Rows are numbered from 1 without gaps, and each of the three runs starts again from
            // 1.
            EXPECT_EQ(row.value("TEST_ACT_ID").toInt(), i + 1);
            EXPECT_EQ(row.value("DRIVERS_ID").toInt(), driver->id);
            EXPECT_TRUE(isoLocal.match(row.value("ENTRY_TIME").toString()).hasMatch());
            EXPECT_TRUE(row.value("DAILY_WP_ID").isNull());
            EXPECT_GE(row.value("ELAPSED_TIME").toInt(), 0);
            // 1440 minutes are 24 hours: no single row may be longer than a day.
            EXPECT_LE(row.value("ELAPSED_TIME").toInt(), 1440);
            // Without a time zone each stretch starts where the one before it ended.
            if (i > 0) {
                const QJsonObject prev = timeline[i - 1].toObject();
                // A row at 06:00 lasting 240 minutes must be followed by one at 10:00. This holds
                // because the archive is new and its settings are untouched; a clock change in the
                // middle would shift the wall-clock times and break the chain.
                EXPECT_EQ(localIso(prev.value("ENTRY_TIME")).addSecs(60 * prev.value("ELAPSED_TIME").toInt()),
                          localIso(row.value("ENTRY_TIME")));
            }
        }
        // Nothing after the latest download.
        if (out.value("lastDownload").isString()) {
            const QJsonObject last = timeline.last().toObject();
            // Equality is allowed: the last stretch may end exactly at the download.
            EXPECT_LE(localIso(last.value("ENTRY_TIME")).addSecs(60 * last.value("ELAPSED_TIME").toInt()),
                      localIso(out.value("lastDownload")));
        }
    }

    // Without --timeline there is no timeline member; the other options are taken.
    const ProgramRun brief = a.run({"analyse", "--driver", QString::number(driver->id), "--from", "01/01/1990", "--to",
                                    "31/12/2030", "--24h", "--paese"});
    ASSERT_EQ(brief.code, 0) << brief.err.toStdString();
    const QJsonObject out = QJsonDocument::fromJson(brief.out.toUtf8()).object();
    EXPECT_FALSE(out.contains("timeline"));
    // The end date comes back as it was asked, at midnight of that day, and is not cut to the
    // latest download. 31/12 also shows that the day is read before the month.
    EXPECT_EQ(out.value("to").toString(), QStringLiteral("2030-12-31T00:00:00"));
    EXPECT_TRUE(out.value("completed").toBool());
}

TEST(AnalyseCommand, refusesAnUnknownDriverAndBadDates)
{
    ProgramArchive a;
    ASSERT_TRUE(a.ok) << a.why.toStdString();
    // One key looks like an archive id, the other like a card number (a letter and 15 digits), so
    // a failed search is tried with both kinds.
    for (const QString &driver : {QStringLiteral("4242"), QStringLiteral("I100000999999900")}) {
        const ProgramRun r = a.run({"analyse", "--driver", driver, "--from", "01/01/2024"});
        EXPECT_EQ(r.code, 2) << driver.toStdString();
        EXPECT_TRUE(r.err.contains(driver)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
    // Each row has one mistake: a day that does not exist, a word, an end one day before the
    // start, a missing option or value, an unknown option. Equal dates are no mistake: the next
    // test analyses 05/03 to 05/03.
    const QList<QStringList> badUsage = {
        {"analyse", "--driver", "1", "--from", "31/02/2024"},
        {"analyse", "--driver", "1", "--from", "yesterday"},
        {"analyse", "--driver", "1", "--from", "01/03/2024", "--to", "32/03/2024"},
        {"analyse", "--driver", "1", "--from", "10/03/2024", "--to", "09/03/2024"},
        {"analyse", "--driver", "1"},
        {"analyse", "--from", "01/03/2024"},
        {"analyse", "--driver", "1", "--from"},
        {"analyse", "--driver", "1", "--from", "01/03/2024", "--bogus"},
    };
    for (const QStringList &args : badUsage) {
        const ProgramRun r = a.run(args);
        EXPECT_EQ(r.code, 2) << args.join(u' ').toStdString();
        EXPECT_FALSE(r.err.isEmpty()) << args.join(u' ').toStdString();
    }
}

// A period without recorded activity (after the last one, or before the first) is said to be
// so: a JSON member, a line of the text table, a note on standard error. The infringements
// are analysed by working day only: --24h with them is refused, not dropped.
TEST(AnalyseCommand, aPeriodWithoutActivityAndInfringementsByWorkingDay)
{
    CheckArchive a;
    // From 06:00 on 04/03 the steps reach 21:31, rest until 08:31 on 05/03, work one hour and rest
    // until 19:31. Activity therefore lies on these two days only, which decides the expected flag
    // of every case below. The first drive, 271 minutes, is one minute over 4 h 30.
    a.write(at("2024-03-04 06:00"), QStringLiteral("W60 D271 R45 D270 W285 R660 W60 R600"));
    ASSERT_TRUE(a.tdm->createAdminAccount(QStringLiteral("a-test-password")));
    a.tdm->DataModuleDestroy(); // the program opens the archive itself
    const QStringList base = {"--archive", a.path, "analyse", "--driver", "1"};
    const QString none = QStringLiteral("Nessuna attività registrata nel periodo");
    const struct {
        QStringList args;
        bool activity;
    } cases[] = {
        {{"--from", "04/03/2024", "--to", "06/03/2024"}, true},
        {{"--from", "05/03/2024", "--to", "05/03/2024", "--infringements"}, true},
        {{"--from", "04/03/2024", "--to", "06/03/2024", "--24h"}, true},
        {{"--from", "11/03/2024", "--to", "15/03/2024"}, false},
        {{"--from", "11/03/2024", "--to", "15/03/2024", "--infringements"}, false},
        {{"--from", "01/02/2024", "--to", "29/02/2024", "--24h"}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const ProgramRun r = runProgram(base + c.args);
        // A period without activity is still a valid question, so it exits with 0 like the others.
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const QJsonObject out = QJsonDocument::fromJson(r.out.toUtf8()).object();
        // toBool() gives false for a missing member too, which would pass for "no activity"; the
        // type is therefore checked first.
        ASSERT_TRUE(out.value("activityInPeriod").isBool()) << r.out.toStdString();
        EXPECT_EQ(out.value("activityInPeriod").toBool(), c.activity);
        // Checked both ways: the note must be there without activity and must not appear with it.
        EXPECT_EQ(r.err.contains(none), !c.activity) << r.err.toStdString();
        if (c.args.contains(QStringLiteral("--infringements")) && !c.activity)
            EXPECT_EQ(out.value("counts").toObject().value("NTOT").toInt(), 0);
    }
    const ProgramRun text = runProgram(base + QStringList{"--from", "11/03/2024", "--to", "15/03/2024", "--infringements", "--format", "text"});
    ASSERT_EQ(text.code, 0) << text.err.toStdString();
    // Only the start is compared: title, period and note, in this order, each on its own line.
    // Whatever table follows is left free.
    EXPECT_TRUE(text.out.startsWith(QStringLiteral("Violazioni riscontrate - Mario Rossi\nPeriodo dal 11/03/2024 al 15/03/2024\n") + none +
                                    u'\n'))
        << text.out.toStdString();

    // The start date is valid and has activity, so the refusal can only come from the two options
    // together.
    const ProgramRun both = runProgram(base + QStringList{"--from", "04/03/2024", "--infringements", "--24h"});
    EXPECT_EQ(both.code, 2);
    EXPECT_TRUE(both.err.contains(QStringLiteral("--24h"))) << both.err.toStdString();
    EXPECT_TRUE(both.out.isEmpty());
}

TEST(SettingsCommand, printsChangesAndRefusesSettings)
{
    ProgramArchive a;
    ASSERT_TRUE(a.ok) << a.why.toStdString();

    const ProgramRun all = a.run({"settings"});
    ASSERT_EQ(all.code, 0) << all.err.toStdString();
    const QStringList printed = lines(all.out);
    QStringList keys;
    // The key is the text before the first '=', so a value that holds one itself does no harm. The
    // order counts here: it must be that of Tdm::settingKeys().
    for (const QString &l : printed)
        keys << l.section(u'=', 0, 0);
    EXPECT_EQ(keys, Tdm::settingKeys());
    for (const char *setting : {"NOTTE_INIZ=22", "NOTTE_FINE=6", "FUSOORARIO=0", "PAESE1=-1", "VU_NOFIRMA=N",
                                "RAGSOC=Nome Azienda", "INDIRIZZO=Indirizzo azienda"})
        EXPECT_TRUE(printed.contains(QLatin1String(setting))) << setting;

    // 24 is accepted as an hour, while 25 is refused further down. The values are printed back in
    // the order given.
    const ProgramRun set = a.run({"settings", "NOTTE_INIZ=24", "FUSOORARIO=-5", "VU_NOFIRMA=S"});
    ASSERT_EQ(set.code, 0) << set.err.toStdString();
    EXPECT_EQ(lines(set.out), (QStringList{"NOTTE_INIZ=24", "FUSOORARIO=-5", "VU_NOFIRMA=S"}));
    // A second run reads them from the archive, which shows they were stored and not just echoed.
    // The keys are asked in another order, and the answer follows it.
    EXPECT_EQ(lines(a.run({"settings", "FUSOORARIO", "NOTTE_INIZ", "VU_NOFIRMA"}).out),
              (QStringList{"FUSOORARIO=-5", "NOTTE_INIZ=24", "VU_NOFIRMA=S"}));

    // One refused value and nothing is written, not even the good one before it.
    const QList<QStringList> refused = {
        {"NOTTE_FINE=5", "FUSOORARIO=13"}, {"NOTTE_FINE=25"}, {"NOTTE_FINE=-1"},  {"NOTTE_FINE=abc"},
        {"FUSOORARIO=-13"},                {"VU_NOFIRMA=x"},  {"VU_NOFIRMA=s"},   {"NOTTE_FINE="},
    };
    for (const QStringList &values : refused) {
        const ProgramRun r = a.run(QStringList{"settings"} + values);
        // A refused value exits with 1, an unknown key (below) with 2.
        EXPECT_EQ(r.code, 1) << values.join(u' ').toStdString();
        EXPECT_FALSE(r.err.isEmpty()) << values.join(u' ').toStdString();
    }
    // NOTTE_FINE is still the 6 of a new archive, although 5 was given in the first refused pair.
    // The other two keep what the accepted run wrote, so this check depends on that run coming
    // first.
    EXPECT_EQ(lines(a.run({"settings", "NOTTE_FINE", "FUSOORARIO", "VU_NOFIRMA"}).out),
              (QStringList{"NOTTE_FINE=6", "FUSOORARIO=-5", "VU_NOFIRMA=S"}));

    const ProgramRun unknown = a.run({"settings", "NO_SUCH_SETTING"});
    EXPECT_EQ(unknown.code, 2);
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("NO_SUCH_SETTING")));
}
