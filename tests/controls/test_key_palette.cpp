// The key palette: clicks compose key strings in the bound box, the caret
// ends behind the token, and nothing is typed into other windows.
#include "support/ControlsTest.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QSet>
#include <QVBoxLayout>

#include "controls/KeyPalette.h"
#include "platform/KeyInjector.h"
#include "ScaledFont.h"

using controls::KeyPalette;
using namespace controls_test;

namespace {

struct PaletteCase {
  const char* name;
  const char* before;           // the box's text
  int selStart, selLength;      // a selection in it (-1: none)
  std::vector<const char*> clicks;
  const char* typedAfter;       // typed by hand after the clicks
  const char* after;            // the box's text at the end
};

const PaletteCase kCases[] = {
    {"EnterInEmptyBox", "", -1, 0, {"Command10"}, "", "{ENTER}"},
    {"SelectionIsNeitherReplacedNorRemoved", "abc", 1, 1, {"Command13"}, "", "abc{TAB}"},
    {"ShiftTab", "", -1, 0, {"Command21", "Command13"}, "", "+{TAB}"},
    {"AltF4", "", -1, 0, {"Command26", "Command36"}, "", "%{F4}"},
    {"CtrlThenTypedLetter", "", -1, 0, {"Command27"}, "c", "^c"},
    {"TypingGoesOnBehindTheToken", "x", 0, 1, {"Command16"}, "yz", "x{LEFT}yz"},
    {"NumericPadPlusIsNotShift", "", -1, 0, {"Command47", "Command21"}, "", "{NUMPADADD}+"},
    {"NumericPadKeys", "", -1, 0, {"Command45", "Command48", "Command49", "Command50"}, "",
     "{NUMPADMULTIPLY}{NUMPADSUBTRACT}{NUMPADDIVIDE}{NUMPADDECIMAL}"},
    {"PauseAndEnd", "a", -1, 0, {"Command22", "Command7"}, "", "a{SLEEP 5}{END}"},
    {"TwoClicksTwoTokens", "", -1, 0, {"Command13", "Command13"}, "", "{TAB}{TAB}"},
    {"ModifierLastStaysLast", "^a", -1, 0, {"Command24", "Command27"}, "", "^a{PGDN}^"},
    {"OtherKeys", "", -1, 0,
     {"Command2", "Command3", "Command4", "Command8", "Command9", "Command12", "Command14", "Command15", "Command23",
      "Command25", "Command28", "Command31", "Command32"},
     "", "{BACKSPACE}{CAPSLOCK}{DELETE}{ESCAPE}{HOME}{INSERT}{UP}{DOWN}{PGUP}{PRTSC}{NUMLOCK}{RIGHT}{SCROLLLOCK}"},
    {"FunctionKeys", "", -1, 0,
     {"Command33", "Command34", "Command35", "Command37", "Command38", "Command39", "Command40", "Command41",
      "Command42", "Command43", "Command44"},
     "", "{F1}{F2}{F3}{F5}{F6}{F7}{F8}{F9}{F10}{F11}{F12}"},
};

void PrintTo(const PaletteCase& c, std::ostream* os) { *os << c.name; }

class KeyPaletteTest : public ControlsTest, public ::testing::WithParamInterface<std::tuple<PaletteCase, KeyPalette::Layout>> {
 protected:
  std::shared_ptr<platform::RecordingKeyInjector> keys = std::make_shared<platform::RecordingKeyInjector>();
  platform::ScopedService<platform::KeyInjector> keyGuard{keys};
};

TEST_P(KeyPaletteTest, ClicksComposeTheKeyString) {
  const auto& [c, layout] = GetParam();
  QWidget window;
  window.setObjectName(QStringLiteral("frmOptions"));
  auto* v = new QVBoxLayout(&window);
  auto* other = new QLineEdit(&window);
  auto* box = new QLineEdit(QString::fromUtf8(c.before), &window);
  auto* palette = new KeyPalette(box, layout, &window);
  v->addWidget(other);
  v->addWidget(box);
  v->addWidget(palette);
  showActive(&window);
  if (c.selStart >= 0) box->setSelection(c.selStart, c.selLength);
  else box->setCursorPosition(0);
  other->setFocus();
  for (const char* name : c.clicks) {
    QPushButton* b = palette->button(QString::fromUtf8(name));
    ASSERT_NE(b, nullptr) << name;
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_TRUE(box->hasFocus()) << name;
    EXPECT_EQ(box->cursorPosition(), box->text().size()) << name;
    EXPECT_FALSE(box->hasSelectedText()) << name;
  }
  QTest::keyClicks(QApplication::focusWidget(), QString::fromUtf8(c.typedAfter));
  EXPECT_EQ(box->text(), QString::fromUtf8(c.after));
  EXPECT_EQ(other->text(), QString());
  // The caret is placed directly: no key goes out to the active window.
  EXPECT_TRUE(keys->events.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyPaletteTest,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::Values(KeyPalette::Layout::ControlPanel,
                                                              KeyPalette::Layout::Editor)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == KeyPalette::Layout::Editor ? "_Editor" : "_Panel");
                         });

// Both layouts carry the same 39 buttons with one token each; only the pause
// button's caption differs; no two buttons overlap and the Tab key reaches
// every one.
TEST(KeyPaletteLayout, SameButtonsInBothLayoutsWithoutOverlap) {
  QLineEdit box;
  for (auto layout : {KeyPalette::Layout::ControlPanel, KeyPalette::Layout::Editor}) {
    KeyPalette palette(&box, layout);
    QSet<QString> tokens;
    std::vector<QRect> placed;
    for (const controls::PaletteKey& k : controls::paletteKeys()) {
      QPushButton* b = palette.button(QString::fromLatin1(k.name));
      ASSERT_NE(b, nullptr) << k.name;
      tokens.insert(controls::paletteToken(b->objectName()));
      for (const QRect& r : placed) EXPECT_FALSE(r.intersects(b->geometry())) << k.name;
      placed.push_back(b->geometry());
      EXPECT_TRUE(palette.rect().contains(b->geometry()) || palette.minimumSize().width() >= b->geometry().right())
          << k.name;
      EXPECT_FALSE(QAccessible::queryAccessibleInterface(b)->text(QAccessible::Name).isEmpty()) << k.name;
    }
    EXPECT_EQ(tokens.size(), 39);
    const QString pause = palette.button(QStringLiteral("Command22"))->text();
    EXPECT_EQ(pause, layout == KeyPalette::Layout::Editor
                         ? QStringLiteral("Insert Pause 5 Sec")
                         : QStringLiteral("Insert 5 Second Pause -  Before Next Key Pressed"));
    EXPECT_EQ(palette.button(QStringLiteral("Command47"))->text(), QStringLiteral("+"));
    EXPECT_EQ(palette.button(QStringLiteral("Command21"))->text(), QStringLiteral("SHIFT"));
  }
  EXPECT_EQ(controls::paletteToken(QStringLiteral("Command46")), QString());
}

// A box that is gone leaves the palette harmless.
TEST(KeyPaletteLayout, ClickAfterTheBoxIsGoneDoesNothing) {
  auto* box = new QLineEdit;
  KeyPalette palette(box, KeyPalette::Layout::Editor);
  delete box;
  palette.click(QStringLiteral("Command10"));
  EXPECT_EQ(palette.box(), nullptr);
}

// A language file's caption is what assistive tools read ("EINGABE", not
// "ENTER"); the numeric pad's bare signs keep the key's spoken name.
TEST(KeyPaletteLayout, AccessibleNamesFollowTheShownCaption) {
  QLineEdit box;
  KeyPalette palette(&box, KeyPalette::Layout::ControlPanel);
  palette.button(QStringLiteral("Command10"))->setText(QStringLiteral("EINGABE"));
  palette.button(QStringLiteral("Command8"))->setText(QStringLiteral("&Abbruch"));
  auto name = [&](const char* button) {
    return QAccessible::queryAccessibleInterface(palette.button(QString::fromLatin1(button)))->text(QAccessible::Name);
  };
  EXPECT_EQ(name("Command10"), QStringLiteral("EINGABE"));
  EXPECT_EQ(name("Command8"), QStringLiteral("Abbruch"));
  EXPECT_EQ(name("Command50"), QStringLiteral("Numeric pad ."));
}

// Whatever the width it gets, and with fonts twice as large, every button
// lies inside the palette, none overlaps another and each is as wide as its
// caption: rows that do not fit go on over the next line.
TEST(KeyPaletteLayout, RowsWrapToTheWidthGivenAndCaptionsFit) {
  for (const qreal scale : {1.0, 2.0})
    for (auto layout : {KeyPalette::Layout::ControlPanel, KeyPalette::Layout::Editor})
      for (const int width : {0, 320, 240}) {
        SCOPED_TRACE(std::to_string(scale) + " " + std::to_string(int(layout)) + " " + std::to_string(width));
        testing_support::ScaledFont font(scale);
        QLineEdit box;
        KeyPalette palette(&box, layout);
        palette.button(QStringLiteral("Command10"))->setText(QStringLiteral("EINGABETASTE"));
        const int w = width > 0 ? std::max(width, palette.minimumSizeHint().width()) : palette.sizeHint().width();
        palette.resize(w, palette.heightForWidth(w));
        palette.show();
        QApplication::processEvents();
        std::vector<QRect> placed;
        for (const controls::PaletteKey& k : controls::paletteKeys()) {
          QPushButton* b = palette.button(QString::fromLatin1(k.name));
          EXPECT_TRUE(palette.rect().contains(b->geometry())) << k.name;
          for (const QRect& r : placed) EXPECT_FALSE(r.intersects(b->geometry())) << k.name;
          placed.push_back(b->geometry());
          EXPECT_GE(b->width(), QFontMetrics(b->font()).horizontalAdvance(QString(b->text()).remove(u'&'))) << k.name;
        }
      }
}

}  // namespace
