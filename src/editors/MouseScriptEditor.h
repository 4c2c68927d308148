#pragma once
// MouseScriptEditor "Voice Mouse Script": changes or deletes one mouse-script command
// (a voice phrase that replays a mouse recording file), and opens the mouse
// recorder to record a new script. Opened by a double click in the Control
// Panel's mouse script list.
#include <QLineEdit>
#include <QPushButton>

#include "editors/RecordEditor.h"

namespace editors {

class MouseScriptEditor : public RecordEditor {
  Q_OBJECT
 public:
  explicit MouseScriptEditor(QWidget* parent = nullptr);
  QLineEdit* Text1 = nullptr;  // "Edit Scrpit Name:"
  QLineEdit* Text2 = nullptr;  // "Edit Script Location:"
  QLineEdit* Text3 = nullptr;  // "Edit Voice Command:"
  QPushButton* Command1 = nullptr;  // "...": browse for a recording
  platform::TaskPane* vbalExplorerBarCtl3 = nullptr;

  // Browse in the program folder's "scripts" folder for a ".mrf" file; the
  // change flag is set even when the user cancels.
  void Command1_Click();

 protected:
  // "Record New Mouse Script": opens the mouse recorder (MouseRecorderWindow); this
  // window stays open with its record.
  void Design() override;
  // The caption names the script read at load.
  void afterLoad() override;
};

}  // namespace editors
