// chameleonButton: palette, layout, shape, caption and picture painting and
// the repaint procedure.
#include <QApplication>
#include <QPainter>
#include <cmath>

#include "controls/ChameleonButton.h"
#include "controls/Raster.h"

namespace controls {

// Fills pal_ for the current colour scheme. Scheme 2 starts from the button's own colours and
// scheme 4 from the container's, and both derive their edge shades from the face. RepaintButton
// also calls this with backColor_ swapped for the hover colour, so the face has to be read afresh
// from backColor_ here.
void ChameleonButton::BuildPalette() {
  PaletteSlots& p = pal_;
  const auto sys = [](int i) { return resolveRgb(systemColor(i)); };
  switch (colorScheme_) {
    case 2:
      p.face = resolveRgb(backColor_);
      p.faceOver = resolveRgb(backOver_);
      p.text = resolveRgb(foreColor_);
      p.textOver = resolveRgb(foreOver_);
      p.shadow = Adj(p.face, -64);
      p.light = Adj(p.face, 31);
      p.highlight = Adj(p.face, 47);
      p.darkShadow = Adj(p.face, -192);
      p.hoverEdge = Adj(p.face, -128);
      p.hoverFill = p.face;
      break;
    case 3:
      p.face = p.faceOver = rgb(192, 192, 192);
      p.text = p.textOver = rgb(0, 0, 0);
      p.shadow = rgb(128, 128, 128);
      p.light = rgb(223, 223, 223);
      p.highlight = rgb(255, 255, 255);
      p.darkShadow = rgb(0, 0, 0);
      p.hoverEdge = rgb(0, 0, 128);
      p.hoverFill = rgb(173, 173, 209);
      break;
    case 4: {
      // The container's own background and text colours.
      const QWidget* host = parentWidget() ? parentWidget() : this;
      p.face = p.faceOver = fromQColor(host->palette().color(host->backgroundRole()));
      p.text = p.textOver = fromQColor(host->palette().color(host->foregroundRole()));
      p.shadow = Adj(p.face, -64);
      p.light = Adj(p.face, 31);
      p.highlight = Adj(p.face, 47);
      p.darkShadow = Adj(p.face, -192);
      p.hoverEdge = sys(kHighlight);
      // Each channel ends up at 176 or more, so the fill stays a light tint of the edge: an edge
      // of 0, 0, 128 gives 176, 176, 215.
      p.hoverFill = paleRgb(p.hoverEdge, 176);
      break;
    }
    default:
      p.face = p.faceOver = sys(kButtonFace);
      p.text = p.textOver = sys(kButtonText);
      p.shadow = sys(kButtonShadow);
      p.light = sys(kLight3D);
      p.highlight = sys(kButtonHighlight);
      p.darkShadow = sys(kDarkShadow3D);
      p.hoverEdge = sys(kHighlight);
      p.hoverFill = paleRgb(p.hoverEdge, 176);
      break;
  }
  p.mask = resolveRgb(maskColor_);
  // Comes after the switch because it is derived from the face just chosen. The lift of 48 drops
  // to 24 when softBevel_ is set.
  p.sheen = adjustRgb(p.face, 48, buttonType_ == 3, softBevel_);
}

// Starts from the full rectangle and takes away what the button type leaves out; types not listed
// keep the rectangle.
void ChameleonButton::ComputeShape() {
  const int W = W_, H = H_;
  QRegion r(0, 0, W, H);
  auto cut = [&r](int x, int y) { r -= QRegion(x, y, 1, 1); };
  switch (buttonType_) {
    case 1:
    case 14:
      cut(0, 0), cut(W - 1, 0), cut(0, H - 1), cut(W - 1, H - 1);
      break;
    case 5:
      cut(W - 1, 0), cut(0, H - 1);
      break;
    case 3:
    case 4:
      r = roundedCornerRegion(W, H);
      break;
    case 13:
      r = QRegion(0, 0, W, H, QRegion::Ellipse);
      break;
    default:
      break;
  }
  shapeRegion_ = r;
}

// The normal picture alone sets the size, and a hover picture is placed and drawn with the same
// measures.
void ChameleonButton::MeasurePicture() {
  if (!pictureNormal_) {
    pictureW_ = pictureH_ = 0;
    return;
  }
  const QSize s = pictureNormal_->size();
  pictureW_ = s.width();
  pictureH_ = s.height();
}

// Needs the sizes from MeasurePicture. The text is measured in the space the picture leaves, then
// moved to the centre, and the picture goes last because its place depends on the finished caption
// rectangle.
void ChameleonButton::PlaceCaption() {
  const int W = W_, H = H_;
  int l = 0, t = 0, r = 0;
  switch (picturePosition_) {
    case 0: l = pictureW_ + 1, t = 1, r = W - 2; break;
    case 1: l = 1, t = 1, r = W - 2 - pictureW_; break;
    case 2: l = 1, t = pictureH_ + 1, r = W - 2; break;
    case 3: l = 1, t = 1, r = W - 2; break;
    case 4: l = 1, t = 1, r = W - 2; break;
    // Any other position measures against the last caption's place and width and, with dx and dy
    // left at 0, keeps its top-left corner.
    default: l = captionRect_.left(), t = captionRect_.top(), r = captionRect_.left() + captionWidth_; break;
  }
  const QSize text = measureCaption(font(), caption_, r - l);
  int right = l + text.width(), bottom = t + text.height();
  captionWidth_ = right - l;
  captionHeight_ = bottom - t;
  int dx = 0, dy = 0;
  // With W 100, a picture 16 wide and text 40 wide, position 0 has l 17 and right 57, so dx is 21
  // and the caption starts at 38. PlacePicture then puts the picture at 18.
  switch (picturePosition_) {
    case 0: case 2: case 4: dx = (W - right) / 2, dy = (H - bottom) / 2; break;
    case 1: dx = (W - right - pictureW_ - 4) / 2, dy = (H - bottom) / 2; break;
    case 3: dx = (W - right) / 2, dy = (H - bottom - pictureH_ - 4) / 2; break;
    default: break;
  }
  captionRect_ = QRect(l + dx, t + dy, captionWidth_, captionHeight_);
  PlacePicture();
}

void ChameleonButton::PlacePicture() {
  if (!pictureNormal_ && !pictureOver_) return;
  const int W = W_, H = H_;
  const int cl = captionRect_.left(), ct = captionRect_.top();
  const int cr = cl + captionWidth_, cb = ct + captionHeight_;
  // A blank caption gives the picture nothing to sit beside, so it is centred whatever the
  // position.
  if (caption_.trimmed().isEmpty() || picturePosition_ == 4) {
    pictureX_ = (W - pictureW_) / 2;
    pictureY_ = (H - pictureH_) / 2;
    return;
  }
  switch (picturePosition_) {
    case 0: pictureX_ = cl - pictureW_ - 4, pictureY_ = (H - pictureH_) / 2; break;
    case 1: pictureX_ = cr + 4, pictureY_ = (H - pictureH_) / 2; break;
    case 2: pictureX_ = (W - pictureW_) / 2, pictureY_ = ct - pictureH_ - 2; break;
    case 3: pictureX_ = (W - pictureW_) / 2, pictureY_ = cb + 2; break;
    default: break;
  }
}

// Shrinks the button to height 0 so that it does not appear in its parent's grab, then gives it
// its height back. The height is saved before the first resize, and capturing_ stays true through
// both.
void ChameleonButton::CaptureBackdrop() {
  capturing_ = true;
  const int h = H_;
  QWidget* host = parentWidget();
  resize(width(), 0);
  // Handlers of pending events can run here, in the middle of the capture.
  QCoreApplication::processEvents();
  if (host && !backdrop_.isNull()) {
    const QImage shot = host->grab(QRect(pos(), backdrop_.size())).toImage().convertToFormat(QImage::Format_RGB32);
    if (!shot.isNull()) {
      QPainter p(&backdrop_);
      p.drawImage(0, 0, shot);
    }
  }
  resize(width(), h);
  capturing_ = false;
}

// --- caption --------------------------------------------------------------

void ChameleonButton::WriteText(const QRect& r, OleColor c) { drawCaption(image_, r, font(), c, caption_); }

// Lays shaded copies beside the caption's place, so it has to run before the caption itself is
// written. Sunken swaps the lighter and the darker copy, and effects from 3 up get only the
// lower-right one.
void ChameleonButton::WriteCaptionEffect(const QRect& r) {
  if (specialEffect_ <= 0) return;
  OleColor base = pal_.face;
  if (buttonType_ == 3 || buttonType_ == 4 || buttonType_ == 14) base = pal_.sheen;
  else if (lastState_ == 0 && hovering_ && colorScheme_ != 2 && buttonType_ == 9) base = pal_.hoverFill;
  const bool sunken = specialEffect_ == EffectSunken;
  WriteText(r.translated(1, 1), Adj(base, sunken ? 40 : -40));
  if (specialEffect_ < 3) WriteText(r.translated(-1, -1), Adj(base, sunken ? -40 : 40));
}

void ChameleonButton::WriteCaption(int state) {
  // Kept for StampPicture, which writes the caption again once a picture has been painted over it.
  lastCaptionState_ = state;
  const QRect normal = captionRect_, pressed = captionRect_.translated(1, 1);
  switch (state) {
    case 0:
      WriteCaptionEffect(normal);
      WriteText(normal, pal_.text);
      break;
    case 1:
      WriteCaptionEffect(normal);
      WriteText(normal, pal_.textOver);
      break;
    case 2:
      WriteCaptionEffect(pressed);
      WriteText(pressed, buttonType_ == 4 ? pal_.light : pal_.textOver);
      break;
    case 3:
      // The shifted copy goes first, so the normal text covers it and only an edge shows at the
      // lower right. In the reverse order the edge would cover the text.
      WriteText(pressed, pal_.highlight);
      WriteText(normal, pal_.shadow);
      break;
    case 4:
      WriteText(normal, pal_.shadow);
      break;
    case 5:
      WriteText(normal, AdjB(pal_.sheen, -104));
      break;
    case 6:
      WriteText(pressed, pal_.highlight);
      WriteText(normal, pal_.face);
      break;
    case 7:
      WriteText(pressed, Adj(pal_.shadow, -50));
      WriteText(normal, pal_.highlight);
      break;
    default:
      break;
  }
}

// --- pictures -------------------------------------------------------------

void ChameleonButton::BlitMasked(int x, int y, int w, int h, const Picture& pic, OleColor transparent, qint64 brush,
                                 bool mono, bool grey, bool blend) {
  // A zero size draws nothing, while a negative one stands for the picture's own size.
  if (w == 0 || h == 0) return;
  if (w < 0) w = pic.size().width();
  if (h < 0) h = pic.size().height();
  QImage src;
  if (pic.type == Picture::Type::Bitmap) {
    src = pic.image;
  } else {
    // Anything else is drawn at its natural size over the mask colour.
    src = QImage(w, h, QImage::Format_RGB32);
    // With useMaskColor_ on and the mask passed as transparent, the areas the picture does not
    // cover are skipped below.
    src.fill(toQColor(pal_.mask));
    if (!pic.image.isNull()) {
      QPainter p(&src);
      p.drawImage(0, 0, pic.image);
    }
  }
  // The alpha byte is dropped here and in the comparison, so only the colour decides whether a
  // pixel is transparent.
  const QRgb key = qRgb(redOf(transparent), greenOf(transparent), blueOf(transparent)) & 0xFFFFFF;
  const QRgb brushRgb = brush >= 0 ? (qRgb(redOf(OleColor(brush)), greenOf(OleColor(brush)), blueOf(OleColor(brush)))) : 0;
  for (int j = 0; j < h && j < src.height(); ++j) {
    // Rows and columns outside image_ are skipped, which clips a picture that is too large or
    // starts at a negative position instead of writing past the buffer.
    const int ty = y + j;
    if (ty < 0 || ty >= image_.height()) continue;
    // Pixels are read as 32-bit values, so a bitmap picture must already be in a 32-bit format.
    const auto* srow = reinterpret_cast<const QRgb*>(src.constScanLine(j));
    auto* drow = reinterpret_cast<QRgb*>(image_.scanLine(ty));
    for (int i = 0; i < w && i < src.width(); ++i) {
      const int tx = x + i;
      if (tx < 0 || tx >= image_.width()) continue;
      const QRgb s = srow[i];
      if (useMaskColor_ && (s & 0xFFFFFF) == key) continue;
      QRgb& d = drow[tx];
      // A negative brush copies the picture, and any other paints its shape in that one colour.
      // The parameter is 64 bits wide so that -1 cannot collide with a colour. Grey wins when
      // blend is set too.
      if (brush < 0) {
        if (grey) {
          // Red is rounded on its own before the sum, which affects the result: the pixel 2, 1, 0
          // gives 2, where a single rounding would give 1.
          const double q = std::nearbyint(0.3 * qRed(s));
          const int g = int(std::nearbyint(q + 0.59 * qGreen(s) + 0.11 * qBlue(s)));
          d = qRgb(g, g, g);
        } else if (blend) {
          // Two parts picture to one part background: black over 192 gives 64.
          d = qRgb((qRed(d) + 2 * qRed(s)) / 3, (qGreen(d) + 2 * qGreen(s)) / 3, (qBlue(d) + 2 * qBlue(s)) / 3);
        } else {
          d = qRgb(qRed(s), qGreen(s), qBlue(s));
        }
      } else if (!mono || qRed(s) + qGreen(s) + qBlue(s) <= 384) {
        // With mono set, only pixels whose channels add up to 384 or less get here: 128, 128, 128
        // is painted and 129, 128, 128 is left alone.
        d = brushRgb;
      }
    }
  }
}

// The offset moves both copies along with the picture. StampPicture passes -1 only for the lifted
// hover picture, so that value also selects the hover fill as the base shade.
void ChameleonButton::StampPictureEffect(int offset, const Picture& p) {
  if (specialEffect_ <= 0) return;
  OleColor base = pal_.face;
  if (buttonType_ == 3) base = pal_.sheen;
  else if (offset == -1 && colorScheme_ != 2) base = pal_.hoverFill;
  const bool sunken = specialEffect_ == EffectSunken;
  BlitMasked(pictureX_ + 1 + offset, pictureY_ + 1 + offset, pictureW_, pictureH_, p, pal_.mask,
             Adj(base, sunken ? 40 : -40), false, false, false);
  if (specialEffect_ < 3)
    BlitMasked(pictureX_ - 1 + offset, pictureY_ - 1 + offset, pictureW_, pictureH_, p, pal_.mask,
               Adj(base, sunken ? -40 : 40), false, false, false);
}

void ChameleonButton::StampPicture(int mode) {
  // Without a normal picture nothing is drawn, even if there is a hover picture.
  if (!pictureNormal_) return;
  const Picture& normal = *pictureNormal_;
  const int X = pictureX_, Y = pictureY_, PW = pictureW_, PH = pictureH_;
  const OleColor m = pal_.mask;
  auto plain = [&](const Picture& p, int x, int y) { BlitMasked(x, y, PW, PH, p, m, -1, false, false, false); };
  if (mode == 0) {
    if (!hovering_) {
      StampPictureEffect(0, normal);
      BlitMasked(X, Y, PW, PH, normal, m, -1, false, useGreyscale_, buttonType_ == 9);
    } else if (buttonType_ == 9) {
      StampPictureEffect(-1, normal);
      // The shadow goes down before the picture, which lies two pixels up and left of it and so
      // looks lifted.
      BlitMasked(X + 1, Y + 1, PW, PH, normal, m, pal_.shadow, false, false, false);
      plain(normal, X - 1, Y - 1);
    } else {
      const Picture& p = pictureOver_ ? *pictureOver_ : normal;
      StampPictureEffect(0, p);
      plain(p, X, Y);
    }
  } else if (mode == 1) {
    if (!pictureOver_ || buttonType_ == 9) {
      // Types 5 and 9 keep the picture in place when pressed; the others move it by one pixel, as
      // WriteCaption does with the caption in state 2.
      if (buttonType_ == 5 || buttonType_ == 9) {
        StampPictureEffect(0, normal);
        plain(normal, X, Y);
      } else {
        StampPictureEffect(1, normal);
        plain(normal, X + 1, Y + 1);
      }
    } else {
      const int k = buttonType_ == 5 ? 0 : 1;
      plain(*pictureOver_, X + k, Y + k);
    }
  } else if (mode == 2) {
    if (buttonType_ == 3) {
      BlitMasked(X + 1, Y + 1, PW, PH, normal, m, -1, false, true, false);
    } else if (buttonType_ == 5 || buttonType_ == 6 || buttonType_ == 9) {
      BlitMasked(X, Y, PW, PH, normal, m, buttonType_ == 9 ? Adj(pal_.shadow, 13) : pal_.shadow, true, false, false);
    } else {
      BlitMasked(X + 1, Y + 1, PW, PH, normal, m, pal_.highlight, true, false, false);
      BlitMasked(X, Y, PW, PH, normal, m, pal_.shadow, true, false, false);
    }
  }
  // The plain face never shows its caption, not even over its picture.
  if (picturePosition_ == 4 && buttonType_ != 10) WriteCaption(lastCaptionState_);
}

// --- frames ---------------------------------------------------------------

void ChameleonButton::PaintFocusCue() {
  if (!showFocusRect_ || !hasFocus_) return;
  drawFocusRect(image_, focusRect_);
}

// c1 and c2 colour the outer ring, c3 and c4 the inner one, each pair as left and top, then right
// and bottom. With W_ 100, inset moves the right edge from 99 to 98. The bottom stroke comes
// later, so the bottom-left pixel takes its colour.
void ChameleonButton::PaintBorder(OleColor c1, OleColor c2, OleColor c3, OleColor c4, bool inset, bool single) {
  Raster g(image_);
  const int i = inset ? 1 : 0, R = W_ - 1 - i, B = H_ - 1 - i;
  g.line(i, B, i, i, c1);
  g.line(i, i, R, i, c1);
  g.line(R, i, R, B, c2);
  g.line(R, B, i - 1, B, c2);
  if (single) return;
  g.line(i + 1, B - 1, i + 1, i + 1, c3);
  g.line(i + 1, i + 1, R - 1, i + 1, c3);
  g.line(R - 1, i + 1, R - 1, B - 1, c4);
  g.line(R - 1, B - 1, i, B - 1, c4);
}

void ChameleonButton::Gradient(OleColor base, int spread, bool blueWeighted, bool topDown) {
  Raster g(image_);
  for (int i = 1; i <= H_; ++i) {
    // The change grows with i: with H_ 20 and spread 40 the bottom-up form darkens row 19 by 2 and
    // row 0 by 40, before any halving by softBevel_.
    const int v = int(std::nearbyint(-(double(spread) / H_) * i));
    const int y = topDown ? i : H_ - i;
    g.line(0, y, W_, y, adjustRgb(base, v, blueWeighted, softBevel_));
  }
}

void ChameleonButton::Corners(OleColor k) {
  Raster g(image_);
  g.pixel(1, 1, k);
  g.pixel(1, H_ - 2, k);
  g.pixel(W_ - 2, 1, k);
  g.pixel(W_ - 2, H_ - 2, k);
}

// --- the repaint ----------------------------------------------------------

void ChameleonButton::RepaintButton(int state, bool force) {
  // A checked box stays pressed whatever state the caller asks for.
  if (checkBoxBehaviour_ && value_) state = 2;
  // Only the caption and the state are compared, so a change of colours, hover or picture needs
  // force.
  if (!force && caption_ == lastCaption_ && state == lastState_) return;
  // Returning before lastState_ is stored keeps a skipped paint from counting as done.
  if (H_ == 0 || !drawingOn_ || image_.isNull()) return;
  // Stored before painting because WriteCaptionEffect reads it.
  lastState_ = state;
  lastCaption_ = caption_;
  image_.fill(Qt::black);
  const bool hoverColours = hovering_ && colorScheme_ == 2;
  const OleColor keptBack = backColor_;
  // BuildPalette takes the face and its shades from backColor_, so the hover colour is lent to it
  // for this one paint.
  if (hoverColours) {
    backColor_ = backOver_;
    BuildPalette();
  }
  Raster(image_).fillRect(0, 0, W_, H_, pal_.face);
  // Being disabled overrides the state. In each branch the picture follows the look, so it lies on
  // top.
  if (!enabled_) {
    PaintDisabledLook();
    StampPicture(2);
  } else if (state == 0) {
    PaintNormalLook();
    StampPicture(0);
  } else if (state == 2) {
    PaintPressedLook();
    StampPicture(1);
  }
  // Puts the property and the palette back, or the hover colour would remain as the normal one.
  if (hoverColours) {
    backColor_ = keptBack;
    BuildPalette();
  }
  update();
}

}  // namespace controls
