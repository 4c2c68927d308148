/*
 * Makes and checks password hashes with libsodium, which is started on first use. Both directions
 * turn the password into UTF-8 bytes, and this must stay the same on both sides or stored hashes
 * stop matching.
 */
#include "platform/PasswordHash.h"

#include <sodium.h>
#include <stdexcept>

namespace platform {
namespace {
void ensureSodium() {
  // sodium_init returns 1 when the library is already initialised, so only a negative result is a
  // failure.
  static const bool ok = sodium_init() >= 0;
  if (!ok) throw std::runtime_error("libsodium could not be initialised");
}
}  // namespace

QString hashPassword(const QString& password) {
  ensureSodium();
  const QByteArray pw = password.toUtf8();
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, pw.constData(), static_cast<unsigned long long>(pw.size()),
                        crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    throw std::runtime_error("Out of memory while hashing a password");
  return QString::fromLatin1(out);
}

bool verifyPassword(const QString& storedHash, const QString& typed) {
  // Text without a known hash prefix is refused before libsodium is started.
  if (!isPasswordHash(storedHash)) return false;
  ensureSodium();
  const QByteArray h = storedHash.toLatin1();
  const QByteArray pw = typed.toUtf8();
  return crypto_pwhash_str_verify(h.constData(), pw.constData(), static_cast<unsigned long long>(pw.size())) == 0;
}

bool isPasswordHash(const QString& stored) {
  return stored.startsWith(QStringLiteral("$argon2id$")) || stored.startsWith(QStringLiteral("$argon2i$"));
}

}  // namespace platform
