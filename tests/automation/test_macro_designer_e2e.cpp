// End to end: the real kelmori on its own Xvfb. The main window's "Merge
// Multiple Voice Commands" item opens the macro list, its "Design New Macro"
// the designer; there program 1, Hold and Speak "hello" are clicked and the
// macro saved (the in-program test script drives the real windows and their
// handlers). The stored script is "#p1#h25#shello"; saying the macro's
// phrase starts the program (launch log and the file it makes) and, after
// the hold, the character says "hello" (character log).
#include <gtest/gtest.h>

#include <QFile>
#include <QStandardPaths>

#include "commands/CommandStore.h"
#include "TestHelpers.h"
#include "support/ScriptedRun.h"

namespace {

using commands::Section;

TEST(MacroDesignerEndToEnd, ADesignedMacroIsStoredAndRunsWhenSpoken) {
  if (const QString why = testing_support::missingTool({"espeak-ng", "sox", "Xvfb"}); !why.isEmpty())
    GTEST_SKIP() << why.toStdString();
  kelmori_run::XvfbServer xvfb;
  ASSERT_TRUE(xvfb.ok());
  kelmori_run::KelmoriRun run(QStringLiteral(KELMORI_PROGRAM_DIR "/kelmori"),
                              QStringLiteral(KELMORI_SOURCE_DIR "/data"));
  const QString marker = run.home() + QStringLiteral("/macro-marker");
  commands::CommandStore(run.ini()).append(
      Section::Programs, {QStringLiteral("Marker"), QStringLiteral("/usr/bin/touch ") + marker,
                          QStringLiteral("make the marker file"), QStringLiteral("False")});
  ASSERT_EQ(commands::CommandStore(run.ini()).count(Section::Programs), 1);
  ASSERT_TRUE(automation_e2e::startScripted(run, xvfb.display(),
                                            "window=Form1\nitem=MERGE\n"
                                            "window=Form19\nitem=DESIGN\n"
                                            "window=Form18\nrow=List1:0\nclick=XpBs1\nText5=hello\nclick=XpBs3\n"
                                            "Text1=Greeter\nText2=run my greeting macro\nclick=XpBs5\n"));

  auto stored = [&](const QString& key) {
    platform::IniFile::clearCache();
    return platform::IniFile(run.ini()).read(QStringLiteral("Macros"), key);
  };
  ASSERT_TRUE(run.waitFor([&] { return stored(QStringLiteral("Amountofentrys")) == u"1"; }, 120000, 50))
      << "the designer did not save; log:\n" << run.logLines().join(u'\n').toStdString();
  EXPECT_EQ(stored(QStringLiteral("MACROSCRIPT(1)")), QStringLiteral("#p1#h25#shello"));
  EXPECT_EQ(stored(QStringLiteral("MACRONAME(1)")), QStringLiteral("Greeter"));
  EXPECT_EQ(stored(QStringLiteral("MACROVC(1)")), QStringLiteral("run my greeting macro"));
  ASSERT_TRUE(run.waitFor([&] { return run.find({QStringLiteral("I have saved a new macro script command")}) >= 0; },
                          30000));

  // The macro's phrase starts program 1.
  const bool started =
      automation_e2e::sayUntil(run, QStringLiteral("run my greeting macro"), [&](int) { return QFile::exists(marker); });
  ASSERT_TRUE(started) << "the macro did not start program 1; log:\n" << run.logLines().join(u'\n').toStdString();
  const int ran = run.find({QStringLiteral("\tCommand\tGreeter")});
  EXPECT_GE(ran, 0);
  QFile launches(run.home() + QStringLiteral("/launch.log"));
  ASSERT_TRUE(launches.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QString::fromUtf8(launches.readAll()).contains(marker));
  // After the 25-second hold the character says "hello".
  ASSERT_TRUE(run.waitFor([&] { return run.find({QStringLiteral("Speak"), QStringLiteral("hello")}, ran) >= 0; },
                          90000, 100))
      << run.logLines().join(u'\n').toStdString();
  EXPECT_FALSE(QFile::exists(run.home() + QStringLiteral("/Errors.txt")))
      << automation_e2e::fileBytes(run.home() + QStringLiteral("/Errors.txt")).toStdString();
}

}  // namespace
