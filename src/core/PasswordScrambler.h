#pragma once
// The password scrambler: a fixed substitution that hides stored passwords
// from a casual look (it is no cipher). Every character from the blank to
// "}" except "`" becomes its own group of three characters. Any other
// character (a tilde, a backquote, letters outside that range) is stored as
// an escape of three slices "~XX" that hold its code in hexadecimal; no group
// holds "~", so an escape is never taken for a group, and such characters
// come back unchanged.
#include <QString>

namespace core::PasswordScrambler {

QString EnigmaEncrypt(const QString& vText);
QString EnigmaDecrypt(const QString& vText);

// The shared work string the callers pass each result through.
QString& EnigmaResult();

// The group of a covered character; empty for any other.
QString groupOf(QChar c);

}  // namespace core::PasswordScrambler
