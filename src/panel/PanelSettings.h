#pragma once
// The Control Panel's access to the settings file: single keys of the file
// in use (AppState::SettingsPath, taken at the moment of each call), or of a
// file it names.
#include <QString>
#include <vector>

#include "platform/IniFile.h"

namespace panel {

// The settings file in use: SettingsPath, or the program folder's
// "kelmori.ini" while none is set.
QString settingsPath();

// One key; "[NOT FOUND]" when the file, section or key is missing.
QString readKey(const QString& section, const QString& key, const QString& file = {});
// Writes one key (creating section and key). A value holding a line break is
// refused with an error (it would break the file). A key that already holds
// the value is left alone, so the file is not rewritten for nothing.
void writeKey(const QString& section, const QString& key, const QString& value, const QString& file = {});
// Writes one key that holds a secret (a password, scrambled or hashed): the
// file becomes 0600 as it is replaced, and neither it nor its temporary file
// is ever readable by others.
void writeSecretKey(const QString& section, const QString& key, const QString& value, const QString& file = {});
// "[Setup]" shorthand.
inline QString readSetup(const QString& key) { return readKey(QStringLiteral("Setup"), key); }
inline void writeSetup(const QString& key, const QString& value) { writeKey(QStringLiteral("Setup"), key, value); }
inline void writeSecretSetup(const QString& key, const QString& value) {
  writeSecretKey(QStringLiteral("Setup"), key, value);
}

// Several changes in one replace, as one secret write (see writeSecretKey).
void applySecret(const std::vector<platform::IniFile::Change>& changes);

// True when text holds CR or LF.
bool hasLineBreak(const QString& text);
// The text with each line break (CR LF, CR or LF) turned into one blank: a
// reply typed over several lines is stored, and spoken, as one line.
QString lineBreaksToBlanks(const QString& text);
// A program location as it is stored: a file whose path holds a blank is
// quoted, so that it starts as one program followed by its arguments;
// anything else (a command line with arguments, an address, a quoted path)
// stays as typed.
QString quotedProgramPath(const QString& location);

}  // namespace panel
