// Settings files: any bytes as a file, read through IniFile, changed once and
// read back.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

#include "platform/IniFile.h"

// Puts each input through a cycle of write, parse, change and read back at one temporary path that
// all runs share. It traps when a value set by apply() does not read back, or when a removed key
// still has a value. An IniError ends the run quietly; any other exception escapes and stops the
// fuzzer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("fuzz.ini"));
  {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
  }
  // Every run rewrites the same path, so a parse kept from the run before must be dropped, or the
  // reads could answer for the old bytes.
  platform::IniFile::clearCache();
  platform::IniFile ini(path);
  try {
    const QStringList sections = ini.sections();
    for (const QString& s : sections)
      for (const QString& k : ini.keys(s)) (void)ini.read(s, k);
    const platform::IniFile::Snapshot snap = ini.snapshot();
    if (!sections.isEmpty()) (void)snap.value(sections.first(), QStringLiteral("x"));

    const QString section = sections.isEmpty() ? QStringLiteral("Fuzz") : sections.last();
    ini.apply({{section, QStringLiteral("Added"), QStringLiteral("value")},
               {QStringLiteral("New"), QStringLiteral("k"), QStringLiteral("v")}});
    if (ini.read(section, QStringLiteral("Added")) != QStringLiteral("value")) __builtin_trap();
    if (ini.read(QStringLiteral("New"), QStringLiteral("k")) != QStringLiteral("v")) __builtin_trap();
    ini.removeKey(section, QStringLiteral("Added"));
    if (ini.value(section, QStringLiteral("Added"))) __builtin_trap();
  } catch (const platform::IniError&) {
    // A refused change or an I/O failure is a clean error.
  }
  return 0;
}
