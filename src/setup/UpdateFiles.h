#pragma once
// The updater's files in the program folder: "config.ini" (the updater's
// settings and the last version installed by an update) and the downloaded
// "version.ini" (what the server offers), and how versions compare.
#include <QString>
#include <optional>
#include <vector>

namespace setup {

// One value as the updater reads it: blanks trimmed from both ends, at most
// 127 characters, a missing file, section or key reading as "".
class clsINI {
 public:
  QString INIFile;
  QString ReadIni(const QString& Section, const QString& Key, const QString& Filename) const;
  bool WriteIni(const QString& Section, const QString& Key, const QString& Value, const QString& Filename) const;
};

// What the server's "version.ini" [update] offers.
struct VersionInfo {
  QString Version;
  QString Description;
  QString URL;     // trimmed, zero characters and CR LF pairs removed
  QString SHA256;  // the package's SHA-256 digest, lowercase hex
};
VersionInfo readVersionFile(const QString& path);

// A version "1.4.9": numbers separated by points. Nothing for any other text.
std::optional<std::vector<unsigned long long>> parseVersion(const QString& text);
// True when candidate is a version and newer than installed, number by number
// (1.10 is newer than 1.9; 1.4 and 1.4.0 are the same).
bool isNewerVersion(const QString& candidate, const QString& installed);

// The version this build of kelmori is: "1.4.9".
QString buildVersion();

// The updater's settings, from the program folder's "config.ini" [Main].
struct UpdateSettings {
  QString configFile;    // the path of "config.ini"
  QString lastVersion;   // LastVersion, "1.0" when empty
  QString server;        // UpdateServer ($KELMORI_UPDATE_SERVER first), no trailing "/"
  QString publicKey;     // PublicKey: the Ed25519 key updates are signed with, base64
  QString caFile;        // CAFile ($KELMORI_UPDATE_CA first): trusted authorities, PEM
};
UpdateSettings readUpdateSettings(const QString& programFolder);

// The installed version: the build's, or LastVersion when an update recorded
// a newer one.
QString installedVersion(const UpdateSettings& settings);

// The product's home page: $KELMORI_WEBSITE, else "config.ini" [Main]
// HomePage, else the default.
QString homePageAddress(const QString& programFolder);

// The default update server and home page.
inline const QString kDefaultUpdateServer = QStringLiteral("https://www.kelmora.com");

}  // namespace setup
