#include "setup/Klinstall.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "core/ErrorReport.h"
#include "core/HuntERR31.h"
#include "platform/Launcher.h"
#include "platform/Service.h"
#include "platform/SystemInfo.h"
#include "setup/Form1.h"
#include "setup/Form2.h"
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
    // Form1 stays loaded and hidden behind the confirmation.
    auto* form1 = new Form1;
    form1->setAttribute(Qt::WA_DeleteOnClose);
    auto* form2 = new Form2;
    form2->setAttribute(Qt::WA_DeleteOnClose);
    form2->show();
    return std::nullopt;
  }
  if (argumentText == QLatin1String("/homepage")) {
    platform::service<platform::Launcher>().openDocument(homePageAddress(platform::programFolder()));
    return 0;
  }
  Form1 form1;
  form1.Form_Load(argumentText == QLatin1String("/reinstall"));
  ForceQuit();
  return 0;
}

}  // namespace setup
