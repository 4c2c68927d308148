/*
 * Shows a character in a see-through window and turns mouse actions into signals. render draws the
 * pose into frame_ and paintEvent copies that image, so a repaint needs no new drawing; setPose, a
 * resize and the constructor call render. A left press, the moves and the release share pressed_
 * and dragging_ to make a drag. The free functions give event codes and list the windows on show.
 */
#include "agent/CharacterWindow.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>

#include <QApplication>
#include <QBitmap>

#include "agent/BalloonWindow.h"
#include "agent/CharacterArt.h"
#include "agent/DesktopShape.h"

namespace agent {

int mouseButtonCode(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
  }
}

int shiftCode(Qt::KeyboardModifiers m) {
  return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}

QList<QWidget*> shownCharacterWindows() {
  QList<QWidget*> shown;
  for (QWidget* w : QApplication::topLevelWidgets())
    if ((qobject_cast<CharacterWindow*>(w) || qobject_cast<BalloonWindow*>(w)) && w->isVisible()) shown << w;
  return shown;
}

CharacterWindow::CharacterWindow(const CharacterDescription& d)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool), desc_(d) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setWindowTitle(d.name);
  setObjectName(QStringLiteral("CharacterWindow_") + d.name);
  resize(d.width, d.height);
  // A hidden widget gets its resize event only when it is about to be shown, so the first frame is
  // drawn here.
  render();
}

// Draws the current pose into the frame (and cuts the window to it where the
// desktop cannot show transparency). Whether a compositing manager runs is
// asked again at most once a second.
void CharacterWindow::render() {
  frame_ = QImage(size() * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
  frame_.setDevicePixelRatio(devicePixelRatioF());
  frame_.fill(Qt::transparent);
  QPainter p(&frame_);
  paintCharacter(p, QRectF(rect()), desc_, pose_, time_);
  p.end();
  if (!shapeChecked_.isValid() || shapeChecked_.elapsed() >= 1000) {
    shaped_ = windowsNeedShapeMask();
    shapeChecked_.start();
  }
  // The mask counts in widget units, while the frame has device pixels: 256 across for a width of
  // 128 at ratio 2. Hence the scaling.
  if (shaped_) setMask(QBitmap::fromImage(frame_.scaled(size()).createAlphaMask()));
  else if (!mask().isEmpty()) clearMask();
  update();
}

void CharacterWindow::resizeEvent(QResizeEvent*) { render(); }

void CharacterWindow::setPose(const Pose& pose, double timeSec) {
  const bool moving = pose.prop == Prop::Stars || pose.prop == Prop::Gear || pose.prop == Prop::Sparkles ||
                      pose.prop == Prop::Ear || pose.prop == Prop::Tear;
  // The props above move with the time, so an unchanged pose still needs drawing for them.
  if (pose == pose_ && !moving) return;
  pose_ = pose;
  time_ = timeSec;
  render();
}

void CharacterWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Source mode replaces pixels; blending transparent over the old ones would change nothing.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.fillRect(rect(), Qt::transparent);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  p.drawImage(QPoint(0, 0), frame_);
}

void CharacterWindow::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  pressed_ = true;
  dragging_ = false;
  pressGlobal_ = e->globalPosition().toPoint();
  pressPos_ = pos();
}

void CharacterWindow::mouseMoveEvent(QMouseEvent* e) {
  if (!pressed_) return;
  // Global positions are used because the window itself moves under the pointer. A drag starts at
  // 4 units across plus down: (2, 1) is ignored, (2, 2) starts one.
  const QPoint delta = e->globalPosition().toPoint() - pressGlobal_;
  if (!dragging_ && delta.manhattanLength() < 4) return;
  dragging_ = true;
  move(pressPos_ + delta);
}

void CharacterWindow::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !pressed_) return;
  pressed_ = false;
  if (dragging_) {
    dragging_ = false;
    emit dragFinished(mouseButtonCode(e->button()), shiftCode(e->modifiers()));
  }
}

void CharacterWindow::mouseDoubleClickEvent(QMouseEvent* e) {
  // The release that follows a double-click then finds pressed_ false and reports no drag.
  pressed_ = false;
  dragging_ = false;
  emit doubleClicked(mouseButtonCode(e->button()), shiftCode(e->modifiers()), e->position().toPoint());
}

void CharacterWindow::contextMenuEvent(QContextMenuEvent* e) { emit menuRequested(e->globalPos()); }

}  // namespace agent
