// XpButton painting: the XP face's gradient and edge lines, the flat hover and
// pressed fills, the bevel rings, the rounded shape, and the caption and
// picture layout, rendered with a fixed colour table.
#include "support/ControlsTest.h"

#include <QMouseEvent>

#include "controls/XpButton.h"

using namespace controls;
using namespace controls_test;

namespace {

// Checks the painting of XpButton pixel by pixel, for its styles and for the idle, hovered,
// pressed, focused and disabled states. The fixture's add places a button in a shared window,
// hover and press send it mouse events directly, and the test then reads its image and compares
// colours with a fixed table. No release is ever sent, so a pressed button stays pressed for the
// rest of its test. Layout tests compare pictureRect and captionRect with the arithmetic of the
// 4-pixel inner margin and then look for the ink inside them.
constexpr int W = 80, H = 25;

class XpPaint : public ControlsTest {
 protected:
  QWidget window;
  // Creates a button owned by the window and places it 40 pixels below the previous one: the first
  // at y 5, the second at y 45. The caption is always assigned, even when empty, because a new
  // button would otherwise show its name in the middle of the face the tests sample.
  XpButton* add(int style, const QString& caption = QString()) {
    auto* b = new XpButton(&window, QStringLiteral("XpBs%1").arg(++count));
    b->setCaption(caption);
    b->setButtonStyle(style);
    b->setGeometry(5, 5 + 40 * (count - 1), W, H);
    b->show();
    return b;
  }
  // Sends a left press at the middle of an 80 x 25 button. The event is delivered synchronously,
  // so the image can be read right after the call.
  void press(XpButton* b) {
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(40, 12), QPointF(b->mapToGlobal(QPoint(40, 12))), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(b, &e);
  }
  // A move without buttons. The tests that use it first install a pointer probe returning true, so
  // that the real cursor's position does not decide whether the button counts as hovered.
  void hover(XpButton* b) {
    QMouseEvent e(QEvent::MouseMove, QPointF(40, 12), QPointF(b->mapToGlobal(QPoint(40, 12))), Qt::NoButton,
                  Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(b, &e);
  }
  int count = 0;
  void SetUp() override { window.resize(300, 400); }
};

TEST_F(XpPaint, XpFaceGradientFrameAndEdgeLines) {
  XpButton* b = add(3);
  b->setFocusPolicy(Qt::NoFocus);  // the focused face has its own test
  window.show();
  const QImage img = b->image();
  // Base = OffsetColor(face, 48) = (248, 238, 225); row i is base shifted by
  // -i (step 25 / 25), blue in proportion.
  EXPECT_EQ(at(img, 40, 12), (Rgb{236, 226, 211}));
  // The shift is the row number: row 5 gives 248 - 5 = 243 and 238 - 5 = 233. Blue moves by a
  // larger amount once the shift grows, 14 for the 12 of row 12 and 56 for a shift of 48.
  EXPECT_EQ(at(img, 40, 5), (Rgb{243, 233, 220}));
  EXPECT_EQ(at(img, 0, 12), toRgb(kDark));
  EXPECT_EQ(at(img, 40, 0), toRgb(kDark));
  // The frame cuts the corner diagonally, so the pixel one step inside it is dark as well.
  EXPECT_EQ(at(img, 1, 1), toRgb(kDark));
  EXPECT_EQ(at(img, W - 2, H - 2), toRgb(kDark));
  EXPECT_EQ(at(img, 40, H - 2), (Rgb{200, 190, 169}));  // base -48
  EXPECT_EQ(at(img, 40, H - 3), (Rgb{216, 206, 188}));  // base -32
  EXPECT_EQ(at(img, W - 2, 12), (Rgb{212, 202, 183}));  // base -36
  // Red would be 264 and is capped at 255, while green reaches 254 and blue 243.
  EXPECT_EQ(at(img, 40, 1), (Rgb{255, 254, 243}));      // base +16
  EXPECT_EQ(at(img, 1, 12), (Rgb{243, 233, 220}));      // base -5
  // The rounded shape: three pixels off each corner.
  const QRegion r = b->shapeRegion();
  for (QPoint p : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(W - 1, H - 1), QPoint(W - 2, H - 1), QPoint(W - 1, H - 2)})
    EXPECT_FALSE(r.contains(p)) << p.x() << "," << p.y();
  for (QPoint p : {QPoint(1, 1), QPoint(2, 0), QPoint(W - 2, H - 2)}) EXPECT_TRUE(r.contains(p)) << p.x() << "," << p.y();
  // Qt clips the widget and its mouse hits by the mask, so it has to match the computed shape.
  EXPECT_EQ(b->mask(), r);
  // Hover and press change nothing of the face.
  b->setPointerProbe([] { return true; });
  hover(b);
  EXPECT_EQ(at(b->image(), 40, 12), (Rgb{236, 226, 211}));
  EXPECT_EQ(at(b->image(), 40, 1), (Rgb{255, 254, 243}));
  press(b);
  EXPECT_EQ(at(b->image(), 40, 12), (Rgb{236, 226, 211}));
  EXPECT_EQ(at(b->image(), 40, 1), (Rgb{255, 254, 243}));
}

TEST_F(XpPaint, XpFaceFocusedAndDisabled) {
  XpButton* b = add(3);
  // The window must be active, or setFocus would not give the button the keyboard focus that the
  // frame depends on.
  showActive(&window);
  b->setFocus();
  const QImage img = b->image();
  EXPECT_EQ(at(img, 1, 12), (Rgb{140, 170, 230}));      // the focus frame
  // F is the frame colour (140, 170, 230) read above: 140 - 33 = 107 and 170 - 33 = 137. In the
  // lighter lines that follow, blue runs past 255 and is capped.
  EXPECT_EQ(at(img, 40, H - 2), (Rgb{107, 137, 191}));  // F -33
  EXPECT_EQ(at(img, 40, 1), (Rgb{205, 235, 255}));      // F +65
  EXPECT_EQ(at(img, 40, 2), (Rgb{190, 220, 255}));      // F +50
  EXPECT_EQ(at(img, 2, 12), (Rgb{171, 201, 255}));      // F +31
  EXPECT_EQ(at(img, 40, 12), (Rgb{236, 226, 211}));     // no dotted rectangle on the XP face
  // A dotted focus rectangle would have its corner here. The pixel is plain gradient instead: row
  // 4 is 248 - 4 = 244.
  EXPECT_EQ(at(img, 4, 4), (Rgb{244, 234, 221}));
  b->setEnabled(false);
  const QImage off = b->image();
  EXPECT_EQ(at(off, 40, 12), (Rgb{224, 214, 197}));  // base -24, flat
  // Rows 3 and 12 have the same colour, which shows that the disabled face has no gradient.
  EXPECT_EQ(at(off, 40, 3), (Rgb{224, 214, 197}));
  EXPECT_EQ(at(off, 0, 12), (Rgb{164, 154, 127}));   // base -84
  EXPECT_EQ(at(off, 1, 1), (Rgb{176, 166, 141}));    // base -72
}

TEST_F(XpPaint, HoverFillColours) {
  XpButton* b = add(2);
  b->setPointerProbe([] { return true; });
  window.show();
  EXPECT_EQ(at(b->image(), 40, 12), toRgb(kFace));
  EXPECT_EQ(at(b->image(), 0, 0), toRgb(kFace)) << "no border";
  hover(b);
  // Selection highlight (10, 36, 106) + (171, 154, 108).
  EXPECT_EQ(at(b->image(), 40, 12), (Rgb{181, 190, 214}));
  press(b);
  // The pressed fill is the hover fill with red and green lowered by 15 and blue unchanged.
  EXPECT_EQ(at(b->image(), 40, 12), (Rgb{166, 175, 214}));
  // The custom pressed colour takes effect only with the default colours switched off. The button
  // is still held down from the press above.
  b->setXPDefaultColors(false);
  b->setXPColor_Pressed(rgb(1, 2, 3));
  b->Refresh();
  EXPECT_EQ(at(b->image(), 40, 12), (Rgb{1, 2, 3}));
}

TEST_F(XpPaint, FramedBorderAndBevelRings) {
  XpButton* flat = add(1);
  XpButton* rings = add(1);
  // The other button keeps the default BEVEL of 1 and shows plain one-pixel lines. With 2 there
  // are three shaded rings whose step of 8 equals the default BEVELDEPTH; from the face's red of
  // 200 they go to 192, 184 and 176 on the right.
  rings->setBEVEL(2);
  window.show();
  const QImage f = flat->image();
  EXPECT_EQ(at(f, 0, 12), toRgb(kHigh));
  EXPECT_EQ(at(f, 40, 0), toRgb(kHigh));
  EXPECT_EQ(at(f, W - 1, 12), toRgb(kShadow));
  EXPECT_EQ(at(f, 40, H - 1), toRgb(kShadow));
  EXPECT_EQ(at(f, 1, 12), toRgb(kFace));
  const QImage r = rings->image();
  // Right and bottom: three rings, each 8 darker than the one inside it.
  EXPECT_EQ(at(r, W - 3, 12), (Rgb{192, 182, 173}));
  EXPECT_EQ(at(r, W - 2, 12), (Rgb{184, 174, 166}));
  EXPECT_EQ(at(r, W - 1, 12), (Rgb{176, 166, 160}));
  EXPECT_EQ(at(r, 40, H - 1), (Rgb{176, 166, 160}));
  // Top and left: 8, 16 and 24 lighter than the base towards the outside.
  EXPECT_EQ(at(r, 2, 12), (Rgb{208, 198, 188}));
  EXPECT_EQ(at(r, 1, 12), (Rgb{216, 206, 196}));
  EXPECT_EQ(at(r, 0, 12), (Rgb{224, 214, 204}));
  EXPECT_EQ(at(r, 40, 0), (Rgb{224, 214, 204}));
  EXPECT_EQ(at(r, 40, 12), toRgb(kFace));
}

TEST_F(XpPaint, BorderlessShowsOnlyTheFaceAndTheFocusRectangle) {
  XpButton* b = add(4);
  showActive(&window);
  EXPECT_EQ(at(b->image(), 0, 0), toRgb(kFace));
  b->setFocus();
  // The focus rectangle inverts the face (200, 190, 180) to (55, 65, 75), and only on pixels whose
  // x + y is even: 4 + 4 is drawn, 5 + 4 is not, and 74 + 20 is.
  const Rgb inverted{255 - 200, 255 - 190, 255 - 180};
  EXPECT_EQ(at(b->image(), 4, 4), inverted);
  EXPECT_EQ(at(b->image(), 5, 4), toRgb(kFace));
  EXPECT_EQ(at(b->image(), W - 5, H - 5), toRgb(kFace)) << "(75 + 20) is odd";
  EXPECT_EQ(at(b->image(), W - 6, H - 5), inverted);
}

// The format has no alpha channel, so only the mask colour can make the background vanish. The
// blue square covers 4 to 11 in both directions, and the offsets used by the picture tests count
// from that.
QImage bitmap16() {
  // Black background (the default mask colour), a solid blue square inside.
  QImage img(16, 16, QImage::Format_RGB32);
  img.fill(Qt::black);
  for (int y = 4; y < 12; ++y)
    for (int x = 4; x < 12; ++x) img.setPixel(x, y, qRgb(0, 0, 255));
  return img;
}

TEST_F(XpPaint, PictureAboveCaptionLayout) {
  XpButton* b = add(3, QStringLiteral("&Save"));
  b->setGeometry(5, 5, 80, 50);
  b->setPicturePosition(0);
  b->setPicture(Picture::bitmap(bitmap16()));
  b->setPictureSize(0);
  window.show();
  const int ch = 50 - 8;
  const QRect pic = b->pictureRect(), cap = b->captionRect();
  // The text height depends on the font, so it is taken from the button. Picture, 4-pixel gap and
  // caption are centred as one block of 20 + th in the inner height of 42; a height of 14 would
  // put the picture at 4 + (42 - 34) / 2 = 8.
  const int th = cap.height();
  EXPECT_EQ(pic.size(), QSize(16, 16));
  EXPECT_EQ(pic.top(), 4 + (ch - (20 + th)) / 2);
  EXPECT_EQ(pic.left(), 4 + (72 - 16) / 2);
  EXPECT_EQ(cap.top(), pic.top() + 16 + 4);
  EXPECT_EQ(b->accessKey(), u's');
  const QImage img = b->image();
  // The bitmap's black is the mask colour: the face shows; the blue square shows.
  EXPECT_EQ(at(img, pic.left() + 6, pic.top() + 6), (Rgb{0, 0, 255}));
  EXPECT_NE(at(img, pic.left(), pic.top()), (Rgb{0, 0, 0}));
  // The caption's ink lies inside its rectangle.
  const QRect ink = inkBox(img, kText);
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_TRUE(cap.contains(ink)) << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
  // Pressing the XP face moves caption and picture one pixel right and down.
  press(b);
  const QImage down = b->image();
  EXPECT_EQ(inkBox(down, kText), ink.translated(1, 1));
  // Moved by one, the blue square covers 5 to 12, so offset 12 has become blue and offset 4 no
  // longer is.
  EXPECT_EQ(at(down, pic.left() + 12, pic.top() + 12), (Rgb{0, 0, 255}));
  EXPECT_NE(at(down, pic.left() + 4, pic.top() + 4), (Rgb{0, 0, 255}));
}

TEST_F(XpPaint, PictureBesideCaption) {
  XpButton* left = add(4, QStringLiteral("Open"));
  XpButton* right = add(4, QStringLiteral("Open"));
  for (XpButton* b : {left, right}) {
    b->setPicture(Picture::bitmap(bitmap16()));
    b->setPictureSize(0);
  }
  right->setPicturePosition(2);
  window.show();
  // QRect::right() is the last column inside the rectangle, so the + 1 steps outside it before the
  // 4-pixel gap is added.
  EXPECT_EQ(left->captionRect().left(), left->pictureRect().right() + 1 + 4);
  EXPECT_EQ(right->pictureRect().left(), right->captionRect().right() + 1 + 4);
  // The inner height is 25 - 8 = 17, and the spare pixel is lost in the integer division, which
  // leaves the picture at 4.
  EXPECT_EQ(left->pictureRect().top(), 4 + (17 - 16) / 2);
}

TEST_F(XpPaint, HoverFillRaisesThePictureOverItsGreySilhouette) {
  XpButton* b = add(2);
  b->setPictureHover(std::nullopt);  // as read from a definition without one
  b->setPicture(Picture::bitmap(bitmap16()));
  b->setPictureSize(0);
  b->setPointerProbe([] { return true; });
  window.show();
  const QRect pic = b->pictureRect();
  EXPECT_EQ(pic.topLeft(), QPoint(4 + (72 - 16) / 2, 4 + (17 - 16) / 2)) << "no caption: centred";
  hover(b);
  const QImage img = b->image();
  // Hovering lifts the picture 3 pixels up and left, so the square's first pixel moves from 4 to
  // 1. Its last one moves from 11 to 8, which uncovers the grey copy at 11.
  EXPECT_EQ(at(img, pic.left() + 4 - 3, pic.top() + 4 - 3), (Rgb{0, 0, 255}));
  EXPECT_EQ(at(img, pic.left() + 11, pic.top() + 11), (Rgb{146, 146, 146})) << "the shadow at rest";
  press(b);
  EXPECT_EQ(at(b->image(), pic.left() + 4, pic.top() + 4), (Rgb{0, 0, 255})) << "pressing moves nothing";
}

TEST_F(XpPaint, DisabledCaptionAndPictureAreEmbossed) {
  XpButton* b = add(4, QStringLiteral("Save"));
  b->setPicture(Picture::bitmap(bitmap16()));
  b->setPictureSize(0);
  window.show();
  // The ink has to be measured while the button is enabled, since the disabled caption contains no
  // pixel in the text colour.
  const QRect ink = inkBox(b->image(), kText);
  const QRect pic = b->pictureRect();
  b->setEnabled(false);
  const QImage img = b->image();
  EXPECT_TRUE(inkBox(img, kText).isEmpty());
  EXPECT_EQ(at(img, pic.left() + 4, pic.top() + 4), toRgb(kShadow));
  // The highlight copy lies one pixel right and down of the shadow copy. It shows at 12, just past
  // the square's last pixel at 11, where the shadow does not cover it.
  EXPECT_EQ(at(img, pic.left() + 12, pic.top() + 12), toRgb(kHigh));
  const int from = pic.right() + 2;  // right of the picture's embossed copies
  // The copied part starts at x 0 again, so the box found in it is shifted back by from before it
  // is compared.
  const QRect shadowInk = inkBox(img.copy(from, 0, W - from, H), kShadow).translated(from, 0);
  EXPECT_EQ(shadowInk, ink);
  const QRect highInk = inkBox(img.copy(from, 0, W - from, H), kHigh).translated(from, 0);
  // The shadow hides part of the highlight, so only the bottom right corner is compared, where the
  // offset copy sticks out.
  EXPECT_EQ(highInk.bottomRight(), ink.bottomRight() + QPoint(1, 1));
}

TEST_F(XpPaint, IconKeepsItsOwnTransparencyAndOddPositionsKeepTheOldRectangle) {
  QImage icon(16, 16, QImage::Format_ARGB32);
  icon.fill(Qt::transparent);
  // An opaque black column: black is the default mask colour, so it would disappear if the icon
  // were masked like a bitmap.
  for (int y = 0; y < 16; ++y) icon.setPixel(8, y, qRgba(0, 0, 0, 255));
  XpButton* b = add(4);
  b->setPicture(Picture::icon(icon));
  b->setPictureSize(0);
  window.show();
  const QRect pic = b->pictureRect();
  EXPECT_EQ(at(b->image(), pic.left() + 8, pic.top() + 3), (Rgb{0, 0, 0})) << "black stays in an icon";
  EXPECT_EQ(at(b->image(), pic.left() + 2, pic.top() + 3), toRgb(kFace));
  // A bitmap with an unknown position on a new control draws in the corner.
  XpButton* odd = add(4, QStringLiteral("Go"));
  odd->setPicturePosition(7);
  odd->setPicture(Picture::bitmap(bitmap16()));
  odd->setPictureSize(0);
  // No rectangle was ever computed for this button, so the empty initial one remains. The picture
  // is then drawn from the origin, and (5, 5) falls inside its blue square.
  EXPECT_EQ(odd->pictureRect(), QRect(0, 0, 0, 0));
  EXPECT_EQ(at(odd->image(), 5, 5), (Rgb{0, 0, 255}));
  // A metafile is not drawn.
  XpButton* meta = add(4);
  // The metafile carries the same blue square, so any drawing of it would be found by the search
  // for blue.
  meta->setPicture(Picture{Picture::Type::Metafile, bitmap16()});
  EXPECT_EQ(inkBox(meta->image(), rgb(0, 0, 255)), QRect());
}

TEST_F(XpPaint, StoredNaturalSizeStretchesFromThatSize) {
  QImage icon(16, 16, QImage::Format_ARGB32);
  icon.fill(qRgba(255, 0, 0, 255));
  icon.setPixel(15, 0, qRgba(0, 255, 0, 255));  // the last column, outside a 15-wide source
  XpButton* b = add(4);
  b->setPicture(Picture::icon(icon));
  b->setPictureSize(0);
  PropertyBag bag;
  b->writeProperties(bag);
  // The stored natural width is lowered from 16 to 15 and read back into the same button, so only
  // 15 source columns are drawn and the green pixel in the last one is left out.
  bag.write(QStringLiteral("OriginalPicSizeW"), 15);
  b->readProperties(bag);
  window.show();
  EXPECT_TRUE(inkBox(b->image(), rgb(0, 255, 0)).isEmpty());
  // The search for red makes sure that the picture was drawn at all; without it, a blank button
  // would pass the check for green.
  EXPECT_FALSE(inkBox(b->image(), rgb(255, 0, 0)).isEmpty());
}

TEST_F(XpPaint, TransparentHoverFillShowsTheContainersPictureWhileIdle) {
  QImage texture(300, 400, QImage::Format_RGB32);
  // One even colour makes the expected pixel independent of where in the window a button lies.
  texture.fill(QColor(30, 140, 60));
  QPalette pal = window.palette();
  pal.setBrush(QPalette::Window, QBrush(texture));
  window.setPalette(pal);
  XpButton* b = add(2);
  b->setTransparentBG(true);
  b->setPointerProbe([] { return true; });
  // Two borderless buttons for comparison: one without the flag, which paints its own face, and
  // one with it, which lets the window's texture through.
  XpButton* plain = add(4);
  XpButton* none = add(4);
  none->setTransparentBG(true);
  window.show();
  EXPECT_EQ(at(b->image(), 40, 12), (Rgb{30, 140, 60}));
  hover(b);
  EXPECT_EQ(at(b->image(), 40, 12), (Rgb{181, 190, 214}));
  press(b);
  EXPECT_EQ(at(b->image(), 40, 12), (Rgb{166, 175, 214}));
  EXPECT_EQ(at(plain->image(), 40, 12), toRgb(kFace));
  EXPECT_EQ(at(none->image(), 40, 12), (Rgb{30, 140, 60}));
  // The XP face ignores it: setting the style clears the flag.
  none->setButtonStyle(3);
  EXPECT_FALSE(none->TransparentBG());
  EXPECT_NE(at(none->image(), 40, 12), (Rgb{30, 140, 60}));
}

TEST_F(XpPaint, NarrowControlIsWidened) {
  XpButton* b = add(2);
  // Both sides are below the minimum of 10 and are raised separately, 5 and 4 each becoming 10.
  b->resize(5, 4);
  window.show();
  EXPECT_EQ(b->size(), QSize(10, 10));
}

}  // namespace
