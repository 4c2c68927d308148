/*
 * Reads and writes single ini values and builds on them the updater's settings, the server's offer
 * and the installed version. A setting that has an environment variable takes it first and falls
 * back to config.ini, and the server and home page end at a built-in default. Versions become
 * lists of numbers, and comparing those lists decides both whether an offer is newer and which
 * version counts as installed. Nothing read is kept here, so a later call sees a changed file.
 */
#include "setup/UpdateFiles.h"

#include <QFile>

#include "platform/IniFile.h"

namespace setup {
namespace {

QString envText(const char* name) { return QString::fromLocal8Bit(qgetenv(name)).trimmed(); }

}  // namespace

QString clsINI::ReadIni(const QString& Section, const QString& Key, const QString& Filename) const {
  try {
    platform::IniFile ini(Filename);
    QString v = ini.value(Section, Key).value_or(QString());
    if (const qsizetype zero = v.indexOf(QChar(0)); zero >= 0) v.truncate(zero);
    // The cut comes before the trim, so leading blanks count towards the 127 characters. A
    // 64-digit digest and the 44 base64 characters of a 32-byte key both fit.
    return v.left(127).trimmed();
  } catch (...) {
    return {};
  }
}

bool clsINI::WriteIni(const QString& Section, const QString& Key, const QString& Value, const QString& Filename) const {
  try {
    platform::IniFile ini(Filename);
    ini.setCreateMode(0644);
    ini.write(Section, Key, Value);
    return true;
  } catch (...) {
    return false;
  }
}

VersionInfo readVersionFile(const QString& path) {
  const clsINI ini;
  VersionInfo v;
  v.Version = ini.ReadIni(QStringLiteral("update"), QStringLiteral("Version"), path);
  v.Description = ini.ReadIni(QStringLiteral("update"), QStringLiteral("Description"), path);
  QString url = ini.ReadIni(QStringLiteral("update"), QStringLiteral("URL"), path).trimmed();
  url.remove(QChar(0));
  url.remove(QStringLiteral("\r\n"));
  v.URL = url;
  v.SHA256 = ini.ReadIni(QStringLiteral("update"), QStringLiteral("SHA256"), path).toLower();
  return v;
}

std::optional<std::vector<unsigned long long>> parseVersion(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  std::vector<unsigned long long> parts;
  for (const QString& piece : t.split(u'.')) {
    // Eighteen digits stay below 10^18, which fits in 64 bits, so the sum below cannot overflow.
    // An empty piece, as in "1..2" or "1.", makes the whole text no version.
    if (piece.isEmpty() || piece.size() > 18) return std::nullopt;
    unsigned long long n = 0;
    for (const QChar c : piece) {
      if (c < u'0' || c > u'9') return std::nullopt;
      n = n * 10 + static_cast<unsigned long long>(c.unicode() - u'0');
    }
    parts.push_back(n);
  }
  while (parts.size() > 1 && parts.back() == 0) parts.pop_back();
  return parts;
}

bool isNewerVersion(const QString& candidate, const QString& installed) {
  const auto c = parseVersion(candidate);
  if (!c) return false;
  const auto i = parseVersion(installed);
  // An installed version that cannot be read counts as older than a readable candidate.
  if (!i) return true;
  // Vectors compare from the left, and the longer one wins when the shared part is equal: {1,4,1}
  // is newer than {1,4}.
  return *c > *i;
}

QString buildVersion() {
  return QStringLiteral("%1.%2.%3").arg(KELMORI_VERSION_MAJOR).arg(KELMORI_VERSION_MINOR).arg(KELMORI_VERSION_REVISION);
}

UpdateSettings readUpdateSettings(const QString& programFolder) {
  UpdateSettings s;
  s.configFile = programFolder + QStringLiteral("/config.ini");
  const clsINI ini;
  const QString main = QStringLiteral("Main");
  s.lastVersion = ini.ReadIni(main, QStringLiteral("LastVersion"), s.configFile);
  if (s.lastVersion.isEmpty()) s.lastVersion = QStringLiteral("1.0");
  s.server = envText("KELMORI_UPDATE_SERVER");
  if (s.server.isEmpty()) s.server = ini.ReadIni(main, QStringLiteral("UpdateServer"), s.configFile);
  if (s.server.isEmpty()) s.server = kDefaultUpdateServer;
  while (s.server.endsWith(u'/')) s.server.chop(1);
  s.publicKey = ini.ReadIni(main, QStringLiteral("PublicKey"), s.configFile);
  s.caFile = envText("KELMORI_UPDATE_CA");
  if (s.caFile.isEmpty()) s.caFile = ini.ReadIni(main, QStringLiteral("CAFile"), s.configFile);
  return s;
}

QString installedVersion(const UpdateSettings& settings) {
  const QString build = buildVersion();
  // An unreadable LastVersion is never newer, so the build's own version is the lowest answer.
  return isNewerVersion(settings.lastVersion, build) ? settings.lastVersion : build;
}

QString homePageAddress(const QString& programFolder) {
  QString page = envText("KELMORI_WEBSITE");
  if (page.isEmpty())
    page = clsINI().ReadIni(QStringLiteral("Main"), QStringLiteral("HomePage"), programFolder + QStringLiteral("/config.ini"));
  return page.isEmpty() ? kDefaultUpdateServer : page;
}

}  // namespace setup
