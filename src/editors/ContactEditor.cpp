// The contact editor.
#include "editors/ContactEditor.h"

namespace editors {

// The names must match the box names of the contacts row in EditorKinds.cpp, capitals included
// ("text15" but "Text16"); findChild gives null for a name it cannot find.
ContactEditor::ContactEditor(QWidget* parent) : RecordEditor(editorKind(commands::Section::DataBase), parent) {
  auto line = [this](const char* name) { return findChild<QLineEdit*>(QString::fromLatin1(name)); };
  nameBox = line("text15");
  address1Box = line("DBAdd1");
  address2Box = line("DBAdd2");
  cityBox = line("DBCity");
  stateBox = line("Text22");
  postalCodeBox = line("DBPost");
  phoneBox = line("text14");
  emailBox = line("DBEMail");
  voiceCommandBox = line("Text16");
  taskPane = pane();
}

}  // namespace editors
