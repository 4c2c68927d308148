// The web sites page's bookmarks in the real kelmori, used with the keyboard
// alone: the user's ".url" shortcuts show in the tree, Enter on one opens
// "Add Site To Zedod Ovudedudo", and choosing it puts the bookmark's address
// and name into the page's boxes.
#include <gtest/gtest.h>

#include <QSet>
#include <QTemporaryDir>

#include "KelmoriOnBus.h"
#include "TestHelpers.h"

namespace {

using atspi_test::Node;
using atspi_test::showing;

using testx::xdotool;
using testing_support::writeAll;

// The program's windows on the screen. A popup menu is one of them, though
// assistive tools are told of it by events only, not as a child of the
// application.
QSet<QString> windowsShown(const QString& display) {
  const QStringList ids = QString(xdotool(display, {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                    QStringLiteral("--class"), QStringLiteral("kelmori")}))
                              .split(u'\n', Qt::SkipEmptyParts);
  return QSet<QString>(ids.begin(), ids.end());
}

TEST(a11yFavourites, EnterOnABookmarkAndItsMenuFillTheWebSitesPage) {
  if (const QString why = a11y_test::missingTool({"xdotool"}); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
  QTemporaryDir home;
  writeAll(home.path() + QStringLiteral("/Favorites/News.url"),
           "[InternetShortcut]\r\nURL=https://news.example.org/today\r\n");
  writeAll(home.path() + QStringLiteral("/Favorites/Script.url"), "[InternetShortcut]\r\nURL=javascript:alert(1)\r\n");
  a11y_test::ProgramOnBus kelmori;
  ASSERT_EQ(kelmori.notReady(), QString());
  kelmori.settings(false);
  QProcessEnvironment extra;
  extra.insert(QStringLiteral("HOME"), home.path());
  Node app = kelmori.start(extra);
  ASSERT_TRUE(app) << "kelmori did not appear on the accessibility bus";

  Node panelItem = showing(app, QStringLiteral("push button"), QStringLiteral("Kelmora Control Panel"), 120000);
  ASSERT_TRUE(panelItem) << atspi_test::dump(app).toStdString();
  QString error;
  ASSERT_TRUE(panelItem.press(&error)) << error.toStdString();
  Node panel = atspi_test::window(app, QStringLiteral("Kelmora - Control Panel"), 60000);
  ASSERT_TRUE(panel) << atspi_test::dump(app, 2).toStdString();
  Node webItem = atspi_test::waitFor(
      [&] {
        return panel.find([](const Node& n) {
          return n.role() == u"push button" && n.name().contains(QStringLiteral("Websites")) && n.showing();
        });
      },
      30000);
  ASSERT_TRUE(webItem) << atspi_test::dump(panel).toStdString();
  ASSERT_TRUE(webItem.press(&error)) << error.toStdString();

  Node tree = atspi_test::waitFor(
      [&] {
        return panel.find([](const Node& n) {
          return n.name() == u"Imported Internet Explorer Bookmarks" && n.role() != u"label" && n.showing();
        });
      },
      30000);
  ASSERT_TRUE(tree) << atspi_test::dump(panel).toStdString();
  // The root and the folder show; the folder holds the web address only.
  ASSERT_TRUE(atspi_test::waitFor([&] { return tree.find({}, QStringLiteral("Favorites folder")); }, 30000))
      << atspi_test::dump(tree).toStdString();
  EXPECT_FALSE(tree.find({}, QStringLiteral("Script")));

  // Keyboard alone: to the tree, down to the folder, open it, down to News,
  // Enter; the menu's one item is chosen with Enter too.
  const QString display = kelmori.xvfb.display();
  xdotool(display, {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                    QStringLiteral("^Kelmora - Control Panel$"), QStringLiteral("windowfocus"), QStringLiteral("--sync")});
  // Into the tree with Tab from the page's voice command box.
  Node voice = showing(panel, QStringLiteral("text"), QStringLiteral("Voice Command:"));
  ASSERT_TRUE(voice && voice.focus()) << atspi_test::dump(panel).toStdString();
  for (int i = 0; i < 20 && !tree.hasState(ATSPI_STATE_FOCUSED); ++i) {
    xdotool(display, {QStringLiteral("key"), QStringLiteral("Tab")});
    atspi_test::waitFor([&] { return tree.hasState(ATSPI_STATE_FOCUSED) ? tree : Node(); }, 1000);
  }
  ASSERT_TRUE(tree.hasState(ATSPI_STATE_FOCUSED)) << "Tab does not reach the tree";
  struct Step {
    const char* key;
    const char* current;  // the item that has the focus after it
  };
  for (const Step& s : {Step{"Home", "Favorites"}, Step{"Down", "Favorites folder"}, Step{"Right", "Favorites folder"},
                        Step{"Down", "News"}}) {
    xdotool(display, {QStringLiteral("key"), QString::fromLatin1(s.key)});
    Node now = atspi_test::waitFor(
        [&] {
          return tree.find([&](const Node& n) {
            return n.raw() != tree.raw() && n.hasState(ATSPI_STATE_FOCUSED) && n.name() == QString::fromUtf8(s.current);
          });
        },
        30000);
    ASSERT_TRUE(now) << s.key << " did not move to " << s.current << "\n" << atspi_test::dump(tree).toStdString();
  }
  // Enter opens the menu with its one item ready, and Enter chooses it. A
  // new window is the menu (another window of the program, such as the
  // character's balloon, may close meanwhile). On a loaded machine the key
  // can come before the panel has the keyboard again: then it is pressed
  // once more.
  const QSet<QString> before = windowsShown(display);
  bool opened = false;
  for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
    xdotool(display, {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                      QStringLiteral("^Kelmora - Control Panel$"), QStringLiteral("windowfocus"), QStringLiteral("--sync")});
    xdotool(display, {QStringLiteral("key"), QStringLiteral("Return")});
    opened = kelmori.run.waitFor([&] { return !(windowsShown(display) - before).isEmpty(); }, 20000, 100);
  }
  ASSERT_TRUE(opened) << "Enter on the bookmark opened no menu";
  xdotool(display, {QStringLiteral("key"), QStringLiteral("Return")});

  Node address = showing(panel, QStringLiteral("text"), QStringLiteral("Web Site URL:"));
  Node name = showing(panel, QStringLiteral("text"), QStringLiteral("New Site Name:"));
  ASSERT_TRUE(address && name) << atspi_test::dump(panel).toStdString();
  EXPECT_TRUE(atspi_test::waitFor(
      [&] { return address.text() == u"https://news.example.org/today" ? address : Node(); }, 30000))
      << "the address box holds \"" << address.text().toStdString() << "\"";
  EXPECT_EQ(name.text(), QStringLiteral("News"));
}

}  // namespace
