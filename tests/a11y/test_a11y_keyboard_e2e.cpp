// Keyboard alone, on the real kelmori: in the main window the Tab key
// visits every control a user operates (seen through AT-SPI as a screen
// reader follows the focus) and comes round again, and Space on the focused
// task-pane item "Kelmora Control Panel" opens the Control Panel.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <set>

#include "KelmoriOnBus.h"
#include "platform/IniFile.h"

#include "../character/support/KelmoriRun.h"

namespace {

using atspi_test::Node;

using testx::xdotool;

// The object below root that has the keyboard focus.
Node focused(const Node& root) {
  return root.find([](const Node& n) { return n.hasState(ATSPI_STATE_FOCUSED) && n.role() != u"frame"; });
}

TEST(a11yKeyboard, TabVisitsEveryControlOfTheMainWindowAndSpacePressesIt) {
  if (const QString why = a11y_test::missingTool({"xdotool"}); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
  a11y_test::ProgramOnBus kelmori;
  ASSERT_EQ(kelmori.notReady(), QString());
  kelmori.settings(false);
  Node app = kelmori.start();
  ASSERT_TRUE(app) << "kelmori did not appear on the accessibility bus";
  Node main = atspi_test::window(app, QStringLiteral("Kelmora"), 120000);
  ASSERT_TRUE(main) << atspi_test::dump(app, 1).toStdString();
  ASSERT_TRUE(atspi_test::waitFor(
      [&] { return main.find(QStringLiteral("push button"), QStringLiteral("Kelmora Control Panel")); }, 60000));

  // Every control a user operates in the window (showing and enabled).
  const std::set<QString> operated = {QStringLiteral("push button"), QStringLiteral("check box"),
                                      QStringLiteral("combo box"),   QStringLiteral("slider"),
                                      QStringLiteral("link"),        QStringLiteral("text"),
                                      QStringLiteral("toggle button")};
  std::set<QString> expected;
  main.forEach([&](const Node& n) {
    if (!operated.count(n.role()) || !n.showing() || !n.hasState(ATSPI_STATE_ENABLED)) return;
    if (n.role() == u"text" && !n.hasState(ATSPI_STATE_EDITABLE)) return;
    // An editable combo box's typing field takes the focus with the box.
    if (n.trail().section(QStringLiteral(" > "), -2, -2).startsWith(QStringLiteral("combo box"))) return;
    expected.insert(n.trail());
  });
  ASSERT_GT(expected.size(), 10u) << atspi_test::dump(main).toStdString();

  // Tab from control to control until the focus comes round to the first.
  const QString id = xdotool(kelmori.xvfb.display(), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                              QStringLiteral("--name"), QStringLiteral("^Kelmora$")})
                         .split(u'\n', Qt::SkipEmptyParts)
                         .value(0);
  ASSERT_FALSE(id.isEmpty());
  xdotool(kelmori.xvfb.display(), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), id});
  std::set<QString> reached;
  QStringList order;
  for (int i = 0; i < 3 * int(expected.size()) + 10; ++i) {
    const QString before = order.isEmpty() ? QString() : order.last();
    xdotool(kelmori.xvfb.display(), {QStringLiteral("key"), QStringLiteral("Tab")});
    Node now = atspi_test::waitFor(
        [&] {
          Node f = focused(main);
          return f && f.trail() != before ? f : Node();
        },
        10000);
    if (!now) break;
    if (!order.isEmpty() && now.trail() == order.first()) break;  // round again
    order << now.trail();
    reached.insert(now.trail());
  }
  QStringList missed;
  for (const QString& t : expected)
    if (!reached.count(t)) missed << t;
  EXPECT_TRUE(missed.isEmpty()) << "Tab never reaches:\n"
                                << missed.join(u'\n').toStdString() << "\nthe Tab order:\n"
                                << order.join(u'\n').toStdString();

  // Tab to the Control Panel item and press Space.
  Node item = main.find(QStringLiteral("push button"), QStringLiteral("Kelmora Control Panel"));
  bool onItem = false;
  for (int i = 0; i < 3 * int(expected.size()) + 10 && !onItem; ++i) {
    onItem = item.hasState(ATSPI_STATE_FOCUSED);
    if (!onItem) {
      xdotool(kelmori.xvfb.display(), {QStringLiteral("key"), QStringLiteral("Tab")});
      atspi_test::waitFor([&] { return item.hasState(ATSPI_STATE_FOCUSED) ? item : Node(); }, 500);
    }
  }
  ASSERT_TRUE(onItem) << "Tab never reaches the Control Panel item";
  xdotool(kelmori.xvfb.display(), {QStringLiteral("key"), QStringLiteral("space")});
  EXPECT_TRUE(atspi_test::window(app, QStringLiteral("Kelmora - Control Panel"), 60000))
      << "Space on the focused item did not open the Control Panel";
}

}  // namespace
