#pragma once
// What a window manager's close box (or Alt+F4) sends a window: the
// WM_DELETE_WINDOW close request, sent by the test from an X client of its
// own, so that tests on a bare Xvfb (no window manager) can close windows as
// a user does.
//
// Include last: Xlib's macros (None, Bool, Status, …) clash with Qt's headers.
#include <QString>

#include <X11/Xlib.h>

namespace testx {

// Sends `window` the close request over an open connection.
inline bool askToClose(Display* d, Window window) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  const bool sent = XSendEvent(d, window, False, NoEventMask, &e) != 0;
  XSync(d, False);
  return sent;
}

// The same, over a connection of its own to `display`.
inline bool askToClose(const QString& display, unsigned long window) {
  Display* d = XOpenDisplay(display.toLocal8Bit().constData());
  if (!d) return false;
  const bool sent = askToClose(d, window);
  XCloseDisplay(d);
  return sent;
}

}  // namespace testx
