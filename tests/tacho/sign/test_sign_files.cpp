// Signature checks of whole downloads: the real first-generation card files, the
// anonymised samples, and card and VU downloads of both generations signed with test keys.

#include "DownloadBuilder.h"
#include "SignTestSupport.h"

#include "tacho/TTachoFile.h"
#include "tacho/card/CardEFs.h"
#include "tacho/sign/SignatureCheck.h"
#include "tacho/sign/TTachoRSA.h"
#include "tacho/vu/VuObjects.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
std::unique_ptr<TTachoFile> decoded(const ByteVec &bytes)
{
    auto f = std::make_unique<TTachoFile>();
    const Bytes b(bytes.data(), bytes.size());
    // detect has to run first: it sets srcType, which the next line uses to choose between the
    // card and the vehicle unit parser.
    f->detect(b);
    const bool ok = f->srcType == SRC_TYPE_CARD ? f->DriversParse(b) : f->VehiclesParse(b);
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be used
    // in a function that returns one. The file is handed back even when parsing failed.
    EXPECT_TRUE(ok) << "test download does not decode";
    return f;
}

// The answer of the check that the import pipeline runs, checking switched on.
int answer(const ByteVec &bytes, bool vuNoFirma = false)
{
    // The tests read the result as 0 for passed and 1 for failed. With vuNoFirma set the check is
    // switched off and even a corrupt file gets 0.
    auto f = decoded(bytes);
    return f->srcType == SRC_TYPE_CARD ? f->DriversSignatureCheck(vuNoFirma)
                                       : f->VehiclesSignatureCheck(f->genType, vuNoFirma);
}

// Calls the checks directly, without the switch, and keeps the whole list of items, so a test can
// see which block failed and not just that the file did.
TSignatureReport report(const ByteVec &bytes)
{
    auto f = decoded(bytes);
    return f->srcType == SRC_TYPE_CARD ? checkDriverCardSignatures(*f) : checkVehicleUnitSignatures(*f, f->genType);
}

// Names and reasons of the failed items (never key references or data).
std::string failures(const TSignatureReport &r)
{
    // The items keep the order of the report, so the string can be compared as a whole, for
    // example "EF_Events_Data:missing;EF_Faults_Data:missing;". It is empty when nothing failed.
    std::string out;
    for (const TSignatureItem &i : r.items)
        if (i.state == TSignatureItem::Failed)
            out += (i.name + u':' + i.reason + u';').toStdString();
    return out;
}

// An item counts only if both kind and state match, so certificates and data blocks are counted
// apart.
int countItems(const TSignatureReport &r, TSignatureItem::Kind kind, TSignatureItem::State state)
{
    return int(std::count_if(r.items.begin(), r.items.end(),
                             [&](const TSignatureItem &i) { return i.kind == kind && i.state == state; }));
}

// Changes a copy, so one good download can serve many cases. An offset past the end throws.
ByteVec flippedAt(ByteVec v, size_t at)
{
    v.at(at) ^= 0x01;
    return v;
}

// Every test runs with a program folder of its own holding the test roots.
class SignFiles : public ::testing::Test {
protected:
    KeyFolder folder;
    void SetUp() override
    {
        // The roots go in before the folder becomes the active one. Tests may still add or replace
        // files afterwards, as the ones for the larger curves do.
        writeSharedRoots(folder);
        folder.activate();
    }
};

// ---- real first-generation card downloads --------------------------------------------

class RealCards : public ::testing::Test {
protected:
    KeyFolder folder;
    // The second name holds a card number: failures name the files by index only.
    const char *files[2] = {"real_gen1_ru_2016.DDD", "C_E22396565Q000000_E_20070220_1759.TGD"};
    void SetUp() override
    {
        SKIP_WITHOUT_SAMPLES();
        // Real cards are signed under the real root, so this fixture uses the shipped key in place
        // of the test roots.
        folder.writeRootKey(readBytes(binDir() + QStringLiteral("/EC_PK.bin")));
        folder.activate();
    }
    // Reads the file again on each call, so a test may alter the bytes it gets without affecting
    // the next case.
    static ByteVec card(const char *name) { return readBytes(samplesDir() + QStringLiteral("/cards/") + QLatin1String(name)); }
};

TEST_F(RealCards, verifyCompletely)
{
    // The entries stand in the same order as the files: 12 signed blocks in the first, 9 in the
    // second. The exact count shows that no block was passed over without a check.
    const int signedBlocks[] = {12, 9};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("real file " + std::to_string(i));
        const TSignatureReport r = report(card(files[i]));
        EXPECT_EQ(r.answer, 0) << failures(r);
        EXPECT_EQ(countItems(r, TSignatureItem::Certificate, TSignatureItem::Verified), 2);
        EXPECT_EQ(countItems(r, TSignatureItem::Block, TSignatureItem::Verified), signedBlocks[i]);
        EXPECT_EQ(countItems(r, TSignatureItem::Block, TSignatureItem::Failed), 0);
    }
}

TEST_F(RealCards, oneChangedActivityByteFailsTheCheck)
{
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("real file " + std::to_string(i));
        ByteVec bytes = card(files[i]);
        // The two numbers name a block by file identifier and appendix: 00 is the data of a
        // first-generation file, 01 its signature. The result is the offset of the block's content
        // in the download.
        const size_t activity = cardBlockData(bytes, 0x0504, 0x00);
        const TSignatureReport r = report(flippedAt(bytes, activity + 200));
        EXPECT_EQ(r.answer, 1);
        // Exactly one failure is expected: the other blocks carry their own signatures, and a
        // change in the activities must not spoil them. The loop below then confirms which block
        // it was.
        ASSERT_EQ(countItems(r, TSignatureItem::Block, TSignatureItem::Failed), 1);
        for (const TSignatureItem &i : r.items) {
            if (i.state == TSignatureItem::Failed) {
                EXPECT_EQ(i.name, QStringLiteral("EF_Driver_Activity_Data"));
            }
        }
    }
}

// Whole signed blocks cut out of a genuine download must not pass as a smaller genuine one.
TEST_F(RealCards, cuttingOutSignedBlocksFailsAsMissing)
{
    // Without its data a block is reported as missing whether or not its signature is still there.
    // If only the signature is gone, the reason says so.
    struct Case {
        const char *what;
        std::vector<std::pair<uint16_t, uint8_t>> cut;
        const char *failure;
    } cases[] = {
        {"activity block and its signature", {{0x0504, 0x00}, {0x0504, 0x01}}, "EF_Driver_Activity_Data:missing;"},
        {"activity block alone", {{0x0504, 0x00}}, "EF_Driver_Activity_Data:missing;"},
        {"activity signature alone", {{0x0504, 0x01}}, "EF_Driver_Activity_Data:missing signature;"},
        {"events and faults", {{0x0502, 0x00}, {0x0502, 0x01}, {0x0503, 0x00}, {0x0503, 0x01}},
         "EF_Events_Data:missing;EF_Faults_Data:missing;"},
    };
    for (int i = 0; i < 2; ++i) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", real file " + std::to_string(i));
            ByteVec bytes = card(files[i]);
            for (const auto &[fid, appendix] : c.cut)
                removeCardBlock(bytes, fid, appendix);
            const TSignatureReport r = report(bytes);
            EXPECT_EQ(r.answer, 1);
            // Comparing the whole string also rules out further failures. In the last case both
            // blocks are named, so a missing block does not end the search for others.
            EXPECT_EQ(failures(r), c.failure);
        }
    }
}

TEST_F(RealCards, rootKeyFileOfWrongSizeOrMissingFailsEveryFile)
{
    const ByteVec key = readBytes(binDir() + QStringLiteral("/EC_PK.bin"));
    struct Case {
        const char *what;
        int size;
    } cases[] = {{"143 bytes", 143}, {"145 bytes", 145}, {"missing", -1}};
    for (const Case &c : cases) {
        // Clears what the previous case wrote. Without this the missing case would still find the
        // key file of 145 bytes.
        QFile::remove(folder.rootKeyPath());
        if (c.size >= 0) {
            ByteVec k = key;
            k.resize(size_t(c.size), 0x00);
            folder.writeRootKey(k);
        }
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(answer(card(files[i])), 1) << c.what << ", real file " << i;
    }
}

TEST(AnonymisedSamples, haveNoCertificatesAndFail)
{
    SKIP_WITHOUT_SAMPLES();
    KeyFolder folder;
    // Both shipped roots are in place, so the samples cannot fail merely for want of a root key.
    folder.writeRootKey(readBytes(binDir() + QStringLiteral("/EC_PK.bin")));
    folder.writeRootCertificate(QStringLiteral("root.bin"), readBytes(binDir() + QStringLiteral("/certificati/ERCA_Gen2_Root_1.bin")));
    folder.activate();
    const QStringList files = QDir(samplesDir() + QStringLiteral("/cards")).entryList({QStringLiteral("anon_*")})
                              + QDir(samplesDir() + QStringLiteral("/vu")).entryList({QStringLiteral("anon_*")});
    // Without this guard the loop below would pass on an empty list and check nothing.
    ASSERT_FALSE(files.isEmpty());
    for (const QString &name : files) {
        // entryList gives bare names, so the folder has to be worked out again from the prefix.
        // Any name not starting with anon_card is looked for under vu.
        const QString dir = name.startsWith(QStringLiteral("anon_card")) ? QStringLiteral("/cards/") : QStringLiteral("/vu/");
        EXPECT_EQ(answer(readBytes(samplesDir() + dir + name)), 1) << name.toStdString();
    }
}

// ---- card downloads signed with test keys ------------------------------------------

TEST_F(SignFiles, gen1CardIntactPassesAndEachChangeFails)
{
    const Gen1Chain &chain = sharedGen1Chain();
    const ByteVec good = makeCardDownload(chain);
    ByteVec otherKeySigned = good;
    const size_t id = cardBlockData(good, 0x0520, 0x00);
    // Signs the very 143 data bytes that the card holds, but with the Member State key. The
    // signature is correct for the data, so the wrong key is the only fault.
    replaceCardBlock(otherKeySigned, 0x0520, 0x01,
                     chain.memberState.sign(ByteVec(good.begin() + long(id), good.begin() + long(id) + 143)));
    ByteVec strangerCard = good;
    // The certificate names the right authority and holds the right device key. Only the signature
    // shows that the Member State did not issue it.
    replaceCardBlock(strangerCard, 0xC100, 0x00,
                     makeGen1Certificate(sharedStrangerKey(), chain.msRef, chain.device, chain.deviceRef));
    ByteVec swapped = good; // Member State certificate where the card certificate belongs
    replaceCardBlock(swapped, 0xC100, 0x00, chain.msCertificate);
    // The offsets are taken from the good file, which is possible because flipping a byte moves
    // nothing.
    struct Case {
        const char *what;
        ByteVec file;
        int expected;
    } cases[] = {
        {"intact", good, 0},
        {"identification byte changed", flippedAt(good, id + 20), 1},
        {"activity byte changed", flippedAt(good, cardBlockData(good, 0x0504, 0x00) + 10), 1},
        {"signature byte changed", flippedAt(good, cardBlockData(good, 0x0501, 0x01) + 3), 1},
        {"signature from another key", otherKeySigned, 1},
        {"card certificate signed by a stranger", strangerCard, 1},
        {"certificates swapped", swapped, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(answer(c.file), c.expected) << c.what;
}

TEST_F(SignFiles, driverCardBlocksLeftOutOrUnsignedFailButOptionalOnesMayBeAbsent)
{
    const Gen1Chain &chain = sharedGen1Chain();
    const Gen2Chain &chain2 = sharedGen2Chain();
    const ByteVec good = makeCardDownload(chain);
    const ByteVec both = makeCardDownload(chain, {.gen2Application = true, .gen2 = &chain2});
    // Removes blocks from its own copy of the file. In the pairs below, appendix 00 and 01 are
    // data and signature of the first-generation application, 02 and 03 those of the second.
    const auto without = [](ByteVec file, std::initializer_list<std::pair<uint16_t, uint8_t>> blocks) {
        for (const auto &[fid, appendix] : blocks)
            removeCardBlock(file, fid, appendix);
        return file;
    };
    // An optional EF (card download) that came without its signature.
    ByteVec unsignedOptional = good;
    const ByteVec cardDownload{0x5B, 0x21, 0xB0, 0x00};
    // The header of a card block: file identifier 050E, appendix 00 for data, then the length 0004
    // in two bytes. The length has to match the four bytes added next.
    unsignedOptional.insert(unsignedOptional.end(), {0x05, 0x0E, 0x00, 0x00, 0x04});
    unsignedOptional.insert(unsignedOptional.end(), cardDownload.begin(), cardDownload.end());
    // Two rules meet here. Blocks that a driver card must have fail when the data or the signature
    // is gone, in either application. Application identification and card download may be absent
    // or unsigned, yet a signature left without its data fails even there. The last row shows that
    // the driver's blocks are not asked of a card of type 4.
    struct Case {
        const char *what;
        ByteVec file;
        int expected;
    } cases[] = {
        {"complete", good, 0},
        {"identification cut out", without(good, {{0x0520, 0x00}, {0x0520, 0x01}}), 1},
        {"activity cut out", without(good, {{0x0504, 0x00}, {0x0504, 0x01}}), 1},
        {"activity data without its signature", without(good, {{0x0504, 0x01}}), 1},
        {"activity signature without its data", without(good, {{0x0504, 0x00}}), 1},
        {"events and faults cut out", without(good, {{0x0502, 0x00}, {0x0502, 0x01}, {0x0503, 0x00}, {0x0503, 0x01}}), 1},
        {"vehicles used cut out", without(good, {{0x0505, 0x00}, {0x0505, 0x01}}), 1},
        {"places cut out", without(good, {{0x0506, 0x00}, {0x0506, 0x01}}), 1},
        {"no signature blocks, certificates valid", makeCardDownload(chain, {.signatures = false}), 1},
        {"second-generation activity cut out", without(both, {{0x0504, 0x02}, {0x0504, 0x03}}), 1},
        {"second-generation places unsigned", without(both, {{0x0506, 0x03}}), 1},
        {"application identification left out", without(good, {{0x0501, 0x00}, {0x0501, 0x01}}), 0},
        {"application identification unsigned", without(good, {{0x0501, 0x01}}), 0},
        {"application identification signature without its data", without(good, {{0x0501, 0x00}}), 1},
        {"optional card download unsigned", unsignedOptional, 0},
        {"company card without a driver's blocks",
         without(makeCardDownload(chain, {.cardType = 4}),
                 {{0x0502, 0x00}, {0x0502, 0x01}, {0x0503, 0x00}, {0x0503, 0x01}, {0x0504, 0x00}, {0x0504, 0x01},
                  {0x0505, 0x00}, {0x0505, 0x01}, {0x0506, 0x00}, {0x0506, 0x01}}),
         0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(answer(c.file), c.expected) << c.what;
}

TEST_F(SignFiles, gen1CardFailsWithAShortenedKeyFile)
{
    ByteVec key = sharedGen1Chain().rootKeyFile;
    // Replaces the full key that SetUp wrote with one a byte shorter. The card itself is good, so
    // the failure comes from the key file.
    key.pop_back();
    folder.writeRootKey(key);
    EXPECT_EQ(answer(makeCardDownload(sharedGen1Chain())), 1);
}

TEST_F(SignFiles, checksSwitchedOffPassEvenACorruptFile)
{
    const ByteVec card = makeCardDownload(sharedGen1Chain());
    const ByteVec corruptCard = flippedAt(card, cardBlockData(card, 0x0504, 0x00) + 10);
    const VuBuild vu = makeGen1VuDownload(sharedGen1Chain());
    const ByteVec corruptVu = flippedAt(vu.bytes, vu.transfers[1] + 2);
    // Each corrupt file is first shown to fail with the check on. Only then does the 0 that
    // follows prove that the switch made the difference.
    EXPECT_EQ(answer(corruptCard), 1);
    EXPECT_EQ(answer(corruptCard, true), 0);
    EXPECT_EQ(answer(corruptVu), 1);
    EXPECT_EQ(answer(corruptVu, true), 0);
}

TEST_F(SignFiles, gen2CardChecksBothApplicationsAlongTheirOwnChains)
{
    const Gen1Chain &chain1 = sharedGen1Chain();
    const Gen2Chain &chain2 = sharedGen2Chain();
    const Gen2Chain &stranger = sharedOtherGen2Chain();
    // One card with two applications, each signed under its own chain, so every case below can
    // break one side and leave the other whole.
    const CardBuildOptions both{.gen2Application = true, .gen2 = &chain2};
    const ByteVec good = makeCardDownload(chain1, both);

    ByteVec otherKeySigned = good;
    const size_t act2 = cardBlockData(good, 0x0504, 0x02);
    // The 68 bytes are the second-generation activity data as it stands in the file. The signature
    // fits them but comes from a device of another chain.
    replaceCardBlock(otherKeySigned, 0x0504, 0x03,
                     stranger.device.sign(ByteVec(good.begin() + long(act2), good.begin() + long(act2) + 68)));
    ByteVec unknownAuthority = good;
    // Swaps only the Member State certificate. It is well formed and properly signed, but its root
    // is not among the trusted ones.
    replaceCardBlock(unknownAuthority, 0xC108, 0x02, stranger.msCertificate);
    ByteVec brokenCard = good;
    // Byte 8 of a wrapped certificate is the first byte of the 5F29 tag, so 5E breaks the form
    // before any signature could be checked.
    brokenCard.at(cardBlockData(good, 0xC101, 0x02) + 8) = 0x5E; // profile identifier tag
    // A fault in either application fails the whole card: the second generation does not make up
    // for a bad first-generation chain, nor the other way round.
    struct Case {
        const char *what;
        ByteVec file;
        int expected;
    } cases[] = {
        {"intact", good, 0},
        {"first-generation activity byte changed", flippedAt(good, cardBlockData(good, 0x0504, 0x00) + 10), 1},
        {"second-generation activity byte changed", flippedAt(good, act2 + 10), 1},
        {"second-generation identification byte changed", flippedAt(good, cardBlockData(good, 0x0520, 0x02) + 30), 1},
        {"second-generation signature from another key", otherKeySigned, 1},
        {"Member State certificate of an unknown authority", unknownAuthority, 1},
        {"card certificate structurally broken", brokenCard, 1},
        {"second-generation certificates left out",
         makeCardDownload(chain1, {.gen2Application = true, .gen2 = &chain2, .gen2Certificates = false}), 1},
        {"first-generation certificate signed by a stranger",
         [&] {
             // Works on a copy inside a lambda that is called on the spot, so the case can sit in
             // the table while the good file stays unchanged for the others.
             ByteVec f = good;
             replaceCardBlock(f, 0xC100, 0x00,
                              makeGen1Certificate(sharedStrangerKey(), chain1.msRef, chain1.device, chain1.deviceRef));
             return f;
         }(),
         1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(answer(c.file), c.expected) << c.what;
}

TEST_F(SignFiles, gen2CardSignaturesOfEveryCurveSizeVerify)
{
    // The 128-byte signatures of brainpoolP512r1 have the size of a first-generation one: the
    // appendix of their blocks says which generation they are.
    struct Case {
        const char *deviceCurve;
        size_t signatureSize;
    } cases[] = {{"brainpoolP256r1", 64}, {"brainpoolP384r1", 96}, {"secp384r1", 96},
                 {"brainpoolP512r1", 128}, {"secp521r1", 132}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.deviceCurve);
        const Gen2Chain chain("brainpoolP256r1", c.deviceCurve, 0x51);
        // The same file name is used in each round, so the new root replaces the one of the
        // previous curve.
        folder.writeRootCertificate(QStringLiteral("root51.bin"), chain.rootCertificate);
        const ByteVec file = makeCardDownload(sharedGen1Chain(), {.gen2Application = true, .gen2 = &chain});
        auto f = decoded(file);
        // Makes sure the decoder kept the signature at its full length, before the check itself is
        // judged.
        EXPECT_EQ(f->EF_Driver_Activity_Data_Signature2.ssize, c.signatureSize);
        const TSignatureReport r = checkDriverCardSignatures(*f);
        EXPECT_EQ(r.answer, 0);
        EXPECT_EQ(countItems(r, TSignatureItem::Block, TSignatureItem::Verified), 14); // 7 signed EFs per application
        // Changes a byte of the second-generation application identification. That block may be
        // left out of a card, but when it is there with a signature, the signature has to fit.
        EXPECT_EQ(answer(flippedAt(file, cardBlockData(file, 0x0501, 0x02) + 1)), 1);
    }
}

// ---- VU downloads signed with test keys --------------------------------------------

TEST_F(SignFiles, gen1VuIntactPassesAndAChangeInAnyTransferFails)
{
    // transfers holds the offset at which the content of each transfer starts, just after its
    // two-byte tag. The order is the one of the names listed below.
    const VuBuild vu = makeGen1VuDownload(sharedGen1Chain());
    const TSignatureReport r = report(vu.bytes);
    EXPECT_EQ(r.answer, 0);
    EXPECT_EQ(countItems(r, TSignatureItem::Block, TSignatureItem::Verified), 5);
    const char *names[] = {"overview (vehicle data)", "activities", "events and faults", "detailed speed",
                           "technical data"};
    for (size_t t = 0; t < vu.transfers.size(); ++t) {
        // The overview opens with two certificates of 194 bytes, so its signed part starts at 388
        // and offset 400 lies inside it. The other transfers have no certificates in front, so
        // byte 3 is already signed data.
        const size_t at = vu.transfers[t] + (t == 0 ? 400 : 3);
        EXPECT_EQ(answer(flippedAt(vu.bytes, at)), 1) << names[t];
    }
    // Offset 10 falls in the first certificate (bytes 0 to 193) and 200 in the second (194 to
    // 387). Neither is covered by the overview's signature, so the chain has to notice these
    // changes.
    EXPECT_EQ(answer(flippedAt(vu.bytes, vu.transfers[0] + 10)), 1) << "Member State certificate";
    EXPECT_EQ(answer(flippedAt(vu.bytes, vu.transfers[0] + 200)), 1) << "VU certificate";
}

TEST_F(SignFiles, blocksAfterTheFirstFailureAreNotChecked)
{
    const VuBuild vu = makeGen1VuDownload(sharedGen1Chain());
    const TSignatureReport r = report(flippedAt(vu.bytes, vu.transfers[2] + 3)); // events and faults
    // Keeps names and states in the order of the report, so one comparison covers what was
    // checked, with what result and in which order.
    std::vector<std::pair<QString, TSignatureItem::State>> blocks;
    for (const TSignatureItem &i : r.items)
        if (i.kind == TSignatureItem::Block)
            blocks.emplace_back(i.name, i.state);
    // The blocks after the failure stay in the report as skipped. They are neither dropped nor
    // counted as verified, although their signatures are good.
    const std::vector<std::pair<QString, TSignatureItem::State>> expected = {
        {QStringLiteral("vu-overview"), TSignatureItem::Verified},
        {QStringLiteral("vu-activities-2018-06-14"), TSignatureItem::Verified},
        {QStringLiteral("vu-events-faults"), TSignatureItem::Failed},
        {QStringLiteral("vu-detailed-speed"), TSignatureItem::Skipped},
        {QStringLiteral("vu-technical-data"), TSignatureItem::Skipped},
    };
    EXPECT_EQ(blocks, expected);
    EXPECT_EQ(r.answer, 1);
}

TEST_F(SignFiles, repeatedIdenticalTransfersAreJudgedEachByItsOwnBytes)
{
    // The same signed day three times passes; a changed copy among them fails.
    const VuBuild vu = makeGen2VuDownload(sharedGen2Chain());
    // Starting two bytes before the content takes in the day's own tag, and ending two bytes
    // before the next content leaves that transfer's tag out. The copy is therefore a complete
    // transfer that can be inserted as it is.
    const ByteVec day(vu.bytes.begin() + long(vu.transfers[1]) - 2, vu.bytes.begin() + long(vu.transfers[2]) - 2);
    ByteVec repeated(vu.bytes.begin(), vu.bytes.begin() + long(vu.transfers[2]) - 2);
    repeated.insert(repeated.end(), day.begin(), day.end());
    // Remembers where the third copy will start, tag included. It has to be taken before the copy
    // is appended.
    const size_t changedCopy = repeated.size();
    repeated.insert(repeated.end(), day.begin(), day.end());
    repeated.insert(repeated.end(), vu.bytes.begin() + long(vu.transfers[2]) - 2, vu.bytes.end());
    EXPECT_EQ(answer(repeated), 0);
    // The decoder must keep all three days and not merge equal ones, or a changed copy could
    // vanish before it is checked.
    EXPECT_EQ(decoded(repeated)->VuActivities.size(), 3u);
    // Skips the two tag bytes of the last copy and changes byte 5 of its content. The two good
    // copies before it must not vouch for it.
    EXPECT_EQ(answer(flippedAt(repeated, changedCopy + 2 + 5)), 1);
}

TEST_F(SignFiles, gen1VuOverviewDigestCoversFromByte388To128BeforeTheEnd)
{
    const Gen1Chain &chain = sharedGen1Chain();
    // 388 is 2 x 194, the length of the two certificates, which are left out of the digest. The
    // neighbours 387 and 389 and the byte missing at the end show that both limits hold to the
    // byte.
    struct Case {
        const char *what;
        size_t from, cutAtEnd;
        int expected;
    } cases[] = {
        {"from 388", 388, 0, 0},
        {"from 0, certificates included", 0, 0, 1},
        {"from 387", 387, 0, 1},
        {"from 389", 389, 0, 1},
        {"last byte left out", 388, 1, 1},
    };
    for (const Case &c : cases) {
        // The callback decides which part of the overview body is signed, while the file keeps its
        // normal layout. Only the range under the signature differs from case to case.
        const VuBuild vu = makeGen1VuDownload(chain, [&](const RsaTestKey &device, const ByteVec &body) {
            return device.sign(ByteVec(body.begin() + long(c.from), body.end() - long(c.cutAtEnd)));
        });
        EXPECT_EQ(answer(vu.bytes), c.expected) << c.what;
    }
}

TEST_F(SignFiles, gen2VuIntactPassesAndEachFaultFails)
{
    const Gen2Chain &chain = sharedGen2Chain();
    const Gen2Chain &stranger = sharedOtherGen2Chain();
    const VuBuild vu = makeGen2VuDownload(chain);
    const TSignatureReport r = report(vu.bytes);
    EXPECT_EQ(r.answer, 0);
    EXPECT_EQ(countItems(r, TSignatureItem::Certificate, TSignatureItem::Verified), 2);
    EXPECT_EQ(countItems(r, TSignatureItem::Block, TSignatureItem::Verified), 5);

    // The VU certificate array begins after the Member State one: 5-byte header each.
    const size_t vuCert = vu.transfers[0] + 5 + chain.msCertificate.size() + 5;
    ByteVec brokenCert = vu.bytes;
    brokenCert.at(vuCert + 4) = 0x7E; // body tag
    // A complete download, correct in itself. It fails only because its chain leads to a root that
    // is not trusted here.
    ByteVec strangerChain = makeGen2VuDownload(stranger).bytes;
    // The first offset goes past the VU certificate and the five-byte header of the next array to
    // reach signed overview data. The last row shows that a day without any signature counts as a
    // failure and is not passed over.
    struct Case {
        const char *what;
        ByteVec file;
    } cases[] = {
        {"overview byte changed", flippedAt(vu.bytes, vuCert + chain.deviceCertificate.size() + 5 + 3)},
        {"activities byte changed", flippedAt(vu.bytes, vu.transfers[1] + 5)},
        {"events byte changed", flippedAt(vu.bytes, vu.transfers[2] + 1)},
        {"speed byte changed", flippedAt(vu.bytes, vu.transfers[3] + 10)},
        {"technical byte changed", flippedAt(vu.bytes, vu.transfers[4] + 10)},
        {"structurally broken VU certificate", brokenCert},
        {"certificates of an unknown authority", strangerChain},
        {"activities day without a signature", makeGen2VuDownload(chain, false).bytes},
    };
    for (const Case &c : cases)
        EXPECT_EQ(answer(c.file), 1) << c.what;
}

TEST_F(SignFiles, gen2VuSignaturesOfTheLargerCurvesVerify)
{
    struct Case {
        const char *curve;
        int signatureSize;
    } cases[] = {{"brainpoolP384r1", 96}, {"brainpoolP512r1", 128}, {"secp521r1", 132}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.curve);
        const Gen2Chain chain(c.curve, c.curve, 0x71);
        // Written over in each round, so the root in this file belongs to the curve being tested.
        folder.writeRootCertificate(QStringLiteral("root71.bin"), chain.rootCertificate);
        const VuBuild vu = makeGen2VuDownload(chain);
        auto f = decoded(vu.bytes);
        EXPECT_EQ(f->VuOverview->ssize, c.signatureSize);
        // Checks the object already decoded above, so the verdict applies to the same signature
        // whose size was just compared.
        EXPECT_EQ(f->VehiclesSignatureCheck(f->genType, false), 0);
        EXPECT_EQ(answer(flippedAt(vu.bytes, vu.transfers[4] + 10)), 1);
    }
}

// ---- file hash and certificate form ----------------------------------------------------

TEST(FileHash, isUpperCaseSha1OfTheWholeFile)
{
    QTemporaryDir dir;
    // The two values are the well-known SHA-1 results for "abc" and for empty input. An empty file
    // therefore has a hash of its own and is not an error.
    struct Case {
        ByteVec content;
        const char *sha1;
    } cases[] = {
        {{'a', 'b', 'c'}, "A9993E364706816ABA3E25717850C26C9CD0D89D"},
        {{}, "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"},
    };
    for (const Case &c : cases) {
        // Both cases use the same path, so the second result must come from the new content of the
        // file.
        const QString path = dir.path() + QStringLiteral("/f.DDD");
        writeBytes(path, c.content);
        EXPECT_EQ(TTachoFile::SHA1Calculate(path), QString::fromLatin1(c.sha1));
    }
    // A file that cannot be read has to raise an exception. Returning the hash of empty input
    // would make it look like an empty file.
    EXPECT_THROW(TTachoFile::SHA1Calculate(dir.path() + QStringLiteral("/absent.DDD")), std::exception);
}

TEST(CertificateForm, structuralCheckTakesWellFormedCertificatesOnly)
{
    const ByteVec good = sharedGen2Chain().deviceCertificate;
    EXPECT_TRUE(TTachoFile::checkCertificate(Bytes(good.data(), good.size())));
    // Cut to 100 bytes, the certificate starts correctly but its lengths promise more data than
    // there is.
    EXPECT_FALSE(TTachoFile::checkCertificate(Bytes(good.data(), 100)));
    // The first-generation certificate is valid in its own chain, but it has no tags and lengths,
    // so this check of the second-generation form has to turn it down.
    EXPECT_FALSE(TTachoFile::checkCertificate(Bytes(sharedGen1Chain().msCertificate.data(), 194)));
}
} // namespace
