#pragma once
// The word balloon: a frameless, always-on-top window beside the character
// that shows what it says; see-through around the balloon's outline like the
// character's window.
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

namespace agent {

class BalloonWindow : public QWidget {
  Q_OBJECT
 public:
  BalloonWindow();
  // Shows text next to the character's window geometry.
  void showText(const QString& text, const QRect& character);
  const QString& text() const { return text_; }
  // The character's window: while the balloon shows, assistive tools read
  // its text as that window's description (and as the balloon's name).
  void setSpeaker(QWidget* speaker) { speaker_ = speaker; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void hideEvent(QHideEvent*) override;

 private:
  QPainterPath outline() const;
  QString text_;
  QPointer<QWidget> speaker_;
  bool below_ = false;  // the tail points down to a character below
  int tailX_ = 0;
  QRect textRect_;
};

}  // namespace agent
