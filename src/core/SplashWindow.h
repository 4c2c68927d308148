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

  QLabel* bannerLabel;        // object name "Picture1": the logo
  QLabel* versionLabel;       // "Label1"
  QLabel* speechCreditLabel;  // "Label2"
  QLabel* builtWithLabel;     // "Label3"
  QProgressBar* progressBar;  // "ProgressBar1"

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void load();
};

// The version line's text: "Version 1.4.9".
QString versionText();

}  // namespace core
