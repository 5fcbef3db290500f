/*
 * Makes RSA and elliptic-curve keys with OpenSSL and builds certificates and signatures from them.
 * The chain constructors tie this together: the key members are generated first, then the root key
 * signs the Member State certificate and the Member State key signs the device certificate.
 * First-generation certificates hide part of their content inside the RSA block, while
 * second-generation ones are nested TLV elements followed by a signature. OpenSSL failures become
 * exceptions through need().
 */
#include "TestChain.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <stdexcept>

// Named, not anonymous: the benchmark compiles this file into its own.
namespace testchain {
void need(bool ok, const char *what)
{
    if (!ok)
        throw std::runtime_error(std::string("test key: ") + what);
}

// These deleters let unique_ptr release OpenSSL objects when need() throws halfway through a
// function.
struct PkeyFree {
    void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
struct CtxFree {
    void operator()(EVP_PKEY_CTX *c) const { EVP_PKEY_CTX_free(c); }
};
struct MdFree {
    void operator()(EVP_MD_CTX *c) const { EVP_MD_CTX_free(c); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

// Pads with leading zeros to the given size, so exponent 65537 in 8 bytes is 00 00 00 00 00 01 00
// 01. The number is freed before the check, so a throw does not leak it.
ByteVec bnParam(EVP_PKEY *k, const char *name, size_t size)
{
    BIGNUM *bn = nullptr;
    need(EVP_PKEY_get_bn_param(k, name, &bn) == 1, name);
    ByteVec out(size);
    const int ok = BN_bn2binpad(bn, out.data(), int(size));
    BN_free(bn);
    need(ok == int(size), name);
    return out;
}

ByteVec sha1Of(const ByteVec &data)
{
    ByteVec out(20);
    unsigned int len = 0;
    need(EVP_Digest(data.data(), data.size(), out.data(), &len, EVP_sha1(), nullptr) == 1, "sha1");
    return out;
}

// Keys of 521 bits fall in the last case and use SHA512 like 512-bit ones.
const char *hashFor(int bits) { return bits <= 256 ? "SHA256" : bits <= 384 ? "SHA384" : "SHA512"; }
} // namespace testchain
using namespace testchain;

// ---- RSA ----------------------------------------------------------------------------

struct RsaTestKey::Impl {
    Pkey key;
};

RsaTestKey::RsaTestKey() : d(std::make_unique<Impl>())
{
    // The argument is variadic and OpenSSL reads it as size_t, so the cast is required. The
    // 128-byte sizes elsewhere rest on these 1024 bits.
    d->key.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t(1024)));
    need(d->key != nullptr, "RSA keygen");
}
RsaTestKey::~RsaTestKey() = default;
RsaTestKey::RsaTestKey(RsaTestKey &&) noexcept = default;
RsaTestKey &RsaTestKey::operator=(RsaTestKey &&) noexcept = default;

ByteVec RsaTestKey::modulus() const { return bnParam(d->key.get(), OSSL_PKEY_PARAM_RSA_N, 128); }
ByteVec RsaTestKey::exponent() const { return bnParam(d->key.get(), OSSL_PKEY_PARAM_RSA_E, 8); }

// Decryption without padding is the bare private-key operation. The block, read as a number, must
// be below the modulus: a 1024-bit modulus starts with 0x80 or more, so a block starting with 0x6A
// fits.
ByteVec RsaTestKey::rawSign(const ByteVec &block) const
{
    std::unique_ptr<EVP_PKEY_CTX, CtxFree> ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, d->key.get(), nullptr));
    need(ctx && EVP_PKEY_decrypt_init(ctx.get()) == 1
             && EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_NO_PADDING) == 1,
         "raw RSA init");
    ByteVec out(128);
    size_t len = out.size();
    need(EVP_PKEY_decrypt(ctx.get(), out.data(), &len, block.data(), block.size()) == 1 && len == 128, "raw RSA");
    return out;
}

ByteVec RsaTestKey::sign(const ByteVec &data) const
{
    std::unique_ptr<EVP_MD_CTX, MdFree> md(EVP_MD_CTX_new());
    need(md && EVP_DigestSignInit_ex(md.get(), nullptr, "SHA1", nullptr, nullptr, d->key.get(), nullptr) == 1,
         "RSA sign init");
    size_t len = 0;
    need(EVP_DigestSign(md.get(), nullptr, &len, data.data(), data.size()) == 1, "RSA sign size");
    ByteVec out(len);
    need(EVP_DigestSign(md.get(), out.data(), &len, data.data(), data.size()) == 1 && len == 128, "RSA sign");
    return out;
}

// The content has 164 bytes: 1 + 8 + 7 + 4 + 8 + 128 + 8. Its first 106 go into the signed block
// (1 + 106 + 20 + 1 = 128); the certificate is that block, the other 58 bytes and the 8-byte CAR,
// 194 in all.
ByteVec makeGen1Certificate(const RsaTestKey &issuer, const KeyRef &car, const RsaTestKey &holder, const KeyRef &chr,
                            const Gen1CertOptions &opt)
{
    // Content: profile, CAR, holder authorisation, end of validity, CHR, modulus, exponent.
    const uint8_t cha[7] = {0xFF, 0x53, 0x4D, 0x52, 0x44, 0x54, 0x00};
    const ByteVec n = holder.modulus(), e = holder.exponent();
    // Bytes 16 to 19, the end of validity, are not set below and keep this 0xFF fill.
    ByteVec c(164, 0xFF);
    c[0] = 0x01;
    std::copy(car.begin(), car.end(), c.begin() + 1);
    std::copy(cha, cha + 7, c.begin() + 9);
    std::copy(chr.begin(), chr.end(), c.begin() + 20);
    std::copy(n.begin(), n.end(), c.begin() + 28);
    std::copy(e.begin(), e.end(), c.begin() + 156);
    // Hashed over all 164 bytes, so the part left in the clear is protected too.
    ByteVec h = sha1Of(c);
    if (opt.breakHash)
        h[0] ^= 0x01;
    // Recovered block: 6A, the first 106 content bytes, the hash, BC.
    ByteVec sr(128);
    sr[0] = opt.firstByte;
    std::copy(c.begin(), c.begin() + 106, sr.begin() + 1);
    std::copy(h.begin(), h.end(), sr.begin() + 107);
    sr[127] = opt.lastByte;
    ByteVec cert = issuer.rawSign(sr);
    cert.insert(cert.end(), c.begin() + 106, c.end());
    cert.insert(cert.end(), car.begin(), car.end());
    return cert;
}

ByteVec makeRootKeyFile(const RsaTestKey &key, const KeyRef &id)
{
    ByteVec f(id.begin(), id.end());
    const ByteVec n = key.modulus(), e = key.exponent();
    f.insert(f.end(), n.begin(), n.end());
    f.insert(f.end(), e.begin(), e.end());
    return f;
}

KeyRef keyRef(uint8_t nation, uint8_t serial) { return {nation, 'T', 'S', 'T', serial, 0x0C, 0x17, 0x01}; }

// Each certificate names its issuer's reference as CAR, which must equal the CHR of the
// certificate above it, or the chain breaks.
Gen1Chain::Gen1Chain() : rootRef(keyRef(0xFD, 1)), msRef(keyRef(0x1A, 2)), deviceRef(keyRef(0x1A, 3))
{
    rootKeyFile = makeRootKeyFile(root, rootRef);
    msCertificate = makeGen1Certificate(root, rootRef, memberState, msRef);
    deviceCertificate = makeGen1Certificate(memberState, msRef, device, deviceRef);
}

// ---- elliptic curves ----------------------------------------------------------------

struct EcTestKey::Impl {
    Pkey key;
};

EcTestKey::EcTestKey(const std::string &curve) : d(std::make_unique<Impl>()), m_curve(curve)
{
    d->key.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", curve.c_str()));
    need(d->key != nullptr, "EC keygen");
}
EcTestKey::~EcTestKey() = default;
EcTestKey::EcTestKey(EcTestKey &&) noexcept = default;
EcTestKey &EcTestKey::operator=(EcTestKey &&) noexcept = default;

int EcTestKey::bits() const { return EVP_PKEY_get_bits(d->key.get()); }

// Matches the exact name given to the constructor; an alias such as P-256 throws here even if
// OpenSSL made the key.
ByteVec EcTestKey::oid() const
{
    struct Oid {
        const char *curve;
        ByteVec oid;
    };
    static const Oid oids[] = {
        {"brainpoolP256r1", {0x2B, 0x24, 0x03, 0x03, 0x02, 0x08, 0x01, 0x01, 0x07}},
        {"brainpoolP384r1", {0x2B, 0x24, 0x03, 0x03, 0x02, 0x08, 0x01, 0x01, 0x0B}},
        {"brainpoolP512r1", {0x2B, 0x24, 0x03, 0x03, 0x02, 0x08, 0x01, 0x01, 0x0D}},
        {"prime256v1", {0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x03, 0x01, 0x07}},
        {"secp384r1", {0x2B, 0x81, 0x04, 0x00, 0x22}},
        {"secp521r1", {0x2B, 0x81, 0x04, 0x00, 0x23}},
    };
    for (const Oid &o : oids)
        if (m_curve == o.curve)
            return o.oid;
    throw std::runtime_error("test key: unknown curve " + m_curve);
}

ByteVec EcTestKey::point() const
{
    size_t len = 0;
    need(EVP_PKEY_get_octet_string_param(d->key.get(), OSSL_PKEY_PARAM_ENCODED_PUBLIC_KEY, nullptr, 0, &len) == 1,
         "EC point size");
    ByteVec out(len);
    need(EVP_PKEY_get_octet_string_param(d->key.get(), OSSL_PKEY_PARAM_ENCODED_PUBLIC_KEY, out.data(), len, &len)
             == 1,
         "EC point");
    return out;
}

// OpenSSL returns the signature as DER, whose length varies with r and s. It is decoded and both
// numbers are padded to a fixed width, so the result has the same size every time for a key.
ByteVec EcTestKey::sign(const ByteVec &data) const
{
    std::unique_ptr<EVP_MD_CTX, MdFree> md(EVP_MD_CTX_new());
    need(md && EVP_DigestSignInit_ex(md.get(), nullptr, hashFor(bits()), nullptr, nullptr, d->key.get(), nullptr) == 1,
         "EC sign init");
    size_t len = 0;
    need(EVP_DigestSign(md.get(), nullptr, &len, data.data(), data.size()) == 1, "EC sign size");
    ByteVec der(len);
    need(EVP_DigestSign(md.get(), der.data(), &len, data.data(), data.size()) == 1, "EC sign");
    const unsigned char *p = der.data();
    ECDSA_SIG *sig = d2i_ECDSA_SIG(nullptr, &p, long(len));
    need(sig != nullptr, "EC signature decode");
    // Rounds up to whole bytes: 256 bits give 32, 521 bits give 66 and thus a 132-byte signature.
    const size_t half = size_t(bits() + 7) / 8;
    ByteVec out(2 * half);
    const bool ok = BN_bn2binpad(ECDSA_SIG_get0_r(sig), out.data(), int(half)) == int(half)
                    && BN_bn2binpad(ECDSA_SIG_get0_s(sig), out.data() + half, int(half)) == int(half);
    ECDSA_SIG_free(sig);
    need(ok, "EC signature");
    return out;
}

// Tags have one or two bytes and values at most 65535. Length 65 is written 41, 194 is 81 C2 and
// 388 is 82 01 84.
ByteVec tlv(uint32_t tag, const ByteVec &value)
{
    ByteVec out;
    if (tag > 0xFF)
        out.push_back(uint8_t(tag >> 8));
    out.push_back(uint8_t(tag));
    const size_t n = value.size();
    if (n < 0x80) {
        out.push_back(uint8_t(n));
    } else if (n <= 0xFF) {
        out.push_back(0x81);
        out.push_back(uint8_t(n));
    } else {
        out.push_back(0x82);
        out.push_back(uint8_t(n >> 8));
        out.push_back(uint8_t(n));
    }
    out.insert(out.end(), value.begin(), value.end());
    return out;
}

namespace {
ByteVec cat(std::initializer_list<ByteVec> parts)
{
    ByteVec out;
    for (const ByteVec &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

ByteVec be4(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }
} // namespace

// The signature covers the 7F4E element with its tag and length, but not the wrapper. With 256-bit
// brainpool keys the body takes 134 bytes and the signature element 67, so the wrapped certificate
// has 4 + 201 = 205.
ByteVec makeGen2Certificate(const EcTestKey &issuer, const KeyRef &car, const EcTestKey &holder, const KeyRef &chr,
                            const Gen2CertOptions &opt)
{
    const ByteVec body = tlv(0x7F4E, cat({
                                         tlv(0x5F29, {0x00}),
                                         tlv(0x42, ByteVec(car.begin(), car.end())),
                                         tlv(0x5F4C, {0xFF, 0x53, 0x4D, 0x52, 0x44, 0x54, 0x01}),
                                         tlv(0x7F49, cat({tlv(0x06, holder.oid()), tlv(0x86, holder.point())})),
                                         tlv(0x5F20, ByteVec(chr.begin(), chr.end())),
                                         tlv(0x5F25, be4(opt.effective)),
                                         tlv(0x5F24, be4(opt.expiration)),
                                     }));
    const ByteVec inner = cat({body, tlv(0x5F37, issuer.sign(body))});
    return opt.wrapper ? tlv(0x7F21, inner) : inner;
}

Gen2Chain::Gen2Chain(const std::string &rootCurve, const std::string &deviceCurve, uint8_t series)
    : root(rootCurve), memberState(rootCurve), device(deviceCurve), rootRef(keyRef(0xFD, series)),
      msRef(keyRef(0x1A, uint8_t(series + 1))), deviceRef(keyRef(0x1A, uint8_t(series + 2)))
{
    // The root signs its own key, so CAR and CHR are the same reference.
    rootCertificate = makeGen2Certificate(root, rootRef, root, rootRef);
    msCertificate = makeGen2Certificate(root, rootRef, memberState, msRef);
    // Signed on rootCurve even when the device key is on another curve; hash and signature size
    // follow the issuer.
    deviceCertificate = makeGen2Certificate(memberState, msRef, device, deviceRef);
}
