// The spoken-reply editor.
#include "editors/Form11.h"

namespace editors {

// Builds the editor from the Retorio table entry, then looks up the finished boxes by object name.
Form11::Form11(QWidget* parent) : RecordEditor(editorKind(commands::Section::Retorio), parent) {
  Text1 = findChild<QLineEdit*>(QStringLiteral("Text1"));
  Text2 = findChild<QPlainTextEdit*>(QStringLiteral("Text2"));
  vbalExplorerBarCtl7 = pane();
}

}  // namespace editors
