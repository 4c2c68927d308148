#pragma once
// How Zantor's windows place their controls: places and sizes are kept in
// twips, as the windows were laid out (15 twips make a pixel), and every
// control carries its given name as its object name.
#include <QRect>
#include <QString>

namespace cartoon {

inline QRect twips(int left, int top, int width, int height) {
  return QRect(left / 15, top / 15, width / 15, height / 15);
}

template <class W>
W* named(W* w, const char* name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

}  // namespace cartoon
