#pragma once
// Shared pieces of the signature tests: key folders standing in for the program folder,
// test chains made once per run, and byte helpers.

#include "TestChain.h"

#include "core/ByteReader.h"
#include "TestSupport.h"

#include <QString>
#include <QTemporaryDir>

// A temporary program folder: "EC_PK.bin" and the folder "certificati".
class KeyFolder {
public:
    KeyFolder();
    ~KeyFolder();
    QString path() const { return m_dir.path(); }
    QString rootKeyPath() const { return path() + QStringLiteral("/EC_PK.bin"); }
    QString certificatesPath() const { return path() + QStringLiteral("/certificati"); }
    void writeRootKey(const ByteVec &bytes) const;
    void writeRootCertificate(const QString &name, const ByteVec &bytes) const;
    // Makes this folder the program folder (workdir) until the object goes.
    void activate();

private:
    QTemporaryDir m_dir;
    bool m_active = false;
};

// Made once per test run: key generation is the slow part.
const Gen1Chain &sharedGen1Chain();
const RsaTestKey &sharedStrangerKey();
const Gen2Chain &sharedGen2Chain();      // brainpoolP256r1 throughout
const Gen2Chain &sharedOtherGen2Chain(); // an unrelated authority
// A folder holding the shared chains' root key and root certificate.
void writeSharedRoots(const KeyFolder &folder);

ByteVec testBytes(size_t n, uint8_t seed);
ByteVec readBytes(const QString &path);
void writeBytes(const QString &path, const ByteVec &bytes);
