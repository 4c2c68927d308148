#pragma once
// The keyboard and the screen in every window of the four programs, as a
// Linux desktop user expects them:
// - Escape closes the dialogs, editors, lists, the catalogue and the about
//   boxes (each window says so with closeOnEscape), or runs the window's own
//   Escape action (the main window hides);
// - Tab moves on from a multi-line text box to the next control instead of
//   typing a tab into it (no Tab trap);
// - a window fits the screen's available area (task bars left out) at every
//   scale and opens on it, its title bar reachable.
// Each program calls installWindowFit() once, right after it makes its
// application object.
#include <QRect>
#include <QSize>
#include <functional>

class QWidget;

namespace platform {

// Escape closes the window.
void closeOnEscape(QWidget* window);
// Escape runs `action` in the window.
void onEscape(QWidget* window, std::function<void()> action);

// Every top-level window, as it is shown: multi-line text boxes pass Tab on,
// and the window is made to fit its screen's available area.
void installWindowFit();

// Where a window of `size` (its frame's extra width and height in `frame`)
// goes when it wants `wanted` (its top-left corner) on a screen whose
// available area is `area`: no larger than the area, wholly inside it.
QRect fitInto(const QRect& area, QPoint wanted, QSize size, QSize frame);

}  // namespace platform
