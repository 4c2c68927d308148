// Zantor's editor in the real program, through AT-SPI: Show Peedy fills his
// position boxes, Insert Move Action adds the move to the script's lists, the
// About menu opens the about box, whose System Info starts the program the
// settings name, and OK closes it.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "Atspi.h"
#include "TestHelpers.h"
#include "Xvfb.h"
#include "platform/IniFile.h"

namespace {

using atspi_test::Node;
using atspi_test::showing;

TEST(ZantorEditorEndToEnd, ShowInsertAndTheAboutBox) {
  // A missing tool skips the test. Once past this line, a server, bus or window that does not come
  // up is a failure.
  if (const QString why = testing_support::missingTool({"Xvfb", "dbus-run-session"}); !why.isEmpty())
    GTEST_SKIP() << why.toStdString();
  const QString sysinfo = QStandardPaths::findExecutable(QStringLiteral("true"));
  atspi_test::Bus& bus = atspi_test::Bus::instance();
  ASSERT_TRUE(bus.ok()) << bus.error().toStdString();
  testx::XvfbServer xvfb;
  ASSERT_TRUE(xvfb.ok());
  testing_support::ProgramFolder folder;
  // Written before Zantor starts, into the folder that KELMORI_HOME names below. The System Info
  // check near the end looks for this same path in the launch log.
  platform::IniFile(folder.file(QStringLiteral("config.ini")))
      .write(QStringLiteral("Main"), QStringLiteral("SystemInfo"), sysinfo);
  QTemporaryDir dir;
  // Starts from the test's own environment. Each insert below replaces an inherited value, so
  // DISPLAY names the test's X server and not the desktop's.
  QProcessEnvironment env = bus.environment(QProcessEnvironment::systemEnvironment());
  env.insert(QStringLiteral("DISPLAY"), xvfb.display());
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  // Without this Qt may keep its accessibility bridge off until the bus reports an assistive tool,
  // and the lookups below would find no Zantor.
  env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
  // Appended, so options already set stay in force; the colon separates them.
  env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":strict_string_checks=0"));
  env.insert(QStringLiteral("KELMORI_HOME"), folder.path());
  env.insert(QStringLiteral("KELMORI_LAUNCH_LOG"), dir.filePath(QStringLiteral("launch.log")));
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
  env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
  // A socket that does not exist keeps the test away from the machine's sound server.
  env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:/nonexistent"));
  QProcess zantor;
  zantor.setProcessEnvironment(env);
  zantor.setWorkingDirectory(folder.path());
  zantor.setProcessChannelMode(QProcess::ForwardedChannels);
  zantor.start(QStringLiteral(KELMORI_PROGRAM_DIR "/Zantor"), {});
  ASSERT_TRUE(zantor.waitForStarted(10000));
  // A failed ASSERT returns from the test at once, so the process is ended in a destructor.
  // Declared after zantor, the folders and the X server, it runs before any of them is destroyed.
  struct End {
    QProcess& p;
    ~End() {
      p.kill();
      p.waitForFinished(5000);
    }
  } end{zantor};

  Node app = atspi_test::application(QStringLiteral("Zantor"), zantor.processId(), 120000);
  ASSERT_TRUE(app) << "Zantor did not appear on the accessibility bus";
  Node editor = atspi_test::window(app, QStringLiteral("Kelmora Zantora\u00AE"), 60000);
  ASSERT_TRUE(editor) << atspi_test::dump(app, 2).toStdString();
  QString error;

  Node show = showing(editor, QStringLiteral("push button"), QStringLiteral("Show Peedy"));
  ASSERT_TRUE(show) << atspi_test::dump(editor).toStdString();
  ASSERT_TRUE(show.press(&error)) << error.toStdString();
  Node x = showing(editor, QStringLiteral("text"), QStringLiteral("Peedy X"));
  Node y = showing(editor, QStringLiteral("text"), QStringLiteral("Peedy Y"));
  ASSERT_TRUE(x && y) << atspi_test::dump(editor).toStdString();
  // waitFor goes on until it gets a valid node. The empty Node means that a box is still blank; x
  // stands only for "both are filled".
  ASSERT_TRUE(atspi_test::waitFor([&] { return x.text().isEmpty() || y.text().isEmpty() ? Node() : x; }, 30000))
      << "Show Peedy left his boxes empty";
  // Read before the insert, as the text expected in the Action list: boxes holding 120 and 80 give
  // "120, 80".
  const QString move = x.text() + QStringLiteral(", ") + y.text();

  Node insert = showing(editor, QStringLiteral("push button"), QStringLiteral("Insert Move Action for Peedy"));
  ASSERT_TRUE(insert) << atspi_test::dump(editor).toStdString();
  ASSERT_TRUE(insert.press(&error)) << error.toStdString();
  Node actions = showing(editor, QStringLiteral("list"), QStringLiteral("Action"));
  ASSERT_TRUE(actions) << atspi_test::dump(editor).toStdString();
  EXPECT_TRUE(showing(actions, QStringLiteral("list item"), move, 30000)) << atspi_test::dump(actions).toStdString();
  // Only expected, not asserted: without the Event list the && avoids a search in an empty node,
  // and the About part still runs.
  Node events = showing(editor, QStringLiteral("list"), QStringLiteral("Event"));
  EXPECT_TRUE(events && showing(events, QStringLiteral("list item"), QStringLiteral("MoveToPoint"), 30000));

  // The About menu, System Info, OK.
  Node aboutMenu = atspi_test::waitFor(
      [&] {
        // Matched by role and name alone, with no showing() test, so an item that is not on the
        // screen counts too.
        return editor.find([](const Node& n) { return n.role() == QStringLiteral("menu item") && n.name() == QStringLiteral("About"); });
      },
      30000);
  ASSERT_TRUE(aboutMenu) << atspi_test::dump(editor).toStdString();
  ASSERT_TRUE(aboutMenu.press(&error)) << error.toStdString();
  Node about = atspi_test::window(app, QStringLiteral("About Zantora"), 60000);
  ASSERT_TRUE(about) << atspi_test::dump(app, 2).toStdString();
  Node sysinfoButton = showing(about, QStringLiteral("push button"), QStringLiteral("System Info"));
  ASSERT_TRUE(sysinfoButton) << atspi_test::dump(about).toStdString();
  ASSERT_TRUE(sysinfoButton.press(&error)) << error.toStdString();
  // The launch is recorded by another process at its own pace, so the log is read afresh on each
  // try. With /usr/bin/true as the program, it must hold "program", a tab and "/usr/bin/true".
  EXPECT_TRUE(testing_support::pumpUntil(
      [&] {
        return QString::fromUtf8(testing_support::readAll(dir.filePath(QStringLiteral("launch.log"))))
            .contains(QStringLiteral("program\t") + sysinfo);
      },
      30000))
      << "System Info started nothing";
  Node ok = showing(about, QStringLiteral("push button"), QStringLiteral("OK"));
  ASSERT_TRUE(ok) << atspi_test::dump(about).toStdString();
  ASSERT_TRUE(ok.press(&error)) << error.toStdString();
  // The wait is turned round: while the box is found within 100 ms the result is an empty node and
  // the wait goes on; once it is not, the valid app node ends it.
  EXPECT_TRUE(atspi_test::waitFor(
      [&] { return atspi_test::window(app, QStringLiteral("About Zantora"), 100) ? Node() : app; }, 30000))
      << "the about box is still open";
  // Closing the about box must leave the editor running; End kills it only after this check.
  EXPECT_EQ(zantor.state(), QProcess::Running);
}

}  // namespace
