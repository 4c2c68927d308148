/*
 * Draws shapes, captions and focus dots straight into a QImage, without smoothing, so that the
 * result can be told pixel by pixel. Single pixels and filled rectangles clip themselves to the
 * image, and outlines and lines are built from these two. Ellipses and captions go through a
 * QPainter instead. Measuring and drawing a caption share one font treatment and one set of flags,
 * so both break lines alike.
 */
#include "controls/Raster.h"

#include <QFontMetrics>
#include <QPainter>
#include <cstdlib>

namespace controls {
namespace {
constexpr int kTextFlags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap | Qt::TextShowMnemonic;
}

void Raster::pixel(int x, int y, OleColor c) {
  if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height()) return;
  image_.setPixel(x, y, qRgb(redOf(c), greenOf(c), blueOf(c)));
}

OleColor Raster::pixelAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height()) return 0;
  const QRgb p = image_.pixel(x, y);
  return rgb(qRed(p), qGreen(p), qBlue(p));
}

void Raster::fillRect(int x, int y, int w, int h, OleColor c) {
  // Clipping comes first because the loop writes through raw row pointers. Each pixel is written
  // as one QRgb, so the image must have a 32-bit format.
  const QRect r = QRect(x, y, w, h).intersected(image_.rect());
  if (r.isEmpty()) return;
  const QRgb v = qRgb(redOf(c), greenOf(c), blueOf(c));
  for (int yy = r.top(); yy <= r.bottom(); ++yy) {
    auto* row = reinterpret_cast<QRgb*>(image_.scanLine(yy));
    for (int xx = r.left(); xx <= r.right(); ++xx) row[xx] = v;
  }
}

void Raster::outlineRect(int x, int y, int w, int h, OleColor c) {
  if (w <= 0 || h <= 0) return;
  fillRect(x, y, w, 1, c);
  fillRect(x, y + h - 1, w, 1, c);
  fillRect(x, y, 1, h, c);
  fillRect(x + w - 1, y, 1, h, c);
}

void Raster::line(int x1, int y1, int x2, int y2, OleColor c) {
  // Bresenham, end point excluded.
  const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
  const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  int x = x1, y = y1;
  // From (0, 0) to (3, 1) err starts at 3 - 1 = 2 and the pixels are (0, 0), (1, 0) and (2, 1).
  // Equal end points draw nothing.
  while (!(x == x2 && y == y2)) {
    pixel(x, y, c);
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

void Raster::ellipse(int x, int y, int w, int h, OleColor edge, OleColor fill) {
  if (w <= 0 || h <= 0) return;
  QPainter p(&image_);
  p.setRenderHint(QPainter::Antialiasing, false);
  QPen pen(toQColor(edge));
  pen.setWidth(2);
  p.setPen(pen);
  p.setBrush(toQColor(fill));
  // A 2-pixel pen centred on the path of the inner edge keeps the ellipse
  // inside its bounding rectangle.
  p.drawEllipse(QRectF(x + 1, y + 1, w - 2, h - 2));
}

QFont crispFont(QFont f) {
  f.setStyleStrategy(QFont::NoAntialias);
  f.setHintingPreference(QFont::PreferFullHinting);
  return f;
}

QSize measureCaption(const QFont& font, const QString& caption, int wrapWidth) {
  if (caption.isEmpty()) return {0, 0};
  const QFontMetrics fm(crispFont(font));
  // The height of 100000 leaves room for any usual number of lines; a wrap width below 1 is raised
  // to 1.
  const QRect r = fm.boundingRect(QRect(0, 0, std::max(wrapWidth, 1), 100000), kTextFlags, caption);
  return r.size();
}

void drawCaption(QImage& image, const QRect& rect, const QFont& font, OleColor colour, const QString& caption) {
  if (caption.isEmpty()) return;
  QPainter p(&image);
  p.setRenderHint(QPainter::TextAntialiasing, false);
  p.setFont(crispFont(font));
  p.setPen(toQColor(colour));
  // The text may run past the rectangle's bottom, as the desktop's text
  // drawing does; only the width wraps.
  QRect r = rect;
  // drawText() clips to the rectangle it is given, hence the extra height; the text is aligned to
  // the top, so it does not move.
  r.setHeight(std::max(rect.height(), image.height() * 2));
  p.drawText(r, kTextFlags, caption);
}

QRegion roundedCornerRegion(int W, int H) {
  QRegion r(0, 0, W, H);
  const QPoint cut[] = {{0, 0},         {1, 0},         {0, 1},         {W - 2, 0},     {W - 1, 0},     {W - 1, 1},
                        {0, H - 1},     {1, H - 1},     {0, H - 2},     {W - 2, H - 1}, {W - 1, H - 1}, {W - 1, H - 2}};
  // With W = 10 the top row keeps x = 2 to 7 and the second row x = 1 to 8.
  for (const QPoint& p : cut) r -= QRegion(p.x(), p.y(), 1, 1);
  return r;
}

void drawFocusRect(QImage& image, const QRect& r) {
  if (r.width() <= 0 || r.height() <= 0) return;
  auto invert = [&image](int x, int y) {
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return;
    if ((x + y) % 2 != 0) return;
    // The exclusive or flips the three colour bytes and keeps alpha, so drawing the same rectangle
    // twice restores the image.
    image.setPixel(x, y, image.pixel(x, y) ^ 0x00FFFFFF);
  };
  const int l = r.left(), t = r.top(), rr = l + r.width() - 1, b = t + r.height() - 1;
  for (int x = l; x <= rr; ++x) {
    invert(x, t);
    // A rectangle one pixel high or wide has a single edge; inverting it twice would make the dots
    // vanish. For the same reason the sides below leave out the corners.
    if (b != t) invert(x, b);
  }
  for (int y = t + 1; y < b; ++y) {
    invert(l, y);
    if (rr != l) invert(rr, y);
  }
}

}  // namespace controls
