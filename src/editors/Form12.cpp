// The cartoon script editor.
#include "editors/Form12.h"

#include "character/Form1.h"
#include "character/HidingAction.h"
#include "core/AppState.h"
#include "core/ErrorReport.h"
#include "core/HuntERR31.h"
#include "panel/MainLink.h"
#include "panel/frmOptions.h"
#include "platform/Dialogs.h"
#include "platform/Launcher.h"
#include "platform/Service.h"
#include "platform/SystemInfo.h"

namespace editors {

Form12::Form12(QWidget* parent) : RecordEditor(editorKind(commands::Section::CartoonScripts), parent) {
  Text1 = findChild<QLineEdit*>(QStringLiteral("Text1"));
  Text2 = findChild<QLineEdit*>(QStringLiteral("Text2"));
  Text3 = findChild<QLineEdit*>(QStringLiteral("Text3"));
  Command1 = static_cast<QPushButton*>(addBrowseButton(QStringLiteral("Command1"), QStringLiteral("Text2")));
  vbalExplorerBarCtl4 = pane();
  connect(Command1, &QPushButton::clicked, this, &Form12::Command1_Click);
}

void Form12::afterLoad() { setWindowTitle(QStringLiteral("Cartoon Script - ") + Text1->text()); }

void Form12::Command1_Click() {
  core::handled(QStringLiteral("Form12.Command1_Click"), [&] {
    markChanged();
    panel::CommonDialog& dialog = panel::panelForm().CmDialog1;
    dialog.InitDir = platform::programFolder() + QStringLiteral("/scripts");
    dialog.FileName = QStringLiteral("*.ztk");
    const QString chosen = platform::service<platform::Dialogs>().openFile(
        QStringLiteral("Open"), dialog.InitDir, QStringLiteral("Cartoon Scripts (*.ztk)"));
    if (chosen.isEmpty()) return;  // cancelled: the location stays
    dialog.FileName = chosen;
    Text2->setText(chosen);
    update();
  });
}

void Form12::Design() {
  // The cartoon program starts first: the character hides and stops
  // listening only once it runs, and anything the steps changed is put back
  // when one of them fails.
  auto steps = [] {
    const platform::LaunchResult started = platform::service<platform::Launcher>().startProgram(
        platform::siblingProgram(QStringLiteral("Zantor.exe")), {});
    if (!started) core::raise(53, QStringLiteral("File not found: %1").arg(started.error));
    panel::MainLink& link = panel::mainLink();
    if (auto c = link.character()) {
      if (!c->visible()) c->show();
      c->speak(QStringLiteral("While you are making a cartoon script, I will be unable to process any voice "
                              "commands, when you are done making your cartoon simply close the zantora window then "
                              "press the ") +
               link.hotKey() + QStringLiteral(" key say ") + c->name() +
               QStringLiteral(" and I will return to do your bidding."));
      c->hide();
    }
    core::appState().ContinuousListening = false;
    link.setChatterTimer(false);
    link.setListenTimer(false);
  };
  if (character::Form1* w = character::mainWindow())
    character::runHidingAction(*w, QStringLiteral("Form12.vbalExplorerBarCtl4_ItemClick(itm)"),
                               QStringLiteral("The cartoon editor"), steps);
  else
    steps();
}

}  // namespace editors
