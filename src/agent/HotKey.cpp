/*
 * Opens a separate X connection, grabs one key on its root window and turns the key's events into
 * pressed() and released(). The constructor does all the setup and returns early on failure,
 * leaving grabbed_ false. After that a socket notifier calls readEvents() whenever the connection
 * has data, and down_ carries the key's state between calls. The destructor undoes the steps in
 * reverse.
 */
#include "agent/HotKey.h"
#include "platform/EventGuard.h"

#include <QGuiApplication>
#include <QSocketNotifier>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace agent {
namespace {

// The lock modifiers that must not stop the key from being seen: none, Caps
// Lock, Num Lock (Mod2) and both.
constexpr unsigned int kLockCombos[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

// Written by recordError() while the constructor has it installed; Xlib error handlers take no
// user data, hence a file-level variable.
int grabError = 0;
int recordError(Display*, XErrorEvent* e) {
  grabError = e->error_code;
  return 0;
}

Display* dpy(void* d) { return static_cast<Display*>(d); }

}  // namespace

HotKey::HotKey(QObject* parent, unsigned long keysym, const QString& display)
    : QObject(parent), keysym_(keysym) {
  QByteArray name = display.toLocal8Bit();
  if (display.isEmpty()) {
    // Only when the program itself is on X11: the offscreen platform of the
    // tests must not grab keys of whatever display happens to be set.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    name = qgetenv("DISPLAY");
    if (name.isEmpty()) return;
  }
  Display* d = XOpenDisplay(name.constData());
  if (!d) {
    error_ = QStringLiteral("cannot open the display %1").arg(QString::fromLocal8Bit(name));
    return;
  }
  display_ = d;
  keycode_ = XKeysymToKeycode(d, KeySym(keysym));
  if (keycode_ == 0) {
    error_ = QStringLiteral("the keyboard has no %1 key").arg(this->name());
    return;
  }
  // XGrabKey only queues a request, so a refusal arrives later. This sync lets earlier errors
  // reach the old handler, and the one after the loop brings in the grab's errors before the old
  // handler returns.
  XSync(d, False);
  grabError = 0;
  XErrorHandler old = XSetErrorHandler(recordError);
  const Window root = DefaultRootWindow(d);
  for (unsigned int mods : kLockCombos) XGrabKey(d, keycode_, mods, root, False, GrabModeAsync, GrabModeAsync);
  XSync(d, False);
  XSetErrorHandler(old);
  if (grabError != 0) {
    error_ = QStringLiteral("another program holds the %1 key").arg(this->name());
    // Some of the four combinations may have been granted, so all are released.
    ungrab();
    return;
  }
  Bool supported = False;
  // With detectable auto-repeat a held key sends repeated presses without releases between them,
  // which down_ then filters out.
  XkbSetDetectableAutoRepeat(d, True, &supported);
  grabbed_ = true;
  notifier_ = new QSocketNotifier(ConnectionNumber(d), QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this,
          platform::guardedSlot(QStringLiteral("agent.HotKey.readEvents"), this, &HotKey::readEvents));
  XFlush(d);
}

HotKey::~HotKey() {
  // The notifier watches the connection's descriptor, so it goes before XCloseDisplay() closes
  // that.
  delete notifier_;
  notifier_ = nullptr;
  if (display_) {
    ungrab();
    XCloseDisplay(dpy(display_));
  }
}

void HotKey::ungrab() {
  // Keycode 0 is AnyKey to X and would release every key grabbed here.
  if (!display_ || keycode_ == 0) return;
  Display* d = dpy(display_);
  const Window root = DefaultRootWindow(d);
  for (unsigned int mods : kLockCombos) XUngrabKey(d, keycode_, mods, root);
  XSync(d, False);
  grabbed_ = false;
}

QString HotKey::name() const {
  const char* s = XKeysymToString(KeySym(keysym_));
  QString n = s ? QString::fromLatin1(s) : QStringLiteral("Scroll Lock");
  n.replace(u'_', u' ');
  return n;
}

void HotKey::readEvents() {
  Display* d = dpy(display_);
  // Drains Xlib's queue completely: events already read from the socket would not trigger the
  // notifier again.
  while (XPending(d)) {
    XEvent ev;
    XNextEvent(d, &ev);
    if (ev.type == KeyPress && int(ev.xkey.keycode) == keycode_) {
      if (!down_) {
        down_ = true;
        emit pressed();
      }
    } else if (ev.type == KeyRelease && int(ev.xkey.keycode) == keycode_) {
      if (down_) {
        down_ = false;
        emit released();
      }
    }
  }
}

}  // namespace agent
