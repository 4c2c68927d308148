/*
 * Places and paints a speech balloon next to a character. showText() measures the text, picks a
 * side with room and stores the tail and text positions; outline() builds the shape from these and
 * the widget's size, for the window mask as well as for painting. The spoken text is also set as
 * the speaker window's accessible description until the balloon hides.
 */
#include "agent/BalloonWindow.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <algorithm>

#include "agent/DesktopShape.h"

namespace agent {

void BalloonWindow::hideEvent(QHideEvent*) {
  if (speaker_) speaker_->setAccessibleDescription(QString());
}

namespace {
constexpr int kPad = 10;
constexpr int kTail = 14;
constexpr int kMaxWidth = 260;
}  // namespace

BalloonWindow::BalloonWindow() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::ToolTip) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setObjectName(QStringLiteral("WordBalloon"));
  QFont f = font();
  f.setPixelSize(14);
  setFont(f);
}

void BalloonWindow::showText(const QString& text, const QRect& character) {
  text_ = text;
  setAccessibleName(text_);
  if (speaker_) speaker_->setAccessibleDescription(text_);
  const QFontMetrics fm(font());
  const QRect bounds = fm.boundingRect(QRect(0, 0, kMaxWidth, 10000), Qt::TextWordWrap, text_);
  // At least 60 wide in total, which keeps the limits for tailX_ below in order (16 to 44).
  const int w = std::max(bounds.width(), 40) + 2 * kPad;
  const int h = std::min(bounds.height(), 220) + 2 * kPad;
  QRect screen(0, 0, 1 << 15, 1 << 15);
  if (QScreen* s = QGuiApplication::screenAt(character.center())) screen = s->availableGeometry();
  else if (QGuiApplication::primaryScreen()) screen = QGuiApplication::primaryScreen()->availableGeometry();
  int x = character.center().x() - w / 2;
  // The inner max() keeps the upper limit from falling below the lower one when the balloon is
  // wider than the screen.
  x = std::clamp(x, screen.left(), std::max(screen.left(), screen.right() - w));
  int y = character.top() - h - kTail;
  // True puts the balloon under the character with its tail on the upper edge. With h 60 and the
  // screen's top at 0, a character at 200 gives y 126, one at 50 gives -24 and so the lower place.
  below_ = y < screen.top();
  if (below_) y = character.bottom() + 1;
  setGeometry(x, y, w, h + kTail);
  // Follows the character even when x was clamped; 16 keeps the tail's half width of 7 clear of
  // the corner radius of 8.
  tailX_ = std::clamp(character.center().x() - x, 16, w - 16);
  textRect_ = QRect(kPad, (below_ ? kTail : 0) + kPad, w - 2 * kPad, h - 2 * kPad);
  // outline() reads the widget's size, below_ and tailX_, so the mask can only be made after they
  // are set.
  if (windowsNeedShapeMask()) setMask(outline().toFillPolygon().toPolygon());
  else clearMask();
  show();
  if (QGuiApplication::platformName() != u"offscreen") raise();
  update();
}

QPainterPath BalloonWindow::outline() const {
  const QRectF box(0.5, (below_ ? kTail : 0) + 0.5, width() - 1.0, height() - kTail - 1.0);
  QPainterPath path;
  path.addRoundedRect(box, 8, 8);
  QPainterPath tail;
  if (below_) {
    tail.moveTo(tailX_ - 7, box.top() + 1);
    tail.lineTo(tailX_, 0.5);
    tail.lineTo(tailX_ + 7, box.top() + 1);
  } else {
    // The base starts 1 pixel inside the box, so that united() joins both into one contour with no
    // line between them.
    tail.moveTo(tailX_ - 7, box.bottom() - 1);
    tail.lineTo(tailX_, height() - 0.5);
    tail.lineTo(tailX_ + 7, box.bottom() - 1);
  }
  tail.closeSubpath();
  return path.united(tail);
}

void BalloonWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Source mode replaces old pixels with transparent ones; drawn in the usual mode, transparent
  // would leave them as they are.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.fillRect(rect(), Qt::transparent);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  const QPainterPath path = outline();
  p.setPen(QPen(QColor(40, 40, 40), 1.2));
  p.setBrush(QColor(255, 255, 225));
  p.drawPath(path);
  p.setPen(Qt::black);
  p.drawText(textRect_, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text_);
}

}  // namespace agent
