#pragma once
// The word balloon: a frameless, always-on-top window beside the character
// that shows what it says; see-through around the balloon's outline like the
// character's window.
#include <QPainterPath>
#include <QWidget>

namespace agent {

class BalloonWindow : public QWidget {
  Q_OBJECT
 public:
  BalloonWindow();
  // Shows text next to the character's window geometry.
  void showText(const QString& text, const QRect& character);
  const QString& text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QPainterPath outline() const;
  QString text_;
  bool below_ = false;  // the tail points down to a character below
  int tailX_ = 0;
  QRect textRect_;
};

}  // namespace agent
