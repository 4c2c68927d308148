// The web site editor.
#include "editors/WebSiteEditor.h"

namespace editors {

// Keeps direct pointers to the base window's boxes; findChild matches type as well as object name,
// and a mismatch gives null.
WebSiteEditor::WebSiteEditor(QWidget* parent) : RecordEditor(editorKind(commands::Section::WebSites), parent) {
  siteNameBox = findChild<QLineEdit*>(QStringLiteral("Text1"));
  siteAddressBox = findChild<QLineEdit*>(QStringLiteral("Text2"));
  voiceCommandBox = findChild<QLineEdit*>(QStringLiteral("Text3"));
  taskPane = pane();
}

}  // namespace editors
