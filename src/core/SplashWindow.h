#pragma once
// The splash window: logo, version, two acknowledgement lines and the
// start-up progress bar (0 to 100), whose value start-up sets and command
// registration reads back as its section marker.
#include <QLabel>
#include <QProgressBar>
#include <QWidget>

namespace core {

class SplashWindow : public QWidget {
 public:
  SplashWindow();

  QLabel* Picture1;
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QProgressBar* ProgressBar1;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void Form_Load();
};

// The version line's text: "Version 1.4.9".
QString versionText();

}  // namespace core
