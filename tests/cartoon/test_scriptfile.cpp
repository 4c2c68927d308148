// The ".ztk" script files: how lines end, incomplete steps in the editor and
// in the player, round trips (unknown values, speech tags, LF-only files,
// old single-byte files), and the files that are refused before anything is
// read (devices, pipes, folders, files too large), and saving that fails.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <array>
#include <cctype>
#include <sys/stat.h>
#include <unistd.h>

#include "TestHelpers.h"
#include "cartoon/ScriptFile.h"

namespace {

using cartoon::ReadMode;
using cartoon::Script;
using cartoon::Step;

// Each row holds character, event and value, in that order. The bytes are decoded as UTF-8, so
// expected text beyond ASCII has to be written as UTF-8 escapes: "Caf\xc3\xa9" becomes a
// four-letter word.
std::vector<Step> steps(std::initializer_list<std::array<const char*, 3>> rows) {
  std::vector<Step> out;
  for (const auto& r : rows)
    out.push_back({QString::fromUtf8(r[0]), QString::fromUtf8(r[1]), QString::fromUtf8(r[2])});
  return out;
}

struct ReadCase {
  const char* name;
  QByteArray bytes;
  std::vector<Step> editor;  // what the editor gets
  // When false, the player must return no script and a non-empty error, while the editor still
  // returns the steps above.
  bool playerTakesIt;        // the player refuses incomplete steps
};

// googletest finds this by argument lookup and prints the case name in failure messages instead of
// dumping the struct.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ReadCases : public ::testing::TestWithParam<ReadCase> {};

// Parses the same bytes in both modes. The editor has to produce a script for every case, complete
// or not; where the player accepts the bytes, its steps must equal the editor's.
TEST_P(ReadCases, EditorAndPlayer) {
  const ReadCase& c = GetParam();
  const cartoon::ReadResult editor = cartoon::parseScript(c.bytes, ReadMode::Editor);
  // Has to be an ASSERT: the next check dereferences the optional, which must not happen when it
  // is empty.
  ASSERT_TRUE(editor.script.has_value()) << c.name;
  EXPECT_EQ(editor.script->steps, c.editor) << c.name;
  const cartoon::ReadResult player = cartoon::parseScript(c.bytes, ReadMode::Player);
  EXPECT_EQ(player.script.has_value(), c.playerTakesIt) << c.name;
  if (c.playerTakesIt) EXPECT_EQ(player.script->steps, c.editor) << c.name;
  else EXPECT_FALSE(player.error.isEmpty());
}

// In the editor, an incomplete last step is filled up by repeating the last line read. Five lines
// leave "Genie", "Speak" for the second step, so its value becomes "Speak" too; four lines leave
// only "Genie", which fills all three fields. An empty file has no step to complete, so both modes
// accept it with zero steps.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadCases,
    ::testing::Values(
        ReadCase{"crlf", "Peedy\r\nAction\r\nGreet\r\nDirector\r\nPause\r\n2\r\nGenie\r\nMoveToPoint\r\n100, 40\r\n",
                 steps({{"Peedy", "Action", "Greet"}, {"Director", "Pause", "2"}, {"Genie", "MoveToPoint", "100, 40"}}),
                 true},
        ReadCase{"cr only, last line without its end", "Peedy\rSpeak\rHi there\rMerlin\rAction\rWave",
                 steps({{"Peedy", "Speak", "Hi there"}, {"Merlin", "Action", "Wave"}}), true},
        ReadCase{"empty file", "", {}, true},
        // A lone LF belongs to the line: the whole file is one line.
        ReadCase{"lf only", "Peedy\nAction\nGreet\n",
                 steps({{"Peedy\nAction\nGreet\n", "Peedy\nAction\nGreet\n", "Peedy\nAction\nGreet\n"}}), false},
        ReadCase{"four lines", "Peedy\r\nAction\r\nGreet\r\nGenie\r\n",
                 steps({{"Peedy", "Action", "Greet"}, {"Genie", "Genie", "Genie"}}), false},
        ReadCase{"five lines", "Peedy\r\nAction\r\nGreet\r\nGenie\r\nSpeak\r\n",
                 steps({{"Peedy", "Action", "Greet"}, {"Genie", "Speak", "Speak"}}), false},
        ReadCase{"one empty line after the last step", "Peedy\r\nAction\r\nGreet\r\n\r\n",
                 steps({{"Peedy", "Action", "Greet"}, {"", "", ""}}), false},
        ReadCase{"empty fields", "\r\n\r\n\r\n", steps({{"", "", ""}}), true}),
    [](const ::testing::TestParamInfo<ReadCase>& info) {
      std::string n = info.param.name;
      // Test names may hold only letters, digits and underscores, so "four lines" becomes
      // "four_lines". Names must stay unique after this replacement, or the suite cannot register
      // them.
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

class ScriptFiles : public ::testing::Test {
 protected:
  QString file(const QString& name) const { return dir_.filePath(name); }
  QTemporaryDir dir_;
};

TEST_F(ScriptFiles, SavedAndOpenedAgainGivesTheSameSteps) {
  Script s;
  s.steps = steps({{"Peedy", "Speak", "This is \\emp\\very good"},
                   {"Zorro", "Fly", "over, there"},      // unknown character and event
                   {"Director", "Pause", "2.5"},
                   {"Genie", "Speak", "Caf\xc3\xa9 \xe2\x82\xac"},  // beyond Latin-1
                   {"", "", ""},
                   {"Merlin", "Action", "Peedy\nAction\nGreet"}});  // a line feed inside a field
  const QString path = file(QStringLiteral("round.ztk"));
  // The save returns its error text; an empty string means success.
  ASSERT_EQ(cartoon::saveScriptFile(path, s), QString());
  const QByteArray bytes = testing_support::readAll(path);
  EXPECT_TRUE(bytes.startsWith("Peedy\r\nSpeak\r\nThis is \\emp\\very good\r\n"));
  EXPECT_TRUE(bytes.endsWith("Greet\r\n"));
  // Every step here has its three lines, so the player must accept the file as well.
  for (ReadMode mode : {ReadMode::Editor, ReadMode::Player}) {
    const cartoon::ReadResult r = cartoon::readScriptFile(path, mode);
    ASSERT_TRUE(r.script) << r.error.toStdString();
    EXPECT_EQ(r.script->steps, s.steps);
  }
}

TEST_F(ScriptFiles, FilesComeBackByteForByte) {
  const QByteArray files[] = {
      "Peedy\r\nAction\r\nGreet\r\nDirector\r\nPause\r\n2\r\n",
      "Peedy\nAction\nGreet\n\r\nPeedy\nAction\nGreet\n\r\nPeedy\nAction\nGreet\n\r\n",  // LF-only file, saved once
      "Genie\r\nSpeak\r\nVoil\xe0 \xab merci \xbb\r\n",  // an older single-byte file stays single-byte
      "Peedy\r\nSpeak\r\nGr\xc3\xbc\xc3\x9f dich\r\n",
      "",
  };
  // The text alone cannot decide the encoding on saving: the accented letters of both the third
  // and fourth file fit in a single byte each, yet one must come back as single bytes and the
  // other as UTF-8. What was read has to travel with the script.
  for (const QByteArray& bytes : files) {
    const cartoon::ReadResult r = cartoon::parseScript(bytes, ReadMode::Editor);
    ASSERT_TRUE(r.script);
    EXPECT_EQ(cartoon::serializeScript(*r.script), bytes) << bytes.toStdString();
  }
  // An LF-only file opened and saved keeps its whole text in every field.
  const cartoon::ReadResult lf = cartoon::parseScript("Peedy\nAction\nGreet\n", ReadMode::Editor);
  // The single line of 19 bytes fills three fields, each written with its own CR LF, giving 63
  // bytes.
  EXPECT_EQ(cartoon::serializeScript(*lf.script), QByteArray("Peedy\nAction\nGreet\n\r\nPeedy\nAction\nGreet\n\r\n"
                                                              "Peedy\nAction\nGreet\n\r\n"));
}

TEST_F(ScriptFiles, AnEmptyScriptIsAnEmptyFile) {
  const QString path = file(QStringLiteral("empty.ztk"));
  ASSERT_EQ(cartoon::saveScriptFile(path, Script{}), QString());
  EXPECT_EQ(QFileInfo(path).size(), 0);
  const cartoon::ReadResult r = cartoon::readScriptFile(path, ReadMode::Player);
  ASSERT_TRUE(r.script);
  EXPECT_TRUE(r.script->steps.empty());
}

TEST_F(ScriptFiles, OnlyRegularFilesOfBoundedSizeAreRead) {
  const QString pipe = file(QStringLiteral("pipe.ztk"));
  // Opening a pipe that has no writer blocks, so a reader that opened it before checking its type
  // would hang here.
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  const QString big = file(QStringLiteral("big.ztk"));
  {
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // One byte over the limit, the smallest size that must be refused.
    ASSERT_TRUE(f.resize(cartoon::kMaxScriptBytes + 1));  // sparse: no disk used
  }
  QDir().mkpath(file(QStringLiteral("folder.ztk")));
  const QString unreadable = file(QStringLiteral("locked.ztk"));
  testing_support::writeAll(unreadable, "Peedy\r\nAction\r\nGreet\r\n");
  QFile::setPermissions(unreadable, QFileDevice::WriteOwner);
  // Root reads files whatever their permissions, so the locked file is left out of the list then.
  const bool root = ::geteuid() == 0;

  const QString refused[] = {QStringLiteral("/dev/zero"), pipe, big, file(QStringLiteral("folder.ztk")),
                             file(QStringLiteral("missing.ztk")), root ? QString() : unreadable};
  for (const QString& path : refused) {
    if (path.isEmpty()) continue;
    for (ReadMode mode : {ReadMode::Editor, ReadMode::Player}) {
      const cartoon::ReadResult r = cartoon::readScriptFile(path, mode);
      EXPECT_FALSE(r.script) << path.toStdString();
      // The message must name the file that was refused.
      EXPECT_TRUE(r.error.contains(path)) << r.error.toStdString();
    }
  }
}

TEST_F(ScriptFiles, ASaveThatFailsLeavesTheOldFileAndSaysWhy) {
  const QString folder = file(QStringLiteral("readonly"));
  QDir().mkpath(folder);
  const QString path = folder + QStringLiteral("/old.ztk");
  testing_support::writeAll(path, "Peedy\r\nAction\r\nGreet\r\n");
  Script s;
  s.steps = steps({{"Genie", "Action", "Wave"}});
  // A folder that does not exist, and one that cannot be written.
  EXPECT_FALSE(cartoon::saveScriptFile(file(QStringLiteral("nowhere/new.ztk")), s).isEmpty());
  if (::geteuid() != 0) {
    // The old file itself stays writable; only its folder is locked. The save must therefore fail
    // because it cannot create or replace an entry there, and overwriting the old file in place
    // would break this test.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QString error = cartoon::saveScriptFile(path, s);
    // Write permission comes back before the checks, so that the temporary folder can be deleted
    // afterwards.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(error.contains(path)) << error.toStdString();
    EXPECT_EQ(testing_support::readAll(path), QByteArray("Peedy\r\nAction\r\nGreet\r\n"));
  }
}

}  // namespace
