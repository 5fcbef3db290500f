#pragma once
// The cryptography the signature checks need, over plain bytes: digests, the raw RSA
// public operation of the first generation and ECDSA verification of the second.
// Everything goes through OpenSSL; nothing here knows about download files.

#include "core/ByteReader.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using Sha1Digest = std::array<uint8_t, 20>;

Sha1Digest sha1(Bytes data);
// Digest with the SHA-2 function that goes with an elliptic-curve key of keyBits bits:
// SHA-256 up to 256 bits, SHA-384 up to 384, SHA-512 above.
std::vector<uint8_t> shaForKeyBits(int keyBits, Bytes data);
// Byte comparison that takes the same time wherever the first difference lies.
bool sameBytes(Bytes a, Bytes b);

// An RSA public key (modulus and exponent, unsigned big-endian), empty until set.
class RsaPublicKey {
public:
    RsaPublicKey();
    ~RsaPublicKey();
    RsaPublicKey(const RsaPublicKey &) = delete;
    RsaPublicKey &operator=(const RsaPublicKey &) = delete;

    void set(Bytes modulus, Bytes exponent);
    void clear();
    bool empty() const;
    // Size of the modulus in bytes (128 for the 1024-bit keys of the first generation).
    int modulusBytes() const;

    // s^e mod n with s read big-endian from input, written as modulusBytes() big-endian
    // bytes. False when the key is empty, the input is longer than the modulus or its
    // value is not below the modulus.
    bool publicOperation(Bytes input, std::vector<uint8_t> &output) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Elliptic curves of the second generation, by the object identifier that a certificate
// names them with.
struct EcCurve {
    const char *name;        // OpenSSL group name
    int bits;                // key size, which also picks the hash
    std::vector<uint8_t> oid; // DER contents of the object identifier
};
// The curve of an object identifier (contents without tag and length), or nullptr.
const EcCurve *curveForOid(Bytes oid);
const EcCurve *curveByName(const std::string &name);

// An elliptic-curve public key of one of the curves above.
class EcPublicKey {
public:
    EcPublicKey();
    ~EcPublicKey();
    EcPublicKey(EcPublicKey &&) noexcept;
    EcPublicKey &operator=(EcPublicKey &&) noexcept;

    // Loads the point (uncompressed 04 || X || Y, or compressed) on the curve; false when
    // it is not a valid point of that curve.
    bool load(const EcCurve &curve, Bytes point);
    bool empty() const;
    const EcCurve *curve() const { return m_curve; }

    // Verifies a plain signature r || s (each half the size of the curve order) over data,
    // hashed with the hash of this key's size.
    bool verify(Bytes data, Bytes signatureRS) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    const EcCurve *m_curve = nullptr;
};
