#pragma once
// The post-installer's window "Kelmora® Speech Engine Installer" and its
// installation: the components are checked quietly (the window stays
// hidden; only a missing one is told), then the installing user's name is
// recorded in "install.dat".
#include <QLabel>
#include <QWidget>

namespace setup {

class InstallerWindow : public QWidget {
  Q_OBJECT
 public:
  InstallerWindow();
  ~InstallerWindow() override;

  // The labels, each with its given object name (kept as data).
  QLabel* pleaseWaitLabel;  // "Label1": "Please Wait .........."
  QLabel* componentsLabel;  // "Label2": "Installing ... Speech Components"
  QLabel* clickYesLabel;    // "Label3": "You will need to click YES ..."

  // The installation; reinstall first deletes "install.dat". True when the
  // installation was recorded.
  bool install(bool reinstall);

  bool InstallRecorded = false;

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  void closingRule();
  bool passedCheck_ = false;
};

}  // namespace setup
