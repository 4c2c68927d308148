// The keyboard and pointer grab of the lock window, on X11.
#include "platform/InputGrab.h"

#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <X11/Xlib.h>

namespace platform {

namespace {

class X11InputGrab final : public InputGrab {
 public:
  bool grab(QWidget* window) override {
    release();
    error_.clear();
    Display* dpy = display();
    if (!dpy) {
      error_ = QStringLiteral("The desktop is not an X11 desktop");
      return false;
    }
    if (!window || !window->isVisible()) {
      error_ = QStringLiteral("The window is not shown");
      return false;
    }
    const Window w = static_cast<Window>(window->winId());
    const int keyboard = XGrabKeyboard(dpy, w, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (keyboard != GrabSuccess) {
      error_ = QStringLiteral("Another program holds the keyboard");
      XSync(dpy, False);
      return false;
    }
    const unsigned mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
    const int pointer = XGrabPointer(dpy, w, False, mask, GrabModeAsync, GrabModeAsync, w, None, CurrentTime);
    if (pointer != GrabSuccess) {
      XUngrabKeyboard(dpy, CurrentTime);
      XSync(dpy, False);
      error_ = QStringLiteral("Another program holds the mouse pointer");
      return false;
    }
    XSync(dpy, False);
    grabbed_ = true;
    return true;
  }

  void release() override {
    if (!grabbed_) return;
    grabbed_ = false;
    if (Display* dpy = display()) {
      XUngrabPointer(dpy, CurrentTime);
      XUngrabKeyboard(dpy, CurrentTime);
      XSync(dpy, False);
    }
  }

  bool grabbed() const override { return grabbed_; }
  QString errorText() const override { return error_; }

  ~X11InputGrab() override { release(); }

 private:
  static Display* display() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
  }

  bool grabbed_ = false;
  QString error_;
};

}  // namespace

std::shared_ptr<InputGrab> InputGrab::createReal() { return std::make_shared<X11InputGrab>(); }

bool RecordingInputGrab::grab(QWidget*) {
  ++grabs;
  grabbed_ = !failing;
  return grabbed_;
}

void RecordingInputGrab::release() {
  if (grabbed_) ++releases;
  grabbed_ = false;
}

}  // namespace platform
