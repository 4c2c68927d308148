// The keystroke editor.
#include "editors/KeystrokeEditor.h"

#include <QVBoxLayout>

#include "commands/RegistrationPlan.h"
#include "core/EventGuard.h"
#include "core/FormRegistry.h"
#include "panel/PanelSettings.h"

namespace editors {

// Builds the editor from the SendKeys table entry and adds a help button and a key palette. The
// palette is given the keys box, so the boxes must be looked up first. The menu option is filled
// apart from the text boxes, in afterLoad.
KeystrokeEditor::KeystrokeEditor(QWidget* parent) : RecordEditor(editorKind(commands::Section::SendKeys), parent) {
  keyNameBox = findChild<QLineEdit*>(QStringLiteral("Text1"));
  sendKeysBox = findChild<QLineEdit*>(QStringLiteral("Text3"));
  voiceCommandBox = findChild<QLineEdit*>(QStringLiteral("Text2"));
  onMenuOption = findChild<QRadioButton*>(QStringLiteral("Option1"));
  // An auto-exclusive radio button cannot be unchecked by clicking it. With exclusivity off a
  // second click clears it, so a stored "True" can go back to "False".
  onMenuOption->setAutoExclusive(false);
  keyNameBox->setToolTip(QStringLiteral("Choose any name for this function."));
  sendKeysBox->setToolTip(QStringLiteral("Enter text or keys to send."));
  voiceCommandBox->setToolTip(QStringLiteral("Choose voice command to launch."));
  onMenuOption->setToolTip(QStringLiteral("Shows function on character right click menu."));
  helpButton =
      addHelpButton(QStringLiteral("Picture1"), QStringLiteral("Text3"), QStringLiteral("Click here for help"));
  quickReferenceFrame = new QGroupBox(QStringLiteral("Keyboard Quick Reference  - "), this);
  quickReferenceFrame->setObjectName(QStringLiteral("Frame1"));
  auto* inner = new QVBoxLayout(quickReferenceFrame);
  keyPalette = new controls::KeyPalette(sendKeysBox, controls::KeyPalette::Layout::Editor, quickReferenceFrame);
  inner->addWidget(keyPalette);
  addBelowBoxes(quickReferenceFrame);
  taskPane = pane();
  connect(helpButton, &QAbstractButton::clicked, this,
          core::guardedSlot(QStringLiteral("Form8.Picture1_Click"), this, &KeystrokeEditor::showKeySendingHelp));
}

void KeystrokeEditor::showKeySendingHelp() { core::loadForm(QStringLiteral("Form23")); }

void KeystrokeEditor::afterLoad() {
  // load() skips option buttons, so the flag is read here by its field name.
  const QString stored = commands::CommandStore(panel::settingsPath())
                             .read(commands::Section::SendKeys, QStringLiteral("Seeonmenu"), record());
  // load() has already cleared the change flag. setChecked emits toggled but not clicked, the
  // signal the base listens to, so this does not count as an edit.
  onMenuOption->setChecked(commands::menuFlag(stored));
}

}  // namespace editors
