// kelmori's about box in the real program, through AT-SPI: the main window's
// "About Kelmora" item opens it, its System Information item starts the
// program the settings name (the launch log shows it), and its Close item
// closes it.
#include <gtest/gtest.h>

#include <QFile>
#include <QStandardPaths>

#include "Atspi.h"
#include "platform/IniFile.h"

#include "../character/support/KelmoriRun.h"

namespace {

using atspi_test::Node;
using atspi_test::showing;

TEST(AboutEndToEnd, TheAboutItemOpensTheBoxAndItStartsSystemInformation) {
  for (const char* tool : {"Xvfb", "dbus-run-session"})
    if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) GTEST_SKIP() << tool << " is missing";
  const QString sysinfo = QStandardPaths::findExecutable(QStringLiteral("true"));
  ASSERT_FALSE(sysinfo.isEmpty());
  atspi_test::Bus& bus = atspi_test::Bus::instance();
  ASSERT_TRUE(bus.ok()) << bus.error().toStdString();
  kelmori_run::XvfbServer xvfb;
  ASSERT_TRUE(xvfb.ok());
  kelmori_run::KelmoriRun run(QStringLiteral(KELMORI_PROGRAM_DIR "/kelmori"),
                              QStringLiteral(KELMORI_SOURCE_DIR "/data"));
  platform::IniFile(run.ini()).apply({{"Setup", "RunSetup", "1"},
                                      {"Setup", "listenalways", "0"},
                                      {"Setup", "personality", "0"},
                                      {"Setup", "checkmails", "0"}});
  platform::IniFile(run.home() + QStringLiteral("/config.ini")).write(QStringLiteral("Main"), QStringLiteral("SystemInfo"), sysinfo);
  run.addEnvironment(bus.environment(QProcessEnvironment()));
  ASSERT_TRUE(run.start(xvfb.display()));

  Node app = atspi_test::application(QStringLiteral("kelmori"), run.process()->processId(), 120000);
  ASSERT_TRUE(app) << "kelmori did not appear on the accessibility bus";
  Node aboutItem = showing(app, QStringLiteral("push button"), QStringLiteral("About Kelmora"), 120000);
  ASSERT_TRUE(aboutItem) << atspi_test::dump(app).toStdString();
  QString error;
  ASSERT_TRUE(aboutItem.press(&error)) << error.toStdString();

  Node about = atspi_test::window(app, QStringLiteral("About Kelmora"), 60000);
  ASSERT_TRUE(about) << atspi_test::dump(app, 2).toStdString();
  Node version = showing(about, QStringLiteral("label"), QStringLiteral("Version 1.4.9"), 30000);
  EXPECT_TRUE(version) << atspi_test::dump(about).toStdString();

  Node sysinfoItem = showing(about, QStringLiteral("push button"), QStringLiteral("System Information"));
  ASSERT_TRUE(sysinfoItem) << atspi_test::dump(about).toStdString();
  ASSERT_TRUE(sysinfoItem.press(&error)) << error.toStdString();
  const QString launchLog = run.home() + QStringLiteral("/launch.log");
  const bool started = run.waitFor(
      [&] {
        QFile f(launchLog);
        return f.open(QIODevice::ReadOnly) && QString::fromUtf8(f.readAll()).contains(QStringLiteral("program\t") + sysinfo);
      },
      30000, 50);
  EXPECT_TRUE(started) << "the system-information program was not started";

  Node close = showing(about, QStringLiteral("push button"), QStringLiteral("Close This Window"));
  ASSERT_TRUE(close) << atspi_test::dump(about).toStdString();
  ASSERT_TRUE(close.press(&error)) << error.toStdString();
  EXPECT_TRUE(atspi_test::waitFor([&] { return atspi_test::window(app, QStringLiteral("About Kelmora"), 100) ? Node() : app; },
                                  30000))
      << "the about box is still open";
}

}  // namespace
