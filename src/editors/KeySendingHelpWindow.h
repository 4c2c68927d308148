#pragma once
// KeySendingHelpWindow "Command Keysending Explained": how a keystroke command's keys are
// written, opened from the keystroke editor's help button; closed by its
// close box.
#include <QWidget>

namespace editors {

class KeySendingHelpWindow : public QWidget {
  Q_OBJECT
 public:
  explicit KeySendingHelpWindow(QWidget* parent = nullptr);
};

}  // namespace editors
