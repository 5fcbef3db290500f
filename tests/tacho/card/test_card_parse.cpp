// Detection, block framing, EF identifiers, signature records and the running card
// layout of DriversParse, on small built files.

#include "CardFixture.h"
#include "tacho/TTachoFile.h"
#include "tacho/card/CardEFs.h"

#include <gtest/gtest.h>

using namespace cardfixture;

namespace {
// A block of the right size for EF_ICC, with 0x11 in every byte so that any single-byte field
// reads 0x11. Tests put it first because detection looks for its tag at the start of the file.
std::vector<uint8_t> icc() { return Writer().fill(25, 0x11); }
} // namespace

// Detection needs at least four bytes. A card has to start with tag 00 02, so a file that opens
// with another card EF such as 00 05 stays undefined. For a vehicle unit, 76 has to be followed by
// 01, 21 or 31.
TEST(CardDetection, recognisesDownloadsByTheirFirstBytes)
{
    struct Case {
        std::vector<uint8_t> head;
        int srcType;
    } const cases[] = {
        {{}, SRC_TYPE_UNDEFINED},
        {{0x00}, SRC_TYPE_UNDEFINED},
        {{0x00, 0x02}, SRC_TYPE_UNDEFINED},
        {{0x00, 0x02, 0x00}, SRC_TYPE_UNDEFINED}, // 3 bytes are too few
        {{0x00, 0x02, 0x00, 0x00}, SRC_TYPE_CARD},
        {{0x00, 0x02, 0x02, 0x00, 0x19}, SRC_TYPE_CARD},
        {{0x76, 0x01, 0x00, 0x00}, SRC_TYPE_VU},
        {{0x76, 0x21, 0x00, 0x00}, SRC_TYPE_VU},
        {{0x76, 0x31, 0x00, 0x00}, SRC_TYPE_VU},
        {{0x76, 0x02, 0x00, 0x00}, SRC_TYPE_UNDEFINED}, // a VU download starts with its overview
        {{0x76, 0x34, 0x00, 0x00}, SRC_TYPE_UNDEFINED},
        {{0x00, 0x05, 0x00, 0x00}, SRC_TYPE_UNDEFINED},
        {{'P', 'K', 0x03, 0x04}, SRC_TYPE_UNDEFINED},
    };
    for (const Case &c : cases) {
        // A fresh object for each case keeps the srcType of an earlier case from hiding a
        // detection that sets nothing.
        TTachoFile f;
        f.detect(Bytes(c.head));
        // The empty case prints -1, because head[0] would read past the end of an empty vector.
        EXPECT_EQ(f.srcType, c.srcType) << "case of " << c.head.size() << " bytes starting " << (c.head.empty() ? -1 : c.head[0]);
    }
}

// A tag is a two-byte FID, high byte first, followed by an appendix: 0 and 2 are data of the first
// and second generation, 1 and 3 their signatures. Both generations of an ordinary EF share one
// identifier, so the parser has to look at the appendix again to choose the member. Card and CA
// certificates differ, with a separate identifier for second-generation data.
TEST(CardFileId, mapsBlockTagsToEFIdentifiers)
{
    struct Case {
        uint8_t tag[3];
        // The case that expects a plain 106 also fixes the number itself, which matters because
        // the JSON dump writes fileId as a number.
        int id;
    } const cases[] = {
        {{0x00, 0x02, 0x00}, EF_ICC_FID},
        {{0x00, 0x02, 0x02}, EF_ICC_FID},
        {{0x00, 0x05, 0x00}, EF_IC_FID},
        {{0xC1, 0x00, 0x00}, EF_CARD_CERTIFICATE_FID},
        {{0xC1, 0x00, 0x02}, EF_CARD_CERTIFICATE_FID},
        {{0xC1, 0x01, 0x02}, EF_CARD_CERTIFICATE_FID2},
        {{0xC1, 0x08, 0x00}, EF_CA_CERTIFICATE_FID},
        {{0xC1, 0x08, 0x02}, EF_CA_CERTIFICATE_FID2},
        {{0xC1, 0x08, 0x03}, EF_CA_CERTIFICATE_SIGN_FID},
        {{0x05, 0x01, 0x00}, EF_APPLICATION_IDENTIFICATION_FID},
        {{0x05, 0x01, 0x01}, EF_APPLICATION_IDENTIFICATION_SIGN_FID},
        {{0x05, 0x20, 0x01}, EF_IDENTIFICATION_SIGN_FID},
        {{0x05, 0x20, 0x03}, 106},
        {{0x05, 0x0E, 0x00}, EF_CARD_DOWNLOAD_DC_FID},
        {{0x05, 0x21, 0x02}, EF_DRIVING_LECENCE_INFO_FID},
        {{0x05, 0x02, 0x00}, EF_EVENTS_DATA_FID},
        {{0x05, 0x03, 0x00}, EF_FAULTS_DATA_FID},
        {{0x05, 0x04, 0x02}, EF_DRIVER_ACTIVITY_DATA_FID},
        {{0x05, 0x05, 0x00}, EF_VEHICLES_USED_FID},
        {{0x05, 0x06, 0x00}, EF_PLACES_FID},
        {{0x05, 0x07, 0x00}, EF_CURRENT_USAGE_FID},
        {{0x05, 0x08, 0x00}, EF_CONTROL_ACTIVITY_DATA_FID},
        {{0x05, 0x22, 0x03}, EF_SPECIFIC_CONDITIONS_SIGN_FID},
        {{0x05, 0x09, 0x00}, EF_CARD_DOWNLOAD_WC_FID},
        {{0x05, 0x0A, 0x00}, EF_CALIBRATION_FID},
        {{0x05, 0x0B, 0x00}, EF_SENSOR_INSTALLATION_DATA_FID},
        {{0x05, 0x0C, 0x00}, EF_CONTROLLER_ACTIVITY_DATA_FID},
        {{0x05, 0x0D, 0x01}, EF_COMPANY_ACTIVITY_DATA_SIGN_FID},
        {{0x05, 0x23, 0x02}, EF_UNDEFINED_FID}, // vehicle units used: not decoded
        {{0x05, 0x24, 0x03}, EF_UNDEFINED_FID}, // unknown FID stays undefined in its signature too
        {{0x05, 0x20, 0x04}, EF_UNDEFINED_FID}, // unknown appendix
        {{0x05, 0x20, 0xFF}, EF_UNDEFINED_FID},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TTachoFile::GetFileId(Bytes(c.tag)), c.id)
            << std::hex << int(c.tag[0]) << ' ' << int(c.tag[1]) << ' ' << int(c.tag[2]);
    // With the appendix missing the answer is undefined, and no third byte may be read.
    const uint8_t shortTag[] = {0x05, 0x20};
    EXPECT_EQ(TTachoFile::GetFileId(Bytes(shortTag)), EF_UNDEFINED_FID);
}

// Each block is a three-byte tag, a two-byte length with the high byte first, and the data.
// Unknown blocks are stepped over by their length and do no harm. What makes a file invalid here
// is a header or data that runs past the end.
TEST(CardFraming, aFileIsValidExactlyWhenWellFormedBlocksConsumeEveryByte)
{
    // Two complete blocks, 5 + 25 and 5 + 8 bytes, so each tail below starts at offset 43, exactly
    // where a new header is expected.
    const std::vector<uint8_t> good = CardFile().block(0x0002, 0, icc()).block(0x0005, 0, Writer().fill(8, 0x22)).bytes();
    // Appends to a copy, so the cases do not build on one another.
    auto with = [&](std::vector<uint8_t> tail) {
        std::vector<uint8_t> b = good;
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    };
    struct Case {
        const char *what;
        // In the case of a length past the end, 00 0B announces 11 bytes while 3 follow. Length 00
        // 00 is legal and leaves the next header directly behind.
        std::vector<uint8_t> bytes;
        bool valid;
    } const cases[] = {
        {"ends exactly after a block", good, true},
        {"one trailing byte", with({0x05}), false},
        {"two trailing bytes", with({0x05, 0x01}), false},
        {"a tag without its length", with({0x05, 0x01, 0x00}), false},
        {"a tag with half a length", with({0x05, 0x01, 0x00, 0x00}), false},
        {"a length past the end", with({0x05, 0x01, 0x00, 0x00, 0x0B, 1, 2, 3}), false},
        {"an empty block", with({0x05, 0x07, 0x00, 0x00, 0x00}), true},
        {"an unknown FID is skipped", with({0x05, 0x23, 0x02, 0x00, 0x02, 0xAA, 0xBB}), true},
        {"an unknown appendix is skipped", with({0x05, 0x20, 0x07, 0x00, 0x01, 0xAA}), true},
        {"a signature of an unsigned EF is skipped", with({0x00, 0x02, 0x01, 0x00, 0x01, 0xAA}), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TTachoFile f;
        EXPECT_EQ(parse(f, c.bytes), c.valid);
        // parseError has to agree with the return value, since the JSON dump reports the former.
        EXPECT_EQ(f.parseError, c.valid ? 0 : 1);
        EXPECT_EQ(f.srcType, SRC_TYPE_CARD);
        // Blocks decoded before the fault stay on the object.
        ASSERT_TRUE(f.EF_ICC);
        // 0x11 is the first byte of the built block, which shows that the contents were decoded
        // and not just the tag recognised.
        EXPECT_EQ(f.EF_ICC->clockStop, 0x11);
        ASSERT_TRUE(f.EF_IC);
        // This stays 1 in the case that adds a signature block for EF_ICC, because a skipped block
        // is not counted.
        EXPECT_EQ(f.driverCardFileRec.ef_Icc, 1);
        EXPECT_EQ(f.driverCardFileRec.ef_Ic, 1);
    }
}

// Counters are kept per EF, not per generation: identification occurs once under appendix 0 and
// twice under appendix 2, which makes 3. The decoded data has one place per generation, so a
// repeated block overwrites the one before it. A counter above 1 therefore does not mean that
// several copies are held.
TEST(CardFraming, countersCountBothGenerationsAndLaterBlocksReplaceEarlierOnes)
{
    const std::vector<uint8_t> bytes = CardFile()
                                           .block(0x0002, 0, icc())
                                           .block(0x0501, 0, applicationId(DRIVER_CARD, 1, 1, 1, 1))
                                           .block(0x0520, 0, cardIdentification("D1234567890123AB"))
                                           .block(0x0501, 2, applicationId2(1, 1, 1, 1))
                                           .block(0x0520, 2, cardIdentification("D2234567890123AB"))
                                           .block(0x0520, 2, cardIdentification("D3234567890123AB"))
                                           .block(0x0507, 0, Writer().u32(day(3)).registration(0x1A, "AB123CD"))
                                           .bytes();
    TTachoFile f;
    ASSERT_TRUE(parse(f, bytes));
    const TDriverCardFile &n = f.driverCardFileRec;
    EXPECT_TRUE(n.active);
    EXPECT_EQ(n.ef_Application_Identification, 2);
    EXPECT_EQ(n.ef_Identification, 3);
    EXPECT_EQ(n.ef_Current_Usage, 1);
    EXPECT_EQ(n.ef_Events_Data, 0);
    ASSERT_TRUE(f.EF_Identification && f.EF_Identification2);
    EXPECT_EQ(f.EF_Identification->cardIdentification.cardNumber.driverIdentification[0], 'D');
    // The second character of the card number tells which block was stored. '1' is the
    // first-generation one, and '3' below is the later of the two second-generation blocks, not
    // '2'.
    EXPECT_EQ(f.EF_Identification->cardIdentification.cardNumber.driverIdentification[1], '1');
    EXPECT_EQ(f.EF_Identification2->cardIdentification.cardNumber.driverIdentification[1], '3');
    EXPECT_TRUE(f.EF_Current_Usage);
    EXPECT_FALSE(f.EF_Current_Usage2);
}

// Appendix 3 always means second generation. Appendix 1 is ambiguous, so the length decides: 128
// bytes is a first-generation RSA signature and another length, such as 64, goes to the second
// generation. Testing the length alone would misplace a 128-byte brainpoolP512r1 signature found
// under appendix 3.
TEST(CardSignatures, theAppendixTellsTheGenerationOfASignatureAndTheLengthOnlyUnderAppendix01)
{
    auto sig = [](size_t n) {
        Writer w;
        // Counting from 1 makes buf[k] equal k + 1, so a shifted or cut copy shows at its last
        // byte. The longest signature here has 200 bytes, so the value does not wrap.
        for (size_t i = 0; i < n; ++i)
            w.u8(uint8_t(i + 1));
        return std::vector<uint8_t>(w);
    };
    const std::vector<uint8_t> bytes = CardFile()
                                           .block(0x0002, 0, icc())
                                           .block(0x0520, 3, sig(128)) // brainpoolP512r1: second generation
                                           .block(0x0505, 3, sig(132)) // NIST P-521: kept whole
                                           .block(0x0502, 1, sig(128)) // first-generation RSA signature
                                           .block(0x0501, 1, sig(64))  // not an RSA signature: second generation
                                           .block(0x0504, 3, sig(200)) // longer than kept: its first 132 bytes
                                           .block(0x0002, 1, sig(128)) // EF_ICC is not signed: skipped
                                           .block(0x0509, 1, sig(128)) // workshop card download: skipped
                                           .bytes();
    TTachoFile f;
    ASSERT_TRUE(parse(f, bytes));
    // In the first-generation members -1 means that no signature was stored.
    EXPECT_EQ(f.EF_Identification_Signature.fileId, -1);
    EXPECT_EQ(f.EF_Identification_Signature2.fileId, EF_IDENTIFICATION_SIGN_FID);
    EXPECT_EQ(f.EF_Identification_Signature2.ssize, 128u);
    EXPECT_EQ(f.EF_Identification_Signature2.buf[127], 128);

    EXPECT_EQ(f.EF_Vehicles_Used_Signature.fileId, -1);
    // P-521 needs 66 bytes for each of its two numbers, 132 in total, which is the longest
    // signature kept whole.
    EXPECT_EQ(f.EF_Vehicles_Used_Signature2.ssize, 132u);
    EXPECT_EQ(f.EF_Vehicles_Used_Signature2.buf[131], 132);

    EXPECT_EQ(f.EF_Events_Data_Signature.fileId, EF_EVENTS_DATA_SIGN_FID);
    EXPECT_EQ(f.EF_Events_Data_Signature.buf[0], 1);
    EXPECT_EQ(f.EF_Events_Data_Signature.buf[127], 128);
    EXPECT_EQ(f.EF_Events_Data_Signature2.fileId, 0);

    EXPECT_EQ(f.EF_Application_Identification_Signature.fileId, -1);
    EXPECT_EQ(f.EF_Application_Identification_Signature2.fileId, EF_APPLICATION_IDENTIFICATION_SIGN_FID);
    EXPECT_EQ(f.EF_Application_Identification_Signature2.ssize, 64u);
    EXPECT_EQ(f.EF_Application_Identification_Signature2.buf[63], 64);
    // The part of the buffer behind a short signature stays zero.
    EXPECT_EQ(f.EF_Application_Identification_Signature2.buf[64], 0);

    // ssize records the length found in the file, not the number of bytes kept. For this 200-byte
    // block buf holds the first 132, so code that walks buf must stop at 132 even when ssize is
    // larger.
    EXPECT_EQ(f.EF_Driver_Activity_Data_Signature2.ssize, 200u);
    EXPECT_EQ(f.EF_Driver_Activity_Data_Signature2.buf[131], 132);
    // The workshop card download signature must not end up in the driver card member, although
    // both EFs concern a card download.
    for (const TDriversSignature *s : {&f.EF_Card_Download_Signature, &f.EF_Places_Signature})
        EXPECT_EQ(s->fileId, -1);
}

// Event blocks do not state how many records they hold, so the parser carries the count over from
// the last application identification. Each events block is read with the count in force at that
// point, which is why block order matters.
TEST(CardLayout, recordCountsComeFromThePrecedingApplicationIdentification)
{
    Writer events;
    // Six groups of one 24-byte record make 144 bytes. The groups after the first have begin time
    // 0, which marks a record as unused.
    for (int g = 0; g < 6; ++g) // one record per type, the first group's in use
        events.u8(g + 1).u32(g == 0 ? day(2) : 0).u32(g == 0 ? day(2) + 600 : 0).registration(0x1A, "EV1");
    Writer events2;
    // 11 groups of two records. The used record comes second in each group, so a reader that stops
    // at the first unused record would lose it. Its end time is 0, so the begin time alone decides
    // whether a record is in use.
    for (int g = 0; g < 11; ++g) // two records per type in the second generation
        for (int r = 0; r < 2; ++r)
            events2.u8(g).u32(r == 1 ? day(g) : 0).u32(0).registration(0x1A, "EV2");
    const std::vector<uint8_t> bytes = CardFile()
                                           .block(0x0002, 0, icc())
                                           .block(0x0502, 0, events)  // before any application identification
                                           .block(0x0501, 0, applicationId(DRIVER_CARD, 1, 1, 1, 1))
                                           .block(0x0502, 0, events)
                                           .block(0x0501, 2, applicationId2(2, 1, 1, 1))
                                           .block(0x0502, 2, events2)
                                           .bytes();
    TTachoFile f;
    ASSERT_TRUE(parse(f, bytes));
    // Two first-generation blocks and one second-generation block. The first was read with no
    // records per type and then replaced by the next one.
    EXPECT_EQ(f.driverCardFileRec.ef_Events_Data, 3);
    ASSERT_TRUE(f.EF_Events_Data && f.EF_Events_Data2);
    ASSERT_EQ(f.EF_Events_Data->getEventsRegCount(), 6);
    // The later second-generation identification with 2 records per type leaves data that is
    // already decoded unchanged.
    EXPECT_EQ(f.EF_Events_Data->noOfEventsPerType, 1);
    ASSERT_EQ(f.EF_Events_Data->cardEventRecords[0].size(), 1u);
    EXPECT_EQ(f.EF_Events_Data->cardEventRecords[0][0].eventBeginTime, day(2));
    for (int g = 1; g < 6; ++g)
        EXPECT_TRUE(f.EF_Events_Data->cardEventRecords[g].empty()) << g;
    ASSERT_EQ(f.EF_Events_Data2->getEventsRegCount(), 11);
    for (int g = 0; g < 11; ++g) {
        ASSERT_EQ(f.EF_Events_Data2->cardEventRecords[g].size(), 1u) << g;
        // The type equals the group index, which proves that records are split into groups of two.
        // Steps of one would shift the later groups.
        EXPECT_EQ(f.EF_Events_Data2->cardEventRecords[g][0].eventType, g);
    }

    // Events before any application identification are read with 0 records per type.
    TTachoFile early;
    // With a count of 0 the 144 data bytes stay unread, and that is not an error: unused bytes at
    // the end of a block are accepted.
    ASSERT_TRUE(parse(early, CardFile().block(0x0002, 0, icc()).block(0x0502, 0, events).bytes()));
    ASSERT_TRUE(early.EF_Events_Data);
    EXPECT_EQ(early.EF_Events_Data->noOfEventsPerType, 0);
    for (const auto &group : early.EF_Events_Data->cardEventRecords)
        EXPECT_TRUE(group.empty());
}

// The framing of every file here is correct, so each failure has to come from checks inside an EF:
// declared counts against the block size, pointers against the buffer, and record lengths against
// the header.
TEST(CardLayout, inconsistentContentMakesTheFileInvalidWithoutReadingOutside)
{
    // Declares 1 event and 1 fault per type, 3 vehicles and 2 places.
    const std::vector<uint8_t> app = applicationId(DRIVER_CARD, 1, 1, 3, 2);
    struct Case {
        const char *what;
        uint16_t fid;
        // Three vehicles need 3 * 31 = 93 bytes but 62 follow the pointer, and six event groups
        // need 144 bytes but get 120. A pointer of 40 is just outside a 40-byte activity buffer,
        // whose last offset is 39. The last case gives a day record length of 6, less than its
        // 12-byte header, and a reader trusting it would take the next bytes for activity changes.
        std::vector<uint8_t> data;
    } const cases[] = {
        {"more vehicle records declared than the block holds", 0x0505, Writer().u16(0).fill(2 * 31)},
        {"more place records declared than the block holds", 0x0506, Writer().u8(0).fill(10)},
        {"event groups cut short", 0x0502, Writer().fill(5 * 24)},
        {"fault groups cut short", 0x0503, Writer().fill(24)},
        {"oldest day pointer outside the activity buffer", 0x0504, Writer().u16(40).u16(0).fill(40)},
        {"newest record pointer outside the activity buffer", 0x0504, Writer().u16(0).u16(40).fill(40)},
        {"a day record shorter than its header", 0x0504, Writer().u16(0).u16(0).u16(0).u16(6).fill(36)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TTachoFile f;
        const std::vector<uint8_t> bytes =
            CardFile().block(0x0002, 0, icc()).block(0x0501, 0, app).block(c.fid, 0, c.data).bytes();
        EXPECT_FALSE(parse(f, bytes));
        EXPECT_EQ(f.parseError, 1);
        // The fault lies in the last block, so the two blocks before it have to remain available.
        EXPECT_TRUE(f.EF_ICC);
        EXPECT_TRUE(f.EF_Application_Identification);
    }
}
