// A real writer of settings files for tests.
//   ini_writer PATH COUNT: writes keys "k1", "k2", ... with values
//     "value-<n>-<padding>" into [Data], one write at a time, until killed or
//     until the count is reached (a kill never leaves a broken file).
//   ini_writer --secret|--plain PATH KEY VALUE: writes one [Setup] key, as a
//     secret or as an ordinary value, and ends.
#include <QCoreApplication>
#include <cstdio>
#include <cstring>

#include "platform/IniFile.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc == 5 && (std::strcmp(argv[1], "--secret") == 0 || std::strcmp(argv[1], "--plain") == 0)) {
    platform::IniFile ini(QString::fromLocal8Bit(argv[2]));
    ini.setHoldsSecret(std::strcmp(argv[1], "--secret") == 0);
    try {
      ini.write(QStringLiteral("Setup"), QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));
    } catch (const platform::IniError& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 1;
    }
    return 0;
  }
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
