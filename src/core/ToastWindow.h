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

  QLabel* titleLabel;    // object name "lblTitle"
  QLabel* messageLabel;  // "lblAlert"
  QLabel* closeMark;     // "imgX": the close cross
  QLabel* addressLabel;  // "lblURL": holds the link address (never shown)
  QLabel* isLinkLabel;   // "lblLink": "True" when the message is a link (never shown)
  QTimer slideUpTimer;
  QTimer holdTimer;
  QTimer slideDownTimer;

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
  void slideUp();
  void hold();
  void slideDown();
  void dismiss();
  void openLink();
  void showClose(bool over);
  int low_ = 0;
  int high_ = 0;
};

}  // namespace core
