// kelmori's about box in the real program, through AT-SPI: the main window's
// "About Kelmora" item opens it, its System Information item starts the
// program the settings name (the launch log shows it), and its Close item
// closes it.
#include <gtest/gtest.h>

#include <QFile>
#include <QStandardPaths>

#include "KelmoriOnBus.h"
#include "platform/IniFile.h"

#include "../character/support/KelmoriRun.h"

namespace {

using atspi_test::Node;
using atspi_test::showing;

TEST(AboutEndToEnd, TheAboutItemOpensTheBoxAndItStartsSystemInformation) {
  // Missing tools skip the test; once past this check, a setup that is not ready counts as a
  // failure.
  if (const QString why = a11y_test::missingTool(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
  const QString sysinfo = QStandardPaths::findExecutable(QStringLiteral("true"));
  ASSERT_FALSE(sysinfo.isEmpty());
  a11y_test::ProgramOnBus kelmori;
  ASSERT_EQ(kelmori.notReady(), QString());
  kelmori_run::KelmoriRun& run = kelmori.run;
  kelmori.settings(false);
  // Written before start(), so the entry is already in config.ini when the program comes up.
  platform::IniFile(run.home() + QStringLiteral("/config.ini")).write(QStringLiteral("Main"), QStringLiteral("SystemInfo"), sysinfo);

  Node app = kelmori.start();
  ASSERT_TRUE(app) << "kelmori did not appear on the accessibility bus";
  Node aboutItem = showing(app, QStringLiteral("push button"), QStringLiteral("About Kelmora"), 120000);
  ASSERT_TRUE(aboutItem) << atspi_test::dump(app).toStdString();
  QString error;
  ASSERT_TRUE(aboutItem.press(&error)) << error.toStdString();

  Node about = atspi_test::window(app, QStringLiteral("About Kelmora"), 60000);
  ASSERT_TRUE(about) << atspi_test::dump(app, 2).toStdString();
  // The version is spelled out here, so a new program version needs this line changed too. A
  // mismatch is reported without ending the test.
  Node version = showing(about, QStringLiteral("label"), QStringLiteral("Version 1.4.9"), 30000);
  EXPECT_TRUE(version) << atspi_test::dump(about).toStdString();

  Node sysinfoItem = showing(about, QStringLiteral("push button"), QStringLiteral("System Information"));
  ASSERT_TRUE(sysinfoItem) << atspi_test::dump(about).toStdString();
  ASSERT_TRUE(sysinfoItem.press(&error)) << error.toStdString();
  const QString launchLog = run.home() + QStringLiteral("/launch.log");
  const bool started = run.waitFor(
      [&] {
        // The log is opened afresh on each try. While it does not exist yet, open() fails and the
        // wait simply goes on. The text sought is "program", a tab and the path, such as
        // "program\t/usr/bin/true".
        QFile f(launchLog);
        return f.open(QIODevice::ReadOnly) && QString::fromUtf8(f.readAll()).contains(QStringLiteral("program\t") + sysinfo);
      },
      30000, 50);
  EXPECT_TRUE(started) << "the system-information program was not started";

  Node close = showing(about, QStringLiteral("push button"), QStringLiteral("Close This Window"));
  ASSERT_TRUE(close) << atspi_test::dump(about).toStdString();
  ASSERT_TRUE(close.press(&error)) << error.toStdString();
  // The wait ends on a non-empty Node, so the answer is turned round: a box still found gives an
  // empty Node, and a box gone gives app. The short inner limit of 100 keeps each look brief
  // within the 30000 allowed overall.
  EXPECT_TRUE(atspi_test::waitFor([&] { return atspi_test::window(app, QStringLiteral("About Kelmora"), 100) ? Node() : app; },
                                  30000))
      << "the about box is still open";
}

}  // namespace
