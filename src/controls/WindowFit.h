#pragma once
// Windows as large as what they hold: a window grows to the size its layout
// needs at its width, heights that follow widths included (texts that wrap,
// the key palette's rows), so that no control is cut at a window's edge
// with larger fonts or a language file's longer captions.
class QWidget;

namespace controls {

// Grows the window (never shrinks it) to what its layout needs at its
// present width (its size hint's before it was first sized). A window of
// fixed size gets the new fixed size.
void growToHold(QWidget* window);

}  // namespace controls
