#pragma once
// MacroEditor "Kelmora - Modify Existing Macro": changes, test-runs or deletes one
// stored macro (its name, script and voice phrase). Opened by a click on a
// macro in the macro list (MacroListWindow).
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QAbstractButton>

#include "editors/RecordEditor.h"

namespace editors {

class MacroEditor : public RecordEditor {
  Q_OBJECT
 public:
  explicit MacroEditor(QWidget* parent = nullptr);
  QLineEdit* Text1 = nullptr;       // "Macro Name:"
  QPlainTextEdit* Text2 = nullptr;  // "Script Command:"
  QLineEdit* Text3 = nullptr;       // "Voice Command:"
  QAbstractButton* Picture2 = nullptr;  // the quick reference (MacroReferenceWindow)
  platform::TaskPane* vbalExplorerBarCtl20 = nullptr;

  void Picture2_Click();

 protected:
  // "Test Run Macro": runs the script box as it stands (unsaved edits
  // included) on the main window; saves nothing.
  void TestRun() override;
};

}  // namespace editors
