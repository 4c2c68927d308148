// The program editor.
#include "editors/ProgramEditor.h"

#include "core/ErrorReport.h"
#include "panel/ControlPanel.h"
#include "platform/Dialogs.h"
#include "platform/Service.h"

namespace editors {

ProgramEditor::ProgramEditor(QWidget* parent) : RecordEditor(editorKind(commands::Section::Programs), parent) {
  Text1 = findChild<QLineEdit*>(QStringLiteral("Text1"));
  Text2 = findChild<QLineEdit*>(QStringLiteral("Text2"));
  Text3 = findChild<QLineEdit*>(QStringLiteral("Text3"));
  Option1 = findChild<QRadioButton*>(QStringLiteral("Option1"));
  Command1 = static_cast<QPushButton*>(addBrowseButton(QStringLiteral("Command1"), QStringLiteral("Text2")));
  vbalExplorerBarCtl9 = pane();
  connect(Command1, &QPushButton::clicked, this, &ProgramEditor::Command1_Click);
}

void ProgramEditor::Command1_Click() {
  core::handled(QStringLiteral("Form7.Command1_Click"), [&] {
    panel::CommonDialog& dialog = panel::panelForm().CmDialog1;
    dialog.FileName = QStringLiteral("*.*");
    const QString chosen =
        platform::service<platform::Dialogs>().openFile(QStringLiteral("Open"), dialog.InitDir, QStringLiteral("*"));
    if (chosen.isEmpty()) return;  // cancelled: nothing changes
    dialog.FileName = chosen;
    Text2->setText(chosen);
    update();
  });
}

}  // namespace editors
