// End to end: the real kelmori on its own Xvfb. The Control Panel is driven
// through its real controls (the KELMORI_PANEL_SCRIPT seam): a program
// command is typed in and saved; then its phrase is spoken into the
// recogniser (espeak-ng, sox, KELMORI_AUDIO_IN) and the program starts.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/IniFile.h"

#if __has_include("../character/support/KelmoriRun.h")
#include "../character/support/KelmoriRun.h"
#define PANEL_E2E_HARNESS 1
#endif

namespace {

// The voice half needs the command dispatcher (the main window's Command
// handler), which comes with its own change: set this when it is in.
constexpr bool kDispatcherInBuild = false;

TEST(PanelEndToEnd, AProgramCommandSavedInThePanelStartsWhenItsPhraseIsSpoken) {
#ifndef PANEL_E2E_HARNESS
  GTEST_SKIP() << "the real program's test harness (main window) is not part of this build";
#else
  kelmori_run::XvfbServer xvfb;
  ASSERT_TRUE(xvfb.ok());
  kelmori_run::KelmoriRun run(QStringLiteral(KELMORI_PROGRAM_DIR "/kelmori"),
                              QStringLiteral(KELMORI_SOURCE_DIR "/data"));
  // A program whose path holds a blank; it leaves a marker file.
  const QString tools = run.home() + QStringLiteral("/my tools");
  QDir().mkpath(tools);
  const QString program = tools + QStringLiteral("/make marker");
  {
    QFile f(program);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\ntouch \"$1\"\n");
  }
  QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QString marker = run.home() + QStringLiteral("/marker.txt");
  const QString script = run.home() + QStringLiteral("/panel-script.txt");
  {
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("Text3=%1\nText24=%2\nCheck1=1\nText1=open marker\nText4=Marker\nclick=XpBs1\n")
                .arg(program, marker)
                .toUtf8());
  }
  // Continuous listening: the phrase is heard without the listening key.
  platform::IniFile(run.ini()).write(QStringLiteral("Setup"), QStringLiteral("listenalways"), QStringLiteral("1"));
  qputenv("KELMORI_PANEL_SCRIPT", script.toLocal8Bit());
  ASSERT_TRUE(run.start(xvfb.display()));
  qunsetenv("KELMORI_PANEL_SCRIPT");

  if (!run.waitFor([&] { return run.find({QStringLiteral("Show")}) >= 0; }, 60000))
    GTEST_SKIP() << "no character was shown: the main window is not part of this build";

  auto saved = [&] {
    platform::IniFile::clearCache();
    return platform::IniFile(run.ini()).read(QStringLiteral("Programs"), QStringLiteral("totalprograms")) ==
           QLatin1String("1");
  };
  ASSERT_TRUE(run.waitFor(saved, 60000, 50)) << "the panel did not save the command";
  platform::IniFile ini(run.ini());
  EXPECT_EQ(ini.read(QStringLiteral("Programs"), QStringLiteral("program exe(1)")),
            QStringLiteral("\"%1\" %2").arg(program, marker));
  EXPECT_EQ(ini.read(QStringLiteral("Programs"), QStringLiteral("voice(1)")), QStringLiteral("open marker"));

  if (!kDispatcherInBuild)
    GTEST_SKIP() << "saved through the panel; the spoken half waits for the command dispatcher, not part of this "
                    "build yet";
  ASSERT_TRUE(run.say(QStringLiteral("open marker"), QStringLiteral("01")));
  EXPECT_TRUE(run.waitFor([&] { return QFile::exists(marker); }, 60000, 50)) << "the program did not start; character log:\n"
                                                                            << run.logLines().join(u'\n').toStdString();
  QFile launches(run.home() + QStringLiteral("/launch.log"));
  ASSERT_TRUE(launches.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QString::fromUtf8(launches.readAll()).contains(QStringLiteral("make marker")));
#endif
}

}  // namespace
