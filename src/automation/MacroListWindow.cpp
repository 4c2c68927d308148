// The macro list.
#include "automation/MacroListWindow.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "automation/StoreLists.h"
#include "character/MainWindow.h"
#include "core/ErrorReport.h"
#include "core/FormRegistry.h"
#include "core/ErrorTrail.h"
#include "platform/TaskPane.h"
#include "platform/WindowKeys.h"

namespace automation {

MacroListWindow::MacroListWindow(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Form19"));
  setWindowTitle(QStringLiteral("Kelmora Advanced Macros"));
  platform::closeOnEscape(this);
  setWindowFlags(Qt::Window | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
  auto* outer = new QHBoxLayout(this);
  vbalExplorerBarCtl11 = new platform::TaskPane(this);
  vbalExplorerBarCtl11->setObjectName(QStringLiteral("vbalExplorerBarCtl11"));
  vbalExplorerBarCtl11->setFixedWidth(220);
  outer->addWidget(vbalExplorerBarCtl11);
  Frame1 = new QGroupBox(QStringLiteral(" Defined Voice Macros "), this);
  Frame1->setObjectName(QStringLiteral("Frame1"));
  outer->addWidget(Frame1, 1);
  auto* inner = new QVBoxLayout(Frame1);
  Label1 = new QLabel(QStringLiteral("Double click shown items to modify or delete"), Frame1);
  Label1->setObjectName(QStringLiteral("Label1"));
  inner->addWidget(Label1);
  List1 = new ClickList(QStringLiteral("List1"), Frame1);
  List1->setAccessibleName(QStringLiteral("Defined Voice Macros"));
  Label1->setBuddy(List1);
  inner->addWidget(List1, 1);
  resize(544, 239);
  connect(List1, &ClickList::Click, this, &MacroListWindow::List1_Click);
  connect(vbalExplorerBarCtl11, &platform::TaskPane::itemClick, this, &MacroListWindow::vbalExplorerBarCtl11_ItemClick);
}

void MacroListWindow::buildTaskPane() {
  platform::TaskPane* pane = vbalExplorerBarCtl11;
  pane->setRedraw(false);
  pane->setItemImageList(platform::ImageList::appItemIcons());
  pane->setTitleImageList(platform::ImageList::appTitleIcons());
  pane->addBar(QStringLiteral("MACROS"), QStringLiteral("Advanced Macro Task"),
               QStringLiteral("These tasks apply to kelmora's macros functions."), 5, true);
  pane->addItem(QStringLiteral("MACROS"), {QStringLiteral("DESIGN"), QStringLiteral("Design New Macro"), 15,
                                           QStringLiteral("Merge Voice Commands Into One Command!")});
  pane->addItem(QStringLiteral("MACROS"), {QStringLiteral("CONTROL"), QStringLiteral("Kelmora &Control Panel"), 13,
                                           QStringLiteral("Controls all voice commands functions.")});
  pane->addItem(QStringLiteral("MACROS"), {QStringLiteral("EXIT2MAIN"), QStringLiteral("Close Macro Designer"), 20});
  pane->setRedraw(true);
}

void MacroListWindow::Form_Load() {
  core::handled(QStringLiteral("Form19.Form_Load"), [&] {
    // The pane first: a list that cannot be filled must not leave the
    // window without its close item.
    buildTaskPane();
    addthelistMAC();
  });
}

void MacroListWindow::addthelistMAC() {
  try {
    List1->clear();
    List1->addItems(storeNames(commands::Section::Macros));
    List1->setCurrentRow(-1);
  } catch (...) {
    core::passOn(QStringLiteral("Form19.addthelistMAC"));
  }
}

void MacroListWindow::List1_Click() {
  core::handled(QStringLiteral("Form19.List1_Click"), [] { core::loadForm(QStringLiteral("Form20")); });
}

void MacroListWindow::vbalExplorerBarCtl11_ItemClick(const QString& key) {
  core::handled(
      QStringLiteral("Form19.vbalExplorerBarCtl11_ItemClick(itm)"), [&] { return core::Args{key}; },
      [&] {
        if (key == u"DESIGN") {
          core::loadForm(QStringLiteral("Form18"));
        } else if (key == u"CONTROL") {
          // Exactly as the main window's own Control Panel item.
          if (character::MainWindow* w = character::mainWindow()) w->vbalExplorerBarCtl1_ItemClick(key);
          else character::MainWindow::openControlPanel();
        } else if (key == u"EXIT2MAIN") {
          close();
        }
      });
}

int selectedMacroRow() {
  auto* list = core::formAs<MacroListWindow>(QStringLiteral("Form19"));
  return list ? list->List1->ListIndex() : -1;
}

void refreshMacroList() {
  if (auto* list = core::formAs<MacroListWindow>(QStringLiteral("Form19"))) list->addthelistMAC();
}

}  // namespace automation
