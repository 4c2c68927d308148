// The macro editor.
#include "editors/MacroEditor.h"

#include "character/MainWindow.h"
#include "commands/MacroScript.h"
#include "core/ErrorReport.h"
#include "core/EventGuard.h"
#include "core/FormRegistry.h"
#include "core/ErrorTrail.h"

namespace editors {

MacroEditor::MacroEditor(QWidget* parent) : RecordEditor(editorKind(commands::Section::Macros), parent) {
  Text1 = findChild<QLineEdit*>(QStringLiteral("Text1"));
  Text2 = findChild<QPlainTextEdit*>(QStringLiteral("Text2"));
  Text3 = findChild<QLineEdit*>(QStringLiteral("Text3"));
  Text1->setToolTip(QStringLiteral("Pick a name"));
  Text2->setToolTip(QStringLiteral("<--Click ? For Legion"));
  Text3->setToolTip(QStringLiteral("Enter what to say to launch this"));
  Picture2 = addHelpButton(QStringLiteral("Picture2"), QStringLiteral("Text2"), QStringLiteral("Click to view legion"));
  vbalExplorerBarCtl20 = pane();
  connect(Picture2, &QAbstractButton::clicked, this,
          core::guardedSlot(QStringLiteral("Form20.Picture2_Click"), this, &MacroEditor::Picture2_Click));
}

void MacroEditor::Picture2_Click() { core::loadForm(QStringLiteral("Form21")); }

void MacroEditor::TestRun() {
  if (Text2->toPlainText().isEmpty()) return;
  character::MainWindow* w = character::mainWindow();
  if (!w) core::raise(91, QStringLiteral("Object variable or With block variable not set"));
  commands::testmacro(*w, Text2->toPlainText());
}

}  // namespace editors
