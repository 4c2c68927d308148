// The real kelmori started on stored command records that are damaged or
// careless: a phrase far too long to listen for, two records of one name.
// The program keeps listening for every other command, says in Errors.txt
// what it left out, and never corrupts its memory on the way.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "platform/IniFile.h"
#include "support/KelmoriRun.h"

namespace {

const QString kProgram = QStringLiteral(KELMORI_PROGRAM_DIR "/kelmori");
const QString kData = QStringLiteral(KELMORI_SOURCE_DIR "/data");

QString readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Quiet settings that listen all the time.
void listeningSettings(platform::IniFile& ini) {
  ini.apply({{"Setup", "RunSetup", "1"},
             {"Setup", "PlayGreeting", "1"},
             {"Setup", "listenalways", "1"},
             {"Setup", "listeninterval", "10000"},
             {"Setup", "personality", "0"}});
}

}  // namespace

// One stored phrase of 1,200 optional words used to make the whole grammar
// fail: listening was switched on and refused at every keep-alive, and no
// voice command was heard at all, without a word anywhere.
TEST(KelmoriStoredCommandsE2E, APhraseTooLongToListenForSilencesNoOtherCommand) {
  ASSERT_TRUE(QFileInfo(kProgram).isExecutable()) << kProgram.toStdString();
  kelmori_run::XvfbServer x;
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  kelmori_run::KelmoriRun run(kProgram, kData);
  QStringList optional;
  for (int i = 0; i < 1200; ++i) optional << QStringLiteral("[word%1]").arg(i);
  {
    platform::IniFile ini(run.ini());
    listeningSettings(ini);
    ini.apply({{"Programs", "totalprograms", "2"},
               {"Programs", "program name(1)", "endless"},
               {"Programs", "program exe(1)", "/bin/true"},
               {"Programs", "voice(1)", optional.join(u' ')},
               {"Programs", "onmenu(1)", "1"},
               {"Programs", "program name(2)", "editor"},
               {"Programs", "program exe(2)", "/bin/true"},
               {"Programs", "voice(2)", "open the editor"},
               {"Programs", "onmenu(2)", "1"}});
  }
  ASSERT_TRUE(run.start(x.display()));
  ASSERT_TRUE(run.waitFor([&] { return run.find({"\tListen\ton\t"}) >= 0; }, 90000))
      << run.logLines().join(u'\n').toStdString();
  const int first = run.find({"\tListen\ton\t"});
  EXPECT_TRUE(run.logLines()[first].endsWith(QStringLiteral("\ttrue"))) << run.logLines().join(u'\n').toStdString();
  EXPECT_LT(run.find({"\tListen\ton\tfalse"}), 0) << run.logLines().join(u'\n').toStdString();

  // The other stored command is heard.
  EXPECT_TRUE(run.sayUntil(QStringLiteral("open the editor"),
                           [&] { return run.find({"\tCommand\teditor"}) >= 0; }))
      << run.logLines().join(u'\n').toStdString();

  // Errors.txt names the command left out, once.
  const QString errors = readAll(run.home() + QStringLiteral("/Errors.txt"));
  EXPECT_EQ(errors.count(QStringLiteral("is not listened for")), 1) << errors.toStdString();
  EXPECT_TRUE(errors.contains(QStringLiteral("\"endless\""))) << errors.toStdString();
  EXPECT_TRUE(errors.contains(QStringLiteral("too long"))) << errors.toStdString();
}
