/*
 * Checks typed passwords against [Setup] values; the named checks only choose the key for
 * storedPasswordMatches().
 */
#include "panel/StoredPasswords.h"

#include "core/PasswordScrambler.h"
#include "panel/PanelSettings.h"
#include "platform/IniFile.h"
#include "platform/PasswordHash.h"

namespace panel {

bool storedPasswordMatches(const QString& key, const QString& typed) {
  const QString stored = readSetup(key);
  // An unset password matches nothing, not even an empty entry.
  if (stored == platform::IniFile::NotFound || stored.trimmed().isEmpty() || typed.isEmpty()) return false;
  if (platform::isPasswordHash(stored)) return platform::verifyPassword(stored, typed);
  const bool match = core::PasswordScrambler::EnigmaDecrypt(stored) == typed || stored == typed;
  if (match) {
    // The hash can only be made here, where the match has proved the typed text to be the
    // password.
    writeSecretSetup(key, platform::hashPassword(typed));
  }
  return match;
}

bool panelPasswordMatches(const QString& typed) { return storedPasswordMatches(QStringLiteral("sysklpass"), typed); }

bool lockTextPasswordMatches(const QString& typed) {
  return storedPasswordMatches(QStringLiteral("systextpass"), typed);
}

}  // namespace panel
