// The dumps' JSON text against Qt's: the writer of core/JsonOut must give byte for byte what
// QJsonDocument gives for the same content, for every fixture and every sample download.

#include "TestSupport.h"
#include "core/JsonOut.h"
#include "tacho/TTachoFile.h"
#include "tacho/json/TachoJson.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Compares the JSON text from core/JsonOut with the text Qt produces for the same object, first on
// hand-made values and then on whole decoded downloads. qtText() is the reference: it converts the
// object with toQJson() and lets Qt write it indented. streamedText() covers the second way out,
// through a FILE, which must give the same bytes as toJsonText(). checkFolder() applies all of
// this to a directory tree and returns counts, which the last two tests check.
std::string qtText(const JsonObject &o)
{
    return QJsonDocument(toQJson(o)).toJson(QJsonDocument::Indented).toStdString();
}

// Where two texts part, so that a failure names a place and never shows the content.
// What writeJsonText() puts in a file, piece by piece.
std::string streamedText(const JsonObject &o)
{
    FILE *f = std::tmpfile();
    // This text is not JSON, so the comparison with the expected text fails instead of passing
    // unnoticed.
    if (!f)
        return "no temporary file";
    writeJsonText(o, f);
    // The position after writing is the length of the output, so it must be read before rewind()
    // sets it back to 0.
    std::string text(size_t(std::ftell(f)), '\0');
    std::rewind(f);
    const size_t n = std::fread(text.data(), 1, text.size(), f);
    std::fclose(f);
    // If fewer bytes were read than written, the text gets shorter and the comparison fails.
    text.resize(n);
    return text;
}

// If one text is the beginning of the other, the result is the shorter length: "ab" and "abc" give
// 2. Equal texts give their full length.
size_t firstDifference(const std::string &a, const std::string &b)
{
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    return i;
}

// downloads counts the files compared, so that a test can tell "no mismatches" from "nothing
// found".
struct Checked {
    int downloads = 0;
    int mismatches = 0;
};

// Decodes every card and VU download under dir as `cronarca decode` does and compares the text.
Checked checkFolder(const QString &dir)
{
    Checked c;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QByteArray content = readWholeFile(path);
        const Bytes data(reinterpret_cast<const uint8_t *>(content.constData()), size_t(content.size()));
        TTachoFile f;
        f.detect(data);
        // The results of the parse calls are not looked at: a damaged download is dumped with
        // whatever was decoded, and its text must still match.
        if (f.srcType == SRC_TYPE_CARD)
            f.DriversParse(data);
        else if (f.srcType == SRC_TYPE_VU)
            f.VehiclesParse(data);
        else
            continue;
        ++c.downloads;
        const JsonObject o = tachoFileToJson(f);
        const std::string ours = toJsonText(o);
        const std::string qt = qtText(o);
        // Read back by Qt's parser and written again: valid JSON, and the same text.
        QJsonParseError error{};
        const QJsonDocument parsed = QJsonDocument::fromJson(QByteArray::fromStdString(ours), &error);
        const std::string again = parsed.toJson(QJsonDocument::Indented).toStdString();
        const bool streamedEqual = streamedText(o) == ours;
        // Four conditions in one: equal to Qt's text, parsed without error, unchanged after being
        // read and written again, and the same when streamed.
        if (ours != qt || error.error != QJsonParseError::NoError || again != ours || !streamedEqual) {
            ++c.mismatches;
            // Does not end the loop, so one run reports every file that differs. If only another
            // condition failed, the byte shown is the full length of the text.
            ADD_FAILURE() << it.fileName().toStdString() << ": differs from Qt's text at byte "
                          << firstDifference(ours, qt) << ", parses: " << (error.error == QJsonParseError::NoError)
                          << ", written again equal: " << (again == ours) << ", streamed equal: " << streamedEqual;
        }
    }
    return c;
}

} // namespace

TEST(JsonText, writesWhatQtWritesForEachKindOfValue)
{
    const struct {
        const char *what;
        JsonObject o;
    } cases[] = {
        {"empty document", JsonObject{}},
        {"scalars", JsonObject{{"null", nullptr}, {"yes", true}, {"no", false}, {"zero", 0}, {"negative", -42},
                               {"big", std::numeric_limits<int64_t>::max()},
                               {"small", std::numeric_limits<int64_t>::min() + 1},
                               {"u32", uint32_t(4294967295u)}}},
        {"doubles", JsonObject{{"half", 0.5}, {"whole", 3.0}, {"large", 1e20}, {"tiny", 1.5e-7},
                               {"third", 1.0 / 3}, {"negative", -2.25},
                               {"infinite", std::numeric_limits<double>::infinity()}}},
        {"escapes", JsonObject{{"quote\"key", "a\"b\\c/d"}, {"controls", std::string("\b\f\n\r\t\x01\x1f\x7f", 8)},
                               {"nul", std::string("x\0y", 3)}}},
        {"unicode", JsonObject{{"text", QStringLiteral("àèìòù €ŁŒ 𝄞 日本")}, {"ascii", "plain"}}},
        {"nesting", JsonObject{{"emptyArray", JsonArray{}}, {"emptyObject", JsonObject{}},
                               {"array", JsonArray{1, "two", JsonArray{}, JsonObject{{"k", JsonArray{nullptr}}}}},
                               {"object", JsonObject{{"inner", JsonObject{{"deeper", JsonObject{}}}}}}}},
        {"key order", JsonObject{{"b", 1}, {"a", 2}, {"B", 3}, {"_", 4}, {"a1", 5}, {"", 6}, {"ab", 7}, {"A", 8}}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(toJsonText(c.o), qtText(c.o)) << c.what;
        // Comparing with toJsonText() is enough, since the line above has compared that with Qt's
        // text.
        EXPECT_EQ(streamedText(c.o), toJsonText(c.o)) << c.what;
    }
}

TEST(JsonText, insertingAnExistingKeyReplacesItsValue)
{
    JsonObject o{{"b", 1}, {"a", 2}};
    o.insert("b", "three");
    o.insert("c", 4);
    o.insert("a", JsonArray{5});
    o.insert(std::string("d") + "2", 6); // a name built at run time
    o.insert("d2", 7);
    // Starting from b and a, only c and d2 are new, which makes 4. The other three inserts replace
    // values, and d2 is found again although its key was first built as a std::string.
    EXPECT_EQ(o.size(), 4u);
    EXPECT_EQ(toJsonText(o), qtText(o));
    EXPECT_EQ(toQJson(o), (QJsonObject{{"a", QJsonArray{5}}, {"b", "three"}, {"c", 4}, {"d2", 7}}));
    // Asking for an absent key gives a null value.
    EXPECT_TRUE(o.value("x").isNull());
}

TEST(JsonText, fixtureDownloadsAreWrittenAsQtWritesThem)
{
    const Checked c = checkFolder(testDataDir());
    // Without this, a wrong or empty folder would pass with 0 mismatches.
    EXPECT_GT(c.downloads, 0);
    EXPECT_EQ(c.mismatches, 0);
}

TEST(JsonText, sampleDownloadsAreWrittenAsQtWritesThem)
{
    SKIP_WITHOUT_SAMPLES();
    const Checked c = checkFolder(samplesDir());
    EXPECT_GT(c.downloads, 0);
    EXPECT_EQ(c.mismatches, 0);
}
