// The mouse script editor.
#include "editors/MouseScriptEditor.h"

#include "core/ErrorReport.h"
#include "core/FormRegistry.h"

namespace editors {

// Builds the editor from the MouseScripts table entry and looks up its boxes by object name; the
// added button picks a recording for the location box.
MouseScriptEditor::MouseScriptEditor(QWidget* parent) : RecordEditor(editorKind(commands::Section::MouseScripts), parent) {
  scriptNameBox = findChild<QLineEdit*>(QStringLiteral("Text1"));
  scriptLocationBox = findChild<QLineEdit*>(QStringLiteral("Text2"));
  voiceCommandBox = findChild<QLineEdit*>(QStringLiteral("Text3"));
  browseButton = static_cast<QPushButton*>(addBrowseButton(QStringLiteral("Command1"), QStringLiteral("Text2")));
  taskPane = pane();
  connect(browseButton, &QPushButton::clicked, this, &MouseScriptEditor::browseForRecording);
}

// load() calls this after filling the boxes, so the name is there; the caption does not follow
// later typing.
void MouseScriptEditor::afterLoad() { setWindowTitle(QStringLiteral("Voice Mouse Script - ") + scriptNameBox->text()); }

void MouseScriptEditor::browseForRecording() {
  core::handled(QStringLiteral("Form16.Command1_Click"), [&] {
    // "Text2" is the object name of scriptLocationBox; the chosen path lands there.
    browseScript(QStringLiteral("Text2"), QStringLiteral("*.mrf"), QStringLiteral("Mouse Recording Files (*.mrf)"));
  });
}

void MouseScriptEditor::design() { core::loadForm(QStringLiteral("Form15")); }

}  // namespace editors
