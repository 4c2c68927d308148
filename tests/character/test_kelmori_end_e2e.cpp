// The main window's close box is the window manager's: a close request (the
// close box, Alt+F4 through a window manager, or another program asking)
// quits kelmori as its own quit command does, normally and with nothing
// recorded as an error; it used to end the process at once with exit
// status 1.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "TestHelpers.h"
#include "platform/IniFile.h"
#include "support/KelmoriRun.h"

// Last: Xlib's macros (None, Bool, Status…) would clash with Qt's headers.
#include "XCloseRequest.h"

namespace {

const QString kProgram = QStringLiteral(KELMORI_PROGRAM_DIR "/kelmori");
const QString kData = QStringLiteral(KELMORI_SOURCE_DIR "/data");

}  // namespace

TEST(KelmoriEndE2E, TheMainWindowsCloseBoxQuitsNormally) {
  if (const QString why = testing_support::missingTool({"xdotool"}); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
  ASSERT_TRUE(QFileInfo(kProgram).isExecutable()) << kProgram.toStdString();
  kelmori_run::XvfbServer x;
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  kelmori_run::KelmoriRun run(kProgram, kData);
  {
    platform::IniFile ini(run.ini());
    ini.apply({{"Setup", "RunSetup", "1"}, {"Setup", "listenalways", "1"}, {"Setup", "personality", "0"}});
  }
  ASSERT_TRUE(run.start(x.display()));
  ASSERT_TRUE(run.waitFor([&] { return run.find({"\tListen\ton\ttrue"}) >= 0; }, 90000))
      << run.logLines().join(u'\n').toStdString();
  QString main;
  ASSERT_TRUE(run.waitFor([&] {
    main = testx::xdotool(x.display(), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                        QStringLiteral("--name"), QStringLiteral("^Kelmora$")})
               .section(u'\n', 0, 0);
    return !main.isEmpty();
  }, 60000, 200)) << "no main window";
  ASSERT_TRUE(testx::askToClose(x.display(), main.toULong()));
  ASSERT_TRUE(run.process()->waitForFinished(60000)) << "the program did not end";
  EXPECT_EQ(run.process()->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(run.process()->exitCode(), 0);
  const QString errors = QString::fromUtf8(testing_support::readAll(run.home() + QStringLiteral("/Errors.txt")));
  EXPECT_FALSE(errors.contains(QStringLiteral("Form1"))) << errors.toStdString();
}
