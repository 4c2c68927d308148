// The keyboard and pointer grab of the lock window, on X11.
#include "platform/InputGrab.h"

#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <X11/Xlib.h>

#include <algorithm>

namespace platform {

namespace {

// Collects the X errors of the requests made while it lives (a window that
// another program destroyed meanwhile), instead of the default handler's
// exit.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* dpy) : dpy_(dpy) {
    // Errors of requests sent before the trap was set still reach the previous handler here, so
    // they are not counted against this trap.
    XSync(dpy_, False);
    failed() = false;
    previous_ = XSetErrorHandler(&ErrorTrap::note);
  }
  ~ErrorTrap() {
    // Waits for the server's answer to everything sent so far, so that late errors still arrive at
    // note() and not at the restored handler.
    XSync(dpy_, False);
    XSetErrorHandler(previous_);
  }
  bool caught() {
    // Xlib buffers requests and errors come back asynchronously; without this round trip the flag
    // could still be false for a request that failed.
    XSync(dpy_, False);
    return failed();
  }

 private:
  static bool& failed() {
    // Static because an Xlib error handler is a plain function that gets no user data. All traps
    // share this one flag and each constructor clears it, so traps must not be nested.
    static bool f = false;
    return f;
  }
  static int note(Display*, XErrorEvent*) {
    failed() = true;
    return 0;
  }
  Display* dpy_;
  XErrorHandler previous_ = nullptr;
};

// The child of the root window that holds `w` (its window manager's frame,
// or itself).
Window topLevelOf(Display* dpy, Window w) {
  // Climbs one parent per step. For a client inside a frame inside the root, the first step moves
  // to the frame, the second sees the root as parent and returns the frame. The bound ends the
  // climb if the tree keeps changing.
  for (int depth = 0; depth < 16; ++depth) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &children, &n)) return w;
    if (children) XFree(children);
    if (parent == root || parent == 0) return w;
    w = parent;
  }
  return w;
}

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
      // The keyboard was already taken above; giving it back keeps the promise that a failed grab
      // holds nothing.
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

  bool hold(QWidget* window, const QList<QWidget*>& above, const QRect& cover) override {
    Display* dpy = display();
    // False would tell the caller to make the window anew, so having nothing to hold counts as
    // success.
    if (!dpy || !window) return true;
    const Window w = static_cast<Window>(window->winId());
    ErrorTrap trap(dpy);
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, w, &a) || trap.caught()) return false;
    bool restack = false;
    if (a.map_state != IsViewable) {
      XMapRaised(dpy, w);
      restack = true;
    }
    // An empty cover leaves the geometry alone.
    if (!cover.isEmpty() && (a.x != cover.x() || a.y != cover.y() || a.width != cover.width() || a.height != cover.height()))
      XMoveResizeWindow(dpy, w, cover.x(), cover.y(), static_cast<unsigned>(cover.width()), static_cast<unsigned>(cover.height()));
    // The stacking order, bottom first.
    std::vector<Window> keepAbove;
    for (QWidget* o : above)
      if (o && o->isVisible()) keepAbove.push_back(topLevelOf(dpy, static_cast<Window>(o->winId())));
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n) && children) {
      const std::vector<Window> stack(children, children + n);
      XFree(children);
      const auto mine = std::find(stack.begin(), stack.end(), w);
      // XQueryTree lists children bottom first, so what follows w lies over it. With the stack A,
      // w, P, B and P in keepAbove, P is skipped and B, if viewable, asks for a restack. Unmapped
      // windows hide nothing and do not count.
      for (auto it = mine; it != stack.end() && !restack; ++it) {
        if (it == mine) continue;
        if (std::find(keepAbove.begin(), keepAbove.end(), *it) != keepAbove.end()) continue;
        XWindowAttributes o;
        if (XGetWindowAttributes(dpy, *it, &o) && o.map_state == IsViewable) restack = true;
      }
      // The windows that must be seen over it.
      for (Window k : keepAbove)
        if (std::find(mine, stack.end(), k) == stack.end()) restack = true;
    }
    // Raises only when something is out of order, so a call that finds all in place leaves the
    // stacking untouched. w goes first and the others follow, which leaves the last of keepAbove
    // topmost.
    if (restack) {
      XRaiseWindow(dpy, w);
      for (Window k : keepAbove) XRaiseWindow(dpy, k);
    }
    XSync(dpy, False);
    // An unmapped window lost the grab, perhaps only for a moment between
    // two calls: taken again each time (for the same window this changes
    // nothing else).
    const unsigned mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
    const bool keyboard = XGrabKeyboard(dpy, w, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
    const bool pointer = XGrabPointer(dpy, w, False, mask, GrabModeAsync, GrabModeAsync, w, None, CurrentTime) == GrabSuccess;
    // A failed retake does not clear the flag, so release() still ungrabs whichever of the two is
    // held.
    grabbed_ = grabbed_ || (keyboard && pointer);
    if (!keyboard || !pointer) error_ = QStringLiteral("Another program holds the keyboard or the mouse pointer");
    return !trap.caught();
  }

  ~X11InputGrab() override { release(); }

 private:
  static Display* display() {
    // Only the xcb platform plugin has an X display; elsewhere the null result makes grab() fail
    // with a text and hold() do nothing.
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
  // Counts attempts, including those that fail.
  ++grabs;
  grabbed_ = !failing;
  return grabbed_;
}

void RecordingInputGrab::release() {
  // Counts only releases that gave something back, so repeated calls add nothing.
  if (grabbed_) ++releases;
  grabbed_ = false;
}

}  // namespace platform
