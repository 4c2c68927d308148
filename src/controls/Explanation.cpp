// The dark explanation panel of the key-string help windows.
#include "controls/Explanation.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace controls {

// The window must not have a layout yet, since a widget takes only one. Frame and label are
// children of the window and go with it.
QLabel* fillWithExplanation(QWidget* window, const QString& labelName, const QString& text) {
  auto* outer = new QVBoxLayout(window);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* frame = new QFrame(window);
  frame->setObjectName(QStringLiteral("Frame1"));
  // The selector matches the object name set above, so renaming the frame would lose the
  // background.
  frame->setStyleSheet(QStringLiteral("#Frame1 { background: #404040; }"));
  outer->addWidget(frame);
  auto* inner = new QVBoxLayout(frame);
  auto* label = new QLabel(text, frame);
  label->setObjectName(labelName);
  label->setWordWrap(true);
  label->setStyleSheet(QStringLiteral("color: #e0e0e0; font-weight: bold"));
  inner->addWidget(label);
  return label;
}

}  // namespace controls
