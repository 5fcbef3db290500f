#pragma once
// A second-generation card verifiable certificate (BER-TLV): its body, the elements of
// the body in their standard order, and the signature over the body.
//
//   7F21 [len]                       certificate (the wrapper may be absent)
//     7F4E [len]                     body: the bytes the signature covers, tag included
//       5F29 01 00                   profile identifier
//       42 08 CAR                    authority that signed it
//       5F4C 07 CHA                  holder authorisation
//       7F49 [len] 06 [len] OID      public key: curve
//                  86 [len] point               and point
//       5F20 08 CHR                  holder reference: the key this certificate carries
//       5F25 04 date  5F24 04 date   effective and expiration dates
//     5F37 [len] r || s              signature
//
// Lengths are read in every BER form the certificates use (short, 81 xx, 82 xx xx).

#include "core/ByteReader.h"
#include "tacho/sign/SignCrypto.h"

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

using KeyReference = std::array<uint8_t, 8>;

struct TEccCertificate {
    std::vector<uint8_t> body;      // 7F4E, its length and its contents
    std::vector<uint8_t> signature; // r || s
    int certificateProfileIdentifier = -1;
    KeyReference certificateAuthorityReference{};
    std::array<uint8_t, 7> certificateHolderAuthorization{};
    std::vector<uint8_t> domainParameters; // object identifier of the curve
    std::vector<uint8_t> publicPoint;
    KeyReference certificateHolderReference{};
    uint32_t effectiveDate = 0;
    uint32_t expirationDate = 0;
    const EcCurve *curve = nullptr; // nullptr when the curve is not one we know

    bool isSelfSigned() const { return certificateAuthorityReference == certificateHolderReference; }

    // Reads the certificate at the start of raw; bytes after it are ignored (card files
    // keep certificates in fixed-size files). False, with the reason, when an element is
    // missing, out of place, of the wrong length, or runs past the data.
    static bool parse(Bytes raw, TEccCertificate &out, QString *why = nullptr);
};

// Key reference as hexadecimal text, for reports.
QString keyReferenceText(const KeyReference &ref);
