#pragma once
// A toast request: a title and a short message that slide up at the bottom
// right of the screen, stay while the announced operation runs (HoldAlert,
// at least 2.2 seconds), slide down and close.
#include <QString>

namespace core {

class ToastWindow;

class Toast {
 public:
  QString title;
  QString message;
  bool isLink = false;  // true: clicking the message opens url
  QString url;

  // Opens a new toast window for this request and returns at once.
  ToastWindow* show() const;
};

}  // namespace core
