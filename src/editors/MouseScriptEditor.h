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
  QLineEdit* scriptNameBox = nullptr;  // "Edit Scrpit Name:" (object name "Text1")
  QLineEdit* scriptLocationBox = nullptr;  // "Edit Script Location:" ("Text2")
  QLineEdit* voiceCommandBox = nullptr;  // "Edit Voice Command:" ("Text3")
  QPushButton* browseButton = nullptr;  // "...": browse for a recording ("Command1")
  platform::TaskPane* taskPane = nullptr;  // "vbalExplorerBarCtl3"

  // Browse in the program folder's "scripts" folder for a ".mrf" file; the
  // change flag is set even when the user cancels.
  void browseForRecording();

 protected:
  // "Record New Mouse Script": opens the mouse recorder (MouseRecorderWindow); this
  // window stays open with its record.
  void design() override;
  // The caption names the script read at load.
  void afterLoad() override;
};

}  // namespace editors
