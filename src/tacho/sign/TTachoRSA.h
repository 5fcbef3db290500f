#pragma once
// The first-generation certificate chain: the European root key from "EC_PK.bin", the
// Member State certificate it opens, the card or VU certificate that one opens, and the
// check of block signatures with the card or VU key. One object serves one file.

#include "core/ByteReader.h"
#include "tacho/sign/SignCrypto.h"

#include <QString>
#include <cstdint>

constexpr int KEY_LOADED = 1;
constexpr int KEY_VERIFIED = 2;
// DER encoding of the SHA-1 algorithm identifier in a PKCS#1 v1.5 signature block.
constexpr uint8_t DER[15] = {0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2B, 0x0E, 0x03, 0x02, 0x1A, 0x05, 0x00, 0x04, 0x14};

constexpr int ROOT_KEY_FILE_SIZE = 144;
constexpr int CERTIFICATE_SIZE = 194;
constexpr int RSA_SIGNATURE_SIZE = 128;

// Content of a verified first-generation certificate.
struct TCertificate {
    int certificateProfileIdentifier = -1;
    uint8_t certificateAuthorityReference[8] = {};
    uint8_t certificateHolderAuthorization[7] = {};
    uint8_t endOfValidity[4] = {};
    uint8_t keyIdentifier[8] = {};
};

class TTachoRSA {
public:
    // Loads the root key from workdir() + "EC_PK.bin".
    TTachoRSA();
    // Loads the root key from the given file (tests, other folders).
    explicit TTachoRSA(const QString &rootKeyFile);
    TTachoRSA(const TTachoRSA &) = delete;
    TTachoRSA &operator=(const TTachoRSA &) = delete;

    bool initCaCertificate(Bytes rawData);
    bool initDeviceCertificate(Bytes rawData);
    bool caCertificateIsVerified() const { return (caKeyStatus & KEY_VERIFIED) != 0; }
    bool deviceCertificateIsVerified() const { return (deviceKeyStatus & KEY_VERIFIED) != 0; }
    bool rootKeyIsLoaded() const { return ercaKeyStatus == (KEY_LOADED | KEY_VERIFIED); }
    // A PKCS#1 v1.5 SHA-1 signature of srcData made with the card or VU key.
    bool checkSignature(Bytes srcData, Bytes signature) const;

    // Why the last certificate or root key step failed, for the verify command.
    QString lastError;

    uint8_t ercakeyIdentifier[8] = {};
    RsaPublicKey ercaPublicKey;
    TCertificate caCertificate;
    RsaPublicKey caPublicKey;
    TCertificate deviceCertificate;
    RsaPublicKey devicePublicKey;
    int ercaKeyStatus = 0;
    int caKeyStatus = 0;
    int deviceKeyStatus = 0;

private:
    void loadRootKey(const QString &fileName);
    // A certificate naming issuerReference, opened with issuerKey (nullptr: not trusted).
    bool initCertificate(Bytes rawData, const uint8_t *issuerReference, const RsaPublicKey *issuerKey,
                         const QString &untrustedIssuer, TCertificate &content, RsaPublicKey &key, int &status);
    // Opens a certificate with the issuer's key (ISO/IEC 9796-2 message recovery).
    bool openCertificate(Bytes rawData, const RsaPublicKey &issuerKey, TCertificate &content, RsaPublicKey &key);
};
