// Zantor: the cartoon-script player. This build only starts and shows its
// window; "/setup" (registering the script file type) is refused at once so
// that the main program's set-up pass does not wait for it.
#include <QApplication>
#include <QLabel>
#include <cstdio>

#include "platform/SystemInfo.h"

int main(int argc, char** argv) {
  if (argc > 1 && QString::fromLocal8Bit(argv[1]).compare(QStringLiteral("/setup"), Qt::CaseInsensitive) == 0) {
    std::fprintf(stderr, "Zantor: registering the cartoon script type is not part of this build\n");
    return 2;
  }
  QApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("Zantor"));
  QLabel label(QStringLiteral("Zantor\nProgram folder: %1").arg(platform::programFolder()));
  label.setWindowTitle(QStringLiteral("Zantor"));
  label.setMargin(20);
  label.show();
  return app.exec();
}
