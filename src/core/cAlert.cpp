/*
 * Makes an alert window from the stored title, message and optional link, starts it and hands it
 * to the caller.
 */
#include "core/cAlert.h"

#include "core/frmAlert6.h"

namespace core {

frmAlert6* cAlert::MSN6() const {
  auto* w = new frmAlert6;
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
