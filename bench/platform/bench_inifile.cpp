// Reading every key of a settings file with 10,000 command records (40,000
// keys) through IniFile, which keeps its parse while the file is unchanged,
// against re-parsing the file for every read. Goal: reading all keys costs
// less than 5 full parses.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "platform/IniFile.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  const QString path = dir.path() + QStringLiteral("/kelmori.ini");
  const int records = 10000;
  {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QByteArray text = "[Setup]\r\nName= friend\r\n\r\n[Programs]\r\n";
    text += "totalprograms=" + QByteArray::number(records) + "\r\n";
    for (int i = 1; i <= records; ++i) {
      const QByteArray n = QByteArray::number(i);
      text += "program name(" + n + ")=Program " + n + "\r\n";
      text += "program exe(" + n + ")=/usr/bin/program" + n + " --flag\r\n";
      text += "voice(" + n + ")=[please] (start|open) program " + n + "\r\n";
      text += "onmenu(" + n + ")=False\r\n";
    }
    f.write(text);
  }
  const char* fields[] = {"program name", "program exe", "voice", "onmenu"};
  platform::IniFile ini(path);

  // One full parse, for reference.
  QElapsedTimer t;
  platform::IniFile::clearCache();
  t.start();
  (void)ini.read(QStringLiteral("Setup"), QStringLiteral("Name"));
  const double oneParseMs = t.nsecsElapsed() / 1e6;

  // Every key through the kept parse.
  platform::IniFile::clearCache();
  qsizetype checksum = 0;
  t.restart();
  for (int i = 1; i <= records; ++i)
    for (const char* f : fields)
      checksum += ini.read(QStringLiteral("Programs"), QStringLiteral("%1(%2)").arg(QLatin1String(f)).arg(i)).size();
  const double cachedMs = t.nsecsElapsed() / 1e6;

  // Every key with a fresh parse (a sample, scaled to all keys).
  const int sample = 200;
  t.restart();
  for (int i = 1; i <= sample; ++i) {
    platform::IniFile::clearCache();
    checksum += ini.read(QStringLiteral("Programs"), QStringLiteral("voice(%1)").arg(i)).size();
  }
  const double reparseMs = t.nsecsElapsed() / 1e6 * (records * 4.0 / sample);

  std::printf("settings file: %d records, %d keys\n", records, records * 4);
  std::printf("one full parse:                %10.1f ms\n", oneParseMs);
  std::printf("all keys, kept parse:          %10.1f ms  (%.2f full parses; goal < 5)\n", cachedMs, cachedMs / oneParseMs);
  std::printf("all keys, re-parse every read: %10.1f ms  (estimated from %d reads)\n", reparseMs, sample);
  std::printf("ratio re-parse / kept parse:   %10.1f x\n", reparseMs / cachedMs);
  std::printf("(checksum %lld)\n", static_cast<long long>(checksum));
  return cachedMs / oneParseMs < 5.0 ? 0 : 1;
}
