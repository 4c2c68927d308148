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

  // The controls, each with its given object name (kept as data).
  QFrame* headerBand;             // "Shape1": the white band at the top
  QLabel* productPicture;         // "Image1": the program's icon
  QLabel* titleLabel;             // "Label1": "Uninstall Kelmora"
  QLabel* questionLabel;          // "Label2": "Are you sure ...?"
  QPushButton* uninstallButton;   // "Command1": "Yes - Uninstall"
  QPushButton* keepButton;        // "Command2": "NO"
  QLineEdit* installingUserBox;   // "Text1" (hidden): the user running the uninstall

  // "Yes - Uninstall": removes what kelmori registered for the user who
  // installed it (anyone else is refused), then ends the program.
  void uninstall();
  // "NO": ends the program, changing nothing.
  void keepInstalled();

  // Ends the program at once after an error message (the program's exit by
  // default; tests watch it).
  std::function<void(int)> endNow;
};

}  // namespace setup
