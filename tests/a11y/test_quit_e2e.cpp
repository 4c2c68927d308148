// Quitting kelmori by its main window's close box when the settings file
// cannot be written: the real program, found on the accessibility bus, its
// main window sent the close request a window manager's close box sends.
// The sliders' save fails; the failure is recorded in "Errors.txt" under the
// handler's name, and kelmori still ends normally (it used to end by an
// abort signal from inside the event filter).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "KelmoriOnBus.h"
#include "platform/IniFile.h"

#include "../character/support/KelmoriRun.h"
#include "TestHelpers.h"

// Last: Xlib's macros would clash with Qt's headers.
#include "XCloseRequest.h"

namespace {

using atspi_test::Node;

TEST(a11yQuit, TheCloseBoxWithAnUnwritableSettingsFileEndsNormallyAndRecordsWhy) {
  if (const QString why = a11y_test::missingTool(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
  a11y_test::ProgramOnBus kelmori;
  ASSERT_EQ(kelmori.notReady(), QString());
  kelmori_run::KelmoriRun& run = kelmori.run;
  kelmori.settings(false);

  Node app = kelmori.start();
  ASSERT_TRUE(app) << "kelmori did not appear on the accessibility bus";
  QString window;
  ASSERT_TRUE(run.waitFor([&] {
    window = testx::xdotool(kelmori.xvfb.display(), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                      QStringLiteral("--name"), QStringLiteral("^Kelmora$")})
                 .section(u'\n', 0, 0);
    return !window.isEmpty();
  }, 120000, 200)) << "no main window on the screen";

  // The settings file turns into a folder: every write to it fails.
  ASSERT_TRUE(QFile::rename(run.ini(), run.ini() + QStringLiteral(".kept")));
  ASSERT_TRUE(QDir().mkdir(run.ini()));

  ASSERT_TRUE(testx::askToClose(kelmori.xvfb.display(), window.toULong()));
  QProcess* p = run.process();
  ASSERT_TRUE(run.waitFor([&] { return p->state() == QProcess::NotRunning; }, 60000))
      << "kelmori did not end after its close box";
  EXPECT_EQ(p->exitStatus(), QProcess::NormalExit) << "kelmori ended by a signal";
  EXPECT_EQ(p->exitCode(), 0);
  QFile log(run.home() + QStringLiteral("/Errors.txt"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << "no Errors.txt";
  const QString text = QString::fromUtf8(log.readAll());
  EXPECT_TRUE(text.contains(QStringLiteral("Form1.saveSliders"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("kelmori.ini"))) << text.toStdString();
}

}  // namespace
