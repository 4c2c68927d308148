#pragma once
// The character's window: frameless, always on top, see-through around the
// character (translucent under a compositing manager, cut to the character's
// outline without one); draws the character in its current pose; can be
// dragged, double-clicked and right-clicked.
#include <QElapsedTimer>
#include <QImage>
#include <QWidget>

#include "agent/Animation.h"
#include "agent/CharacterFile.h"

namespace agent {

class CharacterWindow : public QWidget {
  Q_OBJECT
 public:
  explicit CharacterWindow(const CharacterDescription& d);

  void setPose(const Pose& pose, double timeSec);
  const Pose& pose() const { return pose_; }

 signals:
  void doubleClicked(int button, int shift, QPoint local);
  void dragFinished(int button, int shift);
  void menuRequested(QPoint global);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void render();

  CharacterDescription desc_;
  QImage frame_;
  bool shaped_ = false;
  QElapsedTimer shapeChecked_;  // a compositing manager may come or go while we run
  Pose pose_;
  double time_ = 0;
  QPoint pressGlobal_;
  QPoint pressPos_;
  bool pressed_ = false;
  bool dragging_ = false;
};

// The character and word balloon windows shown now, of every character.
QList<QWidget*> shownCharacterWindows();

// Agent-style button and shift values of a mouse event.
int mouseButtonCode(Qt::MouseButton b);
int shiftCode(Qt::KeyboardModifiers m);

}  // namespace agent
