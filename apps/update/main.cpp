// The version updater: one window that checks the update server, downloads a
// newer kelmori and starts it once its signature checks out.
#include <QApplication>

#include "controls/Accessibility.h"
#include "controls/ProgramIcon.h"
#include "platform/WindowKeys.h"
#include "setup/UpdaterWindow.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  controls::installAccessibility();
  app.setApplicationName(QStringLiteral("update"));
  controls::setProgramIcon();
  platform::installWindowFit();
  setup::UpdaterWindow window;
  window.show();
  return app.exec();
}
