#include <QApplication>
#include <QLabel>
#include <QTimer>

#include "platform/SystemInfo.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("kelmori"));
  QLabel label(QStringLiteral("kelmori\nProgram folder: %1").arg(platform::programFolder()));
  label.setWindowTitle(QStringLiteral("kelmori"));
  label.setMargin(20);
  label.show();
  return app.exec();
}
