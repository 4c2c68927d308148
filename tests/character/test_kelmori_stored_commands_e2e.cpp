// The real kelmori started on stored command records that are damaged or
// careless: a phrase far too long to listen for, two records of one name.
// The program keeps listening for every other command, says in Errors.txt
// what it left out, and never corrupts its memory on the way.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <array>
#include <vector>

#include "TestHelpers.h"
#include "platform/IniFile.h"
#include "support/KelmoriRun.h"

namespace {

const QString kProgram = QStringLiteral(KELMORI_PROGRAM_DIR "/kelmori");
const QString kData = QStringLiteral(KELMORI_SOURCE_DIR "/data");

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
  const QString errors = QString::fromUtf8(testing_support::readAll(run.home() + QStringLiteral("/Errors.txt")));
  EXPECT_EQ(errors.count(QStringLiteral("is not listened for")), 1) << errors.toStdString();
  EXPECT_TRUE(errors.contains(QStringLiteral("\"endless\""))) << errors.toStdString();
  EXPECT_TRUE(errors.contains(QStringLiteral("too long"))) << errors.toStdString();
}

// Two records that register under one name (two programs called "editor",
// or a cartoon script called like the built-in "show"): the start warns
// ("Auto Correcting Error"), deletes the later record once the user presses
// OK, and goes on listening for every command, its memory intact (the
// sanitizer build aborts on any double free).
TEST(KelmoriStoredCommandsE2E, DuplicateRepairAtStartKeepsTheProgramListening) {
  if (const QString why = testing_support::missingTool({"xdotool"}); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
  const struct {
    const char* name;
    std::vector<std::array<const char*, 3>> records;
    const char* section;
    const char* countKey;
  } cases[] = {
      {"two programs of one name",
       {{"Programs", "totalprograms", "2"},
        {"Programs", "program name(1)", "editor"}, {"Programs", "program exe(1)", "/bin/true"},
        {"Programs", "voice(1)", "open the editor"}, {"Programs", "onmenu(1)", "1"},
        {"Programs", "program name(2)", "editor"}, {"Programs", "program exe(2)", "/bin/true"},
        {"Programs", "voice(2)", "open my editor"}, {"Programs", "onmenu(2)", "1"}},
       "Programs", "totalprograms"},
      {"a cartoon named like a built-in",
       {{"Cartoon Scripts", "Amountofentrys", "1"},
        {"Cartoon Scripts", "CNAME(1)", "show"}, {"Cartoon Scripts", "CARTOONVC(1)", "play my show"},
        {"Cartoon Scripts", "CARTOONSCRIPT(1)", "/nowhere/show.ztk"}},
       "Cartoon Scripts", "Amountofentrys"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kelmori_run::XvfbServer x;
    ASSERT_TRUE(x.ok()) << "Xvfb did not start";
    kelmori_run::KelmoriRun run(kProgram, kData);
    const qint64 before = [&] {
      platform::IniFile ini(run.ini());
      listeningSettings(ini);
      std::vector<platform::IniFile::Change> changes;
      for (const auto& r : c.records) changes.push_back({QString::fromLatin1(r[0]), QString::fromLatin1(r[1]), QString::fromLatin1(r[2])});
      ini.apply(changes);
      return ini.read(QString::fromLatin1(c.section), QString::fromLatin1(c.countKey)).toLongLong();
    }();
    ASSERT_TRUE(run.start(x.display()));
    QString box;
    ASSERT_TRUE(run.waitFor([&] {
      box = testx::xdotool(x.display(), {QStringLiteral("search"), QStringLiteral("--name"),
                                         QStringLiteral("Auto Correcting Error")})
                .section(u'\n', 0, 0);
      return !box.isEmpty();
    }, 90000, 200)) << "no warning about the duplicate";
    testx::xdotool(x.display(), {QStringLiteral("key"), QStringLiteral("--window"), box, QStringLiteral("Return")});
    ASSERT_TRUE(run.waitFor([&] { return run.find({"\tListen\ton\ttrue"}) >= 0; }, 90000))
        << run.logLines().join(u'\n').toStdString();
    // Up and listening a while after the greeting (the keep-alive re-arms).
    const int first = run.find({"\tListen\ton\ttrue"});
    EXPECT_TRUE(run.waitFor([&] { return run.find({"\tListen\ton\ttrue"}, first + 1) >= 0; }, 60000))
        << run.logLines().join(u'\n').toStdString();
    EXPECT_EQ(run.process()->state(), QProcess::Running) << run.logLines().join(u'\n').toStdString();
    platform::IniFile::clearCache();
    EXPECT_EQ(platform::IniFile(run.ini()).read(QString::fromLatin1(c.section), QString::fromLatin1(c.countKey)).toLongLong(),
              before - 1);
  }
}
