#pragma once
// Form23 "Command Keysending Explained": how a keystroke command's keys are
// written, opened from the keystroke editor's help button; closed by its
// close box.
#include <QWidget>

namespace editors {

class Form23 : public QWidget {
  Q_OBJECT
 public:
  explicit Form23(QWidget* parent = nullptr);
};

}  // namespace editors
