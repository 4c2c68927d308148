// A walk over every window the real kelmori can open, seen through AT-SPI
// as a screen reader sees it. The windows come from the program's own
// registry (a window built later is walked too): each is opened by its name
// through the walk seam of test builds, and every control in it (on the page
// showing and on those hidden until the user turns to them) must have a
// name, every enabled control that is pressed must offer a press, and every
// enabled control showing must take the keyboard focus. The
// failure names the window, the control's role and where it sits. The other
// programs' windows (update, Zantor, klinstall's uninstall) are walked the
// same way. Through the same walk: Tab goes round every window without a
// trap and Escape closes the dialogs, editors and lists; at scale 2 on a
// small screen every window fits the screen and opens on it.
#include <gtest/gtest.h>

#include <QDir>
#include <QMap>
#include <QRect>
#include <QRegularExpression>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <iostream>
#include <set>

#include "KelmoriOnBus.h"
#include "platform/IniFile.h"

#include "../character/support/KelmoriRun.h"

namespace {

using atspi_test::Node;

// Roles of controls a user operates, and those of them that are pressed.
const std::set<QString> kOperated = {
    QStringLiteral("push button"), QStringLiteral("toggle button"), QStringLiteral("check box"),
    QStringLiteral("radio button"), QStringLiteral("combo box"),    QStringLiteral("text"),
    QStringLiteral("password text"), QStringLiteral("slider"),      QStringLiteral("spin button"),
    QStringLiteral("list"),          QStringLiteral("list box"),    QStringLiteral("table"),
    QStringLiteral("tree"),          QStringLiteral("tree table"),  QStringLiteral("link"),
    QStringLiteral("page tab"),      QStringLiteral("menu item"),   QStringLiteral("entry"),
};
const std::set<QString> kPressed = {
    QStringLiteral("push button"), QStringLiteral("toggle button"), QStringLiteral("check box"),
    QStringLiteral("radio button"), QStringLiteral("link"),         QStringLiteral("page tab"),
    QStringLiteral("menu item"),
};

bool hasPress(const QStringList& actions) {
  for (const QString& a : actions)
    if (a.compare(QStringLiteral("Press"), Qt::CaseInsensitive) == 0 ||
        a.compare(QStringLiteral("click"), Qt::CaseInsensitive) == 0 ||
        a.compare(QStringLiteral("Toggle"), Qt::CaseInsensitive) == 0 ||
        a.compare(QStringLiteral("ShowMenu"), Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

// What is wrong with one object a user can reach; empty when nothing is.
// parentRole: the role of the object it is part of.
QString fault(const Node& n, const QString& parentRole) {
  const QString role = n.role();
  // An editable combo box's typing field is part of the combo box, which
  // carries the name.
  if (parentRole == u"combo box") return {};
  const QStringList states = n.states();
  const bool operated = kOperated.count(role) > 0;
  // Text a user cannot change is read, not operated.
  if (role == u"text" && !states.contains(QStringLiteral("editable"))) return {};
  // A part that takes the keyboard focus is operated whatever it calls itself.
  const bool focusable = states.contains(QStringLiteral("focusable"));
  if (!operated && !focusable) return {};
  if (role == u"scroll bar" || role == u"list item" || role == u"table cell" || role == u"tree item") return {};
  if (n.name().trimmed().isEmpty()) return QStringLiteral("has no name");
  // A control offers its press while it is enabled.
  const bool enabled = states.contains(QStringLiteral("enabled"));
  if (kPressed.count(role) && enabled && !hasPress(n.actions()))
    return QStringLiteral("has no press action (") + n.actions().join(u',') + u')';
  // Keyboard users reach every control they can use (menus have their own
  // keys).
  if (operated && enabled && !focusable && role != u"menu item" && n.showing())
    return QStringLiteral("cannot be reached with the keyboard");
  return {};
}

// Every fault below a window: one line each, with where the control sits.
QStringList walkWindow(const Node& window, const QString& label) {
  QStringList faults;
  std::function<void(const Node&, const QString&, int)> visit = [&](const Node& n, const QString& parentRole,
                                                                    int depth) {
    const QString role = n.role();
    const QString f = fault(n, parentRole);
    if (!f.isEmpty())
      faults << label + QStringLiteral(": ") + n.describe() + u' ' + f + QStringLiteral(" at ") + n.trail() +
                    QStringLiteral(" [") + n.states().join(u',') + u']';
    if (depth < 40)
      for (const Node& c : n.children()) visit(c, role, depth + 1);
  };
  for (const Node& c : window.children()) visit(c, window.role(), 1);
  return faults;
}

QString readWhole(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

void writeWhole(const QString& path, const QString& text) {
  QSaveFile f(path);
  if (f.open(QIODevice::WriteOnly)) {
    f.write(text.toUtf8());
    f.commit();
  }
}

// Opens every window kelmori's registry builds, one after another, through
// the walk seam of test builds; `each` gets the window's registry name, its
// title and the window on the bus. Returns the faults of the walk itself.
QStringList forEachWindow(a11y_test::ProgramOnBus& kelmori, const QProcessEnvironment& moreEnvironment,
                          const std::function<void(const QString&, const QString&, const Node&, const Node&)>& each,
                          QStringList* walked, QStringList* refused) {
  kelmori_run::KelmoriRun& run = kelmori.run;
  const QString walkFolder = run.home() + QStringLiteral("/walk");
  QDir().mkpath(walkFolder);
  QProcessEnvironment extra = moreEnvironment;
  extra.insert(QStringLiteral("KELMORI_FORM_WALK"), walkFolder);
  Node app = kelmori.start(extra);
  if (!app) return {QStringLiteral("kelmori did not appear on the accessibility bus")};

  const QString formsFile = walkFolder + QStringLiteral("/forms.txt");
  if (!run.waitFor([&] { return QFile::exists(formsFile); }, 120000)) return {QStringLiteral("the main window did not load")};
  QStringList built;
  for (const QString& line : readWhole(formsFile).split(u'\n', Qt::SkipEmptyParts))
    if (line.endsWith(QStringLiteral("\tbuilt"))) built << line.section(u'\t', 0, 0);
  if (built.isEmpty()) return {QStringLiteral("no window was built")};

  QStringList faults;
  const QString answerFile = walkFolder + QStringLiteral("/opened.txt");
  for (const QString& name : built) {
    QFile::remove(answerFile);
    writeWhole(walkFolder + QStringLiteral("/open.txt"), name);
    if (!run.waitFor([&] { return QFile::exists(answerFile); }, 60000, 50)) {
      faults << name + QStringLiteral(": no answer from the walk seam (a modal step while it loads?)");
      break;
    }
    const QStringList answer = readWhole(answerFile).trimmed().split(u'\t');
    if (answer.value(1) == u"failed") {
      // A window that refuses to open tells the user why (the voice lock
      // without its passwords); there is nothing on the screen to walk.
      if (refused) *refused << name + QStringLiteral(": ") + answer.value(2).section(u'\n', 0, 0);
      continue;
    }
    if (answer.value(1) != u"open") continue;  // it closed itself (hidden helpers)
    const QString title = answer.value(2);
    Node window = atspi_test::window(app, title, 30000);
    if (!window) {
      faults << name + QStringLiteral(": no showing window titled \"") + title +
                    QStringLiteral("\" on the accessibility bus; the program's windows:\n") +
                    atspi_test::dump(app, 1);
      continue;
    }
    if (walked) *walked << name;
    each(name, title, window, app);
  }
  return faults;
}

TEST(a11yWalk, EveryWindowOfKelmoriNamesItsControls) {
  if (!KELMORI_TEST_SEAMS_BUILT) GTEST_SKIP() << "configure with -DKELMORI_TEST_SEAMS=ON (./scripts/test does)";
  if (const QString why = a11y_test::missingTool(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
  a11y_test::ProgramOnBus kelmori;
  ASSERT_EQ(kelmori.notReady(), QString());
  kelmori.settings(false);
  QStringList faults, walked, refused;
  faults << forEachWindow(
      kelmori, {},
      [&](const QString& name, const QString& title, const Node& window, const Node&) {
        const QString label = name + QStringLiteral(" (\"") + title + QStringLiteral("\")");
        if (window.role() != u"frame" && window.role() != u"dialog" && window.role() != u"window")
          faults << label + QStringLiteral(": the window is a ") + window.role();
        faults << walkWindow(window, label);
      },
      &walked, &refused);
  EXPECT_TRUE(walked.contains(QStringLiteral("Form1")) && walked.contains(QStringLiteral("frmOptions")))
      << "walked: " << walked.join(u' ').toStdString();
  EXPECT_TRUE(faults.isEmpty()) << "walked " << walked.join(u' ').toStdString() << "\n"
                                << faults.join(u'\n').toStdString();
  if (!refused.isEmpty()) std::cout << "not opened:\n" << refused.join(u'\n').toStdString() << std::endl;
}

// The windows a user expects Escape to close: the record editors, the
// dictation key editors, the macro list and designer, the catalogue, the
// about box, the help and explanation windows, the wizards, the menus.
const std::set<QString> kEscapeCloses = {
    QStringLiteral("Form7"),  QStringLiteral("Form8"),  QStringLiteral("Form9"),  QStringLiteral("Form10"),
    QStringLiteral("Form11"), QStringLiteral("Form12"), QStringLiteral("Form16"), QStringLiteral("Form20"),
    QStringLiteral("Form13"), QStringLiteral("Form14"), QStringLiteral("Form18"), QStringLiteral("Form19"),
    QStringLiteral("Form21"), QStringLiteral("Form22"), QStringLiteral("Form23"), QStringLiteral("Form3"),
    QStringLiteral("frmAbout"), QStringLiteral("Form17"), QStringLiteral("frm_Menu3"), QStringLiteral("Form15"),
    QStringLiteral("Form4"),
};

// The X window showing `title`, or "".
QString xWindow(const QString& display, const QString& title) {
  return testx::xdotool(display, {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                  u'^' + QRegularExpression::escape(title) + u'$'})
      .split(u'\n', Qt::SkipEmptyParts)
      .value(0);
}

// The control below root that has the keyboard focus (a list for its
// focused row). A list's rows are looked at last, and only its first ones: a
// row may keep telling it is focused after the focus has left the list, and
// a catalogue of hundreds of rows would take longer to search than the
// focus takes to move (the focus comes to a list on its current row, near
// the top).
Node focusedIn(const Node& root) {
  auto isRows = [](const QString& role) {
    return role == u"list" || role == u"table" || role == u"tree" || role == u"tree table" || role == u"list box";
  };
  std::function<Node(const Node&, int, bool)> search = [&](const Node& n, int depth, bool inRows) -> Node {
    const QString role = n.role();
    const bool rows = isRows(role);
    if (n.hasState(ATSPI_STATE_FOCUSED) && role != u"frame" && (!rows || inRows)) return n;
    if (depth > 40) return {};
    if (rows && !inRows) return {};
    int looked = 0;
    for (const Node& c : n.children()) {
      if (rows && ++looked > 30) break;
      if (Node f = search(c, depth + 1, inRows)) return rows ? n : f;
    }
    return {};
  };
  if (Node f = search(root, 0, false)) return f;
  // No control outside the lists has it: a list (or one of its rows) does.
  std::function<Node(const Node&, int)> lists = [&](const Node& n, int depth) -> Node {
    if (isRows(n.role())) return search(n, 0, true) ? n : Node();
    if (depth > 40) return {};
    for (const Node& c : n.children())
      if (Node f = lists(c, depth + 1)) return f;
    return {};
  };
  return lists(root, 0);
}

// Tab from control to control in a window: the controls a user operates that
// it never reaches, and the control the focus stays in when it does not come
// round to the first again (a trap: a text box taking the Tab itself).
QStringList tabMisses(const QString& display, const QString& xid, const Node& window, QStringList* order,
                      QString* stuck) {
  const std::set<QString> operated = {QStringLiteral("push button"), QStringLiteral("check box"),
                                      QStringLiteral("combo box"),   QStringLiteral("slider"),
                                      QStringLiteral("link"),        QStringLiteral("text"),
                                      QStringLiteral("toggle button"), QStringLiteral("list"),
                                      QStringLiteral("radio button"), QStringLiteral("spin button")};
  std::set<QString> expected;
  window.forEach([&](const Node& n) {
    if (!operated.count(n.role()) || !n.showing() || !n.hasState(ATSPI_STATE_ENABLED)) return;
    if (!n.hasState(ATSPI_STATE_FOCUSABLE)) return;  // the names walk tells those
    if (n.role() == u"text" && !n.hasState(ATSPI_STATE_EDITABLE)) return;
    if (n.trail().section(QStringLiteral(" > "), -2, -2).startsWith(QStringLiteral("combo box"))) return;
    expected.insert(n.trail());
  });
  if (expected.size() < 2) return {};
  testx::xdotool(display, {QStringLiteral("windowfocus"), QStringLiteral("--sync"), xid});
  std::set<QString> reached;
  bool round = false;
  for (int i = 0; i < 2 * int(expected.size()) + 6; ++i) {
    const QString before = order->isEmpty() ? QString() : order->last();
    testx::xdotool(display, {QStringLiteral("key"), QStringLiteral("Tab")});
    Node now = atspi_test::waitFor(
        [&] {
          Node f = focusedIn(window);
          return f && f.trail() != before ? f : Node();
        },
        3000);
    if (!now) break;  // the focus stayed where it was
    if (!order->isEmpty() && now.trail() == order->first()) {
      round = true;
      break;
    }
    *order << now.trail();
    reached.insert(now.trail());
  }
  if (!round && !order->isEmpty()) *stuck = order->last();
  QStringList missed;
  for (const QString& t : expected)
    if (!reached.count(t)) missed << t;
  return missed;
}

TEST(a11yWalk, TabGoesRoundEveryWindowAndEscapeClosesItsDialogsEditorsAndLists) {
  if (!KELMORI_TEST_SEAMS_BUILT) GTEST_SKIP() << "configure with -DKELMORI_TEST_SEAMS=ON (./scripts/test does)";
  if (const QString why = a11y_test::missingTool({"xdotool"}); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
  a11y_test::ProgramOnBus kelmori;
  ASSERT_EQ(kelmori.notReady(), QString());
  kelmori.settings(false);
  const QString display = kelmori.xvfb.display();
  QStringList faults, walked, closed;
  faults << forEachWindow(
      kelmori, {},
      [&](const QString& name, const QString& title, const Node& window, const Node& app) {
        const QString label = name + QStringLiteral(" (\"") + title + QStringLiteral("\")");
        const QString xid = xWindow(display, title);
        if (xid.isEmpty()) {
          faults << label + QStringLiteral(": no X window with this title");
          return;
        }
        QStringList order;
        QString stuck;
        const QStringList missed = tabMisses(display, xid, window, &order, &stuck);
        if (!missed.isEmpty())
          faults << label + QStringLiteral(": Tab never reaches:\n  ") + missed.join(QStringLiteral("\n  ")) +
                        QStringLiteral("\n  the Tab order:\n    ") + order.join(QStringLiteral("\n    "));
        else if (!stuck.isEmpty())
          faults << label + QStringLiteral(": Tab stays in ") + stuck + QStringLiteral("\n  the Tab order:\n    ") +
                        order.join(QStringLiteral("\n    "));
        if (!kEscapeCloses.count(name)) return;
        testx::xdotool(display, {QStringLiteral("windowfocus"), QStringLiteral("--sync"), xid});
        testx::xdotool(display, {QStringLiteral("key"), QStringLiteral("Escape")});
        const bool gone = kelmori.run.waitFor([&] { return xWindow(display, title).isEmpty(); }, 10000);
        if (!gone) faults << label + QStringLiteral(": Escape does not close it");
        else closed << name;
        (void)app;
      },
      &walked, nullptr);
  for (const QString& name : kEscapeCloses)
    if (!walked.contains(name)) std::cout << "not opened by the walk: " << name.toStdString() << std::endl;
  EXPECT_GT(closed.size(), 10) << "walked: " << walked.join(u' ').toStdString();
  EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

// Where a window lies when it does not lie wholly on the 1280x1024 screen,
// or "" when it does. It is placed once shown and again once framed: the
// check waits for it to settle.
QString offScreen(const QString& display, const QString& xid, kelmori_run::KelmoriRun& run) {
  const QRect screen(0, 0, 1280, 1024);
  QRect r;
  run.waitFor(
      [&] {
        QMap<QString, int> g;
        for (const QString& line :
             testx::xdotool(display, {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), xid}).split(u'\n'))
          g[line.section(u'=', 0, 0)] = line.section(u'=', 1).toInt();
        r = QRect(g.value(QStringLiteral("X")), g.value(QStringLiteral("Y")), g.value(QStringLiteral("WIDTH")),
                  g.value(QStringLiteral("HEIGHT")));
        return screen.contains(r);
      },
      5000);
  if (screen.contains(r)) return {};
  return QStringLiteral("at %1,%2 size %3x%4 on a 1280x1024 screen").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// At 200% on a 1280x1024 screen (640x512 for the program), every window
// fits the screen and opens on it: its title bar can be reached.
TEST(a11yWalk, EveryWindowFitsASmallScreenAtScaleTwo) {
  if (!KELMORI_TEST_SEAMS_BUILT) GTEST_SKIP() << "configure with -DKELMORI_TEST_SEAMS=ON (./scripts/test does)";
  if (const QString why = a11y_test::missingTool({"xdotool"}); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
  a11y_test::ProgramOnBus kelmori(QStringLiteral("kelmori"), "1280x1024x24");
  ASSERT_EQ(kelmori.notReady(), QString());
  kelmori.settings(false);
  const QString display = kelmori.xvfb.display();
  QProcessEnvironment scale;
  scale.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
  QStringList faults, walked;
  faults << forEachWindow(
      kelmori, scale,
      [&](const QString& name, const QString& title, const Node&, const Node&) {
        const QString label = name + QStringLiteral(" (\"") + title + QStringLiteral("\")");
        const QString xid = xWindow(display, title);
        if (xid.isEmpty()) {
          faults << label + QStringLiteral(": no X window with this title");
          return;
        }
        const QString off = offScreen(display, xid, kelmori.run);
        if (!off.isEmpty()) faults << label + QStringLiteral(": ") + off;
      },
      &walked, nullptr);
  EXPECT_TRUE(walked.contains(QStringLiteral("Form1")) && walked.contains(QStringLiteral("frmOptions")))
      << "walked: " << walked.join(u' ').toStdString();
  EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

// The other programs' windows, as each shows itself when started.
struct ProgramCase {
  const char* program;
  const char* argument;
  const char* title;
  const char* label;
};

const ProgramCase kPrograms[] = {
    {"update", nullptr, "Kelmora - Version Updater", "Updater"},
    {"Zantor", nullptr, "Kelmora Zantora\u00AE", "CartoonPlayer"},
    {"klinstall", "/uninstall", "Uninstall Kelmora", "Uninstaller"},
};

class a11yWalkPrograms : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(a11yWalkPrograms, TheWindowNamesItsControls) {
  const ProgramCase& c = GetParam();
  if (const QString why = a11y_test::missingTool(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
  a11y_test::ProgramOnBus program(QString::fromLatin1(c.program));
  ASSERT_EQ(program.notReady(), QString());
  kelmori_run::KelmoriRun& run = program.run;
  Node app = program.start({}, c.argument ? QStringList{QString::fromLatin1(c.argument)} : QStringList{});
  ASSERT_TRUE(app) << c.program << " did not appear on the accessibility bus";
  const QString title = QString::fromUtf8(c.title);
  Node window = atspi_test::window(app, title, 60000);
  ASSERT_TRUE(window) << atspi_test::dump(app, 1).toStdString();
  EXPECT_EQ(window.role(), QStringLiteral("frame"));
  const QStringList faults = walkWindow(window, QString::fromLatin1(c.program) + QStringLiteral(" (\"") + title + u'"' + u')');
  EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

TEST_P(a11yWalkPrograms, TheWindowFitsASmallScreenAtScaleTwo) {
  const ProgramCase& c = GetParam();
  if (const QString why = a11y_test::missingTool({"xdotool"}); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
  a11y_test::ProgramOnBus program(QString::fromLatin1(c.program), "1280x1024x24");
  ASSERT_EQ(program.notReady(), QString());
  QProcessEnvironment scale;
  scale.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
  Node app = program.start(scale, c.argument ? QStringList{QString::fromLatin1(c.argument)} : QStringList{});
  ASSERT_TRUE(app) << c.program << " did not appear on the accessibility bus";
  const QString title = QString::fromUtf8(c.title);
  ASSERT_TRUE(atspi_test::window(app, title, 60000)) << atspi_test::dump(app, 1).toStdString();
  const QString xid = xWindow(program.xvfb.display(), title);
  ASSERT_FALSE(xid.isEmpty());
  EXPECT_EQ(offScreen(program.xvfb.display(), xid, program.run), QString());
}

INSTANTIATE_TEST_SUITE_P(a11yWalk, a11yWalkPrograms, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
