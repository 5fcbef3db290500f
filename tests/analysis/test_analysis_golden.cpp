// The answers of `cronarca analyse` (and the dumps of `cronarca decode`) stay what they were:
// for every sample card and for our own
// fixtures (two synthetic driver-years with crossings and out-of-scope periods, small cards),
// each driver is analysed over all its data and over one month in the middle of it, with the
// options that print the timeline, the working hours, the country entries and the
// infringements. The output bytes are compared through their SHA-256 digests, kept in
// tests/data/analysis/golden.sha256 (digests only: the output of a sample holds personal data).
//
// CRONARCA_WRITE_GOLDEN=1 writes the digests of the program as it is now into that file; it
// is done once, with the code whose answers are the reference.

#include "AnalyseProgram.h"
#include "SmallCard.h"
#include "SyntheticDriver.h"
#include "TestSupport.h"
#include "archive/Tdm.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QTextStream>
#include <gtest/gtest.h>

namespace {

const QString goldenFile() { return testDataDir() + QStringLiteral("/analysis/golden.sha256"); }

struct OptionSet {
    const char *label;
    QStringList args;
};

// All of a driver's data, and one month of it.
const OptionSet wholeRuns[] = {
    {"all-timeline-hours-paese", {"--timeline", "--hours", "--paese"}},
    {"all-24h-hours", {"--24h", "--hours"}},
    {"all-infringements", {"--infringements"}},
};
const OptionSet monthRuns[] = {
    {"month-timeline-hours", {"--timeline", "--hours"}},
    {"month-24h-hours-paese", {"--24h", "--hours", "--paese"}},
    {"month-infringements", {"--infringements"}},
    {"month-infringements-text", {"--infringements", "--format", "text"}},
};

struct DriverSpan {
    int id = 0;
    TDateTime first, last; // UTC, of the stored changes
};

// The drivers of the archive with the span of their changes, in id order.
std::vector<DriverSpan> driverSpans(const QString &archive)
{
    Tdm tdm;
    tdm.openArchive(archive);
    std::vector<DriverSpan> out;
    {
        auto q = tdm.creaQuery(QStringLiteral("SELECT DRIVERS_ID, MIN(FULL_DATE), MAX(FULL_DATE) FROM DRIVER_ACT "
                                              "GROUP BY DRIVERS_ID ORDER BY DRIVERS_ID"));
        q->execute();
        while (q->next())
            out.push_back({q->asInt(0), q->asDateTime(1), q->asDateTime(2)});
    }
    tdm.DataModuleDestroy();
    return out;
}

// Digest lines "KEY EXIT SHA256" of every run over the archive's drivers.
QMap<QString, QString> digests(const ProgramArchive &a, const QString &subject)
{
    QMap<QString, QString> out;
    const auto record = [&](const QString &key, const QStringList &args) {
        const ProgramRun r = a.run(QStringList{"analyse"} + args);
        // The infringement rows name their pictures by path: the program folder is where the
        // build happens to be, not part of the answer.
        QString answer = r.out;
        answer.replace(QDir(binDir()).absolutePath(), QStringLiteral("<programma>"));
        const QByteArray sha = QCryptographicHash::hash(answer.toUtf8(), QCryptographicHash::Sha256).toHex();
        out.insert(key, QStringLiteral("%1 %2").arg(r.code).arg(QString::fromLatin1(sha)));
    };
    int n = 0;
    for (const DriverSpan &d : driverSpans(a.path)) {
        const QString driver = QString::number(d.id);
        const QString base = QStringLiteral("%1/driver%2/").arg(subject).arg(++n);
        for (const OptionSet &o : wholeRuns)
            record(base + QLatin1String(o.label), QStringList{"--driver", driver, "--from", "01/01/1990"} + o.args);
        // The month around the middle of the driver's data.
        const TDateTime mid = TDateTime::fromSeconds((d.first.seconds() + d.last.seconds()) / 2);
        const TDateTime from = TDateTime::fromDate(mid.year(), mid.month(), 1);
        const TDateTime to = from.addMonths(1).addDays(-1);
        for (const OptionSet &o : monthRuns)
            record(base + QLatin1String(o.label),
                   QStringList{"--driver", driver, "--from", from.toItalianDate(), "--to", to.toItalianDate()} + o.args);
    }
    return out;
}

bool setLocalClock(const ProgramArchive &a)
{
    return a.run({"settings", "FUSOORARIO=1", "ORALEGALE=S"}).code == 0;
}

// Our own fixtures: two synthetic years written straight into the archive (ids of their own,
// past the generator), and small cards imported by the program.
QMap<QString, QString> ownFixtureDigests()
{
    ProgramArchive a;
    if (!a.ok || !setLocalClock(a))
        return {};
    {
        Tdm tdm;
        tdm.openArchive(a.path);
        const TDateTime first = TDateTime::fromDate(2023, 1, 2);
        writeDriver(1001, YearBuilder(7u, first).build());
        writeDriver(1002, YearBuilder(11u, first.addDays(45), 200).build());
        tdm.DataModuleDestroy();
    }
    QStringList cards;
    for (int seed : {3, 4})
        cards << smallcard::write(a.dir.path() + QStringLiteral("/C%1.DDD").arg(seed),
                                  smallcard::card(seed, seed == 3 ? QByteArrayLiteral("ROSSI") : QByteArrayLiteral("BIANCHI")));
    // Stored with a failed signature check (no certificates): exit status 1, but stored.
    if (a.run(QStringList{"import"} + cards).out.count(QStringLiteral("Importato con successo")) != cards.size())
        return {};
    return digests(a, QStringLiteral("own"));
}

QMap<QString, QString> sampleDigests()
{
    ProgramArchive a;
    if (!a.ok || !setLocalClock(a))
        return {};
    QStringList cards;
    const QDir dir(samplesDir() + QStringLiteral("/cards"));
    for (const QString &name : dir.entryList({QStringLiteral("*.DDD"), QStringLiteral("*.TGD")}, QDir::Files, QDir::Name))
        cards << dir.filePath(name);
    // Each card on its own, in name order: the drivers' ids follow it.
    for (const QString &c : cards)
        a.run({"import", c});
    return digests(a, QStringLiteral("samples"));
}

QMap<QString, QString> readGolden()
{
    QMap<QString, QString> out;
    QFile f(goldenFile());
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return out;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QStringList parts = in.readLine().split(u' ', Qt::SkipEmptyParts);
        if (parts.size() == 3)
            out.insert(parts[0], parts[1] + u' ' + parts[2]);
    }
    return out;
}

void compare(const QMap<QString, QString> &now, const QString &subject)
{
    const QMap<QString, QString> golden = readGolden();
    int compared = 0;
    for (auto it = golden.begin(); it != golden.end(); ++it) {
        if (!it.key().startsWith(subject + u'/'))
            continue;
        ++compared;
        EXPECT_EQ(now.value(it.key()).toStdString(), it.value().toStdString()) << it.key().toStdString();
    }
    EXPECT_GT(compared, 0) << "no digests of " << subject.toStdString() << " in " << goldenFile().toStdString();
    EXPECT_EQ(compared, int(std::count_if(now.keyBegin(), now.keyEnd(), [&](const QString &k) {
                            return k.startsWith(subject + u'/');
                        })));
}

// The decoder's dumps of our card fixtures and of every sample download.
QMap<QString, QString> decodeDigests()
{
    QMap<QString, QString> out;
    const auto record = [&](const QString &subject, const QDir &dir, const QStringList &patterns) {
        for (const QString &name : dir.entryList(patterns, QDir::Files, QDir::Name)) {
            const ProgramRun r = runProgram({"decode", dir.filePath(name)});
            const QByteArray sha = QCryptographicHash::hash(r.out.toUtf8(), QCryptographicHash::Sha256).toHex();
            out.insert(subject + u'/' + name, QStringLiteral("%1 %2").arg(r.code).arg(QString::fromLatin1(sha)));
        }
    };
    record(QStringLiteral("decode-own"), QDir(testDataDir() + QStringLiteral("/cards")), {QStringLiteral("*.bin")});
    if (samplesAvailable()) {
        record(QStringLiteral("decode-samples"), QDir(samplesDir() + QStringLiteral("/cards")),
               {QStringLiteral("*.DDD"), QStringLiteral("*.TGD")});
        record(QStringLiteral("decode-samples"), QDir(samplesDir() + QStringLiteral("/vu")), {QStringLiteral("*.DDD")});
    }
    return out;
}

bool writingGolden() { return qEnvironmentVariableIntValue("CRONARCA_WRITE_GOLDEN") == 1; }

void writeGolden(const QMap<QString, QString> &all)
{
    QDir().mkpath(QFileInfo(goldenFile()).absolutePath());
    QFile f(goldenFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text));
    QTextStream out(&f);
    for (auto it = all.begin(); it != all.end(); ++it)
        out << it.key() << ' ' << it.value() << '\n';
}

} // namespace

TEST(AnalysisGolden, answersOfOurOwnFixturesAndTheSamplesAreUnchanged)
{
    const QMap<QString, QString> own = ownFixtureDigests();
    ASSERT_FALSE(own.isEmpty()) << "the fixture archive could not be made";
    QMap<QString, QString> samples;
    if (samplesAvailable())
        samples = sampleDigests();
    if (writingGolden()) {
        ASSERT_TRUE(samplesAvailable()) << "the reference needs the samples too";
        QMap<QString, QString> all = own;
        all.insert(samples);
        writeGolden(all);
        GTEST_SKIP() << "digests written to " << goldenFile().toStdString();
    }
    compare(own, QStringLiteral("own"));
    if (!samplesAvailable())
        GTEST_SKIP() << "sample folder not found: " << samplesDir().toStdString();
    compare(samples, QStringLiteral("samples"));
}

TEST(AnalysisGolden, dumpsOfTheDecoderAreUnchanged)
{
    const QMap<QString, QString> now = decodeDigests();
    if (writingGolden()) {
        QMap<QString, QString> all = readGolden();
        all.insert(now);
        writeGolden(all);
        GTEST_SKIP() << "digests written to " << goldenFile().toStdString();
    }
    compare(now, QStringLiteral("decode-own"));
    if (!samplesAvailable())
        GTEST_SKIP() << "sample folder not found: " << samplesDir().toStdString();
    compare(now, QStringLiteral("decode-samples"));
}
