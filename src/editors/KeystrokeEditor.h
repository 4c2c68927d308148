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
  QLineEdit* keyNameBox = nullptr;       // "Key Name:" (object name "Text1")
  QLineEdit* sendKeysBox = nullptr;      // "Send Keys:" ("Text3")
  QLineEdit* voiceCommandBox = nullptr;  // "Voice Command:" ("Text2")
  QRadioButton* onMenuOption = nullptr;  // "Listed on Agent Right Click Menu." ("Option1")
  QAbstractButton* helpButton = nullptr;  // help: KeySendingHelpWindow ("Picture1")
  QGroupBox* quickReferenceFrame = nullptr;  // "Keyboard Quick Reference  - " ("Frame1")
  controls::KeyPalette* keyPalette = nullptr;
  platform::TaskPane* taskPane = nullptr;  // "vbalExplorerBarCtl8"

  void showKeySendingHelp();

 protected:
  // The menu option shows what the record holds, and a click takes it off
  // again.
  void afterLoad() override;
};

}  // namespace editors
