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
  QLineEdit* macroNameBox = nullptr;      // "Macro Name:" (object name "Text1")
  QPlainTextEdit* scriptCommandBox = nullptr;  // "Script Command:" ("Text2")
  QLineEdit* voiceCommandBox = nullptr;   // "Voice Command:" ("Text3")
  QAbstractButton* quickReferenceButton = nullptr;  // the quick reference (MacroReferenceWindow) ("Picture2")
  platform::TaskPane* taskPane = nullptr;  // "vbalExplorerBarCtl20"

  void showQuickReference();

 protected:
  // "Test Run Macro": runs the script box as it stands (unsaved edits
  // included) on the main window; saves nothing.
  void testRun() override;
};

}  // namespace editors
