// The certificate chains and signature checks over plain bytes, with keys made at test
// time: first generation (RSA, message recovery, PKCS#1 v1.5) and second generation (ECDSA).

#include "SignTestSupport.h"

#include "tacho/sign/TTachoEcc.h"
#include "tacho/sign/TTachoRSA.h"

#include <gtest/gtest.h>

namespace {
// Hands over the pointer and length of the whole vector, so a check sees exactly v.size() bytes.
// Tests that need a shortened input build Bytes by hand with a smaller length.
Bytes b(const ByteVec &v) { return Bytes(v.data(), v.size()); }

// Takes the vector by value, so the caller's good data stays as it was. Flipping the lowest bit
// changes the byte whatever it held (0x6A becomes 0x6B), and at() throws on an offset past the
// end, so a wrong offset cannot leave the data unchanged unnoticed.
ByteVec flipped(ByteVec v, size_t at)
{
    v.at(at) ^= 0x01;
    return v;
}

// ---- first generation ---------------------------------------------------------------

class Gen1ChainTest : public ::testing::Test {
protected:
    const Gen1Chain &chain = sharedGen1Chain();
    KeyFolder folder;
    // GoogleTest builds a new fixture for each test, so the key file is written anew each time and
    // no test sees what another left in the folder.
    void SetUp() override { folder.writeRootKey(chain.rootKeyFile); }
};

TEST_F(Gen1ChainTest, intactChainOpensBothCertificatesAndKeepsTheirContent)
{
    // Trust runs downwards: the root key opens the Member State certificate, and the key recovered
    // from that opens the device certificate. The calls must come in this order, and ASSERT stops
    // at the first broken link because the later checks need it.
    TTachoRSA rsa(folder.rootKeyPath());
    ASSERT_TRUE(rsa.rootKeyIsLoaded());
    ASSERT_TRUE(rsa.initCaCertificate(b(chain.msCertificate)));
    ASSERT_TRUE(rsa.initDeviceCertificate(b(chain.deviceCertificate)));
    // The status is a set of bits. Comparing for equality asks for both flags and for no other bit
    // beside them.
    EXPECT_EQ(rsa.caKeyStatus, KEY_LOADED | KEY_VERIFIED);
    EXPECT_EQ(rsa.deviceKeyStatus, KEY_LOADED | KEY_VERIFIED);
    EXPECT_EQ(rsa.caCertificate.certificateProfileIdentifier, 1);
    // The three-iterator form of std::equal reads as many bytes from the certificate field as the
    // reference holds, so the field must be at least that long.
    EXPECT_TRUE(std::equal(chain.rootRef.begin(), chain.rootRef.end(), rsa.caCertificate.certificateAuthorityReference));
    EXPECT_TRUE(std::equal(chain.msRef.begin(), chain.msRef.end(), rsa.caCertificate.keyIdentifier));
    EXPECT_TRUE(std::equal(chain.deviceRef.begin(), chain.deviceRef.end(), rsa.deviceCertificate.keyIdentifier));
}

// With no usable root key the whole chain has to stay closed, even for certificates that are good
// in themselves.
TEST_F(Gen1ChainTest, rootKeyFileOfAnyOtherSizeOrAbsentLoadsNothing)
{
    struct Case {
        const char *what;
        int size; // -1: no file
    } cases[] = {{"143 bytes", 143}, {"145 bytes", 145}, {"absent", -1}, {"empty", 0}};
    for (const Case &c : cases) {
        KeyFolder f;
        if (c.size >= 0) {
            ByteVec key = chain.rootKeyFile;
            // For 143 the last byte is cut off and for 145 a zero is added, so the rest of the key
            // is still genuine and the size alone gives the reason to refuse it.
            key.resize(size_t(c.size), 0x00);
            f.writeRootKey(key);
        }
        TTachoRSA rsa(f.rootKeyPath());
        EXPECT_EQ(rsa.ercaKeyStatus, 0) << c.what;
        EXPECT_FALSE(rsa.initCaCertificate(b(chain.msCertificate))) << c.what;
        EXPECT_FALSE(rsa.initDeviceCertificate(b(chain.deviceCertificate))) << c.what;
    }
}

TEST_F(Gen1ChainTest, brokenCertificatesAreRefused)
{
    // Each set of options spoils one property and leaves the others at their defaults, so a
    // refusal points to a single check. 6B and BD each differ from the right byte, 6A and BC, in
    // one bit.
    Gen1CertOptions bad6A, badBC, badHash;
    bad6A.firstByte = 0x6B;
    badBC.lastByte = 0xBD;
    badHash.breakHash = true;
    const RsaTestKey &stranger = sharedStrangerKey();
    // The offsets follow the layout of a 194-byte certificate: the signature in bytes 0 to 127,
    // the clear part in 128 to 185, the authority reference in the last eight, 186 to 193. So 10,
    // 150 and 190 hit one part each.
    struct Case {
        const char *what;
        ByteVec ms;
    } cases[] = {
        {"recovered block not starting with 6A", makeGen1Certificate(chain.root, chain.rootRef, chain.memberState, chain.msRef, bad6A)},
        {"recovered block not ending with BC", makeGen1Certificate(chain.root, chain.rootRef, chain.memberState, chain.msRef, badBC)},
        {"hash of the content wrong", makeGen1Certificate(chain.root, chain.rootRef, chain.memberState, chain.msRef, badHash)},
        {"signed by another key under the root's reference", makeGen1Certificate(stranger, chain.rootRef, chain.memberState, chain.msRef)},
        {"byte of the clear part changed", flipped(chain.msCertificate, 150)},
        {"byte of the signature changed", flipped(chain.msCertificate, 10)},
        {"authority reference of another key", flipped(chain.msCertificate, 190)},
        {"193 bytes", ByteVec(chain.msCertificate.begin(), chain.msCertificate.end() - 1)},
    };
    for (const Case &c : cases) {
        TTachoRSA rsa(folder.rootKeyPath());
        EXPECT_FALSE(rsa.initCaCertificate(b(c.ms))) << c.what;
        // A refused certificate must leave nothing behind: no status bit and no key. The genuine
        // device certificate is then refused as well, because there is no Member State key to open
        // it with.
        EXPECT_EQ(rsa.caKeyStatus, 0) << c.what;
        EXPECT_TRUE(rsa.caPublicKey.empty()) << c.what;
        EXPECT_FALSE(rsa.initDeviceCertificate(b(chain.deviceCertificate))) << c.what;
    }
}

// The name and the signature are tested apart: one certificate has the right signer and the wrong
// authority, the next the right authority and the wrong signer. Either fault is enough for a
// refusal.
TEST_F(Gen1ChainTest, deviceCertificateMustNameTheVerifiedMemberStateKey)
{
    TTachoRSA rsa(folder.rootKeyPath());
    ASSERT_TRUE(rsa.initCaCertificate(b(chain.msCertificate)));
    // Signed by the Member State key but naming another authority.
    KeyRef otherRef = chain.msRef;
    // XOR with FF inverts every bit of this byte, so the reference is sure to differ from the one
    // in the verified Member State certificate.
    otherRef[7] ^= 0xFF;
    EXPECT_FALSE(rsa.initDeviceCertificate(
        b(makeGen1Certificate(chain.memberState, otherRef, chain.device, chain.deviceRef))));
    EXPECT_EQ(rsa.deviceKeyStatus, 0);
    // Naming the Member State key but signed by the root.
    EXPECT_FALSE(rsa.initDeviceCertificate(b(makeGen1Certificate(chain.root, chain.msRef, chain.device, chain.deviceRef))));
    // The same object still takes the right certificate after two refusals, so a bad device
    // certificate must not damage the Member State key already loaded.
    EXPECT_TRUE(rsa.initDeviceCertificate(b(chain.deviceCertificate)));
}

// A PKCS#1 v1.5 block 00 01 FF.. 00 DER digest, with one part changed.
ByteVec pkcs1Block(const ByteVec &data, int padByte = 0xFF, int blockType = 0x01, int separator = 0x00)
{
    ByteVec block{0x00, uint8_t(blockType)};
    // 90 padding bytes bring the block to the 128 bytes of a 1024-bit key: 2 + 90 + 1 + 15 for the
    // SHA-1 prefix + 20 for the digest. A change to any of these parts has to keep that sum.
    block.insert(block.end(), 90, uint8_t(padByte));
    block.push_back(uint8_t(separator));
    block.insert(block.end(), DER, DER + sizeof DER);
    const Sha1Digest h = sha1(b(data));
    block.insert(block.end(), h.begin(), h.end());
    return block;
}

TEST_F(Gen1ChainTest, blockSignatureMustBeAWholePkcs1BlockOverTheData)
{
    TTachoRSA rsa(folder.rootKeyPath());
    ASSERT_TRUE(rsa.initCaCertificate(b(chain.msCertificate)));
    ASSERT_TRUE(rsa.initDeviceCertificate(b(chain.deviceCertificate)));
    const ByteVec data = testBytes(1000, 7);
    ByteVec padByteChanged = pkcs1Block(data);
    // Byte 40 lies inside the padding, which fills bytes 2 to 91. The zero looks like an early
    // separator, so a check that merely skips to the first zero would not be strict enough.
    padByteChanged[40] = 0x00;
    // The block built by hand is expected to pass, which shows that rawSign and pkcs1Block work
    // and that the variants after it fail through their one changed field. 128 bytes of FF are the
    // largest number of that length, so the value exceeds the modulus although the length is
    // right.
    struct Case {
        const char *what;
        ByteVec data, signature;
        bool valid;
    } cases[] = {
        {"signature made by OpenSSL", data, chain.device.sign(data), true},
        {"the same block built by hand", data, chain.device.rawSign(pkcs1Block(data)), true},
        {"one data byte changed", flipped(data, 500), chain.device.sign(data), false},
        {"one signature byte changed", data, flipped(chain.device.sign(data), 64), false},
        {"signed by the Member State key", data, chain.memberState.sign(data), false},
        {"padding FE instead of FF", data, chain.device.rawSign(pkcs1Block(data, 0xFE)), false},
        {"one padding byte zero", data, chain.device.rawSign(padByteChanged), false},
        {"block type 02", data, chain.device.rawSign(pkcs1Block(data, 0xFF, 0x02)), false},
        {"separator not zero", data, chain.device.rawSign(pkcs1Block(data, 0xFF, 0x01, 0x01)), false},
        {"127 bytes", data, ByteVec(127, 0x01), false},
        {"129 bytes", data, ByteVec(129, 0x01), false},
        {"value above the modulus", data, ByteVec(128, 0xFF), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rsa.checkSignature(b(c.data), b(c.signature)), c.valid) << c.what;
}

// The signature is genuine both times, so the missing device key is the only reason to refuse. The
// second call shows that a loaded Member State key must not stand in for it.
TEST_F(Gen1ChainTest, blockSignatureNeedsAVerifiedDeviceCertificate)
{
    TTachoRSA rsa(folder.rootKeyPath());
    const ByteVec data = testBytes(100, 1);
    EXPECT_FALSE(rsa.checkSignature(b(data), b(chain.device.sign(data))));
    ASSERT_TRUE(rsa.initCaCertificate(b(chain.msCertificate)));
    EXPECT_FALSE(rsa.checkSignature(b(data), b(chain.device.sign(data))));
}

TEST(RealRootKey, opensNoTestCertificateButLoads)
{
    TTachoRSA rsa(binDir() + QStringLiteral("/EC_PK.bin"));
    EXPECT_TRUE(rsa.rootKeyIsLoaded());
    EXPECT_EQ(rsa.ercaPublicKey.modulusBytes(), 128);
    // The real key loads but did not sign the test chain. Acceptance here would mean that the
    // outcome does not depend on which root key is in use.
    EXPECT_FALSE(rsa.initCaCertificate(b(sharedGen1Chain().msCertificate)));
}

// ---- second generation --------------------------------------------------------------

class Gen2ChainTest : public ::testing::Test {
protected:
    // No root is written in advance: each test puts in the roots it wants trusted, and a test that
    // writes none starts from an empty folder.
    KeyFolder folder;
};

TEST_F(Gen2ChainTest, chainOnEveryCurveVerifiesAndRefusesAlteredData)
{
    // A signature is two numbers, each as long as the curve's field: 2 x 32 = 64 bytes for 256
    // bits, 96 for 384 and 128 for 512. 521 bits round up to 66 bytes, which gives 132. Some rows
    // give root and device different curves, so the curve cannot be taken over from the signer.
    struct Case {
        const char *root, *device;
        size_t signatureSize;
    } cases[] = {
        {"brainpoolP256r1", "brainpoolP256r1", 64},  {"brainpoolP256r1", "brainpoolP384r1", 96},
        {"brainpoolP384r1", "brainpoolP512r1", 128}, {"prime256v1", "prime256v1", 64},
        {"secp384r1", "secp384r1", 96},              {"secp521r1", "secp521r1", 132},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.root) + " / " + c.device);
        Gen2Chain chain(c.root, c.device);
        // A folder for each case keeps the root of an earlier curve from being found in a later
        // one.
        KeyFolder f;
        f.writeRootCertificate("root.bin", chain.rootCertificate);
        TTachoEcc ecc(f.certificatesPath());
        ASSERT_TRUE(ecc.initCaCertificate(b(chain.msCertificate))) << ecc.lastError.toStdString();
        ASSERT_TRUE(ecc.initDeviceCertificate(b(chain.deviceCertificate))) << ecc.lastError.toStdString();
        EXPECT_EQ(ecc.deviceCertificate.curve->name, std::string(c.device));
        const ByteVec data = testBytes(3000, 3);
        const ByteVec sig = chain.device.sign(data);
        ASSERT_EQ(sig.size(), c.signatureSize);
        EXPECT_TRUE(ecc.checkSignature(b(data), b(sig)));
        EXPECT_FALSE(ecc.checkSignature(b(flipped(data, 1234)), b(sig)));
        EXPECT_FALSE(ecc.checkSignature(b(data), b(flipped(sig, 5))));
        // A well-formed signature over the right data, made with a key of the same chain, still
        // fails, because data has to be signed by the device key itself.
        EXPECT_FALSE(ecc.checkSignature(b(data), b(chain.memberState.sign(data))));
        // One byte less gives an odd length, which cannot be split into two numbers of equal size.
        EXPECT_FALSE(ecc.checkSignature(b(data), Bytes(sig.data(), sig.size() - 1)));
    }
}

TEST_F(Gen2ChainTest, certificatesOutsideTheChainAreRefused)
{
    const Gen2Chain &chain = sharedGen2Chain();
    const Gen2Chain &other = sharedOtherGen2Chain();
    // This is the only root in the folder, so everything that rests on the other chain has no
    // trusted authority.
    folder.writeRootCertificate("root.bin", chain.rootCertificate);
    // Member State certificate naming our root but signed by a stranger.
    const ByteVec forgedMs = makeGen2Certificate(other.root, chain.rootRef, chain.memberState, chain.msRef);
    // Card certificate naming the Member State but signed by another key.
    const ByteVec forgedCard = makeGen2Certificate(other.memberState, chain.msRef, chain.device, chain.deviceRef);
    ByteVec alteredMs = chain.msCertificate;
    alteredMs[60] ^= 0x01; // a byte of the public point
    // The two answers are kept apart because a refused Member State certificate must also block a
    // genuine card certificate, as in the forged and altered rows. In the last row a certificate
    // that passes in its own place fails in the card's, since it names the root as its authority
    // and not the Member State key.
    struct Case {
        const char *what;
        ByteVec ms, card;
        bool msOk, cardOk;
    } cases[] = {
        {"intact", chain.msCertificate, chain.deviceCertificate, true, true},
        {"unknown authority", other.msCertificate, other.deviceCertificate, false, false},
        {"forged Member State certificate", forgedMs, chain.deviceCertificate, false, false},
        {"altered Member State certificate", alteredMs, chain.deviceCertificate, false, false},
        {"forged card certificate", chain.msCertificate, forgedCard, true, false},
        {"card certificate of another chain", chain.msCertificate, other.deviceCertificate, true, false},
        {"Member State certificate in the card's place", chain.msCertificate, chain.msCertificate, true, false},
    };
    for (const Case &c : cases) {
        TTachoEcc ecc(folder.certificatesPath());
        EXPECT_EQ(ecc.initCaCertificate(b(c.ms)), c.msOk) << c.what;
        EXPECT_EQ(ecc.initDeviceCertificate(b(c.card)), c.cardOk) << c.what;
    }
}

TEST_F(Gen2ChainTest, emptyOrMissingRootFolderTrustsNothing)
{
    const Gen2Chain &chain = sharedGen2Chain();
    TTachoEcc ecc(folder.certificatesPath());
    EXPECT_FALSE(ecc.initCaCertificate(b(chain.msCertificate)));
    // The text is compared as a whole, so rewording this message in the checker breaks the test.
    EXPECT_EQ(ecc.lastError, QStringLiteral("signed by an unknown authority"));
    // A folder that does not exist has to end in a plain refusal, just like an empty one.
    TTachoEcc none(folder.path() + QStringLiteral("/absent"));
    EXPECT_FALSE(none.initCaCertificate(b(chain.msCertificate)));
}

TEST_F(Gen2ChainTest, rootFolderTakesSelfSignedRootsAndLinksSignedByThem)
{
    const Gen2Chain &chain = sharedGen2Chain();
    const Gen2Chain &other = sharedOtherGen2Chain();
    // A link certificate: the other root's key, signed by our root.
    folder.writeRootCertificate("root.bin", chain.rootCertificate);
    // The other chain's own root certificate is not written, so the link is its only way to trust.
    // By name link.bin also sorts before root.bin, so taking the files in name order meets the
    // link before its signer.
    folder.writeRootCertificate("link.bin", makeGen2Certificate(chain.root, chain.rootRef, other.root, other.rootRef));
    // A self-signed certificate whose signature is broken, and a file that is no certificate.
    const Gen2Chain third("brainpoolP256r1", "brainpoolP256r1", 0x61);
    // The third byte from the end belongs to the signature. The certificate still has its proper
    // form, and only verifying it against its own key can keep it out.
    folder.writeRootCertificate("broken.bin", flipped(third.rootCertificate, third.rootCertificate.size() - 3));
    folder.writeRootCertificate("readme.txt", ByteVec{'h', 'i'});
    TTachoEcc viaLink(folder.certificatesPath());
    EXPECT_TRUE(viaLink.initCaCertificate(b(other.msCertificate)));
    TTachoEcc broken(folder.certificatesPath());
    EXPECT_FALSE(broken.initCaCertificate(b(third.msCertificate)));
}

// Were the empty folder remembered from the first object, the second would refuse the chain as
// well. The inner block ends the first object's life before the root is written.
TEST_F(Gen2ChainTest, rootFolderIsReadAgainWhenItChanges)
{
    const Gen2Chain &chain = sharedGen2Chain();
    {
        TTachoEcc before(folder.certificatesPath());
        EXPECT_FALSE(before.initCaCertificate(b(chain.msCertificate)));
    }
    folder.writeRootCertificate("root.bin", chain.rootCertificate);
    TTachoEcc after(folder.certificatesPath());
    EXPECT_TRUE(after.initCaCertificate(b(chain.msCertificate)));
}

TEST(ShippedRootCertificate, isAValidSelfSignedBrainpoolRoot)
{
    const ByteVec raw = readBytes(binDir() + QStringLiteral("/certificati/ERCA_Gen2_Root_1.bin"));
    TEccCertificate c;
    // ASSERT, because every later line reads fields that are filled in only by a successful parse.
    // The curve pointer is tested for the same reason before its name is read.
    ASSERT_TRUE(TEccCertificate::parse(b(raw), c));
    EXPECT_TRUE(c.isSelfSigned());
    ASSERT_NE(c.curve, nullptr);
    EXPECT_STREQ(c.curve->name, "brainpoolP256r1");
    TRootCertificateStore store(binDir() + QStringLiteral("/certificati"));
    EXPECT_NE(store.find(c.certificateHolderReference), nullptr);
}

// ---- form of a second-generation certificate ----------------------------------------

TEST(Gen2CertificateForm, wellFormedCertificatesParseWithEveryLengthForm)
{
    const Gen2Chain &chain = sharedGen2Chain();
    Gen2CertOptions bare;
    bare.wrapper = false;
    // The large curve pushes the certificate past 255 bytes: an uncompressed point takes 1 + 2 x
    // 66 = 133 bytes and the signature 132, which makes 265 before any tag or reference is
    // counted.
    EcTestKey big("secp521r1");
    const ByteVec large = makeGen2Certificate(big, chain.rootRef, big, chain.rootRef);
    ASSERT_GE(large.size(), 256u); // outer length in the two-byte form
    // Bytes 0 and 1 hold the 7F21 tag, so the length starts at byte 2. There 82 announces two
    // length bytes, where the smaller certificates use 81 and one.
    ASSERT_EQ(large[2], 0x82);
    ByteVec padded = chain.msCertificate;
    padded.insert(padded.end(), 40, 0x00); // card files keep certificates in fixed-size files
    struct Case {
        const char *what;
        ByteVec cert;
    } cases[] = {
        {"with the 7F21 wrapper", chain.msCertificate},
        {"without the wrapper", makeGen2Certificate(chain.root, chain.rootRef, chain.memberState, chain.msRef, bare)},
        {"of 256 bytes or more", large},
        {"followed by padding", padded},
    };
    for (const Case &c : cases) {
        TEccCertificate cert;
        QString why;
        EXPECT_TRUE(TEccCertificate::parse(b(c.cert), cert, &why)) << c.what << ": " << why.toStdString();
    }
    KeyFolder f;
    f.writeRootCertificate("big.bin", large);
    // The certificate names the same reference as authority and holder and is signed with its own
    // key, so the store can take it as a root and find it under that reference.
    EXPECT_NE(TRootCertificateStore(f.certificatesPath()).find(chain.rootRef), nullptr);
}

TEST(Gen2CertificateForm, misplacedOrMissingElementsFailTheForm)
{
    const ByteVec good = sharedGen2Chain().msCertificate;
    // Offsets in a wrapped brainpoolP256r1 certificate: 7F21 81 xx | 7F4E 81 82 | 5F29 01 00 | 42 08 ...
    auto with = [&](size_t at, uint8_t v) {
        // Every call starts from a new copy of the good certificate, so exactly one byte is wrong
        // in each case.
        ByteVec c = good;
        c.at(at) = v;
        return c;
    };
    // The body begins at byte 4 with a four-byte header and is 0x82 = 130 bytes long, so it ends
    // at 8 + 130 = 138. Cutting there leaves the body whole and takes away just the signature. In
    // the length row, 83 at byte 6 announces three length bytes instead of one.
    struct Case {
        const char *what;
        ByteVec cert;
    } cases[] = {
        {"empty", {}},
        {"body tag wrong", with(4, 0x7E)},
        {"profile tag wrong", with(8, 0x5E)},
        {"profile not 00", with(11, 0x01)},
        {"authority reference tag wrong", with(12, 0x43)},
        {"authority reference of 9 bytes", with(13, 0x09)},
        {"length form 83", with(6, 0x83)},
        {"cut inside the public point", ByteVec(good.begin(), good.begin() + 80)},
        {"cut before the signature", ByteVec(good.begin(), good.begin() + 138)},
        {"outer length longer than the data", with(3, 0xFF)},
    };
    for (const Case &c : cases) {
        TEccCertificate cert;
        EXPECT_FALSE(TEccCertificate::parse(b(c.cert), cert)) << c.what;
    }
}
} // namespace
