// The mouse script editor.
#include "editors/MouseScriptEditor.h"

#include "core/ErrorReport.h"
#include "core/FormRegistry.h"

namespace editors {

MouseScriptEditor::MouseScriptEditor(QWidget* parent) : RecordEditor(editorKind(commands::Section::MouseScripts), parent) {
  Text1 = findChild<QLineEdit*>(QStringLiteral("Text1"));
  Text2 = findChild<QLineEdit*>(QStringLiteral("Text2"));
  Text3 = findChild<QLineEdit*>(QStringLiteral("Text3"));
  Command1 = static_cast<QPushButton*>(addBrowseButton(QStringLiteral("Command1"), QStringLiteral("Text2")));
  vbalExplorerBarCtl3 = pane();
  connect(Command1, &QPushButton::clicked, this, &MouseScriptEditor::Command1_Click);
}

void MouseScriptEditor::afterLoad() { setWindowTitle(QStringLiteral("Voice Mouse Script - ") + Text1->text()); }

void MouseScriptEditor::Command1_Click() {
  core::handled(QStringLiteral("Form16.Command1_Click"), [&] {
    browseScript(QStringLiteral("Text2"), QStringLiteral("*.mrf"), QStringLiteral("Mouse Recording Files (*.mrf)"));
  });
}

void MouseScriptEditor::Design() { core::loadForm(QStringLiteral("Form15")); }

}  // namespace editors
