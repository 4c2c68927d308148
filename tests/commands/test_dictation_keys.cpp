// The dictation key file: its lines and CR LF endings, its path in single-
// and multi-user mode, damaged files and refused writes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "TestHelpers.h"
#include "commands/DictationKeys.h"

using namespace commands;
using testing_support::ProgramFolder;
using testing_support::readAll;
using testing_support::writeAll;

namespace {

// A list of pairs and the exact bytes of its file. The same row serves for writing and for reading
// back.
struct FileCase {
  const char* name;
  std::vector<DictationKey> keys;
  QByteArray bytes;
};

// Each pair takes two lines, phrase then keys, both ended by CR LF. Empty texts keep their line,
// since a dropped one would shift the later pairs: "next" with no keys ends in two line ends. Text
// is written as UTF-8, so é takes two bytes.
const FileCase kFiles[] = {
    {"Empty", {}, ""},
    {"One", {{"new line", "{ENTER}"}}, "new line\r\n{ENTER}\r\n"},
    {"Three",
     {{"new line", "{ENTER}"}, {"save it", "^s"}, {"close window", "%{F4}"}},
     "new line\r\n{ENTER}\r\nsave it\r\n^s\r\nclose window\r\n%{F4}\r\n"},
    {"EmptyPhraseKeepsItsKeys", {{"", "{TAB}"}, {"next", ""}}, "\r\n{TAB}\r\nnext\r\n\r\n"},
    {"NonAscii", {{QStringLiteral("caf\u00e9"), QStringLiteral("\u00e9{ENTER}")}},
     "caf\xc3\xa9\r\n\xc3\xa9{ENTER}\r\n"},
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

class DictationFileTest : public ::testing::TestWithParam<FileCase> {
 protected:
  ProgramFolder folder{false};
};

TEST_P(DictationFileTest, WriteGivesTheLinesAndReadGivesThemBack) {
  const FileCase& c = GetParam();
  const QString path = folder.file(QStringLiteral("dictation.dat"));
  writeDictationKeys(path, c.keys);
  // The bytes are compared before reading back. A round trip alone would pass if writer and reader
  // shared the same mistake.
  EXPECT_EQ(readAll(path), c.bytes);
  EXPECT_EQ(readDictationKeys(path), c.keys);
  // No temporary file stays behind.
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("dictation.dat")});
}

INSTANTIATE_TEST_SUITE_P(Files, DictationFileTest, ::testing::ValuesIn(kFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// Files written by other tools: LF or CR endings, a last line without its
// end, Latin-1 text.
TEST(DictationFileRead, TakesOtherLineEndsAndLatin1) {
  ProgramFolder folder(false);
  const QString path = folder.file(QStringLiteral("dictation.dat"));
  // Three different line ends and a last line with none make four lines, hence two pairs. CR LF
  // has to count as one end, or an empty line would slip in and shift the pairs.
  writeAll(path, "one\n{F1}\rtwo\r\n{F2}");
  EXPECT_EQ(readDictationKeys(path), (std::vector<DictationKey>{{"one", "{F1}"}, {"two", "{F2}"}}));
  // The byte E9 followed by CR is not valid UTF-8, so the text is taken as Latin-1 and gives the
  // same é as the two-byte form in the table.
  writeAll(path, "caf\xe9\r\nx\r\n");
  EXPECT_EQ(readDictationKeys(path), (std::vector<DictationKey>{{QStringLiteral("caf\u00e9"), "x"}}));
}

TEST(DictationFileRead, DamagedAndMissingFilesSayWhy) {
  ProgramFolder folder(false);
  const QString path = folder.file(QStringLiteral("dictation.dat"));
  try {
    readDictationKeys(path);
    // Reached only if nothing was thrown; it ends the test at once.
    FAIL() << "a missing file was read";
  } catch (const DictationFileError& e) {
    EXPECT_EQ(e.kind(), DictationFileError::Kind::Missing);
    EXPECT_TRUE(e.message().contains(path));
  }
  // Three lines cannot form pairs. The error carries the complete pairs before the break and the
  // leftover phrase, so a caller can still make use of them.
  writeAll(path, "one\r\n{F1}\r\nlone phrase\r\n");
  try {
    readDictationKeys(path);
    FAIL() << "an odd line count was read";
  } catch (const DictationFileError& e) {
    EXPECT_EQ(e.kind(), DictationFileError::Kind::Unpaired);
    EXPECT_TRUE(e.message().contains(QStringLiteral("lone phrase")));
    EXPECT_EQ(e.pairsRead(), (std::vector<DictationKey>{{"one", "{F1}"}}));
    EXPECT_EQ(e.unpairedPhrase(), QStringLiteral("lone phrase"));
  }
  // Something exists at this path but cannot be read as a file, which must be told apart from a
  // missing one.
  QDir().mkpath(folder.file(QStringLiteral("folder.dat")));
  try {
    readDictationKeys(folder.file(QStringLiteral("folder.dat")));
    FAIL() << "a folder was read";
  } catch (const DictationFileError& e) {
    EXPECT_EQ(e.kind(), DictationFileError::Kind::Unreadable);
  }
}

// A line break in a phrase or key string would shift every later pair: it
// is refused and the file keeps what it held.
TEST(DictationFileWrite, LineBreaksAndUnwritablePlacesLeaveTheFileAsItWas) {
  ProgramFolder folder(false);
  const QString path = folder.file(QStringLiteral("dictation.dat"));
  writeAll(path, "keep\r\nme\r\n");
  // CR LF, LF alone and CR alone are all refused, because the reader ends a line at any of them.
  // Two of the lists begin with a good pair, which must not reach the file either.
  const std::vector<std::vector<DictationKey>> bad{
      {{"ok", "x"}, {"two\r\nlines", "y"}},
      {{"ok", "x\n{ENTER}"}},
      {{"cr\ronly", "z"}},
  };
  for (const auto& keys : bad) {
    try {
      writeDictationKeys(path, keys);
      FAIL() << "a line break was written";
    } catch (const DictationFileError& e) {
      EXPECT_EQ(e.kind(), DictationFileError::Kind::LineBreak);
    }
    EXPECT_EQ(readAll(path), QByteArray("keep\r\nme\r\n"));
  }
  try {
    // The users folder does not exist here, and the writer reports that instead of creating it.
    writeDictationKeys(folder.file(QStringLiteral("users/guestdictation.dat")), {{"a", "b"}});
    FAIL() << "wrote into a missing folder";
  } catch (const DictationFileError& e) {
    EXPECT_EQ(e.kind(), DictationFileError::Kind::Unwritable);
  }
}

TEST(DictationFilePath, SingleAndMultiUser) {
  ProgramFolder folder(false);
  EXPECT_EQ(userDictationFileName(QStringLiteral("guest")), QStringLiteral("guestdictation.dat"));
  // In single-user mode the user's name plays no part; in multi-user mode it becomes the start of
  // the file name inside the users folder.
  EXPECT_EQ(dictationKeyPath(false, QStringLiteral("guest")), folder.file(QStringLiteral("dictation.dat")));
  EXPECT_EQ(dictationKeyPath(true, QStringLiteral("guest")), folder.file(QStringLiteral("users/guestdictation.dat")));
}

}  // namespace
