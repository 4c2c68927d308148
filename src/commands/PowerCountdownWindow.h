#pragma once
// The countdown window shown before the computer shuts down or restarts:
// 15 seconds to click YES (do it now) or NO (cancel). The caption and the
// action word in Text1 ("shutdown", "restart", "shutdown2") are set by the
// command that opens it. Once the action was asked for (at 0 or on YES) the
// window closes; a refused request is told in a message box first.
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

namespace commands {

class PowerCountdownWindow : public QWidget {
 public:
  PowerCountdownWindow();

  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
  QLabel* Label1;
  QToolButton* Image1;  // YES
  QToolButton* Image2;  // NO
  QLineEdit* Text1;     // hidden: the action word
  QTimer* Timer1;

  // One second of the count (Timer1's handler).
  void Timer1_Timer();
  void Image1_Click();
  void Image2_Click();

 private:
  void Form_Load();
  // Stops the count, asks for the action and closes the window.
  void takeActionAndClose();
};

}  // namespace commands
