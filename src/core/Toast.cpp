/*
 * Copies a toast request into a new ToastWindow and starts it; the window deletes itself on
 * closing, so callers must not keep the pointer.
 */
#include "core/Toast.h"

#include "core/ToastWindow.h"

namespace core {

ToastWindow* Toast::show() const {
  auto* w = new ToastWindow;
  w->titleLabel->setText(title);
  w->messageLabel->setText(message);
  if (isLink) {
    w->messageLabel->setCursor(Qt::PointingHandCursor);
    w->addressLabel->setText(url);
    w->isLinkLabel->setText(QStringLiteral("True"));
  }
  w->start();
  return w;
}

}  // namespace core
