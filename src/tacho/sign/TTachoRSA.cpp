/*
 * Verifies first-generation certificates and signatures with RSA and SHA-1, starting from a root
 * key read from a file in the constructor. Each certificate is opened with the key of the one
 * above it, which yields its content and the next key. The status fields carry the result from
 * step to step, so the Member State certificate comes first, then the device certificate, then
 * checkSignature.
 */
#include "tacho/sign/TTachoRSA.h"

#include "core/AppPaths.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace {
// Layout of the certificate content rebuilt from a first-generation certificate.
constexpr int CONTENT_SIZE = 164;
// The 128 signature bytes hold a header byte, these 106, a 20-byte digest and a trailer byte.
constexpr int RECOVERED_SIZE = 106; // content bytes that the signature carries
// 106 + 58 gives the 164 bytes of content; in the file these 58 follow the signature, and the
// authority reference starts after them at 128 + 58 = 186.
constexpr int PLAIN_SIZE = 58;      // content bytes sent in clear
constexpr int CAR_OFFSET = 186;
} // namespace

TTachoRSA::TTachoRSA() { loadRootKey(workdir() + QStringLiteral("EC_PK.bin")); }

TTachoRSA::TTachoRSA(const QString &rootKeyFile) { loadRootKey(rootKeyFile); }

void TTachoRSA::loadRootKey(const QString &fileName)
{
    // Every early return below leaves the status at 0, which initCaCertificate later reports as
    // "no root key".
    ercaKeyStatus = 0;
    QFile f(fileName);
    if (!f.exists()) {
        lastError = QStringLiteral("root key file EC_PK.bin not found");
        return;
    }
    // Only a file of exactly the published size is taken; anything else leaves the key unloaded.
    if (f.size() != ROOT_KEY_FILE_SIZE) {
        lastError = QStringLiteral("root key file EC_PK.bin is %1 bytes, not %2").arg(f.size()).arg(ROOT_KEY_FILE_SIZE);
        return;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        lastError = QStringLiteral("root key file EC_PK.bin cannot be read");
        return;
    }
    // Asks for one byte more than expected, so a file that grew since the size check yields 145
    // bytes and is refused.
    const QByteArray all = f.read(ROOT_KEY_FILE_SIZE + 1);
    if (all.size() != ROOT_KEY_FILE_SIZE) {
        lastError = QStringLiteral("root key file EC_PK.bin cannot be read");
        return;
    }
    const Bytes b(reinterpret_cast<const uint8_t *>(all.constData()), size_t(all.size()));
    // The file holds the 8-byte key identifier, the 128-byte modulus and the 8-byte exponent: 8 +
    // 128 + 8 = 144.
    std::copy_n(b.begin(), 8, ercakeyIdentifier);
    ercaPublicKey.set(b.subspan(8, 128), b.subspan(136, 8));
    // The root has no issuer that could verify it, so loading sets both bits; rootKeyIsLoaded
    // compares with exactly that value.
    ercaKeyStatus = KEY_LOADED | KEY_VERIFIED;
}

// Needs at least 186 bytes in rawData, which initCertificate ensures with its length check. The
// content and key are filled in only after the digest matches, so on failure both stay empty.
bool TTachoRSA::openCertificate(Bytes rawData, const RsaPublicKey &issuerKey, TCertificate &content, RsaPublicKey &key)
{
    content = TCertificate();
    key.clear();
    std::vector<uint8_t> sr;
    if (!issuerKey.publicOperation(rawData.first(RSA_SIGNATURE_SIZE), sr) || sr.size() != RSA_SIGNATURE_SIZE) {
        lastError = QStringLiteral("signature does not open with the issuer's key");
        return false;
    }
    // Opened with the right key, the block reads 6A, content at 1 to 106, digest at 107 to 126, BC
    // at 127. Another key gives other bytes, hence the same message as above.
    if (sr[0] != 0x6A || sr[127] != 0xBC) {
        lastError = QStringLiteral("signature does not open with the issuer's key");
        return false;
    }
    uint8_t c[CONTENT_SIZE];
    std::copy_n(sr.begin() + 1, RECOVERED_SIZE, c);
    std::copy_n(rawData.begin() + RSA_SIGNATURE_SIZE, PLAIN_SIZE, c + RECOVERED_SIZE);
    // The digest covers the recovered and the clear part together, so a change in the 58 clear
    // bytes is noticed as well.
    const Sha1Digest h = sha1(Bytes(c, CONTENT_SIZE));
    if (!sameBytes(Bytes(h), Bytes(sr.data() + 107, 20))) {
        lastError = QStringLiteral("certificate content does not match its signature");
        return false;
    }
    // The fields lie end to end: 1 + 8 + 7 + 4 + 8 + 128 + 8 = 164.
    content.certificateProfileIdentifier = c[0];
    std::copy_n(c + 1, 8, content.certificateAuthorityReference);
    std::copy_n(c + 9, 7, content.certificateHolderAuthorization);
    std::copy_n(c + 16, 4, content.endOfValidity);
    std::copy_n(c + 20, 8, content.keyIdentifier);
    key.set(Bytes(c + 28, 128), Bytes(c + 156, 8));
    return true;
}

bool TTachoRSA::initCertificate(Bytes rawData, const uint8_t *issuerReference, const RsaPublicKey *issuerKey,
                                const QString &untrustedIssuer, TCertificate &content, RsaPublicKey &key, int &status)
{
    lastError.clear();
    // Old results are cleared before the first check, so a failed call cannot leave an earlier
    // certificate marked as verified.
    status = 0;
    content = TCertificate();
    key.clear();
    if (rawData.size() < size_t(CERTIFICATE_SIZE)) {
        lastError = QStringLiteral("certificate shorter than %1 bytes").arg(CERTIFICATE_SIZE);
        return false;
    }
    // The authority reference is compared before any RSA work.
    if (!issuerKey || std::memcmp(rawData.data() + CAR_OFFSET, issuerReference, 8) != 0) {
        lastError = untrustedIssuer;
        return false;
    }
    if (!openCertificate(rawData, *issuerKey, content, key))
        return false;
    status = KEY_LOADED | KEY_VERIFIED;
    return true;
}

bool TTachoRSA::initCaCertificate(Bytes rawData)
{
    return initCertificate(rawData, ercakeyIdentifier, rootKeyIsLoaded() ? &ercaPublicKey : nullptr,
                           rootKeyIsLoaded() ? QStringLiteral("signed by an unknown authority") : QStringLiteral("no root key"),
                           caCertificate, caPublicKey, caKeyStatus);
}

bool TTachoRSA::initDeviceCertificate(Bytes rawData)
{
    // The authority reference of the device certificate must equal the key identifier found inside
    // the Member State certificate.
    return initCertificate(rawData, caCertificate.keyIdentifier, caCertificateIsVerified() ? &caPublicKey : nullptr,
                           QStringLiteral("not signed by a verified Member State certificate"), deviceCertificate,
                           devicePublicKey, deviceKeyStatus);
}

bool TTachoRSA::checkSignature(Bytes srcData, Bytes signature) const
{
    if (!deviceCertificateIsVerified() || signature.size() != size_t(RSA_SIGNATURE_SIZE))
        return false;
    std::vector<uint8_t> r;
    if (!devicePublicKey.publicOperation(signature, r) || r.size() != size_t(RSA_SIGNATURE_SIZE))
        return false;
    // The whole PKCS#1 v1.5 block is rebuilt and compared: 00 01, FF padding, 00, the
    // algorithm identifier and the digest. Checking only its tail would accept blocks
    // that the standard rejects.
    uint8_t expected[RSA_SIGNATURE_SIZE];
    const Sha1Digest h = sha1(srcData);
    // With 15 bytes of DER and 20 of digest this is 128 - 15 - 20 - 1 = 92: FF fills 2 to 91, the
    // zero is at 92, DER starts at 93 and the digest at 108.
    const size_t padEnd = RSA_SIGNATURE_SIZE - sizeof DER - h.size() - 1;
    expected[0] = 0x00;
    expected[1] = 0x01;
    std::fill(expected + 2, expected + padEnd, 0xFF);
    expected[padEnd] = 0x00;
    std::copy_n(DER, sizeof DER, expected + padEnd + 1);
    std::copy(h.begin(), h.end(), expected + padEnd + 1 + sizeof DER);
    return sameBytes(Bytes(expected, RSA_SIGNATURE_SIZE), Bytes(r));
}
