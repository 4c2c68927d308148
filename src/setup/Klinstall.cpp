/*
 * Chooses what the program does from its argument text and closes it down again. The uninstall
 * branch returns no exit code because its window needs the event loop; the other branches finish
 * their work before returning 0. The text is compared whole and with its case, so anything unknown
 * leads to a plain installation.
 */
#include "setup/Klinstall.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "core/ErrorReport.h"
#include "core/ErrorTrail.h"
#include "platform/Launcher.h"
#include "platform/Service.h"
#include "platform/SystemInfo.h"
#include "setup/InstallerWindow.h"
#include "setup/UninstallWindow.h"
#include "setup/UpdateFiles.h"

namespace setup {

void ForceQuit() {
  try {
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* w : windows) {
      QPointer<QWidget> p(w);
      if (!p) continue;
      p->close();
      // close() may already have deleted the window, in which case p is null.
      if (p) p->deleteLater();
    }
    QCoreApplication::quit();
  } catch (...) {
    core::passOn(QStringLiteral("modReg.ForceQuit"));
  }
}

std::optional<int> klinstallMain(const QString& argumentText) {
  if (argumentText == QLatin1String("/uninstall")) {
    // InstallerWindow stays loaded and hidden behind the confirmation.
    auto* installer = new InstallerWindow;
    installer->setAttribute(Qt::WA_DeleteOnClose);
    auto* confirmation = new UninstallWindow;
    confirmation->setAttribute(Qt::WA_DeleteOnClose);
    confirmation->show();
    return std::nullopt;
  }
  if (argumentText == QLatin1String("/homepage")) {
    platform::service<platform::Launcher>().openDocument(homePageAddress(platform::programFolder()));
    return 0;
  }
  InstallerWindow installer;
  installer.install(argumentText == QLatin1String("/reinstall"));
  // The window is on the stack: it is destroyed on return, which also drops the pending
  // deleteLater().
  ForceQuit();
  return 0;
}

}  // namespace setup
