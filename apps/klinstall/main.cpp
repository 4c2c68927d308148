#include <QApplication>
#include <QLabel>
#include <QTimer>

#include "platform/SystemInfo.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("klinstall"));
  QLabel label(QStringLiteral("klinstall\nProgram folder: %1").arg(platform::programFolder()));
  label.setWindowTitle(QStringLiteral("klinstall"));
  label.setMargin(20);
  label.show();
  return app.exec();
}
