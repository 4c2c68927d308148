// Writes keys "k1", "k2", ... with values "value-<n>-<padding>" into [Data]
// of the file given, one write at a time, until killed or until the count is
// reached. Used to show that a kill never leaves a broken settings file.
#include <QCoreApplication>
#include <cstdio>

#include "platform/IniFile.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 3) return 2;
  platform::IniFile ini(QString::fromLocal8Bit(argv[1]));
  const int count = QString::fromLocal8Bit(argv[2]).toInt();
  const QString padding(200, u'x');
  for (int i = 1; i <= count; ++i) {
    ini.write(QStringLiteral("Data"), QStringLiteral("k%1").arg(i), QStringLiteral("value-%1-%2").arg(i).arg(padding));
    if (i == 1) {
      std::puts("started");
      std::fflush(stdout);
    }
  }
  return 0;
}
