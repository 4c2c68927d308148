#pragma once
// Typed passwords are stored as salted slow hashes (Argon2id).
#include <QString>

namespace platform {

// A new hash of the password, in the self-describing "$argon2id$..." form.
QString hashPassword(const QString& password);
// True when the typed password matches the stored hash.
bool verifyPassword(const QString& storedHash, const QString& typed);
// True when the stored text is a hash made by hashPassword (and not an older
// plain or scrambled value, which callers accept once and then replace).
bool isPasswordHash(const QString& stored);

}  // namespace platform
