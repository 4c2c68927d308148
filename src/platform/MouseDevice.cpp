#include "platform/MouseDevice.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <set>

namespace platform {

void clickButton(MouseDevice& mouse, MouseDevice::Button b) {
  mouse.press(b);
  try {
    mouse.release(b);
  } catch (...) {
    mouse.releaseAll();
    throw;
  }
}

namespace {

unsigned int xButton(MouseDevice::Button b) {
  switch (b) {
    case MouseDevice::Button::Left: return 1;
    case MouseDevice::Button::Middle: return 2;
    case MouseDevice::Button::Right: return 3;
  }
  return 1;
}

class XTestMouseDevice final : public MouseDevice {
 public:
  ~XTestMouseDevice() override {
    if (dpy_) {
      releaseHeld();
      XCloseDisplay(dpy_);
    }
  }

  void press(Button b) override {
    Display* d = display();
    XTestFakeButtonEvent(d, xButton(b), True, CurrentTime);
    held_.insert(xButton(b));
    XSync(d, False);
  }
  void release(Button b) override {
    Display* d = display();
    XTestFakeButtonEvent(d, xButton(b), False, CurrentTime);
    held_.erase(xButton(b));
    XSync(d, False);
  }
  QPoint position() override {
    Display* d = display();
    Window root = DefaultRootWindow(d), rootReturn = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    XQueryPointer(d, root, &rootReturn, &child, &rx, &ry, &wx, &wy, &mask);
    return {rx, ry};
  }
  void moveTo(const QPoint& p) override {
    Display* d = display();
    XTestFakeMotionEvent(d, -1, p.x(), p.y(), CurrentTime);
    XSync(d, False);
  }
  void releaseAll() override {
    if (dpy_) releaseHeld();
  }

 private:
  Display* display() {
    if (!dpy_) {
      dpy_ = XOpenDisplay(nullptr);
      if (!dpy_) throw MouseDeviceError("No X display can be reached for mouse events");
      int ev = 0, er = 0, major = 0, minor = 0;
      if (!XTestQueryExtension(dpy_, &ev, &er, &major, &minor)) {
        XCloseDisplay(dpy_);
        dpy_ = nullptr;
        throw MouseDeviceError("The X server has no XTest extension");
      }
    }
    return dpy_;
  }
  void releaseHeld() {
    for (unsigned int b : held_) XTestFakeButtonEvent(dpy_, b, False, CurrentTime);
    held_.clear();
    XSync(dpy_, False);
  }

  Display* dpy_ = nullptr;
  std::set<unsigned int> held_;
};

}  // namespace

std::shared_ptr<MouseDevice> MouseDevice::createReal() { return std::make_shared<XTestMouseDevice>(); }

}  // namespace platform
