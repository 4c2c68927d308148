// The post-installer and uninstaller: its whole command line chooses
// between installing (nothing, or "/reinstall"), "/uninstall" and
// "/homepage".
#include <QApplication>
#include <QStringList>

#include "controls/Accessibility.h"
#include "controls/ProgramIcon.h"
#include "platform/WindowKeys.h"
#include "setup/Klinstall.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  controls::installAccessibility();
  app.setApplicationName(QStringLiteral("klinstall"));
  controls::setProgramIcon();
  platform::installWindowFit();
  const std::optional<int> code = setup::klinstallMain(app.arguments().mid(1).join(u' '));
  if (code) return *code;
  return app.exec();
}
