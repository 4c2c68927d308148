// Dictation dictionaries: the ".lex" lines that are words, the ones that are
// not, the counts an import gives, and the user dictionary that keeps the
// words for the next start.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "agent/Lexicon.h"

namespace {

void write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

QByteArray read(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

}  // namespace

TEST(Lexicon, LinesThatAreWordsAndLinesThatAreNot) {
  struct {
    const char* line;
    bool ok;
    const char* word;
    const char* phones;
  } const cases[] = {
      {"kelmori K EH L M AO R IY", true, "kelmori", "K EH L M AO R IY"},
      {"  zantor\tz ae1 n t ao0 r  ", true, "zantor", "Z AE N T AO R"},  // tabs, case, stress marks
      {"O'Brien OW B R AY AH N", true, "O'Brien", "OW B R AY AH N"},
      {"", true, "", ""},
      {"   ", true, "", ""},
      {"# a comment", true, "", ""},
      {";;; another", true, "", ""},
      {"lonely", false, "", ""},
      {"word XX YY", false, "", ""},
      {"word SIL", false, "", ""},
      {"word(2) W ER D", false, "", ""},
      {"\x01word W ER D", false, "", ""},
  };
  for (const auto& c : cases) {
    QString word, phones, why;
    EXPECT_EQ(agent::Lexicon::parseLine(QString::fromUtf8(c.line), &word, &phones, &why), c.ok) << c.line;
    EXPECT_EQ(word.toStdString(), c.word) << c.line;
    EXPECT_EQ(phones.toStdString(), c.phones) << c.line;
    if (!c.ok) EXPECT_FALSE(why.isEmpty()) << c.line;
  }
}

TEST(Lexicon, ImportCountsLoadedSkippedAndErrorsAndKeepsTheWords) {
  QTemporaryDir dir;
  const QString lex = dir.filePath(QStringLiteral("words.lex"));
  const QString user = agent::Lexicon::userDictionaryPath(dir.path());
  write(lex,
        "# my words\n"
        "kelmori K EH L M AO R IY\n"
        "zantor Z AE N T AO R\r\n"  // CR LF too
        "kelmori K EH L M AO R AY\n"  // the file repeats a word
        "broken\n"
        "bad QQ\n"
        "\n"
        "glorp G L AO R P\n");
  agent::LexiconWords added;
  agent::LexiconImport first = agent::Lexicon::importFile(lex, user, &added);
  EXPECT_EQ(first.loaded, 3);
  EXPECT_EQ(first.skipped, 1);
  EXPECT_EQ(first.errors, 2);
  ASSERT_EQ(first.problems.size(), 2);
  EXPECT_TRUE(first.problems[0].startsWith(QStringLiteral("line 5:"))) << first.problems[0].toStdString();
  ASSERT_EQ(added.size(), 3u);
  EXPECT_EQ(added[2].first, "glorp");

  // The user dictionary holds them for the next start.
  const agent::LexiconWords kept = agent::Lexicon::read(user);
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[0], std::make_pair(QStringLiteral("kelmori"), QStringLiteral("K EH L M AO R IY")));

  // Importing again: everything known is skipped, nothing is rewritten.
  const QByteArray before = read(user);
  agent::LexiconImport again = agent::Lexicon::importFile(lex, user, &added);
  EXPECT_EQ(again.loaded, 0);
  EXPECT_EQ(again.skipped, 4);
  EXPECT_EQ(again.errors, 2);
  EXPECT_TRUE(added.empty());
  EXPECT_EQ(read(user), before);
}

TEST(Lexicon, AFileThatCannotBeReadChangesNothing) {
  QTemporaryDir dir;
  const QString user = agent::Lexicon::userDictionaryPath(dir.path());
  write(user, "kelmori K EH L M AO R IY\n");
  for (const QString& bad : {dir.filePath(QStringLiteral("missing.lex")), dir.path()}) {
    agent::LexiconWords added;
    EXPECT_THROW(agent::Lexicon::importFile(bad, user, &added), std::runtime_error) << bad.toStdString();
  }
  EXPECT_EQ(read(user), "kelmori K EH L M AO R IY\n");
  // An empty dictionary file: nothing loaded, nothing in error.
  const QString empty = dir.filePath(QStringLiteral("empty.lex"));
  write(empty, "");
  agent::LexiconWords added;
  const agent::LexiconImport none = agent::Lexicon::importFile(empty, user, &added);
  EXPECT_EQ(none.loaded + none.skipped + none.errors, 0);
}

namespace {

// A dictionary of `bytes` bytes or a little more, of distinct words with
// long pronunciations (few lines, so that it is quick to read).
QByteArray bigDictionary(qint64 bytes, const char* prefix) {
  QByteArray phones;
  for (int i = 0; i < 60; ++i) phones += " AH";
  QByteArray out;
  out.reserve(bytes + 256);
  for (int n = 0; out.size() < bytes; ++n) out += prefix + QByteArray::number(n) + phones + '\n';
  return out;
}

}  // namespace

// The user dictionary never shrinks but by the user's choice: an import
// that is too large, or that would make the dictionary larger than it can
// be read back, is refused before anything is written, and a dictionary of
// 20 MB (two 10 MB imports) reads as its words, not as none.
TEST(Lexicon, ImportsThatWouldLoseOrOvergrowTheDictionaryAreRefused) {
  constexpr qint64 kMB = 1024 * 1024;
  const struct {
    const char* name;
    qint64 dictionary;  // bytes already in the user dictionary
    qint64 import;      // bytes of the imported file (0: one word)
    bool refused;
  } cases[] = {
      {"a 20 MB dictionary and one word", 20 * kMB, 0, false},
      {"an import larger than 16 MB", 0, 17 * kMB, true},
      {"an import that takes the dictionary past 32 MB", 20 * kMB, 13 * kMB, true},
      {"a dictionary already past 32 MB", 33 * kMB, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString user = agent::Lexicon::userDictionaryPath(dir.path());
    const QByteArray before = bigDictionary(c.dictionary, "have");
    if (c.dictionary) write(user, before);
    const QString lex = dir.filePath(QStringLiteral("in.lex"));
    write(lex, c.import ? bigDictionary(c.import, "new") : QByteArray("kelmori K EH L M AO R IY\n"));
    agent::LexiconWords added;
    if (c.refused) {
      EXPECT_THROW(agent::Lexicon::importFile(lex, user, &added), std::runtime_error);
      EXPECT_TRUE(read(user) == before) << "the dictionary changed";
      continue;
    }
    const agent::LexiconImport r = agent::Lexicon::importFile(lex, user, &added);
    EXPECT_EQ(r.loaded, 1);
    const QByteArray after = read(user);
    EXPECT_TRUE(after.startsWith(before)) << "the dictionary lost words: " << after.size() << " bytes";
    EXPECT_TRUE(after.endsWith("kelmori K EH L M AO R IY\n"));
  }
}

// A pronunciation of absurd length is an error, not a word; a file of bad
// lines is counted in full and the first hundred are named.
TEST(Lexicon, OverlongPronunciationsAndFloodsOfBadLines) {
  QTemporaryDir dir;
  const QString user = agent::Lexicon::userDictionaryPath(dir.path());
  QByteArray phones;
  for (int i = 0; i < 100000; ++i) phones += " AH";
  // Too long a line; then 65 phones, within the line length.
  QByteArray text = "huge" + phones + "\nmany" + QByteArray(" AH").repeated(65) + "\n";
  for (int i = 0; i < 5000; ++i) text += "bad" + QByteArray::number(i) + " QQ\n";
  text += "kelmori K EH L M AO R IY\n";
  const QString lex = dir.filePath(QStringLiteral("in.lex"));
  write(lex, text);
  agent::LexiconWords added;
  const agent::LexiconImport r = agent::Lexicon::importFile(lex, user, &added);
  EXPECT_EQ(r.loaded, 1);
  EXPECT_EQ(r.errors, 5002);
  EXPECT_EQ(r.problems.size(), 100);
  EXPECT_EQ(read(user), "kelmori K EH L M AO R IY\n");
}
