#pragma once
// CartoonScriptEditor "Cartoon Script Properties": changes or deletes one cartoon-script
// command (a voice phrase that plays a cartoon script file), and starts the
// cartoon program Zantor to design a new script.
#include <QLineEdit>
#include <QPushButton>

#include "editors/RecordEditor.h"

namespace editors {

class CartoonScriptEditor : public RecordEditor {
  Q_OBJECT
 public:
  explicit CartoonScriptEditor(QWidget* parent = nullptr);
  QLineEdit* scriptNameBox = nullptr;  // "Edit Script Name:" (object name "Text1")
  QLineEdit* scriptLocationBox = nullptr;  // "Edit Script Location:" ("Text2")
  QLineEdit* voiceCommandBox = nullptr;  // "Edit Voice Command:" ("Text3")
  QPushButton* browseButton = nullptr;  // "...": browse for a script ("Command1")
  platform::TaskPane* taskPane = nullptr;  // "vbalExplorerBarCtl4"

  // Browse in the program folder's "scripts" folder for a ".ztk" file.
  void browseForScript();

 protected:
  // "Design New Cartoon Script": starts Zantor; only once it runs does the
  // character say that it cannot listen meanwhile, hide, and stop listening
  // (through character::runHidingAction, which puts everything back and tells
  // the user when a step fails).
  void design() override;
  // The caption names the script read at load.
  void afterLoad() override;
};

}  // namespace editors
