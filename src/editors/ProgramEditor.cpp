// The program editor.
#include "editors/ProgramEditor.h"

#include "core/ErrorReport.h"
#include "panel/ControlPanel.h"
#include "platform/Dialogs.h"
#include "platform/Service.h"

namespace editors {

// Builds the editor from the Programs table entry, looks up its boxes by object name and ties the
// added button to a file dialog that fills the command line.
ProgramEditor::ProgramEditor(QWidget* parent) : RecordEditor(editorKind(commands::Section::Programs), parent) {
  programNameBox = findChild<QLineEdit*>(QStringLiteral("Text1"));
  commandLineBox = findChild<QLineEdit*>(QStringLiteral("Text2"));
  voiceCommandBox = findChild<QLineEdit*>(QStringLiteral("Text3"));
  onMenuOption = findChild<QRadioButton*>(QStringLiteral("Option1"));
  browseButton = static_cast<QPushButton*>(addBrowseButton(QStringLiteral("Command1"), QStringLiteral("Text2")));
  taskPane = pane();
  connect(browseButton, &QPushButton::clicked, this, &ProgramEditor::browseForProgram);
}

void ProgramEditor::browseForProgram() {
  core::handled(QStringLiteral("Form7.Command1_Click"), [&] {
    // The Control Panel's dialog object is shared: browseScript points its InitDir at the scripts
    // folder, and this dialog then starts there too.
    panel::CommonDialog& dialog = panel::panelForm().fileDialog;
    dialog.FileName = QStringLiteral("*.*");
    const QString chosen =
        platform::service<platform::Dialogs>().openFile(QStringLiteral("Open"), dialog.InitDir, QStringLiteral("*"));
    if (chosen.isEmpty()) return;  // cancelled: nothing changes
    dialog.FileName = chosen;
    // The path goes in unquoted; quoting waits for normaliseBoxes. A new text also marks the
    // record as changed.
    commandLineBox->setText(chosen);
    update();
  });
}

}  // namespace editors
