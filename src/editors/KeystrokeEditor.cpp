// The keystroke editor.
#include "editors/KeystrokeEditor.h"

#include <QVBoxLayout>

#include "commands/RegistrationPlan.h"
#include "core/EventGuard.h"
#include "core/FormRegistry.h"
#include "panel/PanelSettings.h"

namespace editors {

KeystrokeEditor::KeystrokeEditor(QWidget* parent) : RecordEditor(editorKind(commands::Section::SendKeys), parent) {
  Text1 = findChild<QLineEdit*>(QStringLiteral("Text1"));
  Text3 = findChild<QLineEdit*>(QStringLiteral("Text3"));
  Text2 = findChild<QLineEdit*>(QStringLiteral("Text2"));
  Option1 = findChild<QRadioButton*>(QStringLiteral("Option1"));
  Option1->setAutoExclusive(false);
  Text1->setToolTip(QStringLiteral("Choose any name for this function."));
  Text3->setToolTip(QStringLiteral("Enter text or keys to send."));
  Text2->setToolTip(QStringLiteral("Choose voice command to launch."));
  Option1->setToolTip(QStringLiteral("Shows function on character right click menu."));
  Picture1 = addHelpButton(QStringLiteral("Picture1"), QStringLiteral("Text3"), QStringLiteral("Click here for help"));
  Frame1 = new QGroupBox(QStringLiteral("Keyboard Quick Reference  - "), this);
  Frame1->setObjectName(QStringLiteral("Frame1"));
  auto* inner = new QVBoxLayout(Frame1);
  Palette = new controls::KeyPalette(Text3, controls::KeyPalette::Layout::Editor, Frame1);
  inner->addWidget(Palette);
  addBelowBoxes(Frame1);
  vbalExplorerBarCtl8 = pane();
  connect(Picture1, &QAbstractButton::clicked, this,
          core::guardedSlot(QStringLiteral("Form8.Picture1_Click"), this, &KeystrokeEditor::Picture1_Click));
}

void KeystrokeEditor::Picture1_Click() { core::loadForm(QStringLiteral("Form23")); }

void KeystrokeEditor::afterLoad() {
  const QString stored =
      commands::CommandStore(panel::settingsPath()).read(commands::Section::SendKeys, QStringLiteral("Seeonmenu"), N());
  Option1->setChecked(commands::menuFlag(stored));
}

}  // namespace editors
