/*
 * Reads and writes keys of an INI file, building a new IniFile for each call, so no state is kept
 * here between calls. Plain and secret single writes both pass through writeOne(), which differs
 * for them only in the secret mark, while applySecret() hands a whole batch over at once. Both
 * routes turn an IniError into raised error 75, so callers deal with one kind of error.
 */
#include "panel/PanelSettings.h"

#include <QFile>
#include <QFileInfo>

#include "core/AppState.h"
#include "core/ErrorTrail.h"
#include "platform/IniFile.h"
#include "platform/SystemInfo.h"

namespace panel {

QString settingsPath() {
  const QString& p = core::appState().SettingsPath;
  return p.isEmpty() ? platform::programFile(QStringLiteral("kelmori.ini")) : p;
}

QString readKey(const QString& section, const QString& key, const QString& file) {
  return platform::IniFile(file.isEmpty() ? settingsPath() : file).read(section, key);
}

namespace {

void writeOne(const QString& section, const QString& key, const QString& value, const QString& file, bool secret) {
  // Tested before the file object is made, so a refused value leaves the file untouched.
  if (hasLineBreak(value))
    core::raise(5, QStringLiteral("The value for %1 holds a line break and cannot be stored").arg(key));
  platform::IniFile ini(file.isEmpty() ? settingsPath() : file);
  ini.setHoldsSecret(secret);
  const auto old = ini.value(section, key);
  // A missing key is not the same as an empty one: writing "" to a missing key still goes on to
  // the write.
  if (old && *old == value) return;
  try {
    ini.write(section, key, value);
  } catch (const platform::IniError& e) {
    core::raise(75, QStringLiteral("Path/File access error: %1").arg(QString::fromUtf8(e.what())));
  }
}

}  // namespace

void writeKey(const QString& section, const QString& key, const QString& value, const QString& file) {
  writeOne(section, key, value, file, false);
}

void writeSecretKey(const QString& section, const QString& key, const QString& value, const QString& file) {
  writeOne(section, key, value, file, true);
}

void applySecret(const std::vector<platform::IniFile::Change>& changes) {
  platform::IniFile ini(settingsPath());
  ini.setHoldsSecret(true);
  try {
    ini.apply(changes);
  } catch (const platform::IniError& e) {
    core::raise(75, QStringLiteral("Path/File access error: %1").arg(QString::fromUtf8(e.what())));
  }
}

bool hasLineBreak(const QString& text) {
  return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

QString lineBreaksToBlanks(const QString& text) {
  QString out = text;
  // The pair must go first: "a\r\nb" becomes "a b" here, but would get two blanks if CR and LF
  // were replaced singly.
  out.replace(QLatin1String("\r\n"), QLatin1String(" "));
  out.replace(QLatin1Char('\r'), QLatin1Char(' '));
  out.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return out;
}

QString quotedProgramPath(const QString& location) {
  // The file must exist under the whole text: "/opt/my app/run" is quoted if it exists, while
  // "/opt/run -v" stays as typed unless a file has that very name.
  if (location.contains(QLatin1Char(' ')) && !location.startsWith(QLatin1Char('"')) &&
      QFileInfo::exists(platform::localPath(location)))
    return QLatin1Char('"') + location + QLatin1Char('"');
  return location;
}

}  // namespace panel
