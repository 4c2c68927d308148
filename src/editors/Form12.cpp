// The cartoon script editor.
#include "editors/Form12.h"

#include "core/ErrorReport.h"
#include "core/HuntERR31.h"
#include "panel/CartoonEditorLaunch.h"
#include "panel/frmOptions.h"
#include "platform/Dialogs.h"
#include "platform/Service.h"
#include "platform/SystemInfo.h"

namespace editors {

// Builds the editor from the CartoonScripts table entry and looks up its boxes by object name; the
// added button picks a script file for Text2.
Form12::Form12(QWidget* parent) : RecordEditor(editorKind(commands::Section::CartoonScripts), parent) {
  Text1 = findChild<QLineEdit*>(QStringLiteral("Text1"));
  Text2 = findChild<QLineEdit*>(QStringLiteral("Text2"));
  Text3 = findChild<QLineEdit*>(QStringLiteral("Text3"));
  Command1 = static_cast<QPushButton*>(addBrowseButton(QStringLiteral("Command1"), QStringLiteral("Text2")));
  vbalExplorerBarCtl4 = pane();
  connect(Command1, &QPushButton::clicked, this, &Form12::Command1_Click);
}

// The caption takes the stored text of Text1, because load() has filled the boxes by then; later
// typing leaves it alone.
void Form12::afterLoad() { setWindowTitle(QStringLiteral("Cartoon Script - ") + Text1->text()); }

void Form12::Command1_Click() {
  core::handled(QStringLiteral("Form12.Command1_Click"), [&] {
    // browseScript marks the editor as changed before the dialog opens, so even a cancel counts.
    browseScript(QStringLiteral("Text2"), QStringLiteral("*.ztk"), QStringLiteral("Cartoon Scripts (*.ztk)"));
  });
}

void Form12::Design() { panel::startCartoonEditor(QStringLiteral("Form12.Design")); }

}  // namespace editors
