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
