#pragma once
// Pixel-exact drawing into a control's persistent image. Rectangles include
// their left and top edges and exclude their right and bottom edges; lines
// leave out their end point. Everything outside the image is clipped.
#include <QFont>
#include <QImage>
#include <QRect>
#include <QRegion>
#include <QString>

#include "controls/ColorMath.h"

namespace controls {

class Raster {
 public:
  explicit Raster(QImage& image) : image_(image) {}

  void pixel(int x, int y, OleColor c);
  OleColor pixelAt(int x, int y) const;
  // The rectangle from (x, y) to (x + w, y + h), filled or only its border.
  void fillRect(int x, int y, int w, int h, OleColor c);
  void outlineRect(int x, int y, int w, int h, OleColor c);
  void line(int x1, int y1, int x2, int y2, OleColor c);
  // The ellipse bounded by the rectangle, filled and outlined with a 2-pixel pen.
  void ellipse(int x, int y, int w, int h, OleColor edge, OleColor fill);
  QImage& image() { return image_; }

 private:
  QImage& image_;
};

// Text with "&" access-key prefixes: the marked letter underlined, "&&" one
// ampersand. Word-wrapped to the rectangle's width and centred line by line.
// Drawn without smoothing, so every ink pixel has the text colour.
QFont crispFont(QFont f);
QSize measureCaption(const QFont& font, const QString& caption, int wrapWidth);
void drawCaption(QImage& image, const QRect& rect, const QFont& font, OleColor colour, const QString& caption);

// The rectangle less three pixels at each corner (the rounded button shape).
QRegion roundedCornerRegion(int w, int h);
// The desktop's dotted focus rectangle: every other pixel of the rectangle's
// border inverted.
void drawFocusRect(QImage& image, const QRect& r);

}  // namespace controls
