// chameleonButton: the fourteen looks in their normal, pressed and disabled
// forms. The face is already filled; the picture follows.
#include "controls/ChameleonButton.h"
#include "controls/Raster.h"

namespace controls {
namespace {
// Type 3 keeps this outline and corner colour in its normal and pressed looks whatever the palette
// holds; only its disabled look derives both from sheen.
constexpr OleColor kOutline3 = rgb(0, 60, 115);
constexpr OleColor kCorner3 = rgb(16, 77, 123);
// The order of entries matters, because PaintNormalLook() uses them by index: 0 is the inner
// outline, 1 the bottom line, 2 and 3 the two top rows, 4 the left column and 5 the right column.
// kFocusSet3 follows the same order.
constexpr OleColor kHoverSet3[6] = {rgb(255, 178, 49), rgb(231, 150, 0), rgb(255, 243, 206),
                                    rgb(255, 219, 140), rgb(255, 203, 107), rgb(255, 203, 107)};
constexpr OleColor kFocusSet3[6] = {rgb(140, 174, 231), rgb(107, 130, 239), rgb(206, 231, 255),
                                    rgb(189, 215, 247), rgb(181, 209, 240), rgb(181, 209, 240)};
constexpr OleColor kFocusBox5 = rgb(153, 153, 204);
}  // namespace

// Writes the caption in bold while the container shows this as its default button. The bold flag
// is switched through the public property setter in the middle of a paint, so drawingOn_ is off
// until the font is back.
void ChameleonButton::WriteBoldIfDefault(int capState) {
  if (!default_) {
    WriteCaption(capState);
    return;
  }
  drawingOn_ = false;
  const bool wasBold = FontBold();
  setFontBold(true);
  WriteCaption(capState);
  // Puts back the saved flag instead of clearing it, so a caption that was already bold stays
  // bold.
  setFontBold(wasBold);
  drawingOn_ = true;
}

// Each case works from back to front: fill, then caption, then edges and focus cue, so edges stay
// on top of a caption that reaches them.
void ChameleonButton::PaintNormalLook() {
  Raster g(image_);
  const PaletteSlots& p = pal_;
  const int W = W_, H = H_;
  // This also serves as the caption state: 0 at rest, 1 under the pointer. The pressed look passes
  // 2 or 7, the disabled look 3 to 6.
  const int h = hovering_ ? 1 : 0;
  switch (buttonType_) {
    case 1:
      WriteCaption(h);
      PaintBorder(p.highlight, p.shadow, p.highlight, p.shadow, true, false);
      g.outlineRect(0, 0, W, H, p.darkShadow);
      PaintFocusCue();
      break;
    case 2:
      WriteCaption(h);
      // The default button gives its outermost ring to a dark outline, so its bevel is asked for
      // with the inset flag. Only this branch draws a focus cue; a focused button that is not the
      // default shows none in this look.
      if (default_ && showFocusRect_) {
        PaintBorder(p.highlight, p.darkShadow, p.light, p.shadow, true, false);
        PaintFocusCue();
        g.outlineRect(0, 0, W, H, p.darkShadow);
      } else {
        PaintBorder(p.highlight, p.darkShadow, p.light, p.shadow, false, false);
      }
      break;
    case 3: {
      Gradient(p.sheen, 25, true, true);
      WriteCaption(h);
      g.outlineRect(0, 0, W, H, kOutline3);
      Corners(kCorner3);
      const OleColor* set = nullptr;
      // Hovering wins over focus and ignores showFocusRect_, which governs only the focus colours.
      if (hovering_) set = kHoverSet3;
      else if ((default_ || hasFocus_) && showFocusRect_) set = kFocusSet3;
      if (set) {
        // The lines must follow this outline because one overwrites part of it. With W = 100 and H
        // = 30 it spans x 1 to 98 and y 2 to 27; set[3] then recolours its top edge at y = 2,
        // while set[2] and set[1] add rows at y = 1 and y = 28.
        g.outlineRect(1, 2, W - 2, H - 4, set[0]);
        g.line(2, H - 2, W - 2, H - 2, set[1]);
        g.line(2, 1, W - 2, 1, set[2]);
        g.line(1, 2, W - 1, 2, set[3]);
        g.line(2, 3, 2, H - 3, set[4]);
        g.line(W - 3, 3, W - 3, H - 3, set[5]);
      } else {
        const OleColor s = p.sheen;
        g.line(2, H - 2, W - 2, H - 2, AdjB(s, -48));
        g.line(1, H - 3, W - 2, H - 3, AdjB(s, -32));
        g.line(W - 2, 2, W - 2, H - 2, AdjB(s, -36));
        g.line(W - 3, 3, W - 3, H - 3, AdjB(s, -24));
        g.line(2, 1, W - 2, 1, AdjB(s, 16));
        g.line(1, 2, W - 2, 2, AdjB(s, 10));
        g.line(1, 2, 1, H - 2, AdjB(s, -5));
        g.line(2, 3, 2, H - 3, AdjB(s, -10));
      }
      break;
    }
    case 4:
      g.fillRect(1, 1, W - 2, H - 2, p.light);
      // PaintDisabledLook() reuses this case, so the disabled caption state has to be chosen here.
      WriteCaption(enabled_ ? h : 3);
      g.outlineRect(0, 0, W, H, p.darkShadow);
      Corners(p.darkShadow);
      g.line(1, 2, 2, 0, p.face);
      g.line(3, 2, W - 3, 2, p.highlight);
      g.line(2, 2, 2, H - 3, p.highlight);
      g.pixel(3, 3, p.highlight);
      g.line(W - 3, 1, W - 3, H - 3, p.face);
      g.line(1, H - 3, W - 3, H - 3, p.face);
      g.pixel(W - 4, H - 4, p.face);
      g.line(W - 2, 2, W - 2, H - 2, p.shadow);
      g.line(2, H - 2, W - 2, H - 2, p.shadow);
      // Must come after the two face lines: they run towards this same pixel, where the shadow
      // colour has to win to round the inner corner.
      g.pixel(W - 3, H - 3, p.shadow);
      break;
    case 5:
      g.fillRect(1, 1, W - 1, H - 1, Adj(p.face, 12));
      WriteCaption(h);
      // Two outlines offset by one pixel give an etched edge. For W = 100 the highlight spans x 1
      // to 99 and the darker one x 0 to 98, drawn second so that it wins where they cross. The two
      // pixels below soften the crossings at bottom left and top right.
      g.outlineRect(1, 1, W - 1, H - 1, p.highlight);
      g.outlineRect(0, 0, W - 1, H - 1, Adj(p.shadow, -26));
      g.pixel(1, H - 2, Adj(p.shadow, 26));
      g.pixel(W - 2, 1, Adj(p.shadow, 26));
      if (hasFocus_ && showFocusRect_)
        g.outlineRect(captionRect_.left() - 2, captionRect_.top() - 1, captionWidth_ + 4, captionHeight_ + 2, kFocusBox5);
      break;
    case 6:
      WriteCaption(h);
      PaintBorder(Adj(p.light, 8), p.shadow, Adj(p.light, 8), p.shadow, false, false);
      PaintFocusCue();
      break;
    case 7:
      WriteCaption(h);
      // The last flag asks for a single-line border, which needs no second colour pair, hence the
      // zeros.
      PaintBorder(p.highlight, p.shadow, 0, 0, false, true);
      PaintFocusCue();
      break;
    case 8:
      WriteCaption(h);
      if (hovering_) PaintBorder(p.highlight, p.shadow, 0, 0, false, true);
      PaintFocusCue();
      break;
    case 9:
      if (hovering_) g.fillRect(1, 1, W, H, p.hoverFill);
      WriteCaption(h);
      if (hovering_) g.outlineRect(0, 0, W, H, p.hoverEdge);
      PaintFocusCue();
      break;
    // Draws nothing in any of the three looks, not even the caption, so the face filled beforehand
    // stays as it is.
    case 10:
      break;
    case 11:
      PaintNormalLookBackdrop();
      WriteCaption(h);
      PaintFocusCue();
      break;
    case 12:
      WriteCaption(h);
      if (hovering_) PaintBorder(p.highlight, p.darkShadow, p.light, p.shadow, false, false);
      PaintFocusCue();
      break;
    case 13:
      // At rest both colours are face, so the oval has no distinct edge until hovering changes the
      // first to shadow.
      g.ellipse(0, 0, W, H, hovering_ ? p.shadow : p.face, p.face);
      WriteCaption(h);
      break;
    case 14:
      if (hovering_) g.fillRect(0, 0, W, H, p.light);
      else Gradient(p.highlight, 58, false, true);
      WriteBoldIfDefault(h);
      g.outlineRect(0, 0, W, H, Adj(p.shadow, -50));
      g.outlineRect(1, 1, W - 2, H - 2, Adj(p.face, -9));
      g.fillRect(2, 2, W - 4, 2, p.highlight);
      // Starts below the two-pixel top band and ends just inside the inner outline: for H = 30 it
      // covers y 4 to 27, and the outline's bottom edge is at y = 28.
      g.fillRect(2, 4, 2, H - 6, p.highlight);
      PaintFocusCue();
      break;
    default:
      break;
  }
}

// Mostly mirrors PaintNormalLook() with the light and dark border colours exchanged, which makes
// the face look sunken.
void ChameleonButton::PaintPressedLook() {
  Raster g(image_);
  const PaletteSlots& p = pal_;
  const int W = W_, H = H_;
  switch (buttonType_) {
    case 1:
      WriteCaption(2);
      PaintBorder(p.shadow, p.highlight, p.shadow, p.highlight, true, false);
      g.outlineRect(0, 0, W, H, p.darkShadow);
      PaintFocusCue();
      break;
    case 2:
      WriteCaption(2);
      if (default_ && showFocusRect_) {
        g.outlineRect(0, 0, W, H, p.darkShadow);
        g.outlineRect(1, 1, W - 2, H - 2, p.shadow);
        PaintFocusCue();
      } else {
        PaintBorder(p.darkShadow, p.highlight, p.shadow, p.light, false, false);
      }
      break;
    case 3: {
      // Every offset below except the plain sheen line is taken from this shifted base. Their
      // signs are reversed against the normal look, negative at top and left and positive at
      // bottom and right, and the gradient direction flips too.
      const OleColor B = AdjB(p.sheen, -32);
      Gradient(B, 25, true, false);
      WriteCaption(2);
      g.outlineRect(0, 0, W, H, kOutline3);
      Corners(kCorner3);
      g.line(2, H - 2, W - 2, H - 2, AdjB(B, 16));
      g.line(1, H - 3, W - 2, H - 3, AdjB(B, 10));
      g.line(W - 2, 2, W - 2, H - 2, AdjB(B, 5));
      g.line(W - 3, 3, W - 3, H - 3, p.sheen);
      g.line(2, 1, W - 2, 1, AdjB(B, -32));
      g.line(1, 2, W - 2, 2, AdjB(B, -24));
      g.line(1, 2, 1, H - 2, AdjB(B, -32));
      g.line(2, 2, 2, H - 2, AdjB(B, -22));
      break;
    }
    case 4: {
      g.fillRect(1, 1, W - 2, H - 2, Adj(p.shadow, -16));
      // The sheen slot holds the pressed fill colour only while the caption is written. p refers
      // to pal_, so p.sheen changes with it.
      pal_.sheen = Adj(p.shadow, -16);
      WriteCaption(2);
      // Recomputed from face, not restored from a saved copy, so this is the value the slot holds
      // after a pressed paint.
      pal_.sheen = Adj(p.face, 48);
      g.outlineRect(0, 0, W, H, p.darkShadow);
      g.outlineRect(1, 1, W - 2, H - 2, Adj(p.shadow, -64));
      g.outlineRect(2, 2, W - 4, H - 4, Adj(p.shadow, -32));
      g.pixel(2, 2, Adj(p.shadow, -64));
      g.pixel(3, 3, Adj(p.shadow, -32));
      Corners(p.darkShadow);
      g.line(W - 3, 1, W - 3, H - 3, p.shadow);
      g.line(1, H - 3, W - 2, H - 3, p.shadow);
      g.pixel(W - 4, H - 4, p.shadow);
      g.line(W - 2, 3, W - 2, H - 2, Adj(p.shadow, -16));
      g.line(3, H - 2, W - 2, H - 2, Adj(p.shadow, -16));
      g.line(W - 2, H - 3, W - 4, H - 1, Adj(p.shadow, -32));
      g.pixel(2, H - 2, Adj(p.shadow, -32));
      g.pixel(W - 2, 2, Adj(p.shadow, -32));
      break;
    }
    case 5:
      g.fillRect(1, 1, W - 2, H - 2, Adj(p.shadow, 16));
      g.outlineRect(0, 0, W - 1, H - 1, Adj(p.shadow, -26));
      g.line(W - 1, 1, W - 1, H, p.highlight);
      g.line(1, H - 1, W - 1, H - 1, p.highlight);
      // Uses captionRect_ itself, not pressedCaptionRect(), so the text does not shift when
      // pressed, and it takes textOver whether or not the pointer is inside.
      WriteText(captionRect_, p.textOver);
      if (hasFocus_ && showFocusRect_)
        g.outlineRect(captionRect_.left() - 2, captionRect_.top() - 1, captionWidth_ + 4, captionHeight_ + 2, kFocusBox5);
      break;
    case 6:
      WriteCaption(2);
      PaintBorder(p.shadow, Adj(p.light, 8), p.shadow, Adj(p.light, 8), false, false);
      PaintFocusCue();
      break;
    case 7:
    // Type 8 has a border at rest only while hovering, but a press draws it regardless, so a Space
    // press shows as well.
    case 8:
      WriteCaption(2);
      PaintBorder(p.shadow, p.highlight, 0, 0, false, true);
      PaintFocusCue();
      break;
    case 9:
      // The fill depends on hovering, the outline below does not: a press with the pointer
      // elsewhere shows only the edge. Scheme 2 shades its own hoverFill, other schemes use a pale
      // form of hoverEdge.
      if (hovering_) g.fillRect(0, 0, W, H, colorScheme_ == 2 ? Adj(p.hoverFill, -32) : paleRgb(p.hoverEdge, 128));
      WriteCaption(2);
      g.outlineRect(0, 0, W, H, p.hoverEdge);
      PaintFocusCue();
      break;
    case 10:
      break;
    case 11:
      PaintNormalLookBackdrop();
      WriteCaption(2);
      PaintFocusCue();
      break;
    case 12:
      WriteCaption(2);
      PaintBorder(p.darkShadow, p.highlight, p.shadow, p.light, false, false);
      PaintFocusCue();
      break;
    case 13:
      g.ellipse(0, 0, W, H, p.darkShadow, Adj(p.face, -32));
      WriteCaption(2);
      break;
    case 14:
      g.fillRect(1, 1, W, H, Adj(p.face, -9));
      g.outlineRect(0, 0, W, H, Adj(p.shadow, -48));
      g.line(2, H - 2, W - 2, H - 2, p.highlight);
      g.line(W - 2, 2, W - 2, H - 1, p.highlight);
      WriteCaption(7);
      PaintFocusCue();
      break;
    default:
      break;
  }
}

// No case here draws a focus cue or depends on hovering_. The caption state, 3 to 6, varies by
// look.
void ChameleonButton::PaintDisabledLook() {
  Raster g(image_);
  const PaletteSlots& p = pal_;
  const int W = W_, H = H_;
  switch (buttonType_) {
    case 1:
      WriteCaption(3);
      PaintBorder(p.highlight, p.shadow, p.highlight, p.shadow, true, false);
      g.outlineRect(0, 0, W, H, p.darkShadow);
      break;
    case 2:
      WriteCaption(3);
      PaintBorder(p.highlight, p.darkShadow, p.light, p.shadow, false, false);
      break;
    case 3:
      // A flat fill replaces the gradient, and outline and corners come from sheen instead of the
      // fixed type 3 colours.
      g.fillRect(0, 0, W, H, AdjB(p.sheen, -24));
      WriteCaption(5);
      g.outlineRect(0, 0, W, H, AdjB(p.sheen, -84));
      Corners(AdjB(p.sheen, -72));
      break;
    case 4:
      PaintNormalLook();  // writes the engraved caption while disabled
      break;
    case 5:
      WriteCaption(4);
      g.outlineRect(0, 0, W, H, p.shadow);
      break;
    case 6:
      WriteCaption(4);
      PaintBorder(Adj(p.light, 8), p.shadow, Adj(p.light, 8), p.shadow, false, false);
      break;
    case 7:
      WriteCaption(3);
      PaintBorder(p.highlight, p.shadow, 0, 0, false, true);
      break;
    case 8:
    case 12:
    case 13:
      WriteCaption(3);
      break;
    case 9:
      WriteCaption(4);
      break;
    case 10:
      break;
    case 11:
      PaintNormalLookBackdrop();
      WriteCaption(3);
      break;
    case 14:
      Gradient(p.highlight, 58, false, true);
      g.outlineRect(0, 0, W, H, Adj(p.shadow, -50));
      g.outlineRect(1, 1, W - 2, H - 2, Adj(p.face, -9));
      g.fillRect(2, 2, W - 4, 2, p.highlight);
      g.fillRect(2, 4, 2, H - 6, p.highlight);
      // Written after the frame and highlight bands, unlike in the normal look, and without the
      // bold switch for a default button.
      WriteCaption(6);
      break;
    default:
      break;
  }
}

// Copies the captured background over the face for type 11, in all three looks despite the name.
// Callers write the caption afterwards, as this would cover it. Without a backdrop the filled face
// stays.
void ChameleonButton::PaintNormalLookBackdrop() {
  if (backdrop_.isNull()) return;
  // Limits the copy to the area both images share. An 80 by 20 backdrop on a 100 by 30 button
  // leaves the right 20 columns and bottom 10 rows as the filled face.
  const int w = std::min(W_, backdrop_.width()), h = std::min(H_, backdrop_.height());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image_.setPixel(x, y, backdrop_.pixel(x, y));
}

}  // namespace controls
