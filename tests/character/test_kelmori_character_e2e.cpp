// The real kelmori under its own Xvfb with a stored character file that does
// not load (a file in another format, or one of ours cut short): the program
// says so and offers the character choice; a chosen file that does not load
// is refused with its reason; the file that loads is stored, and the next
// start shows that character. The dialogs are answered as a user would, with
// keys sent by xdotool.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <map>
#include <set>

#include "platform/IniFile.h"
#include "support/KelmoriRun.h"

namespace {

using testx::xdotool;

const QString kProgram = QStringLiteral(KELMORI_PROGRAM_DIR "/kelmori");
const QString kData = QStringLiteral(KELMORI_SOURCE_DIR "/data");

// A character file of another format: a binary header and data.
QByteArray foreignCharacter() {
  QByteArray bytes("ACSF\x00\x01\x02\x00", 8);
  for (int i = 0; i < 4000; ++i) bytes.append(char((i * 131 + 7) % 256));
  return bytes;
}

// One of ours, cut short while it was written.
QByteArray damagedCharacter() { return QByteArray("[Character]\r\nName=Peedy\r\nStyle=par"); }

// The visible windows whose title is exactly `title`.
QStringList windowsTitled(const QString& display, const QString& title) {
  const QString out = xdotool(display, {"search", "--onlyvisible", "--name",
                                        QStringLiteral("^%1$").arg(QRegularExpression::escape(title))});
  return out.split(u'\n', Qt::SkipEmptyParts);
}

struct BadCharacter {
  const char* what;
  QByteArray (*content)();
};

class KelmoriCharacterE2E : public ::testing::TestWithParam<BadCharacter> {};

}  // namespace

TEST_P(KelmoriCharacterE2E, StoredFileThatDoesNotLoadOffersTheChoiceAndTheNextStartWorks) {
  ASSERT_TRUE(QFileInfo(kProgram).isExecutable()) << kProgram.toStdString();
  if (QStandardPaths::findExecutable("xdotool").isEmpty()) GTEST_SKIP() << "xdotool is not installed";
  kelmori_run::XvfbServer x;
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  kelmori_run::KelmoriRun run(kProgram, kData);
  const QString stored = run.home() + "/Chars/Stored.acs";
  const QString other = run.home() + "/Chars/Other.acs";  // chosen first: does not load either
  const QString merlin = run.home() + "/Chars/Merlin.acs";
  for (const QString& f : {stored, other}) {
    QFile file(f);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(f == stored ? GetParam().content() : (GetParam().content == foreignCharacter ? damagedCharacter()
                                                                                             : foreignCharacter()));
  }
  platform::IniFile(run.ini()).apply({{"Setup", "RunSetup", "1"}, {"Setup", "DefaultAgent", stored}});
  ASSERT_TRUE(run.start(x.display()));

  // Answer the dialogs as they come, until the program ends.
  QStringList toChoose = {other, merlin};
  std::set<QString> typedInto;  // open dialogs already given a file name
  std::map<QString, int> seen;
  run.waitFor(
      [&] {
        for (const char* title : {"Default Character could not be loaded!", "Character could not be loaded!",
                                  "First Time Run Requires Restart"}) {
          const QStringList ids = windowsTitled(x.display(), title);
          if (ids.isEmpty()) continue;
          ++seen[title];
          xdotool(x.display(), {"windowfocus", "--sync", ids.first()});
          xdotool(x.display(), {"key", "Return"});
          return false;
        }
        const QStringList open = windowsTitled(x.display(), "Open");
        if (!open.isEmpty()) {
          const QString id = open.first();
          xdotool(x.display(), {"windowfocus", "--sync", id});
          if (!typedInto.count(id) && !toChoose.isEmpty()) {
            typedInto.insert(id);
            ++seen["Open"];
            xdotool(x.display(), {"type", "--delay", "30", toChoose.takeFirst()});
          }
          xdotool(x.display(), {"key", "Return"});
        }
        return false;
      },
      180000, 500);
  ASSERT_EQ(run.process()->state(), QProcess::NotRunning) << "the program did not end after the choice";
  EXPECT_EQ(run.process()->exitStatus(), QProcess::NormalExit) << "no crash";
  EXPECT_GE(seen["Default Character could not be loaded!"], 1);
  EXPECT_GE(seen["Character could not be loaded!"], 1) << "the other file that does not load is refused";
  EXPECT_EQ(seen["Open"], 2) << "the choice is offered again after a refusal";
  EXPECT_GE(seen["First Time Run Requires Restart"], 1);
  EXPECT_EQ(run.find({"\tShow"}), -1) << "no character was shown";
  platform::IniFile::clearCache();
  EXPECT_EQ(platform::IniFile(run.ini()).read("Setup", "DefaultAgent"), merlin);

  // The next start shows the chosen character.
  QFile::remove(run.log());
  ASSERT_TRUE(run.start(x.display()));
  ASSERT_TRUE(run.waitFor([&] { return run.find({"\tShow"}) >= 0; }, 120000))
      << run.logLines().join(u'\n').toStdString();
  EXPECT_GE(run.find({"\tLoad\t", "Merlin.acs"}), 0);
  EXPECT_GE(run.find({"Merlin\tShow"}), 0) << run.logLines().join(u'\n').toStdString();
  EXPECT_EQ(run.process()->state(), QProcess::Running);
}

INSTANTIATE_TEST_SUITE_P(Files, KelmoriCharacterE2E,
                         ::testing::Values(BadCharacter{"foreign", foreignCharacter},
                                           BadCharacter{"damaged", damagedCharacter}),
                         [](const ::testing::TestParamInfo<BadCharacter>& i) { return std::string(i.param.what); });
