#pragma once
// The small help windows that explain how to write a key string: one
// paragraph of bold light text on a dark panel, filling the window.
#include <QString>

class QLabel;
class QWidget;

namespace controls {

// Fills `window` with the dark panel ("Frame1") and the paragraph (a label
// named `labelName`); returns the label.
QLabel* fillWithExplanation(QWidget* window, const QString& labelName, const QString& text);

}  // namespace controls
