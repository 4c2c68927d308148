/*
 * Draws a progress bar into a persistent image: a frame stretched from a small picture, with
 * coloured segments on its track. An accepted setValue drives the drawing: style 0 extends a row
 * of segments, while other styles move three blocks one step along, or clear the track at the
 * maximum. RepaintFrame clears the image and, through ResetBar, restarts the counters that both
 * kinds of drawing rely on, so it has to run before either; the first resize does that. Changing
 * the limits or the look stores and announces the new value without repainting.
 */
#include "controls/XpProgressBar.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/Dialogs.h"
#include "platform/Service.h"

namespace controls {

namespace {

int roundEven(double v) { return int(std::nearbyint(v)); }

// The frame: a dark outer line, a light inner line and a grey third line on
// each side, and a pale track inside.
QImage makeFrame() {
  QImage img(59, 13, QImage::Format_RGB32);
  img.fill(QColor(238, 238, 238));
  QPainter p(&img);
  p.setPen(QColor(104, 104, 104));
  p.drawRect(0, 0, 58, 12);
  p.setPen(QColor(255, 255, 255));
  p.drawRect(1, 1, 56, 10);
  p.setPen(QColor(190, 190, 190));
  p.drawRect(2, 2, 54, 8);
  return img;
}

const QColor kLookColours[8] = {QColor(49, 189, 49),  QColor(45, 95, 210),  QColor(70, 110, 160), QColor(205, 165, 40),
                                QColor(60, 150, 90),  QColor(130, 130, 140), QColor(235, 130, 30), QColor(200, 40, 40)};

// A segment: the look's colour, lighter at the top and darker at the foot;
// the three marquee blocks grow darker from left to right.
QImage makeSegment(int look, int piece) {
  QImage img(8, 10, QImage::Format_RGB32);
  // Piece 2 keeps the base colour; pieces 1 and 0 are darkened by factors of 112 and 124.
  // StepMarquee puts piece 0 at the left and piece 2 at the right, and the segmented bar uses
  // piece 2 alone.
  const QColor base = kLookColours[look].darker(100 + 12 * (2 - piece));
  for (int y = 0; y < 10; ++y) {
    const QColor c = y < 3 ? base.lighter(130 - 10 * y) : (y > 7 ? base.darker(115) : base);
    for (int x = 0; x < 8; ++x) img.setPixel(x, y, c.rgb());
  }
  return img;
}

}  // namespace

const QImage& Xp_ProgressBar::framePicture() {
  static const QImage img = makeFrame();
  return img;
}

const QImage& Xp_ProgressBar::blankPicture() {
  static const QImage img = [] {
    QImage b(8, 10, QImage::Format_RGB32);
    b.fill(framePicture().pixel(5, 5));  // the track's colour
    return b;
  }();
  return img;
}

const QImage& Xp_ProgressBar::segmentPicture(int look, int piece) {
  static const std::array<std::array<QImage, 3>, 8> sets = [] {
    std::array<std::array<QImage, 3>, 8> s;
    for (int l = 0; l < 8; ++l)
      for (int p = 0; p < 3; ++p) s[l][p] = makeSegment(l, p);
    return s;
  }();
  return sets[std::size_t(std::clamp(look, 0, 7))][std::size_t(std::clamp(piece, 0, 2))];
}

Xp_ProgressBar::Xp_ProgressBar(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void Xp_ProgressBar::refuse(const QString& text) {
  platform::service<platform::Dialogs>().message(text, QStringLiteral("Error"), platform::Buttons::Ok,
                                                 platform::Icon::Critical);
}

void Xp_ProgressBar::setValue(int v) {
  if (v > max_) return refuse(QStringLiteral("Value can NOT be higher than Maximum !"));
  if (v < min_) return refuse(QStringLiteral("Value can NOT be smaller than minimum !"));
  value_ = v;
  emit PropertyChanged(QStringLiteral("Value"));
  if (image_.isNull()) return;
  if (style_ == 0) PaintSegments();
  else if (value_ == max_) RepaintFrame();
  else StepMarquee();
  update();
}

void Xp_ProgressBar::setMin(int v) {
  // These checks make the order matter when both limits move: from 0..100 to 200..300, Max has to
  // be set first, since a Min of 200 is refused while Max is 100.
  if (v > max_) return refuse(QStringLiteral("Minimum can NOT be biger than maximum !"));
  if (v < 0) return refuse(QStringLiteral("Minimum can NOT be smaller then 0 !"));
  min_ = v;
  emit PropertyChanged(QStringLiteral("Min"));
}

void Xp_ProgressBar::setMax(int v) {
  if (v < min_) return refuse(QStringLiteral("Maximum can NOT be smaller than minimum !"));
  max_ = v;
  emit PropertyChanged(QStringLiteral("Max"));
}

void Xp_ProgressBar::setProgressLook(int look) {
  progressLook_ = look;
  emit PropertyChanged(QStringLiteral("ProgressLook"));
  ApplyLook();
}

void Xp_ProgressBar::ApplyLook() {
  // A look outside 0 to 7 keeps the segment pictures loaded before.
  if (progressLook_ < 0 || progressLook_ > 7) return;
  for (int i = 0; i < 3; ++i) pc_[std::size_t(i)] = segmentPicture(progressLook_, i);
}

void Xp_ProgressBar::writeProperties(PropertyBag& bag) const {
  bag.writeUnlessDefault(QStringLiteral("Min"), min_, 0);
  bag.writeUnlessDefault(QStringLiteral("Max"), max_, 100);
  bag.writeUnlessDefault(QStringLiteral("Value"), value_, 0);
  bag.writeUnlessDefault(QStringLiteral("Style"), style_, 0);
  bag.writeUnlessDefault(QStringLiteral("ProgressLook"), progressLook_, 0);
}

void Xp_ProgressBar::readProperties(const PropertyBag& bag) {
  // Stored values are taken as they come, but kept in range: Min never
  // negative, Max never below Min, Value between them.
  min_ = std::max(0, bag.readInt(QStringLiteral("Min"), 0));
  // Each limit is settled before the next value needs it: a stored Min 50, Max 20 and Value 10
  // becomes 50, 50 and 50.
  max_ = std::max(min_, bag.readInt(QStringLiteral("Max"), 100));
  value_ = std::clamp(bag.readInt(QStringLiteral("Value"), 0), min_, max_);
  style_ = bag.readInt(QStringLiteral("Style"), 0);
  setProgressLook(bag.readInt(QStringLiteral("ProgressLook"), 0));
}

// --- painting -------------------------------------------------------------

void Xp_ProgressBar::resizeEvent(QResizeEvent*) {
  image_ = QImage(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);
  RepaintFrame();
}

void Xp_ProgressBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, image_);
}

void Xp_ProgressBar::Draw(const QImage& picture, double x, double y, double w, double h) {
  if (picture.isNull()) return;
  const int tw = roundEven(w), th = roundEven(h);
  if (tw <= 0 || th <= 0) return;
  QPainter p(&image_);
  p.drawImage(QRect(roundEven(x), roundEven(y), tw, th), picture, picture.rect());
}

void Xp_ProgressBar::RepaintFrame() {
  if (image_.isNull()) return;
  const int W = width(), H = height(), IH = roundEven(H - 6);
  image_.fill(palette().color(backgroundRole()));
  const QImage& img = framePicture();
  QPainter p(&image_);
  // Corners are copied at their own size, the sides stretch along one axis and the middle along
  // both, so the 3 pixel border keeps its thickness. Parts with no room in a very small widget are
  // skipped.
  auto piece = [&](int tx, int ty, int tw, int th, int sx, int sy, int sw, int sh) {
    if (tw > 0 && th > 0) p.drawImage(QRect(tx, ty, tw, th), img, QRect(sx, sy, sw, sh));
  };
  piece(0, 0, 3, 3, 0, 0, 3, 3);
  piece(W - 3, 0, 3, 3, 56, 0, 3, 3);
  piece(W - 3, H - 3, 3, 3, 56, 10, 3, 3);
  piece(0, H - 3, 3, 3, 0, 10, 3, 3);
  piece(3, 0, W - 6, 3, 3, 0, 12, 3);
  piece(W - 3, 3, 3, IH, 56, 3, 3, 3);
  piece(3, H - 3, W - 6, 3, 3, 10, 1, 3);
  piece(0, 3, 3, IH, 0, 3, 3, 3);
  piece(3, 3, W - 6, IH, 4, 4, 51, 7);
  p.end();
  blockX_ = 4;
  ResetBar();
}

void Xp_ProgressBar::ResetBar() {
  drawX_ = 4;
  // After a fall in value the counters restart from the lower value that PaintSegments saved. The
  // count is held to 16 bits, so 40000 becomes 32767.
  if (dropped_) {
    nextValue_ = dropValue_ - min_;
    stepCount_ = qint16(std::clamp(dropValue_ - min_, -32768, 32767));
    dropped_ = false;
  } else {
    nextValue_ = value_ - min_;
    stepCount_ = qint16(std::clamp(value_ - min_, -32768, 32767));
    lastValue_ = value_ - min_;
  }
  barWidth_ = width();
  innerHeight_ = height() - 6;
  segWidth_ = 8;
  segHeight_ = 10;
  filled_ = false;
}

void Xp_ProgressBar::PaintSegments() {
  if (drawX_ == 4) RepaintFrame();
  if (value_ < lastValue_) {
    dropValue_ = value_;
    dropped_ = true;
    RepaintFrame();
  } else {
    lastValue_ = value_;
  }
  if (value_ <= min_) RepaintFrame();
  const int span = max_ - min_;
  // With no scale (Max equal to Min) there is nothing to fill.
  if (span <= 0) return;
  const double unit = barWidth_ * 0.01;
  double increment = span * 0.01;
  if (max_ != 100 && value_ > 0) increment = 0;
  if (value_ < nextValue_ + min_) return;
  nextValue_ += increment;
  const double pixelsPerUnit = unit * (100.0 / span);
  // A segment takes 10 pixels, 8 drawn and 2 of gap, and stepCount_ sets how far the row reaches.
  // With width 200, range 0 to 100 and a first value of 10, pixelsPerUnit is 2 and the limit 20,
  // so segments are drawn at 4 and 14 and drawX_ ends at 24.
  while (drawX_ < stepCount_ * pixelsPerUnit) {
    if (drawX_ + 10 >= barWidth_) PaintTail();
    if (filled_) break;
    Draw(pc_[2], drawX_, 3, segWidth_, innerHeight_);
    drawX_ += 10;
  }
  if (stepCount_ < 32767) ++stepCount_;
}

void Xp_ProgressBar::PaintTail() {
  // Cuts the last segment short of the 3 pixel right border: at width 200 and drawX_ 194, 3 pixels
  // remain. filled_ is set even when none remain, which ends the loop in PaintSegments.
  const double rest = (barWidth_ - 3) - drawX_;
  if (rest > 0) Draw(pc_[2], drawX_, 3, rest, innerHeight_);
  filled_ = true;
}

void Xp_ProgressBar::StepMarquee() {
  const double p = blockX_;
  const double bw = segWidth_ / 2;
  // The blocks are 4 wide and 5 apart. From p = 4 they are drawn at 4, 9 and 14; the next call, at
  // 9, blanks the one at 4 and draws at 9, 14 and 19. The start positions 4 and 2 have no block
  // behind them to erase.
  if (p != 4 && p != 2) Draw(blankPicture(), p - 5, 3, bw, innerHeight_);
  if (p + 20 < barWidth_) Draw(pc_[2], p + 10, 3, bw, innerHeight_);
  if (p + 10 < barWidth_) Draw(pc_[1], p + 5, 3, bw, innerHeight_);
  if (p + 5 < barWidth_) Draw(pc_[0], p, 3, bw, innerHeight_);
  if (p + 5 >= barWidth_) {
    const int d = roundEven(barWidth_ - 3 - p);
    if (d > 0) Draw(blankPicture(), p, 3, d, innerHeight_);
    blockX_ = 2;
  } else {
    blockX_ = p + 5;
  }
}

}  // namespace controls
