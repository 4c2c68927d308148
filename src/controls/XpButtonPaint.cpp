// XpButton: the face, the border painter, the bevel rings, the caption and the
// picture.
#include <QFontMetrics>
#include <QPainter>
#include <cmath>

#include "controls/Raster.h"
#include "controls/XpButton.h"

namespace controls {

namespace {
// Lighten (positive amount) or darken; blue moves in proportion to itself.
OleColor offsetColor(OleColor v, int a) { return adjustRgb(v, a, true); }

constexpr OleColor kGreyBrush = rgb(146, 146, 146);

// The desktop's state drawing of a picture: with a brush, a monochrome
// silhouette of the marked pixels; without, the embossed disabled image (a
// highlight copy one pixel right and down, then a shadow copy in place).
void stateDraw(QImage& dst, QPoint at, const QImage& src, const std::function<bool(QRgb)>& marked,
               std::optional<OleColor> brush) {
  // The bounds test runs for each pixel, so a picture hanging over the edge of dst is cut there
  // and nothing is written outside the image.
  auto stamp = [&](QPoint o, OleColor c) {
    const QRgb v = qRgb(redOf(c), greenOf(c), blueOf(c));
    for (int y = 0; y < src.height(); ++y)
      for (int x = 0; x < src.width(); ++x) {
        const int tx = at.x() + o.x() + x, ty = at.y() + o.y() + y;
        if (tx < 0 || ty < 0 || tx >= dst.width() || ty >= dst.height()) continue;
        if (marked(src.pixel(x, y))) dst.setPixel(tx, ty, v);
      }
  };
  if (brush) {
    stamp({0, 0}, *brush);
  } else {
    // The order makes the relief: the shadow copy covers the highlight where they overlap, leaving
    // light pixels along the right and lower edges.
    stamp({1, 1}, resolveRgb(systemColor(kButtonHighlight)));
    stamp({0, 0}, resolveRgb(systemColor(kButtonShadow)));
  }
}

// Copies the source area onto the destination, leaving out every source
// pixel of the key colour.
void transparentBlit(QImage& dst, const QImage& src, int sl, int st, int sr, int sb, int dl, int dt, OleColor key) {
  const int w = qint16(sr - sl), h = qint16(sb - st);
  const QRgb k = qRgb(redOf(key), greenOf(key), blueOf(key)) & 0xFFFFFF;
  for (int y = 0; y < h; ++y) {
    const int sy = st + y, ty = dt + y;
    if (sy < 0 || sy >= src.height() || ty < 0 || ty >= dst.height()) continue;
    for (int x = 0; x < w; ++x) {
      const int sx = sl + x, tx = dl + x;
      if (sx < 0 || sx >= src.width() || tx < 0 || tx >= dst.width()) continue;
      const QRgb s = src.pixel(sx, sy);
      if ((s & 0xFFFFFF) == k) continue;
      dst.setPixel(tx, ty, s | 0xFF000000);
    }
  }
}

// Nearest-neighbour scaling copies pixels without blending, so exact comparisons with a key colour
// or with white still hold afterwards. A null result has zero width and height, and the callers'
// loops then draw nothing.
QImage stretched(const QImage& a, int w, int h) {
  if (w <= 0 || h <= 0 || a.isNull()) return {};
  return a.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

constexpr int kTextMargin = 1;
}  // namespace

// --- the repaint ----------------------------------------------------------

void XpButton::Refresh() {
  // Layers go from back to front: background, face, picture, focus rectangle, caption.
  // LayoutContent has to run before DrawPicture and DrawCaption, which read the rectangles it
  // computes. Without an image or a size nothing is painted.
  if (image_.isNull() || W_ <= 0 || H_ <= 0) return;
  image_.fill(toQColor(resolveRgb(surfaceBack_)));
  PaintBackground();
  if (buttonStyle_ != 4) Draw3DEffect();
  LayoutContent();
  DrawPicture();
  // The XP face is left out because DrawXPFace shows focus as a coloured inner frame.
  if (focused_ && showFocusRect_ && buttonStyle_ != 3) drawFocusRect(image_, focusRect_);
  DrawCaption();
  update();
}

// Keeps the colour as well as filling with it: the next Refresh starts from surfaceBack_, and
// DrawBevel derives its shades from it.
void XpButton::SetSurfaceBack(OleColor c) {
  surfaceBack_ = c;
  if (!image_.isNull()) image_.fill(toQColor(resolveRgb(c)));
}

void XpButton::PaintBackground() {
  if (buttonStyle_ == 3) return;
  if (buttonStyle_ == 2) {
    if (!pressed_ && transparentBG_) CopyParentBackdrop();
    else SetSurfaceBack(backColor_);
    // The default fills are the system highlight raised by fixed amounts and capped at 255. A
    // highlight of (0, 0, 128) gives (171, 154, 236) under the pointer and (156, 139, 236) when
    // pressed. A press wins over hovering.
    const OleColor hl = resolveRgb(systemColor(kHighlight));
    const int R = redOf(hl), G = greenOf(hl), B = blueOf(hl);
    auto sum = [](int v) { return std::min(v, 255); };
    if (!pressed_ && hover_)
      SetSurfaceBack(xpDefaultColors_ ? rgb(sum(R + 171), sum(G + 154), sum(B + 108)) : xpColorHover_);
    if (pressed_)
      SetSurfaceBack(xpDefaultColors_ ? rgb(sum(R + 156), sum(G + 139), sum(B + 108)) : xpColorPressed_);
    return;
  }
  if (transparentBG_) CopyParentBackdrop();
}

void XpButton::Draw3DEffect() {
  if (buttonStyle_ == 3) {
    DrawXPFace();
  } else if (buttonStyle_ == 2) {
    PaintBackground();
  } else if (bevel_ < 2) {
    Raster g(image_);
    g.outlineRect(0, 0, W_, H_, resolveRgb(systemColor(kButtonShadow)));
    // One pixel larger both ways, this outline has its right and bottom sides beyond the image, so
    // the shadow stays visible there and the edge looks raised.
    g.outlineRect(0, 0, W_ + 1, H_ + 1, resolveRgb(systemColor(kButtonHighlight)));
  } else {
    DrawBevel(resolveRgb(surfaceBack_), bevel_, bevelDepth_);
  }
}

// Draws rings + 1 nested outlines from the innermost to the edge, with the shade changing by depth
// at each step. With rings 2 and depth 8, insets 2, 1 and 0 lose 8, 16 and 24 in red and green.
// The second pass restarts from the face colour and covers the top and left sides with lighter
// lines, leaving the dark ones at the right and bottom.
void XpButton::DrawBevel(OleColor colour, int rings, int depth) {
  Raster g(image_);
  OleColor v = colour;
  for (int i = rings; i >= 0; --i) {
    v = offsetColor(v, -depth);
    g.outlineRect(i, i, W_ - 2 * i, H_ - 2 * i, v);
  }
  v = colour;
  for (int i = rings; i >= 0; --i) {
    auto ch = [depth](int c) { return std::clamp(c + depth, 0, 255); };
    v = rgb(ch(redOf(v)), ch(greenOf(v)), ch(blueOf(v)));
    g.line(i, i, W_ - i - 1, i, v);
    g.line(i, i, i, H_ - i - 1, v);
  }
}

void XpButton::DrawXPFace() {
  Raster g(image_);
  const int W = W_, H = H_;
  const OleColor back = resolveRgb(backColor_);
  g.fillRect(0, 0, W, H, back);
  if (!enabled_) {
    const OleColor base = offsetColor(back, 48);
    g.fillRect(0, 0, W, H, offsetColor(base, -24));
    g.outlineRect(0, 0, W, H, offsetColor(base, -84));
    const OleColor c = offsetColor(base, -72);
    g.pixel(1, 1, c), g.pixel(1, H - 2, c), g.pixel(W - 2, 1, c), g.pixel(W - 2, H - 2, c);
    return;
  }
  const OleColor f0 = xpDefaultColors_ ? rgb(140, 170, 230) : xpColorPressed_;
  const OleColor base = offsetColor(back, 48);
  // The gradient spans 25 levels whatever the height. At H = 50 the step is 0.5, so row 10 is 5
  // levels darker than the base and row 40 is 20 darker.
  const float step = 25.0f / float(H);
  for (int i = 1; i <= H; ++i) {
    const float shift = step * float(i);
    g.line(0, i, W, i, offsetColor(base, -int(std::nearbyint(shift))));
  }
  const OleColor frame = resolveRgb(systemColor(kDarkShadow3D));
  g.outlineRect(0, 0, W, H, frame);
  g.pixel(1, 1, frame), g.pixel(1, H - 2, frame), g.pixel(W - 2, 1, frame), g.pixel(W - 2, H - 2, frame);
  if (focused_) {
    const OleColor F = resolveRgb(f0);
    g.outlineRect(1, 2, W - 2, H - 4, F);
    g.line(2, H - 2, W - 2, H - 2, offsetColor(F, -33));
    g.line(2, 1, W - 2, 1, offsetColor(F, 65));
    g.line(1, 2, W - 1, 2, offsetColor(F, 50));
    g.line(2, 3, 2, H - 3, offsetColor(F, 31));
    g.line(W - 3, 3, W - 3, H - 3, offsetColor(F, 31));
  } else {
    g.line(2, H - 2, W - 2, H - 2, offsetColor(base, -48));
    g.line(1, H - 3, W - 2, H - 3, offsetColor(base, -32));
    g.line(W - 2, 2, W - 2, H - 2, offsetColor(base, -36));
    g.line(W - 3, 3, W - 3, H - 3, offsetColor(base, -24));
    g.line(2, 1, W - 2, 1, offsetColor(base, 16));
    g.line(1, 2, W - 2, 2, offsetColor(base, 10));
    g.line(1, 2, 1, H - 2, offsetColor(base, -5));
    g.line(2, 3, 2, H - 3, offsetColor(base, -10));
  }
}

void XpButton::CopyParentBackdrop() {
  // The container's background picture: a textured window background.
  const QWidget* host = parentWidget();
  if (!host) return;
  const QBrush brush = host->palette().brush(host->backgroundRole());
  const QImage picture = brush.textureImage().isNull() ? brush.texture().toImage() : brush.textureImage();
  if (picture.isNull()) return;
  QPainter p(&image_);
  // The source rectangle starts at pos(), the button's place in its parent, so the copied piece
  // lines up with the picture around the button.
  p.drawImage(QPoint(0, 0), picture, QRect(pos(), QSize(W_, H_)));
}

// --- caption and picture --------------------------------------------------

void XpButton::MeasureCaption() {
  // contentRect_ must be set first. In a 100 by 30 button the content is 92 by 22; text of 40 by
  // 13 becomes 42 wide with its margins and lands at x = 4 + 50 / 2 = 29, y = 4 + 9 / 2 = 8.
  const int cw = contentRect_.width(), ch = contentRect_.height();
  const QSize text = measureCaption(font(), caption_, cw - 2 * kTextMargin);
  const int tw = caption_.isEmpty() ? 0 : text.width() + 2 * kTextMargin, th = text.height();
  const int left = 4 + (cw - tw) / 2, top = 4 + (ch - th) / 2;
  captionRect_ = QRect(left, top, tw, th);
}

void XpButton::LayoutContent() {
  contentRect_ = QRect(4, 4, W_ - 8, H_ - 8);
  const int cw = contentRect_.width(), ch = contentRect_.height();
  const int PW = pictureWidth_, PH = pictureHeight_;
  if (!picture_) {
    captionRect_ = contentRect_;
    MeasureCaption();
    return;
  }
  if (caption_.isEmpty()) {
    pictureRect_ = QRect(4 + (cw - PW) / 2, 4 + (ch - PH) / 2, PW, PH);
    return;
  }
  captionRect_ = contentRect_;
  MeasureCaption();
  const int tw = captionRect_.width(), th = captionRect_.height();
  // Picture, a 4 pixel gap and caption are centred as one group along the chosen axis. For a
  // picture at the left, with cw 92, PW 16 and tw 42, the group is 62 wide: the picture starts at
  // 4 + 30 / 2 = 19 and the caption at 19 + 16 + 4 = 39.
  switch (picturePosition_) {
    case 1: {
      pictureRect_ = QRect(4 + (cw - (PW + 4 + tw)) / 2, 4 + (ch - PH) / 2, PW, PH);
      captionRect_ = QRect(pictureRect_.x() + PW + 4, 4 + (ch - th) / 2, tw, th);
      break;
    }
    case 2: {
      captionRect_ = QRect(4 + (cw - (PW + 4 + tw)) / 2, 4 + (ch - th) / 2, tw, th);
      pictureRect_ = QRect(captionRect_.x() + tw + 4, 4 + (ch - PH) / 2, PW, PH);
      break;
    }
    case 0: {
      pictureRect_ = QRect(4 + (cw - PW) / 2, 4 + (ch - (PH + 4 + th)) / 2, PW, PH);
      captionRect_ = QRect(4 + (cw - tw) / 2, pictureRect_.y() + PH + 4, tw, th);
      break;
    }
    case 3: {
      captionRect_ = QRect(4 + (cw - tw) / 2, 4 + (ch - (PH + 4 + th)) / 2, tw, th);
      pictureRect_ = QRect(4 + (cw - PW) / 2, captionRect_.y() + th + 4, PW, PH);
      break;
    }
    default:
      break;
  }
}

void XpButton::DrawCaption() {
  if (caption_.isEmpty()) return;
  surfaceFore_ = foreColor_;
  // Shifting a copy keeps the pressed offset from building up in captionRect_ over several
  // repaints. HoverFill shows a press by colour instead.
  QRect r = captionRect_;
  if (pressed_ && buttonStyle_ != 2) r.translate(1, 1);
  const auto inner = [](const QRect& x) { return x.adjusted(kTextMargin, 0, -kTextMargin, 0); };
  if (enabled_) {
    drawCaption(image_, inner(r), font(), resolveRgb(foreColor_), caption_);
  } else {
    drawCaption(image_, inner(r.adjusted(1, 1, 1, 0)), font(), resolveRgb(systemColor(kButtonHighlight)), caption_);
    drawCaption(image_, inner(r), font(), resolveRgb(systemColor(kButtonShadow)), caption_);
  }
}

void XpButton::DrawPicture() {
  if (!picture_) return;
  const QRect kept = pictureRect_;
  int d = 0;
  if (buttonStyle_ == 2 && !pressed_ && hover_) d = -3;
  else if (pressed_ && buttonStyle_ != 2) d = 1;
  const QRect moved = kept.translated(d, d);
  const auto draw = [this](bool enabled, const QRect& r, bool grey) {
    if (picture_->type == Picture::Type::Bitmap) DrawBitmapPicture(enabled, r, grey);
    else if (picture_->type == Picture::Type::Icon) DrawIconPicture(enabled, r, grey);
  };
  if (!enabled_) {
    draw(false, moved, false);
  } else if (buttonStyle_ == 2 && !pressed_ && hover_) {
    // The grey silhouette stays at the resting place and must be drawn first, so that it appears
    // as a shadow under the lifted picture.
    draw(false, kept, true);
    draw(true, moved, false);
  } else {
    draw(true, moved, false);
  }
  pictureRect_ = kept;
}

void XpButton::DrawBitmapPicture(bool enabled, const QRect& r, bool grey) {
  const int NW = originalPicSizeW_, NH = originalPicSizeH_, PW = pictureWidth_, PH = pictureHeight_;
  if (NW <= 0 || NH <= 0) return;
  const QImage& bmp = picture_->image;
  QImage a(NW, NH, QImage::Format_RGB32);
  const OleColor key = resolveRgb(maskColor_);
  if (enabled) {
    // Transparent parts of the bitmap come out black in this opaque copy. With maskColor_ at its
    // initial 0, black is the key, so transparentBlit leaves them out.
    a.fill(Qt::black);
    {
      QPainter p(&a);
      p.drawImage(0, 0, bmp);
    }
    transparentBlit(image_, stretched(a, PW, PH), 0, 0, PW, PH, r.left(), r.top(), key);
  } else {
    // Pixels of the mask colour are not copied and stay white, which lets the white test below
    // separate background from silhouette. White pixels of the picture itself count as background
    // too.
    a.fill(Qt::white);
    transparentBlit(a, bmp, 0, 0, NW, NH, 0, 0, key);
    const QImage b = stretched(a, PW, PH);
    // Every pixel but the white background belongs to the silhouette.
    const auto marked = [](QRgb s) { return (s & 0xFFFFFF) != 0xFFFFFF; };
    stateDraw(image_, r.topLeft(), b, marked, grey ? std::optional<OleColor>(kGreyBrush) : std::nullopt);
  }
}

void XpButton::DrawIconPicture(bool enabled, const QRect& r, bool grey) {
  const int NW = originalPicSizeW_, NH = originalPicSizeH_, PW = pictureWidth_, PH = pictureHeight_;
  const QImage& icon = picture_->image;
  if (enabled) {
    if (r.width() <= 0 || r.height() <= 0) return;
    QPainter p(&image_);
    p.drawImage(QRect(r.left(), r.top(), r.width(), r.height()), icon, QRect(0, 0, NW, NH));
    return;
  }
  if (NW <= 0 || NH <= 0) return;
  // The silhouette is built at natural size on black, then scaled, and the blit drops black as its
  // key. Scaling comes last, so the one-pixel relief grows with the icon: from 16 to 32 pixels it
  // becomes two wide. DrawBitmapPicture scales first and keeps it at one.
  QImage a(NW, NH, QImage::Format_RGB32);
  a.fill(Qt::black);
  const auto opaque = [](QRgb s) { return qAlpha(s) >= 128; };
  stateDraw(a, {0, 0}, icon.copy(0, 0, NW, NH), opaque, grey ? std::optional<OleColor>(kGreyBrush) : std::nullopt);
  transparentBlit(image_, stretched(a, r.width(), r.height()), 0, 0, PW, PH, r.left(), r.top(), 0);
}

}  // namespace controls
