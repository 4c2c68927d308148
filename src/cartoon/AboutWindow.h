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

  // The controls, each with its given object name (kept as data).
  QLabel* titleStrip = nullptr;        // "Image3": the title strip: drags the window
  QLabel* closeBox = nullptr;          // "Image2": the close box
  QLabel* captionLabel = nullptr;      // "Label1": "About Zantora" on the title strip
  QLabel* iconPicture = nullptr;       // "picIcon": the program's icon
  QLabel* titleLabel = nullptr;        // "lblTitle": the program's title
  QLabel* versionLabel = nullptr;      // "lblVersion"
  QLabel* descriptionLabel = nullptr;  // "lblDescription"
  QLabel* noticeIcon = nullptr;        // "Image1": the icon beside the notice
  QLabel* noticeLabel = nullptr;       // "lblNotice"
  controls::ChameleonButton* okButton = nullptr;          // "chameleonButton1": "OK"
  controls::ChameleonButton* systemInfoButton = nullptr;  // "chameleonButton2": "System Info"

  // Starts the system-information program; anything that keeps it from
  // starting ends in the message "System Information Is Unavailable At This
  // Time".
  static void startSystemInfo();

  // Dragging by the title strip (positions on the screen, in pixels).
  void beginDrag(const QPoint& pointerInWindow);
  void dragTo(const QPoint& pointerOnScreen);
  void endDrag();
  bool dragging() const { return dragging_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void load();
  bool dragging_ = false;
  QPoint grab_;
};

// The program's file description, as the about box shows it.
inline const QString kZantorDescription = QStringLiteral("Zantora cartoon script editor and player");

}  // namespace cartoon
