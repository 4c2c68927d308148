// End to end through AT-SPI only, as a screen reader or switch-access user
// works: the real kelmori on its own Xvfb, D-Bus session and accessibility
// bus. The main window's "Kelmora Control Panel" item is pressed, "Programs
// and Files" opened, a program, its argument, a voice phrase and a name are
// typed into the boxes found by their labels, Save is pressed and the new row
// is read back from the list, and the character's window carries what it
// says about it. Then the phrase is spoken and the program starts.
#include <gtest/gtest.h>

#include <QFile>
#include <QStandardPaths>

#include "KelmoriOnBus.h"
#include "commands/CommandStore.h"
#include "platform/IniFile.h"

#include "../character/support/KelmoriRun.h"

namespace {

using atspi_test::Node;
using atspi_test::showing;

QStringList fileLines(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// A showing object of that role and name below root.
TEST(a11yEndToEnd, AddAProgramInTheControlPanelAndSayItsPhrase) {
  if (const QString why = a11y_test::missingTool({"espeak-ng", "sox"}); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
  a11y_test::ProgramOnBus kelmori;
  ASSERT_EQ(kelmori.notReady(), QString());
  kelmori_run::KelmoriRun& run = kelmori.run;
  kelmori.settings(true, {{"Setup", "listeninterval", "8000"}});
  const int programs = commands::CommandStore(run.ini()).count(commands::Section::Programs);
  const QString marker = run.home() + QStringLiteral("/made-by-voice");

  Node app = kelmori.start();
  ASSERT_TRUE(app) << "kelmori did not appear on the accessibility bus";

  // The main window's task pane.
  Node controlPanelItem = showing(app, QStringLiteral("push button"), QStringLiteral("Kelmora Control Panel"), 120000);
  ASSERT_TRUE(controlPanelItem) << atspi_test::dump(app).toStdString();
  QString error;
  ASSERT_TRUE(controlPanelItem.press(&error)) << error.toStdString();

  // The Control Panel and its programs page.
  Node panel = atspi_test::window(app, QStringLiteral("Kelmora - Control Panel"), 60000);
  ASSERT_TRUE(panel) << atspi_test::dump(app, 2).toStdString();
  Node programsItem = showing(panel, QStringLiteral("push button"), QStringLiteral("Programs and Files"));
  ASSERT_TRUE(programsItem) << atspi_test::dump(panel).toStdString();
  ASSERT_TRUE(programsItem.press(&error)) << error.toStdString();

  Node location = showing(panel, QStringLiteral("text"), QStringLiteral("Program or File Location:"));
  ASSERT_TRUE(location) << atspi_test::dump(panel).toStdString();
  ASSERT_TRUE(location.setText(QStringLiteral("/usr/bin/touch"), &error)) << error.toStdString();
  struct Box {
    const char* label;
    QString text;
  };
  for (const Box& b : {Box{" Command Line Arguments ( not required ):", marker},
                       Box{"Choose Voice Activation Phrase:", QStringLiteral("make my marker file")},
                       Box{"Name This Command:", QStringLiteral("Marker")}}) {
    Node box = showing(panel, QStringLiteral("text"), QString::fromUtf8(b.label));
    ASSERT_TRUE(box) << b.label << "\n" << atspi_test::dump(panel).toStdString();
    ASSERT_TRUE(atspi_test::waitFor([&] { return box.hasState(ATSPI_STATE_ENABLED) ? box : Node(); }, 30000))
        << b.label << " stays disabled";
    ASSERT_TRUE(box.setText(b.text, &error)) << b.label << ": " << error.toStdString();
    EXPECT_EQ(box.text(), b.text) << b.label;
  }
  // Not on the character's menu ("No" is ticked at first; "Yes" unticks it).
  Node yes = showing(panel, QStringLiteral("check box"), QStringLiteral("Yes"));
  Node no = showing(panel, QStringLiteral("check box"), QStringLiteral("No"));
  ASSERT_TRUE(yes && no) << atspi_test::dump(panel).toStdString();
  ASSERT_TRUE(yes.press(&error)) << error.toStdString();
  ASSERT_TRUE(atspi_test::waitFor([&] { return no.hasState(ATSPI_STATE_CHECKED) ? Node() : no; }, 30000))
      << "ticking Yes left No ticked";
  ASSERT_TRUE(no.press(&error)) << error.toStdString();
  ASSERT_TRUE(atspi_test::waitFor([&] { return no.hasState(ATSPI_STATE_CHECKED) ? no : Node(); }, 30000))
      << no.trail().toStdString() << " [" << no.states().join(u',').toStdString() << "] {"
      << no.actions().join(u',').toStdString() << "}";

  Node save = showing(panel, QStringLiteral("push button"), QStringLiteral("Save"));
  ASSERT_TRUE(save) << atspi_test::dump(panel).toStdString();
  ASSERT_TRUE(save.press(&error)) << error.toStdString();

  // The character says so: its window, named after it, carries the
  // balloon's text while the balloon shows.
  Node character = atspi_test::waitFor(
      [&]() -> Node {
        for (const Node& w : app.children())
          if (w.description().contains(QStringLiteral("saved a new program"))) return w;
        return {};
      },
      60000);
  ASSERT_TRUE(character) << "no window carries what the character says";
  EXPECT_EQ(character.name(), QStringLiteral("Peedy"));

  // The new row, read from the page's list.
  const QString row = QStringLiteral("%1. Marker").arg(programs + 1);
  Node page = showing(panel, QStringLiteral("panel"), QStringLiteral(" Add / Edit Programs and Files"), 5000);
  if (!page) page = panel;
  Node newRow = showing(page, QStringLiteral("list item"), row, 60000);
  ASSERT_TRUE(newRow) << "no row \"" << row.toStdString() << "\"\n" << atspi_test::dump(page).toStdString();
  EXPECT_EQ(newRow.role(), QStringLiteral("list item"));

  // The phrase starts the program, each try right after listening is on again.
  ASSERT_TRUE(run.sayUntil(QStringLiteral("make my marker file"), [&] { return QFile::exists(marker); }))
      << "the spoken phrase did not start the program; log:\n" << run.logLines().join(u'\n').toStdString();
  EXPECT_TRUE(fileLines(run.home() + QStringLiteral("/launch.log"))
                  .contains(QStringLiteral("program\t/usr/bin/touch\t") + marker))
      << fileLines(run.home() + QStringLiteral("/launch.log")).join(u'\n').toStdString();
}

}  // namespace
