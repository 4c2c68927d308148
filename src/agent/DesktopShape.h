#pragma once
// Whether see-through windows need a shape mask: on an X11 desktop without a
// compositing manager the transparent parts of a window would show black, so
// the character and balloon windows cut themselves to their outline.
namespace agent {

bool windowsNeedShapeMask();

}  // namespace agent
