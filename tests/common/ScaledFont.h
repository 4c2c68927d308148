#pragma once
// The application's font made larger for a test's lifetime of one object
// (a desktop at 200%: fonts twice as large), and put back at the end, also
// when a failed assertion leaves the test early.
#include <QApplication>
#include <QFont>

namespace testing_support {

class ScaledFont {
 public:
  explicit ScaledFont(qreal scale) : normal_(QApplication::font()) {
    QFont f = normal_;
    f.setPointSizeF(normal_.pointSizeF() * scale);
    QApplication::setFont(f);
  }
  ~ScaledFont() { QApplication::setFont(normal_); }
  ScaledFont(const ScaledFont&) = delete;
  ScaledFont& operator=(const ScaledFont&) = delete;

 private:
  QFont normal_;
};

}  // namespace testing_support
