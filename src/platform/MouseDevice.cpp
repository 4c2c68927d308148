/*
 * Injects mouse buttons and motion through XTest and reads the pointer back, all over one X
 * connection that is opened on first use and kept until destruction. Injected presses are
 * remembered by X button number until released, so that releaseAll and the destructor can undo
 * what is left. Sampling joins two sources: the button state at the moment of the query, and flags
 * set from raw press events queued since the last sample. beginSampling must come first, since it
 * asks for those events and clears old presses.
 */
#include "platform/MouseDevice.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

#include <set>

namespace platform {

void clickButton(MouseDevice& mouse, MouseDevice::Button b) {
  // Outside the try: when the press itself throws, there is no click to finish.
  mouse.press(b);
  try {
    mouse.release(b);
  } catch (...) {
    mouse.releaseAll();
    throw;
  }
}

namespace {

// X numbers the buttons left 1, middle 2, right 3, which is not the order of the enum.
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
    // Screen -1 means the screen the pointer is on now.
    XTestFakeMotionEvent(d, -1, p.x(), p.y(), CurrentTime);
    XSync(d, False);
  }
  void releaseAll() override {
    if (dpy_) releaseHeld();
  }

  void beginSampling() override {
    Display* d = display();
    if (!watching_) watchButtons(d);
    // Queued presses are taken in before the flags are cleared; the other way round, an old click
    // would show up in the first sample.
    drain(d);
    seenLeft_ = seenRight_ = false;
  }
  PointerState sample() override {
    Display* d = display();
    drain(d);
    Window root = DefaultRootWindow(d), rootReturn = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    XQueryPointer(d, root, &rootReturn, &child, &rx, &ry, &wx, &wy, &mask);
    // A left click that began and ended between two samples leaves Button1Mask clear but seenLeft_
    // set, so left is still true.
    PointerState s{{rx, ry}, (mask & Button1Mask) != 0 || seenLeft_, (mask & Button3Mask) != 0 || seenRight_};
    seenLeft_ = seenRight_ = false;
    return s;
  }

 private:
  // Raw button presses of every device, on the root window: they arrive
  // whichever window is under the pointer and whoever grabs the pointer.
  // Without XInput2 only the buttons down at each sample are seen.
  void watchButtons(Display* d) {
    int opcode = 0, event = 0, error = 0;
    if (!XQueryExtension(d, "XInputExtension", &opcode, &event, &error)) return;
    int major = 2, minor = 2;
    if (XIQueryVersion(d, &major, &minor) != Success) return;
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawButtonPress);
    XIEventMask m;
    m.deviceid = XIAllDevices;
    m.mask_len = sizeof(bits);
    m.mask = bits;
    XISelectEvents(d, DefaultRootWindow(d), &m, 1);
    xiOpcode_ = opcode;
    watching_ = true;
  }
  // Takes in every event the server has sent so far and notes the presses.
  void drain(Display* d) {
    // The round trip brings in events the server has already sent; False keeps them in the queue.
    XSync(d, False);
    while (XPending(d) > 0) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.xcookie.type != GenericEvent || e.xcookie.extension != xiOpcode_ || !watching_) continue;
      // The event's data is fetched separately and must be given back with XFreeEventData.
      if (!XGetEventData(d, &e.xcookie)) continue;
      if (e.xcookie.evtype == XI_RawButtonPress) {
        const auto* raw = static_cast<const XIRawEvent*>(e.xcookie.data);
        if (raw->detail == 1) seenLeft_ = true;
        if (raw->detail == 3) seenRight_ = true;
      }
      XFreeEventData(d, &e.xcookie);
    }
  }

  Display* display() {
    if (!dpy_) {
      dpy_ = XOpenDisplay(nullptr);
      if (!dpy_) throw MouseDeviceError("No X display can be reached for mouse events");
      int ev = 0, er = 0, major = 0, minor = 0;
      if (!XTestQueryExtension(dpy_, &ev, &er, &major, &minor)) {
        // Closing and clearing dpy_ makes the next call try again from the start.
        XCloseDisplay(dpy_);
        dpy_ = nullptr;
        throw MouseDeviceError("The X server has no XTest extension");
      }
    }
    return dpy_;
  }
  // Needs an open display; both callers test dpy_ first.
  void releaseHeld() {
    for (unsigned int b : held_) XTestFakeButtonEvent(dpy_, b, False, CurrentTime);
    held_.clear();
    XSync(dpy_, False);
  }

  Display* dpy_ = nullptr;
  std::set<unsigned int> held_;
  bool watching_ = false;
  int xiOpcode_ = -1;
  bool seenLeft_ = false;
  bool seenRight_ = false;
};

}  // namespace

std::shared_ptr<MouseDevice> MouseDevice::createReal() { return std::make_shared<XTestMouseDevice>(); }

}  // namespace platform
