#pragma once
// KeystrokeEditor "Modify Command Mode - Key Stroke": changes or deletes one keystroke
// command (a name, the keys sent to the active window, a voice phrase and
// whether it is listed on the character's menu). The key palette appends
// key names to the keys box; the help button explains the notation (KeySendingHelpWindow).
// Opened by a double click in the Control Panel's keystroke list.
#include <QAbstractButton>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>

#include "controls/KeyPalette.h"
#include "editors/RecordEditor.h"

namespace editors {

class KeystrokeEditor : public RecordEditor {
  Q_OBJECT
 public:
  explicit KeystrokeEditor(QWidget* parent = nullptr);
  QLineEdit* Text1 = nullptr;       // "Key Name:"
  QLineEdit* Text3 = nullptr;       // "Send Keys:"
  QLineEdit* Text2 = nullptr;       // "Voice Command:"
  QRadioButton* Option1 = nullptr;  // "Listed on Agent Right Click Menu."
  QAbstractButton* Picture1 = nullptr;  // help: KeySendingHelpWindow
  QGroupBox* Frame1 = nullptr;          // "Keyboard Quick Reference  - "
  controls::KeyPalette* Palette = nullptr;
  platform::TaskPane* vbalExplorerBarCtl8 = nullptr;

  void Picture1_Click();

 protected:
  // The menu option shows what the record holds, and a click takes it off
  // again.
  void afterLoad() override;
};

}  // namespace editors
