// Inputs kept from fuzzing: the fixtures in tests/data/cards (named valid_* or
// invalid_* for their expected outcome) and the fuzz corpus. Each must decode to its
// outcome without faults, and its JSON dump must be one object.

#include "TestSupport.h"
#include "tacho/TTachoFile.h"
#include "tacho/json/TachoJson.h"

#include <QDir>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {
QStringList filesIn(const QString &dir)
{
    QStringList paths;
    for (const QString &name : QDir(dir).entryList(QDir::Files, QDir::Name))
        paths << dir + u'/' + name;
    return paths;
}

int decodeAndDump(const QString &path)
{
    const std::vector<uint8_t> bytes = toVector(readWholeFile(path));
    TTachoFile f;
    f.detect(Bytes(bytes));
    const bool ok = f.DriversParse(Bytes(bytes));
    EXPECT_EQ(ok, f.parseError == 0);
    f.srcType = SRC_TYPE_CARD;
    EXPECT_EQ(toQJson(tachoFileToJson(f)).value("srcType").toString(), "card");
    return f.parseError;
}
} // namespace

TEST(CardRegressions, keptInputsDecodeToTheirOutcome)
{
    const QStringList fixtures = filesIn(testDataDir() + "/cards");
    ASSERT_FALSE(fixtures.isEmpty());
    for (const QString &path : fixtures) {
        const QString name = QFileInfo(path).fileName();
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(name.startsWith("valid_") || name.startsWith("invalid_"));
        EXPECT_EQ(decodeAndDump(path), name.startsWith("valid_") ? 0 : 1);
    }
    const QStringList corpus = filesIn(testDataDir() + "/../../fuzz/corpus/fuzz_cards");
    EXPECT_FALSE(corpus.isEmpty());
    for (const QString &path : corpus) {
        SCOPED_TRACE(QFileInfo(path).fileName().toStdString());
        decodeAndDump(path);
    }
}
