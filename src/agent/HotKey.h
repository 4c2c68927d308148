#pragma once
// The push-to-talk key: grabbed on the X11 root window, so that it is seen
// whichever window has the focus. Pressing it emits pressed(), letting go
// released() (the key's auto-repeat is not reported).
//
// Without an X display (the offscreen platform, no $DISPLAY) it grabs
// nothing and emits nothing; name() still gives the key's name.
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace agent {

class HotKey : public QObject {
  Q_OBJECT
 public:
  static constexpr unsigned long kScrollLock = 0xff14;  // XK_Scroll_Lock

  // `display`: the X display to grab on; "" means the program's own display
  // when it runs on X11 (and none otherwise).
  explicit HotKey(QObject* parent = nullptr, unsigned long keysym = kScrollLock,
                  const QString& display = QString());
  ~HotKey() override;

  // The key's name as text, e.g. "Scroll Lock".
  QString name() const;
  // Whether the key is grabbed.
  bool isActive() const { return grabbed_; }
  bool isDown() const { return down_; }
  // Why the key could not be grabbed ("" when it was, or when there is no
  // display to grab on).
  QString errorText() const { return error_; }

 signals:
  void pressed();
  void released();

 private:
  void readEvents();
  void ungrab();

  unsigned long keysym_;
  void* display_ = nullptr;  // Display*
  int keycode_ = 0;
  bool grabbed_ = false;
  bool down_ = false;
  QString error_;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace agent
