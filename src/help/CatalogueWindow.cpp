// The command catalogue window and its printout.
#include "help/CatalogueWindow.h"

#include <QVBoxLayout>

#include "character/MainWindow.h"
#include "commands/Dispatcher.h"
#include "core/AppState.h"
#include "core/Language.h"
#include "core/ErrorReport.h"
#include "core/EventGuard.h"
#include "core/FormRegistry.h"
#include "core/ErrorTrail.h"
#include "core/Utilities.h"
#include "help/Catalogue.h"
#include "platform/Dialogs.h"
#include "platform/Printer.h"
#include "platform/Service.h"
#include "platform/TaskPane.h"
#include "platform/WindowKeys.h"

namespace help {

namespace {
constexpr int px(int twips) { return twips / 15; }
}  // namespace

CatalogueWindow::CatalogueWindow() {
  setObjectName(QStringLiteral("Form3"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::WindowMinimizeButtonHint);
  setWindowTitle(QStringLiteral("Viewing All Defined Voice Commands"));
  platform::closeOnEscape(this);
  resize(px(8940), px(6810));

  List1 = new QListWidget(this);
  List1->setObjectName(QStringLiteral("List1"));
  List1->setAccessibleName(QStringLiteral("All Defined Voice Commands"));
  List1->setMinimumSize(px(8655), px(4740));
  vbalExplorerBarCtl3 = new platform::TaskPane(this);
  vbalExplorerBarCtl3->setObjectName(QStringLiteral("vbalExplorerBarCtl3"));
  vbalExplorerBarCtl3->setFixedHeight(px(1860));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(px(120), px(120), 0, 0);
  layout->addWidget(List1, 1);
  layout->addWidget(vbalExplorerBarCtl3);
  connect(vbalExplorerBarCtl3, &platform::TaskPane::itemClick, this,
          core::guardedSlot(QStringLiteral("Form3.vbalExplorerBarCtl3_ItemClick"), this,
                            &CatalogueWindow::vbalExplorerBarCtl3_ItemClick));
  Form_Load();
}

void CatalogueWindow::Form_Load() {
  core::handled(QStringLiteral("Form3.Form_Load"), [this] {
    if (core::Language::Load_from_Lang_File(this)) return;
    core::Utilities::CenterForm(this);
    QFont bold = List1->font();
    bold.setBold(true);
    List1->setFont(bold);
    std::vector<platform::PrintLine> lines;
    auto show = [&] {
      for (const platform::PrintLine& l : lines) List1->addItem(l.text);
    };
    try {
      buildCatalogue(CatalogueFor::Window, core::appState().SettingsPath, catalogueDictationFile(), lines);
    } catch (...) {
      show();
      throw;
    }
    show();
    buildPane();
  });
}

void CatalogueWindow::buildPane() {
  platform::TaskPane& pane = *vbalExplorerBarCtl3;
  pane.setRedraw(false);
  character::MainWindow* main = character::mainWindow();
  pane.setItemImageList(main ? main->ilsIcons : platform::ImageList::appItemIcons());
  pane.setTitleImageList(main ? main->ilsTitleIcons : platform::ImageList::appTitleIcons());
  pane.addBar(QStringLiteral("VPCOMMAND"), QStringLiteral("View / Print All Voice Commands"),
              QStringLiteral("These tasks apply to all defined voice commands."), 10, true);
  pane.addItem(QStringLiteral("VPCOMMAND"), {QStringLiteral("PRINTV"), QStringLiteral("Print All Commands"), 40});
  pane.addItem(QStringLiteral("VPCOMMAND"), {QStringLiteral("EXIT2MAINV"), QStringLiteral("Close This Window"), 20});
  pane.setRedraw(true);
}

void CatalogueWindow::printit() {
  try {
    std::vector<platform::PrintLine> lines;
    buildCatalogue(CatalogueFor::Print, core::appState().SettingsPath, catalogueDictationFile(), lines);
    try {
      platform::service<platform::Printer>().print(QStringLiteral("Kelmora Voice Commands"), lines, 12);
    } catch (const platform::PrintError& e) {
      core::raise(482, QStringLiteral("Printer error: %1").arg(QString::fromUtf8(e.what())));
    }
  } catch (...) {
    // The user asked for a printout: a failure is said, not only logged.
    const core::VbError e = core::currentError();
    platform::service<platform::Dialogs>().message(
        QStringLiteral("The voice commands could not be printed: ") + e.description, QString(), platform::Buttons::Ok,
        platform::Icon::Critical);
    core::passOn(QStringLiteral("Form3.printit"));
  }
}

void CatalogueWindow::vbalExplorerBarCtl3_ItemClick(const QString& key) {
  core::handled(
      QStringLiteral("Form3.vbalExplorerBarCtl3_ItemClick(itm)"), [&] { return core::Args{key}; },
      [&] {
        if (key == u"PRINTV") printit();
        else if (key == u"EXIT2MAINV") close();
      });
}

void provideCatalogueForm() {
  core::provideForm(QStringLiteral("Form3"), [] { return new CatalogueWindow; });
  commands::engineServices().printit = [] {
    if (auto* f = core::formAs<CatalogueWindow>(QStringLiteral("Form3"))) f->printit();
  };
}

}  // namespace help
