#pragma once
// How Zantor's windows place their controls: places and sizes are kept in
// twips, as the windows were laid out (15 twips make a pixel), and every
// control carries its given name as its object name.
#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QString>
#include <QWidget>

namespace cartoon {

inline QRect twips(int left, int top, int width, int height) {
  return QRect(left / 15, top / 15, width / 15, height / 15);
}

template <class W>
W* named(W* w, const char* name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

// Makes the widget's type smaller (down to 6 points) until text fits in
// width pixels.
inline void shrinkToFit(QWidget* w, const QString& text, int width) {
  QFont f = w->font();
  while (f.pointSizeF() > 6 && QFontMetrics(f).horizontalAdvance(text) > width) f.setPointSizeF(f.pointSizeF() - 0.5);
  w->setFont(f);
}

}  // namespace cartoon
