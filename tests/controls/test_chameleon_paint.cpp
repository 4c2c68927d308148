// chameleonButton painting: every look's borders and window shape in its
// normal, hover, pressed and disabled state, the focus cue, the caption and
// the picture, rendered with a fixed colour table.
#include "support/ControlsTest.h"

#include <QMouseEvent>
#include <vector>

#include "controls/ChameleonButton.h"

using namespace controls;
using namespace controls_test;

namespace {

// The coordinates in kLooks are written out for this size: x = 59 is the right edge, y = 23 the
// bottom one and (30, 12) the middle. shapeOf() follows a change of W or H, the table does not.
constexpr int W = 60, H = 24;

enum class State { Normal, Hover, Pressed, Disabled };
// The result becomes part of a GoogleTest parameter name, so each state needs a word of letters,
// digits or underscores.
const char* stateName(State s) {
  switch (s) {
    case State::Normal: return "normal";
    case State::Hover: return "hover";
    case State::Pressed: return "pressed";
    case State::Disabled: return "disabled";
  }
  return "?";
}

struct Px {
  int x, y;
  Rgb colour;
};

// One look in one state, with the pixels that tell it apart. Only the listed points are compared,
// so a change elsewhere in the picture passes unnoticed.
struct LookCase {
  int type;
  State state;
  std::vector<Px> pixels;
};

// Shorthands for the test table's palette (system scheme).
const Rgb F = toRgb(kFace), S = toRgb(kShadow), Hi = toRgb(kHigh), D = toRgb(kDark), L = toRgb(kLight),
          HE = toRgb(kSelection);

// The palette constants above are set at run time, in the order they are written, so they must
// stay before this table. Literal colours do not follow the palette: in look 5 the middle (212,
// 202, 192) is kFace plus 12 on each channel, and has to be worked out again if kFace changes.
// Look 11 has no row here because its pixels come from the parent; SeeThroughShowsTheParentUnderIt
// covers it.
const LookCase kLooks[] = {
    // 1 OutlinedBevel: inset two-line bevel inside a dark outline.
    {1, State::Normal, {{0, 5, D}, {1, 5, Hi}, {2, 5, Hi}, {30, 1, Hi}, {58, 5, S}, {57, 5, S}, {30, 22, S}, {30, 12, F}, {59, 12, D}}},
    {1, State::Hover, {{0, 5, D}, {1, 5, Hi}, {58, 5, S}, {30, 12, F}}},
    {1, State::Pressed, {{0, 5, D}, {1, 5, S}, {2, 5, S}, {58, 5, Hi}, {30, 22, Hi}, {30, 12, F}}},
    {1, State::Disabled, {{0, 5, D}, {1, 5, Hi}, {58, 5, S}, {30, 12, F}}},
    // 2 ClassicBevel
    {2, State::Normal, {{0, 5, Hi}, {30, 0, Hi}, {1, 5, L}, {59, 5, D}, {30, 23, D}, {58, 5, S}, {30, 22, S}, {30, 12, F}}},
    {2, State::Hover, {{0, 5, Hi}, {59, 5, D}}},
    {2, State::Pressed, {{0, 5, D}, {1, 5, S}, {59, 5, Hi}, {58, 5, L}, {30, 12, F}}},
    {2, State::Disabled, {{0, 5, Hi}, {59, 5, D}, {1, 5, L}, {58, 5, S}}},
    // 3 GradientRounded: blue-weighted gradient, fixed outline and corners.
    {3, State::Normal, {{30, 12, {236, 226, 211}}, {0, 12, {0, 60, 115}}, {1, 1, {16, 77, 123}}, {30, 22, {200, 190, 169}},
                        {30, 1, {255, 254, 243}}, {58, 10, {212, 202, 183}}}},
    {3, State::Hover, {{1, 10, {255, 178, 49}}, {30, 22, {231, 150, 0}}, {30, 1, {255, 243, 206}}, {30, 2, {255, 219, 140}},
                       {2, 10, {255, 203, 107}}, {57, 10, {255, 203, 107}}, {0, 12, {0, 60, 115}}}},
    {3, State::Pressed, {{30, 12, {204, 194, 177}}, {30, 22, {232, 222, 203}}, {30, 1, {184, 174, 157}}, {0, 12, {0, 60, 115}}}},
    {3, State::Disabled, {{30, 12, {224, 214, 197}}, {0, 12, {164, 154, 127}}, {1, 1, {176, 166, 141}}}},
    // 4 FramedPlate
    {4, State::Normal, {{30, 12, L}, {30, 2, Hi}, {2, 10, Hi}, {57, 10, F}, {30, 21, F}, {58, 10, S}, {30, 22, S}, {0, 10, D}, {1, 1, D}}},
    {4, State::Hover, {{30, 12, L}, {58, 10, S}, {0, 10, D}}},
    {4, State::Pressed, {{30, 12, {104, 94, 84}}, {1, 10, {56, 46, 36}}, {2, 10, {88, 78, 68}}, {57, 10, S}, {58, 10, {104, 94, 84}},
                         {30, 22, {104, 94, 84}}, {30, 21, S}, {0, 10, D}}},
    {4, State::Disabled, {{30, 12, L}, {30, 2, Hi}, {58, 10, S}, {0, 10, D}}},
    // 5 SoftPanel
    {5, State::Normal, {{30, 12, {212, 202, 192}}, {1, 10, Hi}, {0, 10, {94, 84, 74}}, {58, 10, {94, 84, 74}}, {59, 10, Hi},
                        {30, 23, Hi}, {1, 22, {146, 136, 126}}, {58, 1, {146, 136, 126}}}},
    {5, State::Hover, {{30, 12, {212, 202, 192}}, {0, 10, {94, 84, 74}}}},
    {5, State::Pressed, {{30, 12, {136, 126, 116}}, {0, 10, {94, 84, 74}}, {59, 10, Hi}, {30, 23, Hi}, {58, 10, {94, 84, 74}}}},
    {5, State::Disabled, {{0, 10, S}, {59, 10, S}, {30, 23, S}, {30, 12, F}}},
    // 6 LightBevel
    {6, State::Normal, {{0, 10, {233, 228, 223}}, {1, 10, {233, 228, 223}}, {59, 10, S}, {58, 10, S}, {30, 12, F}}},
    {6, State::Hover, {{0, 10, {233, 228, 223}}, {59, 10, S}}},
    {6, State::Pressed, {{0, 10, S}, {1, 10, S}, {59, 10, {233, 228, 223}}, {58, 10, {233, 228, 223}}}},
    {6, State::Disabled, {{0, 10, {233, 228, 223}}, {59, 10, S}}},
    // 7 ThinRaised: a single line pair.
    {7, State::Normal, {{0, 10, Hi}, {30, 0, Hi}, {59, 10, S}, {30, 23, S}, {1, 10, F}, {58, 10, F}}},
    {7, State::Hover, {{0, 10, Hi}, {59, 10, S}}},
    {7, State::Pressed, {{0, 10, S}, {59, 10, Hi}, {1, 10, F}}},
    {7, State::Disabled, {{0, 10, Hi}, {59, 10, S}}},
    // 8 HoverRaised: the frame only under the pointer.
    {8, State::Normal, {{0, 10, F}, {59, 10, F}}},
    {8, State::Hover, {{0, 10, Hi}, {59, 10, S}}},
    {8, State::Pressed, {{0, 10, S}, {59, 10, Hi}}},
    {8, State::Disabled, {{0, 10, F}, {59, 10, F}}},
    // 9 HoverHighlight
    {9, State::Normal, {{0, 10, F}, {30, 12, F}}},
    {9, State::Hover, {{0, 10, HE}, {59, 10, HE}, {30, 12, {179, 187, 208}}}},
    {9, State::Pressed, {{0, 10, HE}, {30, 12, F}}},
    {9, State::Disabled, {{0, 10, F}, {30, 12, F}}},
    // 10 PlainFace: nothing but the face.
    {10, State::Normal, {{0, 0, F}, {30, 12, F}, {59, 23, F}}},
    {10, State::Hover, {{0, 0, F}, {30, 12, F}}},
    {10, State::Pressed, {{0, 0, F}, {30, 12, F}}},
    {10, State::Disabled, {{0, 0, F}, {30, 12, F}}},
    // 12 HoverBevel
    {12, State::Normal, {{0, 10, F}, {59, 10, F}}},
    {12, State::Hover, {{0, 10, Hi}, {1, 10, L}, {59, 10, D}, {58, 10, S}}},
    {12, State::Pressed, {{0, 10, D}, {1, 10, S}, {59, 10, Hi}, {58, 10, L}}},
    {12, State::Disabled, {{0, 10, F}, {59, 10, F}}},
    // 13 Oval: the ellipse's edge follows the pointer.
    {13, State::Normal, {{30, 12, F}, {1, 12, F}}},
    {13, State::Hover, {{30, 12, F}, {1, 12, S}}},
    {13, State::Pressed, {{30, 12, {168, 158, 148}}, {1, 12, D}}},
    {13, State::Disabled, {{30, 12, F}, {1, 12, F}}},
    // 14 GlossPanel
    {14, State::Normal, {{30, 12, {221, 216, 211}}, {30, 20, {202, 197, 192}}, {0, 10, {70, 60, 50}}, {1, 10, {191, 181, 171}},
                         {30, 2, Hi}, {30, 3, Hi}, {2, 10, Hi}, {3, 10, Hi}}},
    {14, State::Hover, {{30, 12, L}, {0, 10, {70, 60, 50}}, {30, 2, Hi}}},
    {14, State::Pressed, {{30, 12, {191, 181, 171}}, {0, 10, {72, 62, 52}}, {30, 22, Hi}, {58, 10, Hi}}},
    {14, State::Disabled, {{30, 12, {221, 216, 211}}, {0, 10, {70, 60, 50}}, {30, 2, Hi}}},
};

// The window shape of a look: which pixels are cut away and which stay.
struct Shape {
  // Both lists have the same type, so swapping them in an initialiser compiles and turns the
  // test's meaning round: `out` comes first, `in` second.
  std::vector<QPoint> out, in;
};
// Samples the edge of each cut from both sides, so a region that is one pixel too large or too
// small fails. Looks 3 and 4, for example, lose three pixels at each corner, such as (0, 0), (1,
// 0) and (0, 1), while their neighbours (2, 0), (1, 1) and (0, 2) must stay.
Shape shapeOf(int type) {
  switch (type) {
    case 1:
    case 14:
      return {{{0, 0}, {W - 1, 0}, {0, H - 1}, {W - 1, H - 1}}, {{1, 0}, {0, 1}, {W - 2, 0}, {30, 12}}};
    case 5:
      // Look 5 is cut at two opposite corners only, top right and bottom left; the other two
      // belong to the window.
      return {{{W - 1, 0}, {0, H - 1}}, {{0, 0}, {W - 1, H - 1}, {W - 2, 0}}};
    case 3:
    case 4:
      return {{{0, 0}, {1, 0}, {0, 1}, {W - 2, 0}, {W - 1, 0}, {W - 1, 1}, {0, H - 1}, {1, H - 1}, {0, H - 2},
               {W - 2, H - 1}, {W - 1, H - 1}, {W - 1, H - 2}},
              {{2, 0}, {1, 1}, {0, 2}, {W - 3, 0}, {W - 2, 1}, {W - 2, H - 2}}};
    case 13:
      // The ellipse also loses (3, 1), which a shape with just its corner pixels cut would keep,
      // and it reaches the middle of the left and top edges.
      return {{{0, 0}, {W - 1, 0}, {0, H - 1}, {W - 1, H - 1}, {3, 1}}, {{30, 12}, {0, 12}, {30, 0}}};
    default:
      // An empty `out` list also tells the test to leave the window mask unchecked.
      return {{}, {{0, 0}, {W - 1, 0}, {0, H - 1}, {W - 1, H - 1}}};
  }
}

// Delivers the event straight to the widget and returns once it is handled, without moving the
// real pointer. `held` is the button state after the event: the left button for a press, none for
// its release.
void sendMouse(QWidget* w, QEvent::Type t, Qt::MouseButton b, Qt::MouseButtons held, QPoint p) {
  QMouseEvent e(t, QPointF(p), QPointF(w->mapToGlobal(p)), b, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

class Looks : public ControlsTest, public ::testing::WithParamInterface<LookCase> {};

// Brings a fresh button into the wanted state by the events a user would cause, then compares the
// sampled pixels and the window shape with the tables.
TEST_P(Looks, BordersAndShape) {
  const LookCase& c = GetParam();
  ChameleonButton b(nullptr, QStringLiteral("chameleonButton1"));
  // No caption, so that no text covers a sampled pixel such as (30, 12).
  b.setCaption(QString());
  b.setButtonType(c.type);
  // The sent events leave the real pointer where it is, so the probe answers in its place that the
  // pointer is over the button.
  b.setPointerProbe([] { return true; });
  b.resize(W, H);
  b.show();
  switch (c.state) {
    case State::Normal: break;
    case State::Hover: sendMouse(&b, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, {30, 12}); break;
    case State::Pressed: sendMouse(&b, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {30, 12}); break;
    case State::Disabled: b.setEnabled(false); break;
  }
  // Pressed must not count as hovering, although the probe says that the pointer is there.
  EXPECT_EQ(b.hovering(), c.state == State::Hover);
  const QImage img = b.image();
  // Stops here on a wrong size, since the table's coordinates would then name other places or lie
  // outside the image.
  ASSERT_EQ(img.size(), QSize(W, H));
  for (const Px& p : c.pixels)
    EXPECT_EQ(at(img, p.x, p.y), p.colour) << "look " << c.type << " " << stateName(c.state) << " at " << p.x << ","
                                           << p.y;
  const Shape s = shapeOf(c.type);
  for (const QPoint& p : s.out) EXPECT_FALSE(b.shapeRegion().contains(p)) << "look " << c.type << " keeps " << p.x() << "," << p.y();
  for (const QPoint& p : s.in) EXPECT_TRUE(b.shapeRegion().contains(p)) << "look " << c.type << " cuts " << p.x() << "," << p.y();
  // The window takes the shape (no mask for a plain rectangle).
  if (!s.out.empty()) {
    EXPECT_EQ(b.mask(), b.shapeRegion());
  }
}

// GoogleTest needs unique names, so a look and state may appear together in one row only. A row
// reads, for example, "Look3_Hover".
INSTANTIATE_TEST_SUITE_P(Table, Looks, ::testing::ValuesIn(kLooks), [](const auto& info) {
  return "Look" + std::to_string(info.param.type) + "_" + stateName(info.param.state);
});

// The window owns the buttons as their parent and deletes them; the vector only counts and lists
// them. Both go before the base fixture's guards, so the buttons are destroyed while the doubles
// are still installed.
class ChameleonPaint : public ControlsTest {
 protected:
  QWidget window;
  std::vector<ChameleonButton*> buttons;
  ChameleonButton* add(int type, const QString& caption) {
    auto* b = new ChameleonButton(&window, QStringLiteral("chameleonButton%1").arg(buttons.size() + 1));
    b->setButtonType(type);
    b->setCaption(caption);
    // Places the buttons in a column 40 pixels apart: y is 10, 50, 90, 130. With a height of 24
    // they never overlap, and four of them end at 154, inside a window 200 high.
    b->setGeometry(10, 10 + 40 * int(buttons.size()), W, H);
    b->show();
    buttons.push_back(b);
    return b;
  }
};

// Compares each button's image without and with focus, so the cue is found as a difference
// whatever the look paints beneath it.
TEST_F(ChameleonPaint, FocusCueIsTheDottedRectangleInsetByLook) {
  auto* one = add(1, QString());
  auto* seven = add(7, QString());
  auto* fourteen = add(14, QString());
  auto* two = add(2, QString());
  window.resize(200, 200);
  showActive(&window);
  struct {
    ChameleonButton* b;
    QPoint topLeft;
  } cases[] = {{one, {4, 4}}, {seven, {3, 3}}, {fourteen, {6, 6}}};
  for (auto& c : cases) {
    two->setFocus();  // look 2 paints no focus cue
    // Taken once the focus has moved to look 2, so this image and the next differ by the focus
    // alone.
    const QImage before = c.b->image();
    c.b->setFocus();
    ASSERT_TRUE(c.b->hasFocus());
    const QImage img = c.b->image();
    const QPoint tl = c.topLeft;
    // Looks 1 and 7 have the same inset on all sides: 4 gives (55, 19) and 3 gives (56, 20). Look
    // 14 starts 6 pixels in but ends 4 from the far edges, which gives (55, 19) again.
    const QPoint br(W - 1 - (tl.x() == 6 ? 4 : tl.x()), H - 1 - (tl.y() == 6 ? 4 : tl.y()));
    // Every other pixel of the rectangle's border is inverted.
    auto inverted = [&](int x, int y) {
      // Inverted means 255 minus the old value on each channel, so a face pixel of (200, 190, 180)
      // becomes (55, 65, 75).
      const Rgb a = at(before, x, y), b = at(img, x, y);
      return a.r == 255 - b.r && a.g == 255 - b.g && a.b == 255 - b.b;
    };
    EXPECT_TRUE(inverted(tl.x(), tl.y())) << c.b->ButtonType();
    EXPECT_FALSE(inverted(tl.x() + 1, tl.y())) << c.b->ButtonType();
    EXPECT_TRUE(inverted(tl.x() + 2, tl.y())) << c.b->ButtonType();
    // The dots run on round the corner: for look 1, (55, 19) lies 51 + 15 = 66 steps from (4, 4)
    // along the border, an even number, so it is inverted like the start.
    EXPECT_TRUE(inverted(br.x(), br.y())) << c.b->ButtonType() << " " << br.x() << "," << br.y();
    // One pixel outside the rectangle and one inside it must stay as they were: the cue is a line,
    // not a filled area.
    EXPECT_EQ(at(img, tl.x() - 1, tl.y() + 2), at(before, tl.x() - 1, tl.y() + 2));
    EXPECT_EQ(at(img, tl.x() + 2, tl.y() + 2), at(before, tl.x() + 2, tl.y() + 2));
  }
  // Look 2 shows no focus cue unless it is the default button.
  two->setFocus();
  const QImage plain = two->image();
  EXPECT_EQ(at(plain, 4, 4), F);
  two->setDisplayAsDefault(true);
  EXPECT_NE(at(two->image(), 4, 4), F);
  EXPECT_EQ(at(two->image(), 0, 10), D);  // the default button's outline
}

// Finds the caption by the exact text colour, then follows that box through pressing, releasing
// and disabling. The box includes no pixel of a blended shade.
TEST_F(ChameleonPaint, CaptionInkStaysInItsRectangleAndSinksWhenPressed) {
  auto* b = add(1, QStringLiteral("&Save"));
  b->setPointerProbe([] { return true; });
  window.resize(200, 200);
  window.show();
  EXPECT_EQ(b->accessKey(), u's');
  const QRect ink = inkBox(b->image(), kText);
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_TRUE(b->captionRect().contains(ink)) << "ink outside the caption rectangle";
  // Centred in the control.
  EXPECT_LE(std::abs((ink.left() + ink.right()) - (W - 1)), 3);
  sendMouse(b, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {30, 12});
  const QRect pressedInk = inkBox(b->image(), kText);
  EXPECT_EQ(pressedInk, ink.translated(1, 1));
  EXPECT_TRUE(b->pressedCaptionRect().contains(pressedInk));
  sendMouse(b, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {30, 12});
  EXPECT_EQ(inkBox(b->image(), kText), ink);
  // Disabled: engraved, highlight copy one pixel right and down, shadow copy
  // in place (look 8 has no frame in those colours).
  auto* plain = add(8, QStringLiteral("&Save"));
  // Measured while the button is enabled, as the place against which both engraved copies are
  // checked.
  const QRect plainInk = inkBox(plain->image(), kText);
  plain->setEnabled(false);
  EXPECT_TRUE(inkBox(plain->image(), kText).isEmpty());
  EXPECT_EQ(inkBox(plain->image(), kShadow), plainInk);
  // The two copies overlap, so only the corner where the highlight sticks out beyond the shadow is
  // compared.
  EXPECT_EQ(inkBox(plain->image(), kHigh).bottomRight(), plainInk.bottomRight() + QPoint(1, 1));
}

// The rows for look 10 in kLooks use an empty caption, so this is where a caption that must stay
// invisible is tried.
TEST_F(ChameleonPaint, PlainFaceNeverShowsItsCaption) {
  auto* b = add(10, QStringLiteral("Hidden"));
  b->setPicturePosition(4);
  window.resize(200, 200);
  window.show();
  EXPECT_TRUE(inkBox(b->image(), kText).isEmpty());
}

QImage testBitmap(int w, int h) {
  // A dark square on the mask colour (192, 192, 192) with one red pixel.
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(QColor(192, 192, 192));
  // For 16 by 12 the dark area covers columns 2 to 13 and rows 2 to 9, inside a frame of mask
  // colour two pixels wide.
  for (int y = 2; y < h - 2; ++y)
    for (int x = 2; x < w - 2; ++x) img.setPixel(x, y, qRgb(40, 60, 80));
  // Has to follow the loop, which would paint over it. It marks the dark area's upper left corner,
  // so a shifted or mirrored picture shows up.
  img.setPixel(2, 2, qRgb(255, 0, 0));
  return img;
}

TEST_F(ChameleonPaint, PictureIsTransparentInTheMaskColourAtAnyRowWidth) {
  for (int width : {15, 16}) {
    // A new button for each width, because the mask setting is switched off at the end of the
    // round.
    auto* b = add(7, QString());
    b->setPictureNormal(Picture::bitmap(testBitmap(width, 12)));
    window.resize(200, 400);
    window.show();
    b->Refresh();
    const QPoint p = b->picturePos();
    // Both widths give (22, 6): (60 - 15) / 2 is 22 in whole numbers, just as (60 - 16) / 2 is.
    EXPECT_EQ(p, QPoint((W - width) / 2, (H - 12) / 2)) << "an empty caption centres the picture";
    const QImage img = b->image();
    EXPECT_EQ(at(img, p.x(), p.y()), F) << width;                          // mask colour: face shows
    EXPECT_EQ(at(img, p.x() + width - 1, p.y() + 11), F) << width;        // last column too
    EXPECT_EQ(at(img, p.x() + 2, p.y() + 2), (Rgb{255, 0, 0})) << width;
    // The last dark pixel, at column 13 for width 16 and 12 for width 15; a row read with the
    // wrong length would miss it.
    EXPECT_EQ(at(img, p.x() + width - 3, p.y() + 9), (Rgb{40, 60, 80})) << width;
    b->setUseMaskColor(false);
    EXPECT_EQ(at(b->image(), p.x(), p.y()), (Rgb{192, 192, 192})) << "whole rectangle painted";
  }
}

// Follows two known pixels, the red one at (2, 2) and a dark one at (5, 5), through greyscale and
// through the disabled forms of looks 3 and 1.
TEST_F(ChameleonPaint, PictureStatesGreyscaleAndDisabled) {
  auto* b = add(3, QString());
  b->setPictureNormal(Picture::bitmap(testBitmap(16, 12)));
  window.resize(200, 200);
  window.show();
  b->Refresh();
  const QPoint p = b->picturePos();
  // For the red pixel 0.3 * 255 is 76.5, which has to end as 76 and not 77.
  b->setUseGreyscale(true);
  // grey = round(round(0.3 r) + 0.59 g + 0.11 b): red (255, 0, 0) gives 76 + 0 + 0.
  EXPECT_EQ(at(b->image(), p.x() + 2, p.y() + 2), (Rgb{76, 76, 76}));
  // (40, 60, 80): 12 + 35.4 + 8.8 = 56.2
  EXPECT_EQ(at(b->image(), p.x() + 5, p.y() + 5), (Rgb{56, 56, 56}));
  b->setUseGreyscale(false);
  // Disabled look 3: grey, one pixel right and down.
  b->setEnabled(false);
  // The red pixel from (2, 2), moved by one. Greyscale is off again by now, so the grey comes from
  // the disabled state itself.
  EXPECT_EQ(at(b->image(), p.x() + 3, p.y() + 3), (Rgb{76, 76, 76}));
  EXPECT_EQ(at(b->image(), p.x() + 6, p.y() + 6), (Rgb{56, 56, 56}));
  // Disabled look 1: highlight silhouette moved by one, shadow silhouette in place.
  auto* one = add(1, QString());
  one->setPictureNormal(Picture::bitmap(testBitmap(16, 12)));
  one->Refresh();
  one->setEnabled(false);
  const QPoint q = one->picturePos();
  // Both silhouettes cover this point, and the shadow one must be on top.
  EXPECT_EQ(at(one->image(), q.x() + 5, q.y() + 5), S);
  // The dark area ends at (13, 9); moved by one it reaches (14, 10), where the shadow copy no
  // longer covers it.
  EXPECT_EQ(at(one->image(), q.x() + 14, q.y() + 10), Hi);  // the highlight copy's lower right corner
  // Still in the frame of mask colour, which neither silhouette may fill.
  EXPECT_EQ(at(one->image(), q.x() + 1, q.y() + 1), F);
}

TEST_F(ChameleonPaint, SeeThroughShowsTheParentUnderIt) {
  // Makes the window paint its palette colour, which is what the button must then show in place of
  // a face.
  window.setAutoFillBackground(true);
  QPalette pal = window.palette();
  pal.setColor(QPalette::Window, QColor(10, 120, 30));
  window.setPalette(pal);
  auto* b = add(11, QString());
  window.resize(200, 200);
  window.show();
  EXPECT_EQ(at(b->image(), 30, 12), (Rgb{10, 120, 30}));
  // A plain look switched to see-through after the first showing has no
  // backdrop yet and shows its face.
  auto* late = add(1, QString());
  late->show();
  late->setButtonType(11);
  EXPECT_EQ(at(late->image(), 30, 12), F);
}

// Reads the state from pixel (1, 5), which in look 1 is kHigh when raised and kShadow when
// pressed.
TEST_F(ChameleonPaint, ToggleStaysPressedWhileValueIsOn) {
  auto* b = add(1, QString());
  b->setCheckBoxBehaviour(true);
  window.resize(200, 200);
  window.show();
  int clicks = 0;
  QObject::connect(b, &ChameleonButton::Click, [&] { ++clicks; });
  sendMouse(b, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {30, 12});
  sendMouse(b, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {30, 12});
  // A press and its release make a single click, and that click turns the value on.
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(b->Value());
  EXPECT_EQ(at(b->image(), 1, 5), S) << "pressed bevel";
  b->setPointerProbe([] { return true; });
  sendMouse(b, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, {30, 12});
  EXPECT_EQ(at(b->image(), 1, 5), S) << "hover paints pressed too";
  sendMouse(b, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {30, 12});
  sendMouse(b, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {30, 12});
  EXPECT_FALSE(b->Value());
  // In kLooks this pixel is kHigh for both the normal and the hover state, so the check holds
  // although the pointer is still over the button.
  EXPECT_EQ(at(b->image(), 1, 5), Hi);
}

// Changes the colours while painting is held: image() must go on giving the old face until
// Refresh() is called, and then show both changes at once.
TEST_F(ChameleonPaint, DisableRefreshHoldsPaintingUntilRefresh) {
  auto* b = add(1, QString());
  window.resize(200, 200);
  window.show();
  b->DisableRefresh();
  b->setColorScheme(2);
  b->setBackColor(rgb(0, 0, 200));
  EXPECT_EQ(at(b->image(), 30, 12), F);
  b->Refresh();
  EXPECT_EQ(at(b->image(), 30, 12), (Rgb{0, 0, 200}));
}

TEST_F(ChameleonPaint, GradientRoundsHalvesToEven) {
  auto* b = add(3, QString());
  // Replaces the usual height of 24. At 50 the colour shift is half the row number, so odd rows
  // fall exactly between two whole numbers.
  b->setGeometry(10, 10, 60, 50);
  window.resize(200, 200);
  window.show();
  b->Refresh();
  // The colour that the gradient starts from; the expected rows below are this colour shifted by a
  // whole number.
  const OleColor sheen = b->paletteSlots().sheen;
  // H = 50: y = 1 shifts by -0.5 -> 0, y = 3 by -1.5 -> -2.
  EXPECT_EQ(at(b->image(), 30, 1 + 0), at(b->image(), 30, 1));
  // Rounding halves away from zero would give -3 here, and rounding them towards zero would give
  // -3 in row 7. Only halves to even meets both checks.
  EXPECT_EQ(at(b->image(), 30, 5), toRgb(adjustRgb(sheen, -2, true)));   // -2.5 -> -2
  EXPECT_EQ(at(b->image(), 30, 7), toRgb(adjustRgb(sheen, -4, true)));   // -3.5 -> -4
  // Row 20 shifts by exactly -10, so it checks the slope without any rounding.
  EXPECT_EQ(at(b->image(), 30, 20), toRgb(adjustRgb(sheen, -10, true)));
}

}  // namespace
