#pragma once
// A toast request: a title and a short message that slide up at the bottom
// right of the screen, stay while the announced operation runs (HoldAlert,
// at least 2.2 seconds), slide down and close.
#include <QString>

namespace core {

class ToastWindow;

class Toast {
 public:
  QString sTitle;
  QString sMessage;
  bool Link = false;  // true: clicking the message opens sUrl
  QString sUrl;

  // Opens a new toast window for this request and returns at once.
  ToastWindow* MSN6() const;
};

}  // namespace core
