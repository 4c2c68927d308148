// Colour arithmetic, palettes and access keys of the button controls.
#include "support/ControlsTest.h"

#include "controls/ChameleonButton.h"
#include "controls/AccessKey.h"
#include "controls/Raster.h"

using namespace controls;
using namespace controls_test;

namespace {

// fn holds a lambda without captures instead of a finished colour, so the arithmetic runs inside
// the test body and not while the static table is being built. expected is computed with the
// table.
struct ArithmeticCase {
  const char* what;
  OleColor (*fn)();
  Rgb expected;
};

// With the blue-weighted flag red and green move by the full amount and blue by its own share: 100
// + 48 gives 148, but blue gives 125. Division drops the fraction toward zero, so a soft -65
// shifts by -32 (236 to 204), where rounding down would give 203. paleRgb does not add: channel 0
// rises to 176 and channel 128 only to 215, while a sum would hit the cap.
const ArithmeticCase kArithmetic[] = {
    {"AdjustRgb blue-weighted +48", [] { return adjustRgb(rgb(100, 100, 100), 48, true); }, {148, 148, 125}},
    {"AdjustRgb plain +48", [] { return adjustRgb(rgb(100, 100, 100), 48, false); }, {148, 148, 148}},
    {"AdjustRgb caps at 255", [] { return adjustRgb(rgb(236, 233, 216), 47, false); }, {255, 255, 255}},
    {"AdjustRgb floors at 0", [] { return adjustRgb(rgb(236, 233, 216), -192, false); }, {44, 41, 24}},
    {"AdjustRgb blue-weighted negative truncates", [] { return adjustRgb(rgb(248, 238, 225), -12, true); }, {236, 226, 211}},
    {"AdjustRgb soft halves toward zero", [] { return adjustRgb(rgb(236, 233, 216), -65, false, true); }, {204, 201, 184}},
    {"AdjustRgb amount 0 keeps the colour", [] { return adjustRgb(rgb(1, 2, 3), 0, true); }, {1, 2, 3}},
    {"PaleRgb 176", [] { return paleRgb(rgb(0, 0, 128), 176); }, {176, 176, 215}},
    {"PaleRgb 128", [] { return paleRgb(kSelection, 128); }, {132, 145, 180}},
    {"system colour resolved", [] { return resolveRgb(systemColor(16)); }, toRgb(kShadow)},
    {"RGB value unchanged", [] { return resolveRgb(rgb(1, 2, 3)); }, {1, 2, 3}},
};

class ColourArithmetic : public ControlsTest, public ::testing::WithParamInterface<ArithmeticCase> {};

TEST_P(ColourArithmetic, GivesTheNumbers) { EXPECT_EQ(toRgb(GetParam().fn()), GetParam().expected) << GetParam().what; }

INSTANTIATE_TEST_SUITE_P(Table, ColourArithmetic, ::testing::ValuesIn(kArithmetic));

class Palette : public ControlsTest {};

// All four bevel colours are fixed offsets from the back colour, capped per channel. Unsoftened,
// 236 - 64 = 172 for shadow and 236 - 192 = 44 for darkShadow; softened, the offsets are -32 and
// -96, giving 204 and 140.
TEST_F(Palette, CustomSchemeDerivesFromBackColor) {
  for (bool soft : {false, true}) {
    ChameleonButton b;
    b.setColorScheme(2);
    b.setSoftBevel(soft);
    b.setBackColor(rgb(236, 233, 216));
    const auto p = b.paletteSlots();
    const int s = soft ? 2 : 1;  // the shifts are halved with SoftBevel
    // The amount is halved here and passed without the soft argument, so the button's own
    // softening must equal a plain shift by half.
    EXPECT_EQ(toRgb(p.shadow), toRgb(adjustRgb(rgb(236, 233, 216), -64 / s, false))) << soft;
    if (!soft) {
      EXPECT_EQ(toRgb(p.shadow), (Rgb{172, 169, 152}));
      EXPECT_EQ(toRgb(p.light), (Rgb{255, 255, 247}));
      EXPECT_EQ(toRgb(p.highlight), (Rgb{255, 255, 255}));
      EXPECT_EQ(toRgb(p.darkShadow), (Rgb{44, 41, 24}));
    } else {
      EXPECT_EQ(toRgb(p.shadow), (Rgb{204, 201, 184}));
      EXPECT_EQ(toRgb(p.light), (Rgb{251, 248, 231}));
      EXPECT_EQ(toRgb(p.highlight), (Rgb{255, 255, 239}));
      EXPECT_EQ(toRgb(p.darkShadow), (Rgb{140, 137, 120}));
    }
    EXPECT_EQ(toRgb(p.hoverFill), toRgb(p.face));
  }
}

// One button is taken through several settings, so the order counts: scheme 3 is set while button
// type 3 is still in force.
TEST_F(Palette, SystemFixedAndSheen) {
  ChameleonButton b;  // scheme 1: the system table
  auto p = b.paletteSlots();
  EXPECT_EQ(toRgb(p.face), toRgb(kFace));
  EXPECT_EQ(toRgb(p.light), toRgb(kLight));
  EXPECT_EQ(toRgb(p.darkShadow), toRgb(kDark));
  EXPECT_EQ(toRgb(p.hoverEdge), toRgb(kSelection));
  EXPECT_EQ(toRgb(p.hoverFill), (Rgb{179, 187, 208}));
  EXPECT_EQ(toRgb(p.sheen), (Rgb{248, 238, 228}));
  EXPECT_EQ(toRgb(p.mask), (Rgb{192, 192, 192}));
  b.setButtonType(3);
  b.Refresh();  // the sheen of look 3 is blue-weighted
  EXPECT_EQ(toRgb(b.paletteSlots().sheen), (Rgb{248, 238, 225}));
  b.setColorScheme(3);
  // No Refresh stands between the setter and this read, so a new scheme has to show in the slots
  // at once.
  p = b.paletteSlots();
  EXPECT_EQ(toRgb(p.face), (Rgb{192, 192, 192}));
  EXPECT_EQ(toRgb(p.hoverFill), (Rgb{173, 173, 209}));
  EXPECT_EQ(toRgb(p.hoverEdge), (Rgb{0, 0, 128}));
}

TEST_F(Palette, ContainerSchemeTakesTheParentsColours) {
  // The parent is declared before the button, so the button is destroyed first. The other way
  // round the parent would delete a child that lives on the stack.
  QWidget parent;
  QPalette pal = parent.palette();
  pal.setColor(QPalette::Window, QColor(100, 150, 200));
  pal.setColor(QPalette::WindowText, QColor(1, 2, 3));
  parent.setPalette(pal);
  ChameleonButton b(&parent, QStringLiteral("c"));
  b.setColorScheme(4);
  const auto p = b.paletteSlots();
  EXPECT_EQ(toRgb(p.face), (Rgb{100, 150, 200}));
  EXPECT_EQ(toRgb(p.text), (Rgb{1, 2, 3}));
  // The bevel is derived from the parent's Window colour by the custom scheme's shadow offset: 100
  // - 64 = 36, 150 - 64 = 86, 200 - 64 = 136. The hover edge still comes from the system selection
  // colour.
  EXPECT_EQ(toRgb(p.shadow), (Rgb{36, 86, 136}));
  EXPECT_EQ(toRgb(p.highlight), (Rgb{147, 197, 247}));
  EXPECT_EQ(toRgb(p.hoverEdge), toRgb(kSelection));
}

// A null QChar stands for a caption without an access key; found keys are expected in lower case.
struct KeyCase {
  const char* caption;
  QChar key;
};

// A doubled ampersand is literal text, so in "&&&S" the first two form a pair and the third marks
// S. An ampersand at the end marks nothing. The last row expects no key although a single
// ampersand precedes Z: after two pairs the search gives nothing, whereas after one pair
// "&&x&Open" still gives o. A scanner that merely skips pairs would fail that row.
const KeyCase kKeys[] = {
    {"&Save", u's'},   {"Save", QChar()},       {"A&&B", QChar()}, {"&&a&&b", QChar()},
    {"Save&", QChar()}, {"&&x&Open", u'o'},     {"&&&S", u's'},    {"&", QChar()},
    {"", QChar()},     {"Print && &Go", u'g'},  {"&&x&", QChar()}, {"&&x&&y&Z", QChar()},
};

class AccessKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(AccessKeys, FromCaption) { EXPECT_EQ(accessKeyOf(QString::fromUtf8(GetParam().caption)), GetParam().key); }

INSTANTIATE_TEST_SUITE_P(Table, AccessKeys, ::testing::ValuesIn(kKeys));

}  // namespace
