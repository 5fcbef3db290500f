/*
 * Turns plain byte views into OpenSSL big numbers, digests and keys, and runs the hash, RSA and
 * ECDSA operations on them. Input that cannot be right, such as a value not below the modulus or a
 * signature of the wrong length, answers false, while a failed allocation or digest throws. The
 * key classes hold their OpenSSL objects in owning pointers inside Impl, so these are freed with
 * the key. An EC key has to be loaded before it can verify, because the curve stored by loading
 * fixes both the signature length and the hash.
 */
#include "tacho/sign/SignCrypto.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <algorithm>

namespace {
// An OpenSSL object freed by its own free function.
template <class T, void (*Free)(T *)>
struct FreeWith {
    void operator()(T *p) const { Free(p); }
};
template <class T, void (*Free)(T *)>
using Owned = std::unique_ptr<T, FreeWith<T, Free>>;
using BnPtr = Owned<BIGNUM, BN_free>;

// BN_bin2bn reads unsigned big-endian; empty input gives zero, so a null result means a failed
// allocation.
BnPtr bnFrom(Bytes b) { return BnPtr(BN_bin2bn(b.data(), int(b.size()), nullptr)); }

// The 512 and 521 bits of the two largest curves both fall through to SHA-512.
const char *shaNameForKeyBits(int keyBits)
{
    if (keyBits <= 256)
        return "SHA256";
    if (keyBits <= 384)
        return "SHA384";
    return "SHA512";
}

std::vector<uint8_t> digestWith(const char *name, Bytes data)
{
    // Sized for the largest digest, then cut to the length reported: SHA-256 keeps 32 bytes.
    std::vector<uint8_t> out(EVP_MAX_MD_SIZE);
    unsigned int len = 0;
    EVP_MD *md = EVP_MD_fetch(nullptr, name, nullptr);
    const bool ok = md && EVP_Digest(data.data(), data.size(), out.data(), &len, md, nullptr) == 1;
    // EVP_MD_free accepts null, so freeing before the check covers success and failure alike.
    EVP_MD_free(md);
    if (!ok)
        throw std::runtime_error("digest failed");
    out.resize(len);
    return out;
}

// Object identifiers of the curves (contents octets).
const EcCurve curves[] = {
    {"brainpoolP256r1", 256, {0x2B, 0x24, 0x03, 0x03, 0x02, 0x08, 0x01, 0x01, 0x07}},
    {"brainpoolP384r1", 384, {0x2B, 0x24, 0x03, 0x03, 0x02, 0x08, 0x01, 0x01, 0x0B}},
    {"brainpoolP512r1", 512, {0x2B, 0x24, 0x03, 0x03, 0x02, 0x08, 0x01, 0x01, 0x0D}},
    {"prime256v1", 256, {0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x03, 0x01, 0x07}},
    {"secp384r1", 384, {0x2B, 0x81, 0x04, 0x00, 0x22}},
    {"secp521r1", 521, {0x2B, 0x81, 0x04, 0x00, 0x23}},
};
} // namespace

Sha1Digest sha1(Bytes data)
{
    Sha1Digest d{};
    unsigned int len = 0;
    if (EVP_Digest(data.data(), data.size(), d.data(), &len, EVP_sha1(), nullptr) != 1 || len != d.size())
        throw std::runtime_error("SHA-1 failed");
    return d;
}

std::vector<uint8_t> shaForKeyBits(int keyBits, Bytes data) { return digestWith(shaNameForKeyBits(keyBits), data); }

// The sizes must agree first, since CRYPTO_memcmp reads a.size() bytes from both sides.
bool sameBytes(Bytes a, Bytes b) { return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0; }

// ---- RSA --------------------------------------------------------------------------

struct RsaPublicKey::Impl {
    BnPtr n, e;
};

RsaPublicKey::RsaPublicKey() : d(std::make_unique<Impl>()) {}
RsaPublicKey::~RsaPublicKey() = default;

void RsaPublicKey::set(Bytes modulus, Bytes exponent)
{
    d->n = bnFrom(modulus);
    d->e = bnFrom(exponent);
    if (!d->n || !d->e)
        throw std::bad_alloc();
}

void RsaPublicKey::clear()
{
    d->n.reset();
    d->e.reset();
}

bool RsaPublicKey::empty() const { return !d->n || !d->e || BN_is_zero(d->n.get()) || BN_is_zero(d->e.get()); }

// Counts significant bytes only: leading zero bytes given to set() do not add to the size.
int RsaPublicKey::modulusBytes() const { return d->n ? BN_num_bytes(d->n.get()) : 0; }

bool RsaPublicKey::publicOperation(Bytes input, std::vector<uint8_t> &output) const
{
    output.clear();
    // An even modulus is no RSA key; Montgomery multiplication refuses it anyway.
    if (empty() || !BN_is_odd(d->n.get()) || input.size() > size_t(modulusBytes()))
        return false;
    BnPtr s = bnFrom(input);
    if (!s)
        throw std::bad_alloc();
    // A signature representative must lie below the modulus.
    if (BN_cmp(s.get(), d->n.get()) >= 0)
        return false;
    BnPtr r(BN_new());
    Owned<BN_CTX, BN_CTX_free> ctx(BN_CTX_new());
    if (!r || !ctx)
        throw std::bad_alloc();
    if (BN_mod_exp(r.get(), s.get(), d->e.get(), d->n.get(), ctx.get()) != 1)
        return false;
    output.resize(size_t(modulusBytes()));
    // Pads with leading zeros to the full modulus length, so a result of 1 under a 128-byte
    // modulus becomes 127 zero bytes and 01. The result is below the modulus and therefore fits.
    return BN_bn2binpad(r.get(), output.data(), int(output.size())) == int(output.size());
}

// ---- Elliptic curves ---------------------------------------------------------------

const EcCurve *curveForOid(Bytes oid)
{
    // The four-iterator std::equal also compares lengths, so a mere prefix of an identifier does
    // not match.
    for (const EcCurve &c : curves)
        if (std::equal(oid.begin(), oid.end(), c.oid.begin(), c.oid.end()))
            return &c;
    return nullptr;
}

const EcCurve *curveByName(const std::string &name)
{
    for (const EcCurve &c : curves)
        if (name == c.name)
            return &c;
    return nullptr;
}

struct EcPublicKey::Impl {
    Owned<EVP_PKEY, EVP_PKEY_free> key;
};

EcPublicKey::EcPublicKey() : d(std::make_unique<Impl>()) {}
EcPublicKey::~EcPublicKey() = default;
EcPublicKey::EcPublicKey(EcPublicKey &&) noexcept = default;
EcPublicKey &EcPublicKey::operator=(EcPublicKey &&) noexcept = default;

// A moved-from key has no Impl at all, hence the test of d before d->key.
bool EcPublicKey::empty() const { return !d || !d->key; }

bool EcPublicKey::load(const EcCurve &curve, Bytes point)
{
    // The old key goes first, so a failed load leaves the object empty rather than holding the
    // previous key.
    d->key.reset();
    m_curve = nullptr;
    if (point.empty())
        return false;
    Owned<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free> bld(OSSL_PARAM_BLD_new());
    if (!bld || OSSL_PARAM_BLD_push_utf8_string(bld.get(), OSSL_PKEY_PARAM_GROUP_NAME, curve.name, 0) != 1
        || OSSL_PARAM_BLD_push_octet_string(bld.get(), OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size()) != 1)
        throw std::bad_alloc();
    // The builder only refers to the pushed name and point until this call copies them into
    // params.
    Owned<OSSL_PARAM, OSSL_PARAM_free> params(OSSL_PARAM_BLD_to_param(bld.get()));
    Owned<EVP_PKEY_CTX, EVP_PKEY_CTX_free> ctx(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    if (!params || !ctx)
        throw std::bad_alloc();
    EVP_PKEY *key = nullptr;
    // Decoding the point checks that it lies on the curve; a point that does not fails here.
    if (EVP_PKEY_fromdata_init(ctx.get()) != 1
        || EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) != 1 || !key)
        return false;
    d->key.reset(key);
    // Keeps the address, not a copy: the curve must outlive the key, as the entries of the static
    // table do.
    m_curve = &curve;
    return true;
}

bool EcPublicKey::verify(Bytes data, Bytes signatureRS) const
{
    if (empty() || !m_curve)
        return false;
    // Rounds up to whole bytes: 256 bits give 32 and a 64-byte signature, 521 bits give 66 and
    // 132.
    const size_t half = size_t(m_curve->bits + 7) / 8;
    if (signatureRS.size() != 2 * half)
        return false;
    Owned<ECDSA_SIG, ECDSA_SIG_free> sig(ECDSA_SIG_new());
    // r and s belong to this function until ECDSA_SIG_set0 succeeds; from then on sig frees them.
    // Hence they are freed by hand only on the failure path.
    BIGNUM *r = BN_bin2bn(signatureRS.data(), int(half), nullptr);
    BIGNUM *s = BN_bin2bn(signatureRS.data() + half, int(half), nullptr);
    if (!sig || !r || !s || ECDSA_SIG_set0(sig.get(), r, s) != 1) {
        BN_free(r);
        BN_free(s);
        throw std::bad_alloc();
    }
    // OpenSSL verifies the DER form of a signature, so the plain r || s is encoded again. With der
    // null, i2d_ECDSA_SIG allocates the buffer, which derHolder then frees.
    unsigned char *der = nullptr;
    const int derLen = i2d_ECDSA_SIG(sig.get(), &der);
    if (derLen <= 0)
        throw std::bad_alloc();
    std::unique_ptr<unsigned char, void (*)(unsigned char *)> derHolder(der, [](unsigned char *p) { OPENSSL_free(p); });

    Owned<EVP_MD_CTX, EVP_MD_CTX_free> md(EVP_MD_CTX_new());
    if (!md)
        throw std::bad_alloc();
    if (EVP_DigestVerifyInit_ex(md.get(), nullptr, shaNameForKeyBits(m_curve->bits), nullptr, nullptr, d->key.get(),
                                nullptr)
        != 1)
        return false;
    // Hashes data itself, so callers pass the message and not its digest. Both a mismatch (0) and
    // an error (negative) count as not verified.
    return EVP_DigestVerify(md.get(), der, size_t(derLen), data.data(), data.size()) == 1;
}
