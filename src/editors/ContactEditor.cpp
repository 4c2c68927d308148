// The contact editor.
#include "editors/ContactEditor.h"

namespace editors {

ContactEditor::ContactEditor(QWidget* parent) : RecordEditor(editorKind(commands::Section::DataBase), parent) {
  auto line = [this](const char* name) { return findChild<QLineEdit*>(QString::fromLatin1(name)); };
  text15 = line("text15");
  DBAdd1 = line("DBAdd1");
  DBAdd2 = line("DBAdd2");
  DBCity = line("DBCity");
  Text22 = line("Text22");
  DBPost = line("DBPost");
  text14 = line("text14");
  DBEMail = line("DBEMail");
  Text16 = line("Text16");
  vbalExplorerBarCtl8 = pane();
}

}  // namespace editors
