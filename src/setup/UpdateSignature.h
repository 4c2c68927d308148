#pragma once
// The checks an update passes before anything of it is used: the server's
// "version.ini" carries a detached Ed25519 signature made with the
// publisher's key, and the package must have the SHA-256 digest that the
// signed "version.ini" names.
#include <QByteArray>
#include <QString>

namespace setup {

// Empty when signatureText (the signature in base64, blanks around it
// ignored) is a valid signature of message by publicKey (32 bytes in base64);
// otherwise why not, in words for the user.
QString checkSignature(const QByteArray& message, const QByteArray& signatureText, const QString& publicKey);

// The SHA-256 digest of a file in lowercase hex; empty when it cannot be read.
QString sha256OfFile(const QString& path);

// True for 64 hex digits.
bool isSha256Text(const QString& text);

}  // namespace setup
