// The real kelmori started with a damaged speech model of the user's (one
// whose files make the speech decoder's library end the process that loads
// it): the program stays up, says in its agent log that the shipped model is
// used, listens with it and ends only when told to. It finds its model
// checker beside itself, as an installed kelmori does.
#include <gtest/gtest.h>

#include <QFileInfo>

#include "../agent/support/speaker_models.h"
#include "TestHelpers.h"
#include "agent/ModelCheck.h"
#include "platform/IniFile.h"
#include "support/KelmoriRun.h"

namespace {

const QString kProgram = QStringLiteral(KELMORI_PROGRAM_DIR "/kelmori");
const QString kData = QStringLiteral(KELMORI_SOURCE_DIR "/data");

}  // namespace

TEST(ModelCheckE2E, ADamagedSpeechModelDoesNotEndKelmoriWhichListensWithTheShippedModel) {
  ASSERT_TRUE(QFileInfo(kProgram).isExecutable()) << kProgram.toStdString();
  if (const QString why = testing_support::missingTool({"espeak-ng", "sox"}); !why.isEmpty())
    GTEST_SKIP() << why.toStdString();
  kelmori_run::XvfbServer x;
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  kelmori_run::KelmoriRun run(kProgram, kData);
  {
    platform::IniFile ini(run.ini());
    ini.apply({{"Setup", "RunSetup", "1"},
               {"Setup", "PlayGreeting", "0"},
               {"Setup", "listenalways", "1"},
               {"Setup", "listeninterval", "10000"},
               {"Setup", "personality", "0"}});
  }
  // The user's model: the link "voicemodel" in the program folder.
  QString error;
  const QString damaged = speech_support::installDamagedCopy(run.home() + u'/', &error);
  ASSERT_FALSE(damaged.isEmpty()) << error.toStdString();
  QProcessEnvironment env;
  env.insert(QStringLiteral("KELMORI_MODEL_CHECKER"), QString());
  run.addEnvironment(env);
  ASSERT_TRUE(run.start(x.display()));

  ASSERT_TRUE(run.waitFor([&] { return run.find({"speech\tmodel\tModelRefused\t" + damaged}) >= 0; }, 60000))
      << run.logLines().join(u'\n').toStdString();
  const QString refused = run.logLines()[run.find({"\tModelRefused\t"})];
  EXPECT_TRUE(refused.endsWith(QStringLiteral("\tThe adapted speech model could not be loaded (its files are "
                                              "damaged); the shipped model is used.")))
      << refused.toStdString();
  EXPECT_EQ(run.process()->state(), QProcess::Running);

  ASSERT_TRUE(run.sayUntil(QStringLiteral("quit kelmora"), [&] { return run.find({"\tCommand\texit"}) >= 0; }))
      << run.logLines().join(u'\n').toStdString();
  ASSERT_TRUE(run.process()->waitForFinished(30000)) << "the program did not end after \"exit\"";
  EXPECT_EQ(run.process()->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(run.process()->exitCode(), 0);
  // Refused once, and the user's model is left as it was: not stamped,
  // still named by the link.
  int refusals = 0;
  for (const QString& line : run.logLines()) refusals += line.contains(QStringLiteral("\tModelRefused\t")) ? 1 : 0;
  EXPECT_EQ(refusals, 1);
  EXPECT_FALSE(agent::ModelCheck::passed(damaged));
  EXPECT_EQ(QFileInfo(run.home() + QStringLiteral("/voicemodel")).canonicalFilePath(), damaged);
}
