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

// Lists the stored macros by name and starts the tasks around them. The constructor only builds
// and wires the controls; list and task pane stay empty until load runs. A click on a row or a
// pane item ends in a form opened through the registry, the Control Panel or a close. The two free
// functions at the end find this window through the registry too, so a caller can read the
// selection or refresh the list without holding a pointer.
MacroListWindow::MacroListWindow(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Form19"));
  setWindowTitle(QStringLiteral("Kelmora Advanced Macros"));
  platform::closeOnEscape(this);
  setWindowFlags(Qt::Window | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
  auto* outer = new QHBoxLayout(this);
  taskPane = new platform::TaskPane(this);
  taskPane->setObjectName(QStringLiteral("vbalExplorerBarCtl11"));
  taskPane->setFixedWidth(220);
  outer->addWidget(taskPane);
  macrosFrame = new QGroupBox(QStringLiteral(" Defined Voice Macros "), this);
  macrosFrame->setObjectName(QStringLiteral("Frame1"));
  outer->addWidget(macrosFrame, 1);
  auto* inner = new QVBoxLayout(macrosFrame);
  hintLabel = new QLabel(QStringLiteral("Double click shown items to modify or delete"), macrosFrame);
  hintLabel->setObjectName(QStringLiteral("Label1"));
  inner->addWidget(hintLabel);
  macroList = new ClickList(QStringLiteral("List1"), macrosFrame);
  macroList->setAccessibleName(QStringLiteral("Defined Voice Macros"));
  hintLabel->setBuddy(macroList);
  inner->addWidget(macroList, 1);
  resize(544, 239);
  connect(macroList, &ClickList::picked, this, &MacroListWindow::editClickedMacro);
  connect(taskPane, &platform::TaskPane::itemClick, this, &MacroListWindow::taskItemClicked);
}

// Redraw is off while the pane is filled, so it is not painted half built. The bar comes first
// because every item names it by its key "MACROS". The item keys are the strings taskItemClicked
// compares, so a key changed here must change there too.
void MacroListWindow::buildTaskPane() {
  platform::TaskPane* pane = taskPane;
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

void MacroListWindow::load() {
  core::handled(QStringLiteral("Form19.Form_Load"), [&] {
    // The pane first: a list that cannot be filled must not leave the
    // window without its close item.
    buildTaskPane();
    fillList();
  });
}

void MacroListWindow::fillList() {
  try {
    // Cleared before the names are read: when storeNames throws, the list stays empty instead of
    // showing names that may be out of date.
    macroList->clear();
    macroList->addItems(storeNames(commands::Section::Macros));
    // A row number stands for a record (row 1 is macro 2), so a selection kept across a refill
    // could point at another macro.
    macroList->setCurrentRow(-1);
  } catch (...) {
    core::passOn(QStringLiteral("Form19.addthelistMAC"));
  }
}

void MacroListWindow::editClickedMacro() {
  // No row is passed to the editor form; the selection stays in this list, where selectedMacroRow
  // can read it.
  core::handled(QStringLiteral("Form19.List1_Click"), [] { core::loadForm(QStringLiteral("Form20")); });
}

void MacroListWindow::taskItemClicked(const QString& key) {
  core::handled(
      QStringLiteral("Form19.vbalExplorerBarCtl11_ItemClick(itm)"), [&] { return core::Args{key}; },
      [&] {
        // A key that matches none of the three branches does nothing.
        if (key == u"DESIGN") {
          core::loadForm(QStringLiteral("Form18"));
        } else if (key == u"CONTROL") {
          // Exactly as the main window's own Control Panel item.
          if (character::MainWindow* w = character::mainWindow()) w->taskItemClicked(key);
          else character::MainWindow::openControlPanel();
        } else if (key == u"EXIT2MAIN") {
          close();
        }
      });
}

// The result is -1 both when no row is selected and when the form cannot be had.
int selectedMacroRow() {
  auto* list = core::formAs<MacroListWindow>(QStringLiteral("Form19"));
  return list ? list->macroList->selectedRow() : -1;
}

void refreshMacroList() {
  if (auto* list = core::formAs<MacroListWindow>(QStringLiteral("Form19"))) list->fillList();
}

}  // namespace automation
