#pragma once
// The uninstall confirmation "Uninstall Kelmora": on "Yes - Uninstall" the
// user who installed kelmori removes what it registered for them; "NO"
// changes nothing.
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <functional>

namespace setup {

class UninstallWindow : public QWidget {
  Q_OBJECT
 public:
  UninstallWindow();

  QFrame* Shape1;
  QLabel* Image1;
  QLabel* Label1;
  QLabel* Label2;
  QPushButton* Command1;
  QPushButton* Command2;
  QLineEdit* Text1;

  void Command1_Click();
  void Command2_Click();

  // Ends the program at once after an error message (the program's exit by
  // default; tests watch it).
  std::function<void(int)> endNow;
};

}  // namespace setup
