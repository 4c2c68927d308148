// The macro editor.
#include "editors/MacroEditor.h"

#include "character/MainWindow.h"
#include "commands/MacroScript.h"
#include "core/ErrorReport.h"
#include "core/EventGuard.h"
#include "core/FormRegistry.h"
#include "core/ErrorTrail.h"

namespace editors {

// Builds the editor from the Macros table entry and puts a help button beside the script box. That
// button opens the form named Form21, while the pane's Test item reaches testRun through the
// base's item dispatch.
MacroEditor::MacroEditor(QWidget* parent) : RecordEditor(editorKind(commands::Section::Macros), parent) {
  macroNameBox = findChild<QLineEdit*>(QStringLiteral("Text1"));
  scriptCommandBox = findChild<QPlainTextEdit*>(QStringLiteral("Text2"));
  voiceCommandBox = findChild<QLineEdit*>(QStringLiteral("Text3"));
  macroNameBox->setToolTip(QStringLiteral("Pick a name"));
  scriptCommandBox->setToolTip(QStringLiteral("<--Click ? For Legion"));
  voiceCommandBox->setToolTip(QStringLiteral("Enter what to say to launch this"));
  quickReferenceButton =
      addHelpButton(QStringLiteral("Picture2"), QStringLiteral("Text2"), QStringLiteral("Click to view legion"));
  taskPane = pane();
  connect(quickReferenceButton, &QAbstractButton::clicked, this,
          core::guardedSlot(QStringLiteral("Form20.Picture2_Click"), this, &MacroEditor::showQuickReference));
}

void MacroEditor::showQuickReference() { core::loadForm(QStringLiteral("Form21")); }

void MacroEditor::testRun() {
  // An empty box ends the test quietly, before the main window is asked for; a script of blanks
  // goes on.
  if (scriptCommandBox->toPlainText().isEmpty()) return;
  character::MainWindow* w = character::mainWindow();
  // Without a main window the test ends in error 91, raised inside the core::handled call of
  // taskItemClicked.
  if (!w) core::raise(91, QStringLiteral("Object variable or With block variable not set"));
  commands::testmacro(*w, scriptCommandBox->toPlainText());
}

}  // namespace editors
