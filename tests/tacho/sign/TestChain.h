#pragma once
// Test keys and certificates of both generations, made at test time with OpenSSL: a root
// key file, Member State and card/VU certificates signed along the chain, and signatures
// over any bytes. Nothing here is a real key.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using ByteVec = std::vector<uint8_t>;
using KeyRef = std::array<uint8_t, 8>;

// ---- first generation (RSA-1024, ISO/IEC 9796-2 certificates) ------------------------

class RsaTestKey {
public:
    RsaTestKey(); // a fresh 1024-bit key with exponent 65537
    ~RsaTestKey();
    RsaTestKey(RsaTestKey &&) noexcept;
    RsaTestKey &operator=(RsaTestKey &&) noexcept;

    ByteVec modulus() const;  // 128 bytes
    ByteVec exponent() const; // 8 bytes, big-endian
    // The raw private operation on a 128-byte block (no padding).
    ByteVec rawSign(const ByteVec &block) const;
    // PKCS#1 v1.5 signature with SHA-1.
    ByteVec sign(const ByteVec &data) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

struct Gen1CertOptions {
    uint8_t firstByte = 0x6A; // of the recovered block
    uint8_t lastByte = 0xBC;
    bool breakHash = false;
};

// A 194-byte certificate carrying `holder`'s key under reference chr, signed by `issuer`
// whose key reference is car.
ByteVec makeGen1Certificate(const RsaTestKey &issuer, const KeyRef &car, const RsaTestKey &holder, const KeyRef &chr,
                            const Gen1CertOptions &opt = {});
// The 144-byte root key file for key with reference id.
ByteVec makeRootKeyFile(const RsaTestKey &key, const KeyRef &id);

struct Gen1Chain {
    Gen1Chain();
    RsaTestKey root, memberState, device;
    KeyRef rootRef, msRef, deviceRef;
    ByteVec rootKeyFile, msCertificate, deviceCertificate;
};

// ---- second generation (ECDSA, card verifiable certificates) -------------------------

class EcTestKey {
public:
    explicit EcTestKey(const std::string &curve); // "brainpoolP256r1", "secp384r1", ...
    ~EcTestKey();
    EcTestKey(EcTestKey &&) noexcept;
    EcTestKey &operator=(EcTestKey &&) noexcept;

    const std::string &curve() const { return m_curve; }
    int bits() const;
    ByteVec oid() const;   // contents of the curve's object identifier
    ByteVec point() const; // uncompressed public point
    // Plain r || s signature over data, hashed with the hash of this key's size.
    ByteVec sign(const ByteVec &data) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    std::string m_curve;
};

struct Gen2CertOptions {
    bool wrapper = true; // outer 7F21
    uint32_t effective = 0x5B21B000;
    uint32_t expiration = 0x9B8FAE80;
};

// BER-TLV element with the shortest length form.
ByteVec tlv(uint32_t tag, const ByteVec &value);
ByteVec makeGen2Certificate(const EcTestKey &issuer, const KeyRef &car, const EcTestKey &holder, const KeyRef &chr,
                            const Gen2CertOptions &opt = {});

struct Gen2Chain {
    // Root and Member State on rootCurve, card or VU key on deviceCurve; the key references
    // are series, series + 1 and series + 2, so chains of another series are strangers.
    explicit Gen2Chain(const std::string &rootCurve = "brainpoolP256r1", const std::string &deviceCurve = "brainpoolP256r1",
                       uint8_t series = 0x21);
    EcTestKey root, memberState, device;
    KeyRef rootRef, msRef, deviceRef;
    ByteVec rootCertificate, msCertificate, deviceCertificate;
};

KeyRef keyRef(uint8_t nation, uint8_t serial);
