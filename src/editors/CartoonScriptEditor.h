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
  QLineEdit* Text1 = nullptr;  // "Edit Script Name:"
  QLineEdit* Text2 = nullptr;  // "Edit Script Location:"
  QLineEdit* Text3 = nullptr;  // "Edit Voice Command:"
  QPushButton* Command1 = nullptr;  // "...": browse for a script
  platform::TaskPane* vbalExplorerBarCtl4 = nullptr;

  // Browse in the program folder's "scripts" folder for a ".ztk" file.
  void Command1_Click();

 protected:
  // "Design New Cartoon Script": starts Zantor; only once it runs does the
  // character say that it cannot listen meanwhile, hide, and stop listening
  // (through character::runHidingAction, which puts everything back and tells
  // the user when a step fails).
  void Design() override;
  // The caption names the script read at load.
  void afterLoad() override;
};

}  // namespace editors
