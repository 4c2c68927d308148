// Growing a window to what its layout needs.
#include "controls/WindowFit.h"

#include <QLayout>
#include <QWidget>
#include <algorithm>

namespace controls {

void growToHold(QWidget* window) {
  QLayout* l = window ? window->layout() : nullptr;
  if (!l) return;
  // The hints taken afresh (a font or caption may have changed).
  for (QLayout* inner : window->findChildren<QLayout*>()) inner->invalidate();
  l->invalidate();
  const QSize now = window->testAttribute(Qt::WA_Resized) ? window->size() : window->sizeHint();
  const QSize least = l->totalMinimumSize();
  const int w = std::max({now.width(), window->minimumWidth(), least.width()});
  const int h = std::max({now.height(), window->minimumHeight(), least.height(),
                          l->hasHeightForWidth() ? l->totalMinimumHeightForWidth(w) : 0});
  const bool fixed = window->minimumSize() == window->maximumSize();
  if (fixed) {
    if (QSize(w, h) != window->size()) window->setFixedSize(w, h);
  } else if (QSize(w, h) != window->size() || !window->testAttribute(Qt::WA_Resized)) {
    window->resize(w, h);
  }
}

}  // namespace controls
