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
    auto* form1 = new InstallerWindow;
    form1->setAttribute(Qt::WA_DeleteOnClose);
    auto* form2 = new UninstallWindow;
    form2->setAttribute(Qt::WA_DeleteOnClose);
    form2->show();
    return std::nullopt;
  }
  if (argumentText == QLatin1String("/homepage")) {
    platform::service<platform::Launcher>().openDocument(homePageAddress(platform::programFolder()));
    return 0;
  }
  InstallerWindow form1;
  form1.Form_Load(argumentText == QLatin1String("/reinstall"));
  ForceQuit();
  return 0;
}

}  // namespace setup
