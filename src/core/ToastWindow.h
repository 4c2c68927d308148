#pragma once
// The toast window. It opens just below the bottom edge of the screen's
// available area, at its right, slides up until it is fully visible, holds
// while HoldAlert is set (checked every 2.2 s), slides down and closes. Its
// close button ends it at once in any phase.
#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace core {

class ToastWindow : public QWidget {
 public:
  ToastWindow();

  QLabel* lblTitle;
  QLabel* lblAlert;
  QLabel* imgX;
  QLabel* lblURL;   // holds the link address (never shown)
  QLabel* lblLink;  // "True" when the message is a link (never shown)
  QTimer Timer1;    // slide up
  QTimer Timer2;    // hold
  QTimer Timer3;    // slide down

  // Places the window and starts the slide up.
  void start();

  // Where the slide starts (and ends) and where it stops going up.
  int lowTop() const { return low_; }
  int highTop() const { return high_; }
  // The step of each slide tick, in pixels.
  static constexpr int kStep = 2;

 protected:
  void paintEvent(QPaintEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void Timer1_Timer();
  void Timer2_Timer();
  void Timer3_Timer();
  void imgX_Click();
  void lblAlert_Click();
  void showClose(bool over);
  int low_ = 0;
  int high_ = 0;
};

}  // namespace core
