// The cartoon script editor.
#include "editors/CartoonScriptEditor.h"

#include "core/ErrorReport.h"
#include "core/ErrorTrail.h"
#include "panel/CartoonEditorLaunch.h"
#include "panel/ControlPanel.h"
#include "platform/Dialogs.h"
#include "platform/Service.h"
#include "platform/SystemInfo.h"

namespace editors {

CartoonScriptEditor::CartoonScriptEditor(QWidget* parent) : RecordEditor(editorKind(commands::Section::CartoonScripts), parent) {
  Text1 = findChild<QLineEdit*>(QStringLiteral("Text1"));
  Text2 = findChild<QLineEdit*>(QStringLiteral("Text2"));
  Text3 = findChild<QLineEdit*>(QStringLiteral("Text3"));
  Command1 = static_cast<QPushButton*>(addBrowseButton(QStringLiteral("Command1"), QStringLiteral("Text2")));
  vbalExplorerBarCtl4 = pane();
  connect(Command1, &QPushButton::clicked, this, &CartoonScriptEditor::Command1_Click);
}

void CartoonScriptEditor::afterLoad() { setWindowTitle(QStringLiteral("Cartoon Script - ") + Text1->text()); }

void CartoonScriptEditor::Command1_Click() {
  core::handled(QStringLiteral("Form12.Command1_Click"), [&] {
    browseScript(QStringLiteral("Text2"), QStringLiteral("*.ztk"), QStringLiteral("Cartoon Scripts (*.ztk)"));
  });
}

void CartoonScriptEditor::Design() { panel::startCartoonEditor(QStringLiteral("Form12.Design")); }

}  // namespace editors
