// The authenticity checks and the file hash of TTachoFile.

#include "tacho/sign/SignatureCheck.h"
#include "tacho/sign/TEccCertificate.h"
#include "tacho/TTachoFile.h"

#include "core/Codec.h"
#include "core/FileAccess.h"

#include <QFile>

#include <openssl/evp.h>

#include <memory>

// With vuNoFirma set the answer is 0, the same as for a passed check, and the signatures are not
// looked at.
int TTachoFile::DriversSignatureCheck(bool vuNoFirma)
{
    if (vuNoFirma)
        return 0;
    return checkDriverCardSignatures(*this).answer;
}

int TTachoFile::VehiclesSignatureCheck(int genType, bool vuNoFirma)
{
    if (vuNoFirma)
        return 0;
    return checkVehicleUnitSignatures(*this, genType).answer;
}

// True means that the bytes parse as a second-generation certificate; neither its signature nor
// its issuer is checked.
bool TTachoFile::checkCertificate(Bytes srcData)
{
    TEccCertificate c;
    return TEccCertificate::parse(srcData, c);
}

// Throws std::runtime_error when the file cannot be opened, so callers never get an empty hash for
// it.
QString TTachoFile::SHA1Calculate(const QString &fileName)
{
    QFile f;
    QString why;
    if (!openRegularFile(f, fileName, why))
        throw std::runtime_error("cannot open " + storableFileName(fileName).toStdString() + ": " + why.toStdString());
    return SHA1Calculate(f);
}

QString TTachoFile::SHA1Calculate(QFile &f)
{
    // The smart pointer frees the context on every way out, the throws below included.
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX *)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha1(), nullptr) != 1)
        throw std::runtime_error("SHA-1 not available");
    char buf[64 * 1024];
    for (;;) {
        // Hashing starts at the current position of f and goes block by block, so memory use does
        // not grow with the file. A negative count is an error, zero is the end.
        const qint64 n = f.read(buf, sizeof buf);
        if (n < 0)
            throw std::runtime_error("cannot read: " + f.errorString().toStdString());
        if (n == 0)
            break;
        EVP_DigestUpdate(ctx.get(), buf, size_t(n));
    }
    uint8_t md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(ctx.get(), md, &len) != 1)
        throw std::runtime_error("SHA-1 failed");
    return QString::fromStdString(toHex(Bytes(md, len)));
}
