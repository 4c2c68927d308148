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

  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;

  // The installation; reinstall first deletes "install.dat". True when the
  // installation was recorded.
  bool Form_Load(bool reinstall);

  bool InstallRecorded = false;

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  void closingRule();
  bool passedCheck_ = false;
};

}  // namespace setup
