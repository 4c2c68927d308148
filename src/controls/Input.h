#pragma once
// Mouse, key and pointer values as the controls' events carry them: buttons
// 1 left, 2 right, 4 middle; shift 1 Shift, 2 Ctrl, 4 Alt; key codes of the
// classic desktop (32 Space, 37 to 40 the arrows, 65 to 90 the letters).
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <optional>

#include "controls/Picture.h"

namespace controls {

short vbButton(Qt::MouseButton b);
short vbButtons(Qt::MouseButtons b);
short vbShift(Qt::KeyboardModifiers m);
short vbKeyCode(const QKeyEvent* e);
// The character code of a character key, or 0 for keys that type nothing.
short vbKeyAscii(const QKeyEvent* e);

// The pointer of a pointer shape number (0 default, 1 arrow, ..., 99 the
// custom picture). Nothing for the default shape (the parent's pointer).
std::optional<QCursor> cursorFor(int mousePointer, const std::optional<Picture>& icon);

}  // namespace controls
