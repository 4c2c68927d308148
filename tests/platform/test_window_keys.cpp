// Windows as a desktop user expects them, in this process on Qt's offscreen
// screen: a window larger than the screen or placed off it is brought onto
// the screen's available area when shown (its frame counted), a multi-line
// text box passes Tab on, and Escape closes a window that says so.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include "platform/WindowKeys.h"

namespace {

struct FitCase {
  const char* name;
  QPoint wanted;
  QSize size;
  QRect expected;
};

TEST(WindowFit, AWindowFitsTheAvailableAreaWithItsFrame) {
  // A 640x512 area (a 1280x1024 screen at scale 2) below a 24-pixel panel.
  const QRect area(0, 24, 640, 488);
  const QSize frame(8, 36);
  const FitCase cases[] = {
      {"fits already", {100, 100}, {300, 200}, {100, 100, 300, 200}},
      {"off the top-left edge", {-150, -80}, {300, 200}, {0, 24, 300, 200}},
      {"off the right and bottom", {500, 400}, {300, 200}, {332, 276, 300, 200}},
      {"larger than the screen", {-300, -200}, {1100, 900}, {0, 24, 632, 452}},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::fitInto(area, c.wanted, c.size, frame), c.expected);
  }
}

TEST(WindowFit, AShownWindowIsBroughtOntoTheScreenAndTabLeavesItsTextBox) {
  platform::installWindowFit();
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  QWidget w;
  auto* layout = new QVBoxLayout(&w);
  auto* name = new QLineEdit(&w);
  auto* script = new QPlainTextEdit(&w);
  auto* after = new QLineEdit(&w);
  layout->addWidget(name);
  layout->addWidget(script);
  layout->addWidget(after);
  // A minimum size larger than the screen, placed off its top-left edge.
  w.setMinimumSize(area.width() + 300, area.height() + 200);
  w.move(area.left() - 400, area.top() - 300);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  EXPECT_TRUE(area.contains(w.geometry())) << w.geometry().x() << ',' << w.geometry().y() << ' '
                                           << w.geometry().width() << 'x' << w.geometry().height();
  EXPECT_TRUE(script->tabChangesFocus());
}

TEST(WindowKeys, EscapeClosesAWindowThatSaysSoAndRunsAnotherWindowsOwnAction) {
  QWidget closing;
  platform::closeOnEscape(&closing);
  auto* field = new QLineEdit(&closing);
  closing.show();
  QApplication::setActiveWindow(&closing);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&closing));
  field->setFocus();
  QTest::keyClick(field, Qt::Key_Escape);
  EXPECT_FALSE(closing.isVisible());

  QWidget own;
  int ran = 0;
  platform::onEscape(&own, [&] { ++ran; });
  own.show();
  QApplication::setActiveWindow(&own);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&own));
  QTest::keyClick(&own, Qt::Key_Escape);
  EXPECT_EQ(ran, 1);
  EXPECT_TRUE(own.isVisible());

  // Other keys do nothing.
  QWidget plain;
  platform::closeOnEscape(&plain);
  plain.show();
  QApplication::setActiveWindow(&plain);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&plain));
  QTest::keyClick(&plain, Qt::Key_Return);
  EXPECT_TRUE(plain.isVisible());
}

}  // namespace
