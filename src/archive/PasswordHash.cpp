/*
 * Turns a password into a salted scrypt text and checks typed passwords against stored ones. hash
 * draws a new salt and derives with the default parameters, while verify takes parameters and salt
 * from the stored text, so values written with other settings still check. Both go through the
 * same scrypt helper, which reports failure by returning false.
 */
#include "archive/PasswordHash.h"

#include <QByteArray>
#include <QRegularExpression>

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

namespace {
constexpr int DefaultLogN = 15; // N = 32768, r = 8: 32 MiB and a fraction of a second
constexpr unsigned DefaultR = 8;
constexpr unsigned DefaultP = 1;
constexpr int SaltBytes = 16;
constexpr int HashBytes = 32;
// Bounds for values read back from the archive: a crafted row must not make us allocate
// without limit.
constexpr int MaxLogN = 20;
constexpr unsigned MaxR = 32;
constexpr unsigned MaxP = 16;

bool scrypt(const QByteArray &password, const QByteArray &salt, int logN, unsigned r, unsigned p, QByteArray &out)
{
    EVP_KDF *kdf = EVP_KDF_fetch(nullptr, "SCRYPT", nullptr);
    if (!kdf)
        return false;
    EVP_KDF_CTX *ctx = EVP_KDF_CTX_new(kdf);
    // The context keeps its own reference to the algorithm, so this one can go at once.
    EVP_KDF_free(kdf);
    if (!ctx)
        return false;
    uint64_t n = uint64_t(1) << logN;
    uint32_t rr = r, pp = p;
    // Scrypt needs about 128 * N * r bytes: 32 MiB with the defaults. The highest accepted values,
    // logN 20 and r 32, would need 4 GiB, so the derivation fails at this 2 GiB limit and verify
    // returns false.
    uint64_t maxmem = uint64_t(1) << 31;
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_PASSWORD, const_cast<char *>(password.constData()),
                                          size_t(password.size())),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<char *>(salt.constData()), size_t(salt.size())),
        OSSL_PARAM_construct_uint64(OSSL_KDF_PARAM_SCRYPT_N, &n),
        OSSL_PARAM_construct_uint32(OSSL_KDF_PARAM_SCRYPT_R, &rr),
        OSSL_PARAM_construct_uint32(OSSL_KDF_PARAM_SCRYPT_P, &pp),
        OSSL_PARAM_construct_uint64(OSSL_KDF_PARAM_SCRYPT_MAXMEM, &maxmem),
        OSSL_PARAM_construct_end()};
    out.resize(HashBytes);
    const bool ok = EVP_KDF_derive(ctx, reinterpret_cast<unsigned char *>(out.data()), size_t(out.size()), params) == 1;
    EVP_KDF_CTX_free(ctx);
    return ok;
}

const QRegularExpression &format()
{
    static const QRegularExpression re(
        QStringLiteral("^\\$scrypt\\$ln=(\\d{1,2}),r=(\\d{1,3}),p=(\\d{1,3})\\$([A-Za-z0-9+/]{8,88})\\$([A-Za-z0-9+/]{8,88})$"));
    return re;
}

QByteArray b64(const QByteArray &a) { return a.toBase64(QByteArray::OmitTrailingEquals); }
} // namespace

namespace PasswordHash {

QString hash(const QString &password)
{
    QByteArray salt(SaltBytes, 0);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), SaltBytes) != 1)
        return QString();
    QByteArray h;
    if (!scrypt(password.toUtf8(), salt, DefaultLogN, DefaultR, DefaultP, h))
        return QString();
    return QStringLiteral("$scrypt$ln=%1,r=%2,p=%3$%4$%5")
        .arg(DefaultLogN)
        .arg(DefaultR)
        .arg(DefaultP)
        .arg(QString::fromLatin1(b64(salt)), QString::fromLatin1(b64(h)));
}

bool isHash(const QString &stored) { return stored.startsWith(QStringLiteral("$scrypt$")); }

bool verify(const QString &password, const QString &stored, bool *needsRehash)
{
    // Cleared first, so every early return below leaves it false.
    if (needsRehash)
        *needsRehash = false;
    if (!isHash(stored)) {
        const bool ok = !stored.isEmpty() && password == stored;
        // Only a matching plain text asks for a rehash; a wrong password must not replace the
        // stored one.
        if (needsRehash)
            *needsRehash = ok;
        return ok;
    }
    const auto m = format().match(stored);
    if (!m.hasMatch())
        return false;
    const int logN = m.captured(1).toInt();
    const unsigned r = m.captured(2).toUInt();
    const unsigned p = m.captured(3).toUInt();
    // Checked before scrypt shifts by logN and allocates memory: the pattern alone would let ln=99
    // through.
    if (logN < 1 || logN > MaxLogN || r < 1 || r > MaxR || p < 1 || p > MaxP)
        return false;
    const QByteArray salt = QByteArray::fromBase64(m.captured(4).toLatin1());
    const QByteArray expected = QByteArray::fromBase64(m.captured(5).toLatin1());
    QByteArray h;
    // The derived hash has 32 bytes, so a stored one of another length is refused before the
    // comparison, which reads both buffers over the same length.
    if (!scrypt(password.toUtf8(), salt, logN, r, p, h) || h.size() != expected.size())
        return false;
    // Takes the same time wherever the first difference lies.
    return CRYPTO_memcmp(h.constData(), expected.constData(), size_t(h.size())) == 0;
}

} // namespace PasswordHash
