/*
 * Builds the set of authority keys from a folder of certificate files and uses it to verify a
 * chain of two certificates, then data signatures. The store is cached per folder and shared,
 * while each TTachoEcc holds the state of one chain. The calls go in order: initCaCertificate,
 * initDeviceCertificate, checkSignature. A step whose predecessor did not succeed returns false.
 */
#include "tacho/sign/TTachoEcc.h"

#include "core/AppPaths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <map>
#include <mutex>

namespace {
// Certificates are a few hundred bytes; anything far larger in the folder is not one.
constexpr qint64 MAX_CERTIFICATE_FILE = 4096;

// Sorting by name gives an unchanged folder the same stamp at each call and fixes the order in
// which candidates are tried.
QFileInfoList certificateFiles(const QString &folder)
{
    return QDir(folder).entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
}

// Names, sizes and times of the folder's files: when it changes, the store is read again.
QString folderStamp(const QFileInfoList &files)
{
    // One line per file, such as "a.bin|205|1000"; a file added, removed, renamed, resized or
    // rewritten at another time changes the text.
    QString s;
    for (const QFileInfo &fi : files)
        s += fi.fileName() + u'|' + QString::number(fi.size()) + u'|'
             + QString::number(fi.lastModified().toMSecsSinceEpoch()) + u'\n';
    return s;
}

// The null test comes first because parse accepts certificates with an unknown curve.
bool loadKey(const TEccCertificate &c, EcPublicKey &key) { return c.curve && key.load(*c.curve, Bytes(c.publicPoint)); }
} // namespace

QString TRootCertificateStore::defaultFolder() { return workdir() + QStringLiteral("certificati"); }

std::shared_ptr<const TRootCertificateStore> TRootCertificateStore::forFolder(const QString &folder)
{
    static std::mutex lock;
    static std::map<QString, std::pair<QString, std::shared_ptr<const TRootCertificateStore>>> cache;
    const QString stamp = folderStamp(certificateFiles(folder));
    // The lock is held while a store is built, so two threads asking for the same unchanged folder
    // do not both read it.
    std::lock_guard<std::mutex> guard(lock);
    auto &entry = cache[folder];
    // A folder seen for the first time has a null store. Replacing the entry does not disturb a
    // TTachoEcc that holds the old store, since its shared pointer keeps that one alive.
    if (!entry.second || entry.first != stamp)
        entry = {stamp, std::make_shared<const TRootCertificateStore>(folder)};
    return entry.second;
}

TRootCertificateStore::TRootCertificateStore(const QString &folder)
{
    // Candidates have parsed and their key has loaded, but find does not see them until the loop
    // below moves them to m_authorities.
    std::vector<std::unique_ptr<TTrustedAuthority>> candidates;
    for (const QFileInfo &fi : certificateFiles(folder)) {
        if (fi.size() > MAX_CERTIFICATE_FILE)
            continue;
        QFile f(fi.filePath());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray data = f.read(MAX_CERTIFICATE_FILE);
        auto a = std::make_unique<TTrustedAuthority>();
        a->fileName = fi.fileName();
        if (TEccCertificate::parse(Bytes(reinterpret_cast<const uint8_t *>(data.constData()), size_t(data.size())),
                                   a->certificate)
            && loadKey(a->certificate, a->key))
            candidates.push_back(std::move(a));
    }
    // A root certificate must carry its own valid signature; any other certificate in the
    // folder (a link certificate) is taken when an authority already taken signed it.
    bool added = true;
    // Passes repeat until one adds nothing, because a certificate may sort before its issuer. If
    // a.bin is signed by the self-signed b.bin, the first pass takes b.bin, the second a.bin, and
    // the third ends the loop.
    while (added) {
        added = false;
        for (auto &c : candidates) {
            // A candidate already taken was moved out and left a null pointer.
            if (!c)
                continue;
            const TEccCertificate &cert = c->certificate;
            const EcPublicKey *issuer = nullptr;
            if (cert.isSelfSigned())
                issuer = &c->key;
            else if (const TTrustedAuthority *a = find(cert.certificateAuthorityReference))
                issuer = &a->key;
            if (issuer && issuer->verify(Bytes(cert.body), Bytes(cert.signature))) {
                m_authorities.push_back(std::move(c));
                added = true;
            }
        }
    }
}

const TTrustedAuthority *TRootCertificateStore::find(const KeyReference &holderReference) const
{
    // When several authorities carry the same reference, the one accepted first is returned.
    for (const auto &a : m_authorities)
        if (a->certificate.certificateHolderReference == holderReference)
            return a.get();
    return nullptr;
}

TTachoEcc::TTachoEcc() : TTachoEcc(TRootCertificateStore::defaultFolder()) {}

TTachoEcc::TTachoEcc(const QString &rootFolder) : m_roots(TRootCertificateStore::forFolder(rootFolder)) {}

bool TTachoEcc::openCertificate(Bytes rawData, const TEccCertificate *expectedIssuer, const EcPublicKey &issuerKey,
                                TEccCertificate &cert, EcPublicKey &key)
{
    // The key is emptied first, so that a failure at any later step does not leave the previous
    // key in place.
    key = EcPublicKey();
    if (!TEccCertificate::parse(rawData, cert, &lastError))
        return false;
    // The name of the issuer is compared before the costlier signature check, and gives a clearer
    // reason when it differs.
    if (!expectedIssuer || cert.certificateAuthorityReference != expectedIssuer->certificateHolderReference) {
        lastError = QStringLiteral("signed by an unknown authority");
        return false;
    }
    if (!cert.curve) {
        lastError = QStringLiteral("unknown curve");
        return false;
    }
    if (!issuerKey.verify(Bytes(cert.body), Bytes(cert.signature))) {
        lastError = QStringLiteral("signature of the certificate does not verify");
        return false;
    }
    if (!loadKey(cert, key)) {
        lastError = QStringLiteral("public key is not a point of its curve");
        return false;
    }
    return true;
}

bool TTachoEcc::initCaCertificate(Bytes rawData)
{
    // The device state is reset too: a device certificate verified under the previous Member State
    // key must not stay valid under a new one.
    lastError.clear();
    rootFileName.clear();
    caVerified = false;
    deviceVerified = false;
    caPublicKey = EcPublicKey();
    devicePublicKey = EcPublicKey();
    if (!TEccCertificate::parse(rawData, caCertificate, &lastError))
        return false;
    // This first parse serves to learn which authority the certificate names; openCertificate
    // parses the same bytes again.
    const TTrustedAuthority *root = m_roots->find(caCertificate.certificateAuthorityReference);
    if (!root) {
        lastError = QStringLiteral("signed by an unknown authority");
        return false;
    }
    // Set before the verification, so the report can name the root file even when the signature
    // then fails.
    rootFileName = root->fileName;
    caVerified = openCertificate(rawData, &root->certificate, root->key, caCertificate, caPublicKey);
    return caVerified;
}

bool TTachoEcc::initDeviceCertificate(Bytes rawData)
{
    // The Member State state is left alone, so another device certificate can be tried under the
    // same key.
    lastError.clear();
    deviceVerified = false;
    devicePublicKey = EcPublicKey();
    if (!TEccCertificate::parse(rawData, deviceCertificate, &lastError))
        return false;
    // Checked after parsing, so a malformed certificate is reported as such even when the chain
    // above it failed.
    if (!caVerified) {
        lastError = QStringLiteral("not signed by a verified Member State certificate");
        return false;
    }
    deviceVerified = openCertificate(rawData, &caCertificate, caPublicKey, deviceCertificate, devicePublicKey);
    return deviceVerified;
}

bool TTachoEcc::checkSignature(Bytes srcData, Bytes signature) const
{
    return deviceVerified && devicePublicKey.verify(srcData, signature);
}
