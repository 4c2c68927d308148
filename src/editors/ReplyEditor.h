#pragma once
// ReplyEditor "You Say Then I Say Command": changes or deletes one spoken reply,
// the phrase the user says and the text the character answers. The answer
// may be typed over several lines; it is stored, and spoken, as one line.
// Its other fields (menu, animation, volume, pitch, speed) stay as stored.
#include <QLineEdit>
#include <QPlainTextEdit>

#include "editors/RecordEditor.h"

namespace editors {

class ReplyEditor : public RecordEditor {
  Q_OBJECT
 public:
  explicit ReplyEditor(QWidget* parent = nullptr);
  QLineEdit* heardPhraseBox = nullptr;  // "If You Say :" (object name "Text1")
  QPlainTextEdit* replyBox = nullptr;   // "Then I Say:" ("Text2")
  platform::TaskPane* taskPane = nullptr;  // "vbalExplorerBarCtl7"
};

}  // namespace editors
