#pragma once
// Zantor's about box: the program's title, version and description on a
// borderless window painted like a dialog, dragged by its title strip, with
// OK, System Info and a close box.
#include <QPoint>
#include <QWidget>

class QLabel;

namespace controls {
class ChameleonButton;
}

namespace cartoon {

class AboutWindow : public QWidget {
  Q_OBJECT
 public:
  explicit AboutWindow(QWidget* parent = nullptr);

  QLabel* Image3 = nullptr;  // the title strip: drags the window
  QLabel* Image2 = nullptr;  // the close box
  QLabel* Label1 = nullptr;
  QLabel* picIcon = nullptr;
  QLabel* lblTitle = nullptr;
  QLabel* lblVersion = nullptr;
  QLabel* lblDescription = nullptr;
  QLabel* Image1 = nullptr;
  QLabel* lblNotice = nullptr;
  controls::ChameleonButton* chameleonButton1 = nullptr;  // "OK"
  controls::ChameleonButton* chameleonButton2 = nullptr;  // "System Info"

  // Starts the system-information program; anything that keeps it from
  // starting ends in the message "System Information Is Unavailable At This
  // Time".
  static void StartSysInfo();

  // Dragging by the title strip (positions on the screen, in pixels).
  void StartMove(const QPoint& pointerInWindow);
  void MoveForm(const QPoint& pointerOnScreen);
  void EndMove();
  bool dragging() const { return dragging_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void Form_Load();
  bool dragging_ = false;
  QPoint grab_;
};

// The program's file description, as the about box shows it.
inline const QString kZantorDescription = QStringLiteral("Zantora cartoon script editor and player");

}  // namespace cartoon
