#pragma once
// Whether see-through windows need a shape mask: on an X11 desktop without a
// compositing manager the transparent parts of a window would show black, so
// the character and balloon windows cut themselves to their outline (X Shape
// extension); under a compositing manager they stay translucent, with soft
// edges.
namespace agent {

// True on X11 when nobody owns the compositing manager selection
// _NET_WM_CM_S<screen> of the display's screen. Asks the X server each time.
bool windowsNeedShapeMask();

}  // namespace agent
