/*
 * Sets up key folders on disk and makes the test chains on first use, keeping them for the rest of
 * the run. A KeyFolder is filled first and then activated, which points the workdir at it until
 * the object is destroyed. The byte helpers write the key files and give repeatable test data.
 */
#include "SignTestSupport.h"

#include "core/AppPaths.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

KeyFolder::KeyFolder() { QDir().mkpath(certificatesPath()); }

KeyFolder::~KeyFolder()
{
    // This runs before m_dir is destroyed, so the workdir leaves the temporary folder before that
    // is deleted.
    if (m_active)
        setWorkdir(QString()); // back to the folder of the executable
}

void KeyFolder::writeRootKey(const ByteVec &bytes) const { writeBytes(rootKeyPath(), bytes); }

void KeyFolder::writeRootCertificate(const QString &name, const ByteVec &bytes) const
{
    writeBytes(certificatesPath() + u'/' + name, bytes);
}

void KeyFolder::activate()
{
    m_active = true;
    setWorkdir(path());
}

const Gen1Chain &sharedGen1Chain()
{
    static const Gen1Chain chain;
    return chain;
}

const RsaTestKey &sharedStrangerKey()
{
    static const RsaTestKey key;
    return key;
}

const Gen2Chain &sharedGen2Chain()
{
    static const Gen2Chain chain;
    return chain;
}

const Gen2Chain &sharedOtherGen2Chain()
{
    static const Gen2Chain chain("brainpoolP256r1", "brainpoolP256r1", 0x41);
    return chain;
}

void writeSharedRoots(const KeyFolder &folder)
{
    folder.writeRootKey(sharedGen1Chain().rootKeyFile);
    folder.writeRootCertificate(QStringLiteral("root.bin"), sharedGen2Chain().rootCertificate);
}

ByteVec testBytes(size_t n, uint8_t seed)
{
    ByteVec v(n);
    // The + 1 keeps seed 0 from starting at zero; its first byte is C6.
    uint32_t x = seed * 2654435761u + 1;
    for (auto &c : v) {
        x = x * 1103515245u + 12345u;
        c = uint8_t(x >> 16);
    }
    return v;
}

ByteVec readBytes(const QString &path) { return toVector(readWholeFile(path)); }

void writeBytes(const QString &path, const ByteVec &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || f.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size())) != qint64(bytes.size()))
        throw std::runtime_error("cannot write " + path.toStdString());
}
