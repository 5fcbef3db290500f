#pragma once
// Stored user passwords: a salted, memory-hard one-way hash (scrypt) in a self-describing text
//   $scrypt$ln=15,r=8,p=1$<salt, base64>$<hash, base64>
// so the parameters can grow later without breaking stored values.

#include <QString>

namespace PasswordHash {
// A new hash with a fresh random salt; empty when the crypto library fails.
QString hash(const QString &password);
bool isHash(const QString &stored);
// Checks a typed password. A stored value that is not a hash (older plain-text passwords) is
// compared as text, and *needsRehash is set so the caller can store the hash instead.
bool verify(const QString &password, const QString &stored, bool *needsRehash = nullptr);
}
