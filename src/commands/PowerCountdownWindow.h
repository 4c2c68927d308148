#pragma once
// The countdown window shown before the computer shuts down or restarts:
// 15 seconds to click YES (do it now) or NO (cancel). The caption and the
// action word in actionBox ("shutdown", "restart", "shutdown2") are set by the
// command that opens it. The action is asked for at 0 or on YES; the count
// stops, and the window closes once the system answered (a refused request
// is told in a message box first). Voice commands and the other windows go
// on while the answer is awaited.
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

namespace commands {

class PowerCountdownWindow : public QWidget {
 public:
  PowerCountdownWindow();

  QLabel* warningLabel;      // object name "Label2"
  QLabel* noticeLabel;       // "Label3"
  QLabel* instructionLabel;  // "Label4"
  QLabel* countdownLabel;    // "Label1": the seconds left
  QToolButton* yesButton;    // "Image1": YES
  QToolButton* noButton;     // "Image2": NO
  QLineEdit* actionBox;      // "Text1", hidden: the action word
  QTimer* countdownTimer;    // "Timer1"

  // One second of the count (countdownTimer's handler).
  void countDown();
  // YES: the action now.
  void actNow();
  // NO: the count stops and the window closes.
  void cancel();

 private:
  void load();
  // Stops the count and asks for the action (once); the window closes on
  // the answer.
  void takeActionAndClose();

  bool actionAsked_ = false;
};

}  // namespace commands
