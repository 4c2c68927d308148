// The web site editor.
#include "editors/Form9.h"

namespace editors {

// Builds the editor from the WebSites table entry and keeps pointers to its boxes, found by object
// name.
Form9::Form9(QWidget* parent) : RecordEditor(editorKind(commands::Section::WebSites), parent) {
  Text1 = findChild<QLineEdit*>(QStringLiteral("Text1"));
  Text2 = findChild<QLineEdit*>(QStringLiteral("Text2"));
  Text3 = findChild<QLineEdit*>(QStringLiteral("Text3"));
  vbalExplorerBarCtl10 = pane();
}

}  // namespace editors
