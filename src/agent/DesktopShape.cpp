/*
 * Finds out whether windows must be cut to shape by asking the X server for a compositing
 * manager's selection; platforms other than xcb get false.
 */
#include "agent/DesktopShape.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <X11/Xlib.h>

namespace agent {

bool windowsNeedShapeMask() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  Display* dpy = x11 ? x11->display() : nullptr;
  // Without a display to ask, the mask is used.
  if (!dpy) return true;
  const QByteArray selection = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(dpy));
  const Atom cm = XInternAtom(dpy, selection.constData(), False);
  return XGetSelectionOwner(dpy, cm) == None;
}

}  // namespace agent
