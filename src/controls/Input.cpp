/*
 * Translates Qt's mouse, key and pointer values into the numbers used by the controls' events. The
 * functions keep no state, so each result depends only on the arguments. Keys and buttons without
 * a counterpart become 0, and unknown pointer shapes become an arrow.
 */
#include "controls/Input.h"

#include <QPixmap>

namespace controls {

short vbButton(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
  }
}

// Adds one bit per held button, so left and right together give 3.
short vbButtons(Qt::MouseButtons b) {
  short v = 0;
  if (b & Qt::LeftButton) v |= 1;
  if (b & Qt::RightButton) v |= 2;
  if (b & Qt::MiddleButton) v |= 4;
  return v;
}

short vbShift(Qt::KeyboardModifiers m) {
  short v = 0;
  if (m & Qt::ShiftModifier) v |= 1;
  if (m & Qt::ControlModifier) v |= 2;
  if (m & Qt::AltModifier) v |= 4;
  return v;
}

short vbKeyCode(const QKeyEvent* e) {
  const int k = e->key();
  // Qt's values for letters and digits equal their character codes, so they pass unchanged.
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return short(k);
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return short(k);
  // F1 gives 112 and F12 gives 123.
  if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return short(112 + (k - Qt::Key_F1));
  switch (k) {
    case Qt::Key_Space: return 32;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Backspace: return 8;
    // Qt reports Shift+Tab as Backtab, so both share code 9.
    case Qt::Key_Tab: case Qt::Key_Backtab: return 9;
    case Qt::Key_Return: case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Escape: return 27;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: return 0;
  }
}

short vbKeyAscii(const QKeyEvent* e) {
  const QString t = e->text();
  // Empty text and text of several characters have no single code to report.
  if (t.size() != 1) return 0;
  const ushort u = t[0].unicode();
  // Codes from 256 up give 0 instead of being cut down to a different character.
  return u < 256 ? short(u) : 0;
}

std::optional<QCursor> cursorFor(int mousePointer, const std::optional<Picture>& icon) {
  switch (mousePointer) {
    case 0: return std::nullopt;
    case 1: return QCursor(Qt::ArrowCursor);
    case 2: return QCursor(Qt::CrossCursor);
    case 3: return QCursor(Qt::IBeamCursor);
    case 5: case 15: return QCursor(Qt::SizeAllCursor);
    case 6: return QCursor(Qt::SizeBDiagCursor);
    case 7: return QCursor(Qt::SizeVerCursor);
    case 8: return QCursor(Qt::SizeFDiagCursor);
    case 9: return QCursor(Qt::SizeHorCursor);
    case 10: return QCursor(Qt::UpArrowCursor);
    case 11: return QCursor(Qt::WaitCursor);
    case 12: return QCursor(Qt::ForbiddenCursor);
    case 13: return QCursor(Qt::BusyCursor);
    case 14: return QCursor(Qt::WhatsThisCursor);
    case 99:
      // A missing or null picture falls through to the arrow, so shape 99 still yields a usable
      // pointer.
      if (icon && !icon->image.isNull()) return QCursor(QPixmap::fromImage(icon->image));
      return QCursor(Qt::ArrowCursor);
    default: return QCursor(Qt::ArrowCursor);
  }
}

}  // namespace controls
