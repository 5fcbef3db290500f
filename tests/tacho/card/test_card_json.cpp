// The JSON dump of a decoded card download and the `cronarca decode` command.

#include "CardFixture.h"
#include "cli/Cli.h"
#include "TestSupport.h"
#include "tacho/TTachoFile.h"
#include "tacho/json/TachoJson.h"

#include <QJsonObject>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>

using namespace cardfixture;

// The parameter list has to match the definition exactly; a different one would declare another
// overload and fail at link time.
int cmdDecode(CliContext &c);

namespace {

// Builds a first-generation driver card whose values the tests below look up in the JSON. The
// application identification announces no events, faults or places and one vehicle, and it has to
// precede the vehicle block because the parser takes its record counts from it.
std::vector<uint8_t> smallCard()
{
    // These fields add up to 25 bytes. The date bytes are BCD, so 0x19 stands for year 19, not 25.
    const std::vector<uint8_t> icc = Writer().u8(1).u32(42).u8(0x12).u8(0x19).u8(1).u8(0x10).text("E1-0042", 8).u8(7).fill(5).u16(0xABCD);
    const std::vector<uint8_t> holder = Writer().name("ROSSI").name("MARIO").u8(0x19).u8(0x75).u8(0x03).u8(0x21).text("it", 2);
    Writer id = cardIdentification("I100000123456700");
    id.bytes(holder);
    Writer activity;
    // Both pointers are 0, so the oldest and the newest day are the record at the start of the
    // buffer. The 20 fill bytes are spare buffer space behind it.
    activity.u16(0).u16(0).bytes(dayRecord(0, day(0), {0x0000, 0x1800 | 120})).fill(20);
    Writer vehicles;
    // The counter is BCD as well: 0x0042 has to come out as 42, whereas a binary reading would
    // give 66.
    vehicles.u16(0).u24(1000).u24(1100).u32(day(0)).u32(0xFFFFFFFF).registration(0x1A, "AB123CD").u16(0x0042);
    Writer sig;
    // 128 bytes under appendix 1 is what makes this a first-generation signature.
    sig.fill(128, 0xAB);
    return CardFile()
        .block(0x0002, 0, icc)
        .block(0x0501, 0, applicationId(DRIVER_CARD, 0, 0, 1, 0))
        .block(0x0520, 0, id)
        .block(0x0520, 1, sig)
        .block(0x0504, 0, activity)
        .block(0x0505, 0, vehicles)
        .block(0x0507, 0, Writer().u32(0).registration(0x1A, "AB123CD"))
        .bytes();
}

// Follows the order the parser needs: detect sets srcType, and card parsing depends on it. The
// result of DriversParse is not checked here because the outcome reaches the JSON as parseError.
QJsonObject decodeToJson(const std::vector<uint8_t> &bytes)
{
    TTachoFile f;
    f.detect(Bytes(bytes));
    if (f.srcType == SRC_TYPE_CARD)
        f.DriversParse(Bytes(bytes));
    return toQJson(tachoFileToJson(f));
}

// Keeps the raw output beside the parsed object, since an empty json alone cannot tell no output
// from malformed output.
struct CommandRun {
    int code;
    QJsonObject json;
    QByteArray out;
};

// Runs the command with temporary files in place of its two streams, then reads back what it wrote
// to out.
CommandRun runDecode(const QStringList &args)
{
    CliContext c;
    c.args = args;
    c.out = tmpfile();
    c.err = tmpfile();
    const int code = cmdDecode(c);
    QByteArray out;
    // The stream stands at the end of the written text, and C requires repositioning between
    // writing and reading the same stream.
    rewind(c.out);
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, c.out)) > 0;)
        out.append(buf, qsizetype(n));
    fclose(c.out);
    fclose(c.err);
    // Text that does not parse gives a null document, whose object() is empty, so a bad dump shows
    // up as missing members.
    return {code, QJsonDocument::fromJson(out).object(), out};
}

// The QFile destructor closes the file on return, so the bytes are written out before a caller
// passes the path on.
QString writeFile(const QTemporaryDir &dir, const char *name, const std::vector<uint8_t> &bytes)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
    return path;
}

} // namespace

TEST(CardJson, namesTheEFsAndTheirFieldsWithTextForTimesNumbersAndNames)
{
    const QJsonObject o = decodeToJson(smallCard());
    EXPECT_EQ(o.value("srcType").toString(), "card");
    EXPECT_EQ(o.value("parseError").toInt(), 0);
    const QJsonObject counters = o.value("driverCardFileRec").toObject();
    // The signature block of the same EF does not raise this counter.
    EXPECT_EQ(counters.value("ef_Identification").toInt(), 1);
    EXPECT_EQ(counters.value("ef_Events_Data").toInt(), 0);
    // EFs that did not occur are listed too, with 0, so a counter added to or removed from the
    // dump changes this total.
    EXPECT_EQ(counters.size(), 22);
    // An EF that was not decoded has no member at all, rather than a null one.
    EXPECT_FALSE(o.contains("EF_Identification2"));
    EXPECT_FALSE(o.contains("EF_Events_Data"));

    const QJsonObject icc = o.value("EF_ICC").toObject();
    EXPECT_EQ(icc.value("icIdentifier").toString(), "ABCD");
    EXPECT_EQ(icc.value("cardApprovalNumber").toString(), "E1-0042");
    EXPECT_EQ(icc.value("cardExtendedSerialNumber").toObject().value("date_Year").toInt(), 19);

    const QJsonObject id = o.value("EF_Identification").toObject();
    const QJsonObject card = id.value("cardIdentification").toObject();
    EXPECT_EQ(card.value("cardNumber").toString(), "I100000123456700");
    EXPECT_EQ(card.value("cardIssueDate").toString(), "2024-01-01T00:00:00Z");
    EXPECT_EQ(card.value("cardIssuingAuthorityName").toString(), "MOTORIZZAZIONE");
    const QJsonObject holder = id.value("driverCardHolderIdentification").toObject();
    EXPECT_EQ(holder.value("cardHolderName").toObject().value("holderSurname").toString(), "ROSSI");
    EXPECT_EQ(holder.value("cardHolderName").toObject().value("holderFirstName").toString(), "MARIO");
    // The year joins two BCD bytes, 0x19 and 0x75. Comparing whole objects also catches unexpected
    // extra members.
    EXPECT_EQ(holder.value("cardHolderBirthDate").toObject(), (QJsonObject{{"year", 1975}, {"month", 3}, {"day", 21}}));
    EXPECT_EQ(holder.value("cardHolderPreferredLanguage").toString(), "it");

    const QJsonArray days = o.value("EF_Driver_Activity_Data").toObject().value("activityDailyRecords").toArray();
    ASSERT_EQ(days.size(), 1);
    const QJsonObject d = days[0].toObject();
    EXPECT_EQ(d.value("activityRecordDate").toString(), "2024-01-01T00:00:00Z");
    EXPECT_EQ(d.value("activityDailyPresenceCounter").toInt(), 1);
    const QJsonArray changes = d.value("activityChangeInfos").toArray();
    ASSERT_EQ(changes.size(), 2);
    // 0x1800 | 120 splits into time in the low 11 bits (120 minutes, 02:00) and activity in the
    // two bits above (binary 11, so 3). The top three bits are slot, driving and card status, here
    // 0.
    EXPECT_EQ(changes[1].toObject(),
              (QJsonObject{{"slot", 0}, {"drivingStatus", 0}, {"cardStatus", 0}, {"activity", 3}, {"time_", 120}}));

    const QJsonObject vehicle = o.value("EF_Vehicles_Used").toObject().value("cardVehicleRecords").toArray()[0].toObject();
    EXPECT_TRUE(vehicle.value("vehicleLastUse").isNull()); // all bits set: no time
    EXPECT_EQ(vehicle.value("vuDataBlockCounter").toInt(), 42);
    EXPECT_EQ(vehicle.value("vehicleRegistration").toObject().value("vehicleRegistrationNumber").toString(), "AB123CD");
    EXPECT_TRUE(o.value("EF_Current_Usage").toObject().value("sessionOpenTime").isNull()); // 0: no time

    const QJsonObject sig = o.value("EF_Identification_Signature").toObject();
    EXPECT_EQ(sig.value("fileId").toInt(), EF_IDENTIFICATION_SIGN_FID);
    // Replacing each of the 128 "AA" pairs gives "ABAB...", two hex digits for every signature
    // byte.
    EXPECT_EQ(sig.value("buf").toString(), QString(256, u'A').replace(QStringLiteral("AA"), QStringLiteral("AB")));
    EXPECT_FALSE(o.contains("EF_Places_Signature"));
}

TEST(CardJson, unrecognisedAndInvalidFiles)
{
    EXPECT_EQ(decodeToJson({}), (QJsonObject{{"srcType", "undefined"}}));
    // Three bytes are one short of what detection needs, even though they start like a card.
    EXPECT_EQ(decodeToJson({0x00, 0x02, 0x00}), (QJsonObject{{"srcType", "undefined"}}));

    std::vector<uint8_t> broken = smallCard();
    // One byte cannot hold the five-byte block header, so parsing fails after the earlier blocks
    // were decoded.
    broken.push_back(0x05);
    const QJsonObject o = decodeToJson(broken);
    EXPECT_EQ(o.value("srcType").toString(), "card");
    EXPECT_EQ(o.value("parseError").toInt(), 1);
    EXPECT_TRUE(o.contains("EF_Identification")); // what was decoded is still there
}

TEST(CardJson, decodeCommandPrintsOneObjectAndSetsTheExitStatus)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<uint8_t> broken = smallCard();
    broken.insert(broken.end(), {0x05, 0x01});
    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
        int code;
        const char *srcType;
        // -1 stands for a file that is not recognised, where srcType has to be the sole member.
        int parseError;
    } const cases[] = {
        {"good.DDD", smallCard(), ExitOk, "card", 0},
        {"broken.DDD", broken, ExitFailed, "card", 1},
        {"empty.DDD", {}, ExitFailed, "undefined", -1},
        {"text.txt", {'h', 'e', 'l', 'l', 'o'}, ExitFailed, "undefined", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CommandRun r = runDecode({writeFile(dir, c.name, c.bytes)});
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.json.value("srcType").toString(), c.srcType);
        if (c.parseError >= 0)
            EXPECT_EQ(r.json.value("parseError").toInt(), c.parseError);
        else
            EXPECT_EQ(r.json.size(), 1);
        // Failed decodes print a JSON object as well, so a caller can parse the output whatever
        // the exit status.
        EXPECT_TRUE(QJsonDocument::fromJson(r.out).isObject());
    }
    EXPECT_EQ(runDecode({dir.filePath("missing.DDD")}).code, ExitFailed);
    // A file far larger than any download is refused without being read.
    {
        // The inner scope closes the file before the command opens it.
        QFile huge(dir.filePath("huge.DDD"));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        // The length is explicit because the data starts with a zero byte, which would end a C
        // string at once.
        huge.write("\x00\x02\x00", 3);
        ASSERT_TRUE(huge.resize(qint64(65) * 1024 * 1024));
    }
    const CommandRun huge = runDecode({dir.filePath("huge.DDD")});
    EXPECT_EQ(huge.code, ExitFailed);
    // Unlike an unrecognised file, a refused one prints nothing.
    EXPECT_TRUE(huge.out.isEmpty());
    EXPECT_EQ(runDecode({}).code, ExitUsage);
}

TEST(CardJson, sampleCardsDumpEveryDecodedEF)
{
    SKIP_WITHOUT_SAMPLES();
    const CommandRun r = runDecode({samplesDir() + "/cards/anon_card_004.DDD"});
    EXPECT_EQ(r.code, ExitOk);
    for (const char *member : {"EF_ICC", "EF_IC", "EF_Application_Identification", "EF_Application_Identification2",
                               "EF_Identification", "EF_Identification2", "EF_Card_Download", "EF_Card_Download2",
                               "EF_Driving_Licence_Info", "EF_Driving_Licence_Info2", "EF_Events_Data", "EF_Events_Data2",
                               "EF_Faults_Data", "EF_Faults_Data2", "EF_Driver_Activity_Data", "EF_Driver_Activity_Data2",
                               "EF_Vehicles_Used", "EF_Vehicles_Used2", "EF_Places", "EF_Places2", "EF_Current_Usage",
                               "EF_Current_Usage2", "EF_Control_Activity_Data", "EF_Control_Activity_Data2",
                               "EF_Specific_Conditions", "EF_Specific_Conditions2", "EF_Application_Identification_Signature2"})
        EXPECT_TRUE(r.json.contains(QLatin1String(member))) << member;
    // The suffix 2 marks second-generation data, which is dumped beside the first generation and
    // not merged into it.
    EXPECT_EQ(r.json.value("EF_Driver_Activity_Data2").toObject().value("activityDailyRecords").toArray().size(), 200);
    EXPECT_EQ(r.json.value("EF_Application_Identification_Signature2").toObject().value("ssize").toInt(), 64);
}
