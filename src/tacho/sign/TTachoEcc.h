#pragma once
// The second-generation certificate chain: a European root certificate from the folder
// "certificati" of the program verifies the Member State certificate, which verifies the
// card or VU certificate, whose key verifies each ECDSA signature. Curve and hash come
// from each certificate.

#include "core/ByteReader.h"
#include "tacho/sign/SignCrypto.h"
#include "tacho/sign/TEccCertificate.h"

#include <QString>
#include <memory>
#include <vector>

// One trusted authority key: a root (or other) certificate found in the folder.
struct TTrustedAuthority {
    TEccCertificate certificate;
    EcPublicKey key;
    QString fileName;
};

// The certificates of a folder, read once and read again when the folder changes.
class TRootCertificateStore {
public:
    // workdir() + "certificati"
    static QString defaultFolder();
    // The store of folder, shared between checks; rereads the folder when its files changed.
    static std::shared_ptr<const TRootCertificateStore> forFolder(const QString &folder);

    explicit TRootCertificateStore(const QString &folder);
    const TTrustedAuthority *find(const KeyReference &holderReference) const;
    const std::vector<std::unique_ptr<TTrustedAuthority>> &authorities() const { return m_authorities; }

private:
    std::vector<std::unique_ptr<TTrustedAuthority>> m_authorities;
};

class TTachoEcc {
public:
    // Uses the root certificates of TRootCertificateStore::defaultFolder().
    TTachoEcc();
    explicit TTachoEcc(const QString &rootFolder);

    // Member State certificate, verified with the root certificate its CAR names.
    bool initCaCertificate(Bytes rawData);
    // Card or VU certificate, verified with the Member State key.
    bool initDeviceCertificate(Bytes rawData);
    bool caCertificateIsVerified() const { return caVerified; }
    bool deviceCertificateIsVerified() const { return deviceVerified; }
    // A plain r || s ECDSA signature over srcData made with the card or VU key.
    bool checkSignature(Bytes srcData, Bytes signature) const;

    // Why the last certificate step failed, for the verify command.
    QString lastError;
    // File name of the root certificate that the Member State certificate names, when found.
    QString rootFileName;

    TEccCertificate caCertificate;
    EcPublicKey caPublicKey;
    TEccCertificate deviceCertificate;
    EcPublicKey devicePublicKey;

private:
    bool openCertificate(Bytes rawData, const TEccCertificate *expectedIssuer, const EcPublicKey &issuerKey,
                         TEccCertificate &cert, EcPublicKey &key);

    std::shared_ptr<const TRootCertificateStore> m_roots;
    bool caVerified = false;
    bool deviceVerified = false;
};
