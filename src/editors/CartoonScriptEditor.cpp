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

// The base class is built first from the cartoon row of the kinds table; the boxes are then found
// by the object names in that row. A name changed on one side only leaves a null pointer here.
CartoonScriptEditor::CartoonScriptEditor(QWidget* parent) : RecordEditor(editorKind(commands::Section::CartoonScripts), parent) {
  scriptNameBox = findChild<QLineEdit*>(QStringLiteral("Text1"));
  scriptLocationBox = findChild<QLineEdit*>(QStringLiteral("Text2"));
  voiceCommandBox = findChild<QLineEdit*>(QStringLiteral("Text3"));
  browseButton = static_cast<QPushButton*>(addBrowseButton(QStringLiteral("Command1"), QStringLiteral("Text2")));
  taskPane = pane();
  connect(browseButton, &QPushButton::clicked, this, &CartoonScriptEditor::browseForScript);
}

// Runs after the record is read because the caption takes its text from the name box; before that
// the box would not hold the stored name.
void CartoonScriptEditor::afterLoad() { setWindowTitle(QStringLiteral("Cartoon Script - ") + scriptNameBox->text()); }

void CartoonScriptEditor::browseForScript() {
  core::handled(QStringLiteral("Form12.Command1_Click"), [&] {
    browseScript(QStringLiteral("Text2"), QStringLiteral("*.ztk"), QStringLiteral("Cartoon Scripts (*.ztk)"));
  });
}

void CartoonScriptEditor::design() { panel::startCartoonEditor(QStringLiteral("Form12.Design")); }

}  // namespace editors
