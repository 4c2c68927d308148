// A walk over every window the real kelmori can open, seen through AT-SPI
// as a screen reader sees it. The windows come from the program's own
// registry (a window built later is walked too): each is opened by its name
// through the walk seam of test builds, and every control in it (on the page
// showing and on those hidden until the user turns to them) must have a
// name, every enabled control that is pressed must offer a press, and every
// enabled control showing must take the keyboard focus. The
// failure names the window, the control's role and where it sits. The other
// programs' windows (update, Zantor, klinstall's uninstall) are walked the
// same way.
#include <gtest/gtest.h>

#include <QDir>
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

TEST(a11yWalk, EveryWindowOfKelmoriNamesItsControls) {
  if (!KELMORI_TEST_SEAMS_BUILT) GTEST_SKIP() << "configure with -DKELMORI_TEST_SEAMS=ON (./scripts/test does)";
  if (const QString why = a11y_test::missingTool(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
  a11y_test::ProgramOnBus kelmori;
  ASSERT_EQ(kelmori.notReady(), QString());
  kelmori_run::KelmoriRun& run = kelmori.run;
  kelmori.settings(false);
  const QString walkFolder = run.home() + QStringLiteral("/walk");
  QDir().mkpath(walkFolder);
  QProcessEnvironment extra;
  extra.insert(QStringLiteral("KELMORI_FORM_WALK"), walkFolder);
  Node app = kelmori.start(extra);
  ASSERT_TRUE(app) << "kelmori did not appear on the accessibility bus";

  const QString formsFile = walkFolder + QStringLiteral("/forms.txt");
  ASSERT_TRUE(run.waitFor([&] { return QFile::exists(formsFile); }, 120000)) << "the main window did not load";
  QStringList built;
  for (const QString& line : readWhole(formsFile).split(u'\n', Qt::SkipEmptyParts))
    if (line.endsWith(QStringLiteral("\tbuilt"))) built << line.section(u'\t', 0, 0);
  ASSERT_FALSE(built.isEmpty());

  QStringList faults, walked, refused;
  const QString answerFile = walkFolder + QStringLiteral("/opened.txt");
  for (const QString& name : built) {
    SCOPED_TRACE(name.toStdString());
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
      refused << name + QStringLiteral(": ") + answer.value(2).section(u'\n', 0, 0);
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
    walked << name;
    const QString label = name + QStringLiteral(" (\"") + title + QStringLiteral("\")");
    if (window.role() != u"frame" && window.role() != u"dialog" && window.role() != u"window")
      faults << label + QStringLiteral(": the window is a ") + window.role();
    faults << walkWindow(window, label);
  }
  EXPECT_TRUE(walked.contains(QStringLiteral("Form1")) && walked.contains(QStringLiteral("frmOptions")))
      << "walked: " << walked.join(u' ').toStdString();
  EXPECT_TRUE(faults.isEmpty()) << "walked " << walked.join(u' ').toStdString() << "\n"
                                << faults.join(u'\n').toStdString();
  if (!refused.isEmpty()) std::cout << "not opened:\n" << refused.join(u'\n').toStdString() << std::endl;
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

INSTANTIATE_TEST_SUITE_P(a11yWalk, a11yWalkPrograms, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
