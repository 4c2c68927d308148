// The spoken-reply editor.
#include "editors/ReplyEditor.h"

namespace editors {

// Looks its boxes up by object name after the base constructor; a differing name or type gives
// null.
ReplyEditor::ReplyEditor(QWidget* parent) : RecordEditor(editorKind(commands::Section::Retorio), parent) {
  heardPhraseBox = findChild<QLineEdit*>(QStringLiteral("Text1"));
  replyBox = findChild<QPlainTextEdit*>(QStringLiteral("Text2"));
  taskPane = pane();
}

}  // namespace editors
