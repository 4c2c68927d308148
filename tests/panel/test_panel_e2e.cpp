// End to end: the real kelmori on its own Xvfb. The Control Panel is driven
// through its real controls (the KELMORI_PANEL_SCRIPT seam): a program
// command is typed in and saved; then its phrase is spoken into the
// recogniser (espeak-ng, sox, KELMORI_AUDIO_IN) and the program starts.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/IniFile.h"

#include "../character/support/KelmoriRun.h"

namespace {

TEST(PanelEndToEnd, AProgramCommandSavedInThePanelStartsWhenItsPhraseIsSpoken) {
  if (!KELMORI_TEST_SEAMS_BUILT) GTEST_SKIP() << "configure with -DKELMORI_TEST_SEAMS=ON (./scripts/test does)";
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
  // Continuous listening: the phrase is heard without the listening key; the
  // keep-alive re-arms listening every 10 s; no idle chatter in between.
  platform::IniFile(run.ini()).apply({{"Setup", "listenalways", "1"},
                                      {"Setup", "listeninterval", "10000"},
                                      {"Setup", "personality", "0"}});
  qputenv("KELMORI_PANEL_SCRIPT", script.toLocal8Bit());
  ASSERT_TRUE(run.start(xvfb.display()));
  qunsetenv("KELMORI_PANEL_SCRIPT");

  ASSERT_TRUE(run.waitFor([&] { return run.find({QStringLiteral("\tShow")}) >= 0; }, 60000))
      << "no character was shown";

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

  // Each try is spoken right after a re-arm of listening; a phrase not
  // understood is said again, up to three times.
  bool started = false;
  for (int i = 0; i < 3 && !started; ++i) {
    const int before = run.logLines().size();
    ASSERT_TRUE(run.waitFor([&] { return run.find({QStringLiteral("\tListen\ton\ttrue")}, before) >= 0; }, 30000))
        << run.logLines().join(u'\n').toStdString();
    ASSERT_TRUE(run.say(QStringLiteral("open marker"), QStringLiteral("%1-marker").arg(i)));
    started = run.waitFor([&] { return QFile::exists(marker); }, 12000, 50);
  }
  ASSERT_TRUE(started) << "the program did not start; character log:\n" << run.logLines().join(u'\n').toStdString();
  QFile launches(run.home() + QStringLiteral("/launch.log"));
  ASSERT_TRUE(launches.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QString::fromUtf8(launches.readAll()).contains(QStringLiteral("make marker")));
}

}  // namespace
