// The web site editor.
#include "editors/WebSiteEditor.h"

namespace editors {

WebSiteEditor::WebSiteEditor(QWidget* parent) : RecordEditor(editorKind(commands::Section::WebSites), parent) {
  Text1 = findChild<QLineEdit*>(QStringLiteral("Text1"));
  Text2 = findChild<QLineEdit*>(QStringLiteral("Text2"));
  Text3 = findChild<QLineEdit*>(QStringLiteral("Text3"));
  vbalExplorerBarCtl10 = pane();
}

}  // namespace editors
