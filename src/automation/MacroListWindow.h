#pragma once
// MacroListWindow "Kelmora Advanced Macros": the list of the stored macro commands by
// name. A click on a macro opens the macro editor (MacroEditor) on it; the task
// pane designs a new macro (MacroDesigner), opens the Control Panel or closes the
// list. Opened by the voice command "advmac" and the main window's MERGE
// item.
#include <QGroupBox>
#include <QLabel>
#include <QWidget>

#include "automation/ClickList.h"

namespace platform {
class TaskPane;
}

namespace automation {

class MacroListWindow : public QWidget {
  Q_OBJECT
 public:
  explicit MacroListWindow(QWidget* parent = nullptr);

  // The controls; the object names (which language files use) in quotes.
  platform::TaskPane* taskPane = nullptr;  // "vbalExplorerBarCtl11"
  QGroupBox* macrosFrame = nullptr;        // "Frame1", " Defined Voice Macros "
  QLabel* hintLabel = nullptr;             // "Label1"
  ClickList* macroList = nullptr;          // "List1", row i: MACRONAME(i + 1)

  // The window's load: the task pane, then the list.
  void load();
  // Refills the list from the store (no row selected afterwards). Errors go
  // to the caller.
  void fillList();
  // A click on a macro opens the macro editor on it.
  void editClickedMacro();
  // The task pane's items: design a macro, the Control Panel, close.
  void taskItemClicked(const QString& key);

 private:
  void buildTaskPane();
};

// The macro list's selected row (loads the list hidden when it is not
// loaded), -1 for none.
int selectedMacroRow();
// fillList on the macro list, loaded hidden when it is not loaded.
void refreshMacroList();

}  // namespace automation
