/*
 * Checks a detached Ed25519 signature and computes SHA-256 digests with libsodium. Both jobs first
 * make sure the library is initialised and report failure through their return text: a reason for
 * the signature, an empty string for the digest.
 */
#include "setup/UpdateSignature.h"

#include <QFile>
#include <sodium.h>

namespace setup {
namespace {

bool sodiumReady() {
  // sodium_init gives 0 at first success, 1 when already initialised and -1 on failure. The static
  // keeps the first answer for the whole run.
  static const bool ok = sodium_init() >= 0;
  return ok;
}

}  // namespace

QString checkSignature(const QByteArray& message, const QByteArray& signatureText, const QString& publicKey) {
  if (!sodiumReady()) return QStringLiteral("The signature check is not available");
  // A stray character makes the strict decoding return nothing, so the size test below rejects
  // both malformed and wrongly sized keys.
  const QByteArray key = QByteArray::fromBase64(publicKey.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (key.size() != crypto_sign_PUBLICKEYBYTES)
    return QStringLiteral("kelmori has no valid key to check updates with (config.ini, [Main] PublicKey)");
  const QByteArray sig = QByteArray::fromBase64(signatureText.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
  if (sig.size() != crypto_sign_BYTES) return QStringLiteral("The update information carries no valid signature");
  // The signature covers the exact bytes of message, so even a changed line ending makes it fail.
  if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(sig.constData()),
                                  reinterpret_cast<const unsigned char*>(message.constData()),
                                  static_cast<unsigned long long>(message.size()),
                                  reinterpret_cast<const unsigned char*>(key.constData())) != 0)
    return QStringLiteral("The update information does not match its signature");
  return {};
}

QString sha256OfFile(const QString& path) {
  if (!sodiumReady()) return {};
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  crypto_hash_sha256_state st;
  crypto_hash_sha256_init(&st);
  while (!f.atEnd()) {
    const QByteArray chunk = f.read(1 << 16);
    // A read error gives no digest rather than one of a partial file.
    if (chunk.isEmpty() && f.error() != QFile::NoError) return {};
    crypto_hash_sha256_update(&st, reinterpret_cast<const unsigned char*>(chunk.constData()),
                              static_cast<unsigned long long>(chunk.size()));
  }
  unsigned char out[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&st, out);
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(out), sizeof out).toHex());
}

bool isSha256Text(const QString& text) {
  if (text.size() != 64) return false;
  for (const QChar c : text)
    if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) return false;
  return true;
}

}  // namespace setup
