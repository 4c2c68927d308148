// The update server's "version.ini": any bytes as the downloaded file, read
// the way the updater reads it, its version compared with the installed one
// and its signature checked.
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

#include "platform/IniFile.h"
#include "setup/UpdateFiles.h"
#include "setup/UpdateSignature.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("version.ini"));
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    f.write(bytes);
  }
  platform::IniFile::clearCache();
  const setup::VersionInfo v = setup::readVersionFile(path);
  // Values are cut to 127 characters and carry no line ends in the address.
  if (v.Version.size() > 127 || v.Description.size() > 127 || v.URL.size() > 127) __builtin_trap();
  if (v.URL.contains(QStringLiteral("\r\n")) || v.URL.contains(QChar(0))) __builtin_trap();
  const bool newer = setup::isNewerVersion(v.Version, QStringLiteral("1.4.9"));
  // Newer is strict: never both ways, never newer than itself.
  if (newer && setup::isNewerVersion(QStringLiteral("1.4.9"), v.Version)) __builtin_trap();
  if (setup::isNewerVersion(v.Version, v.Version)) __builtin_trap();
  // A signature made of the file's own lines never checks out against the
  // empty or a made-up key.
  if (setup::checkSignature(bytes, v.SHA256.toLatin1(), QString()).isEmpty()) __builtin_trap();
  if (setup::checkSignature(bytes, bytes, QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=")).isEmpty())
    __builtin_trap();
  (void)setup::isSha256Text(v.SHA256);
  return 0;
}
