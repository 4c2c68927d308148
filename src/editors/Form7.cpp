// The program editor.
#include "editors/Form7.h"

#include "core/ErrorReport.h"
#include "panel/frmOptions.h"
#include "platform/Dialogs.h"
#include "platform/Service.h"

namespace editors {

// Builds the editor from the Programs table entry, looks up its boxes by object name and ties the
// added button to a file dialog that fills Text2.
Form7::Form7(QWidget* parent) : RecordEditor(editorKind(commands::Section::Programs), parent) {
  Text1 = findChild<QLineEdit*>(QStringLiteral("Text1"));
  Text2 = findChild<QLineEdit*>(QStringLiteral("Text2"));
  Text3 = findChild<QLineEdit*>(QStringLiteral("Text3"));
  Option1 = findChild<QRadioButton*>(QStringLiteral("Option1"));
  Command1 = static_cast<QPushButton*>(addBrowseButton(QStringLiteral("Command1"), QStringLiteral("Text2")));
  vbalExplorerBarCtl9 = pane();
  connect(Command1, &QPushButton::clicked, this, &Form7::Command1_Click);
}

void Form7::Command1_Click() {
  core::handled(QStringLiteral("Form7.Command1_Click"), [&] {
    panel::CommonDialog& dialog = panel::panelForm().CmDialog1;
    dialog.FileName = QStringLiteral("*.*");
    // The dialog starts in whatever folder InitDir holds at the moment; nothing here sets it.
    const QString chosen =
        platform::service<platform::Dialogs>().openFile(QStringLiteral("Open"), dialog.InitDir, QStringLiteral("*"));
    if (chosen.isEmpty()) return;  // cancelled: nothing changes
    dialog.FileName = chosen;
    // A path that differs from the old text fires textChanged, and that marks the record as
    // changed.
    Text2->setText(chosen);
    update();
  });
}

}  // namespace editors
