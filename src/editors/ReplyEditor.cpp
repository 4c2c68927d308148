// The spoken-reply editor.
#include "editors/ReplyEditor.h"

namespace editors {

ReplyEditor::ReplyEditor(QWidget* parent) : RecordEditor(editorKind(commands::Section::Retorio), parent) {
  Text1 = findChild<QLineEdit*>(QStringLiteral("Text1"));
  Text2 = findChild<QPlainTextEdit*>(QStringLiteral("Text2"));
  vbalExplorerBarCtl7 = pane();
}

}  // namespace editors
