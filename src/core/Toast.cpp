#include "core/Toast.h"

#include "core/ToastWindow.h"

namespace core {

ToastWindow* Toast::MSN6() const {
  auto* w = new ToastWindow;
  w->lblTitle->setText(sTitle);
  w->lblAlert->setText(sMessage);
  if (Link) {
    w->lblAlert->setCursor(Qt::PointingHandCursor);
    w->lblURL->setText(sUrl);
    w->lblLink->setText(QStringLiteral("True"));
  }
  w->start();
  return w;
}

}  // namespace core
