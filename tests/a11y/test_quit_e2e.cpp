// Quitting kelmori by its "x" when the settings file cannot be written: the
// real program, its "Quit Kelmora" button pressed through AT-SPI as a
// switch-access user would. The sliders' save fails; the failure is recorded
// in "Errors.txt" under the handler's name, and kelmori still ends normally
// (it used to end by an abort signal from inside the event filter).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "KelmoriOnBus.h"
#include "platform/IniFile.h"

#include "../character/support/KelmoriRun.h"

namespace {

using atspi_test::Node;

TEST(a11yQuit, TheCloseButtonWithAnUnwritableSettingsFileEndsNormallyAndRecordsWhy) {
  if (const QString why = a11y_test::missingTool(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
  a11y_test::ProgramOnBus kelmori;
  ASSERT_EQ(kelmori.notReady(), QString());
  kelmori_run::KelmoriRun& run = kelmori.run;
  kelmori.settings(false);

  Node app = kelmori.start();
  ASSERT_TRUE(app) << "kelmori did not appear on the accessibility bus";
  Node quit = atspi_test::waitFor(
      [&] {
        return app.find([](const Node& n) {
          return n.role() == QStringLiteral("push button") && n.name() == QStringLiteral("Quit Kelmora") && n.showing();
        });
      },
      120000);
  ASSERT_TRUE(quit) << atspi_test::dump(app).toStdString();

  // The settings file turns into a folder: every write to it fails.
  ASSERT_TRUE(QFile::rename(run.ini(), run.ini() + QStringLiteral(".kept")));
  ASSERT_TRUE(QDir().mkdir(run.ini()));

  QString error;
  ASSERT_TRUE(quit.press(&error)) << error.toStdString();
  QProcess* p = run.process();
  ASSERT_TRUE(run.waitFor([&] { return p->state() == QProcess::NotRunning; }, 60000))
      << "kelmori did not end after its close button";
  EXPECT_EQ(p->exitStatus(), QProcess::NormalExit) << "kelmori ended by a signal";
  EXPECT_EQ(p->exitCode(), 0);
  QFile log(run.home() + QStringLiteral("/Errors.txt"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << "no Errors.txt";
  const QString text = QString::fromUtf8(log.readAll());
  EXPECT_TRUE(text.contains(QStringLiteral("Form1.saveSliders"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("kelmori.ini"))) << text.toStdString();
}

}  // namespace
