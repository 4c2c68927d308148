// The real kelmori under its own Xvfb: it starts, greets the user by name
// with the stored greeting in the chosen voice, listens, and quits cleanly
// on the spoken quit command, storing the speech sliders.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <cstdio>

#include "support/KelmoriRun.h"
#include "platform/IniFile.h"

namespace {

const QString kProgram = QStringLiteral(KELMORI_PROGRAM_DIR "/kelmori");
const QString kData = QStringLiteral(KELMORI_SOURCE_DIR "/data");

}  // namespace

TEST(KelmoriE2E, GreetsByNameListensAndQuitsOnTheSpokenCommand) {
  ASSERT_TRUE(QFileInfo(kProgram).isExecutable()) << kProgram.toStdString();
  kelmori_run::XvfbServer x;
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  kelmori_run::KelmoriRun run(kProgram, kData);
  {
    platform::IniFile ini(run.ini());
    ini.apply({{"Setup", "RunSetup", "1"},
               {"Setup", "Name", " Alice"},
               {"Setup", "Greeting", "Lovely to see you again."},
               {"Setup", "PlayGreeting", "1"},
               {"Setup", "voicetone", "8"},
               {"Setup", "listenalways", "1"},
               {"Setup", "listeninterval", "10000"},
               {"Setup", "personality", "0"},
               {"Setup", "DSPEED", "170"}});
  }
  ASSERT_TRUE(run.start(x.display()));

  // The greeting: hello with the user's name, then the stored sentence.
  ASSERT_TRUE(run.waitFor([&] { return run.find({"\tSpeak\t", "Lovely to see you again."}) >= 0; }, 60000))
      << run.logLines().join(u'\n').toStdString();
  const int hello = run.find({"\tSpeak\t", "Hello  Alice, My name is Peedy."});
  ASSERT_GE(hello, 0) << run.logLines().join(u'\n').toStdString();
  EXPECT_TRUE(run.logLines()[hello].contains("spd=170")) << run.logLines()[hello].toStdString();
  EXPECT_GE(run.find({"\tLoad\t", "Peedy"}), 0);

  // Listening comes back once the greeting has been spoken (the keep-alive).
  const int greeting = run.find({"\tSpeak\t", "Lovely to see you again."});
  ASSERT_TRUE(run.waitFor([&] { return run.find({"\tListen\ton\ttrue"}, greeting + 1) >= 0; }, 60000))
      << run.logLines().join(u'\n').toStdString();

  // The keep-alive re-arms listening every 10 s; each try is spoken right
  // after a re-arm, so no re-arm cuts into it. A user whose command was not
  // understood says it again: up to three tries, in the command's three
  // phrasings.
  const QStringList phrasings = {QStringLiteral("quit kelmora"), QStringLiteral("end kelmora"),
                                 QStringLiteral("shut down kelmora")};
  bool heard = false;
  for (int i = 0; i < phrasings.size() && !heard; ++i) {
    const int before = run.logLines().size();
    ASSERT_TRUE(run.waitFor([&] { return run.find({"\tListen\ton\ttrue"}, before) >= 0; }, 30000))
        << run.logLines().join(u'\n').toStdString();
    ASSERT_TRUE(run.say(phrasings[i], QStringLiteral("%1-exit").arg(i)));
    heard = run.waitFor([&] { return run.find({"\tCommand\texit"}) >= 0; }, 20000);
    std::fprintf(stderr, "try %d (%s): %s at %lld ms\n", i + 1, qPrintable(phrasings[i]),
                 heard ? "heard" : "not heard", static_cast<long long>(run.elapsed()));
  }
  ASSERT_TRUE(heard) << run.logLines().join(u'\n').toStdString();
  ASSERT_TRUE(run.process()->waitForFinished(30000)) << "the program did not end after \"exit\"";
  EXPECT_EQ(run.process()->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(run.process()->exitCode(), 0);
  platform::IniFile::clearCache();
  EXPECT_EQ(platform::IniFile(run.ini()).read("Setup", "DSPEED"), "170") << "the sliders are stored on the way out";
}
