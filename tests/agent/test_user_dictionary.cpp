// The user dictionary file: a damaged "userwords.lex" gives the words it can
// and keeps every other line through a save; words added, changed and
// removed; bad words and pronunciations refused with nothing changed.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <stdexcept>

#include "agent/UserDictionary.h"
#include "platform/ReplaceFile.h"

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

// Words, comments, a line in error, bytes that are no UTF-8 and a word twice.
const QByteArray kDamaged =
    "# my words\n"
    "kelmori K EH L M AO R IY\n"
    "broken QQ XX\n"
    "\xff\xfe garbage \x01\n"
    "zantor Z AE1 N T AO0 R\n"
    "kelmori K EH L M OW R IY\n"
    "lonely\n";

}  // namespace

TEST(UserDictionary, DamagedFileGivesItsWordsAndASaveLosesNoLine) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("userwords.lex"));
  write(path, kDamaged);
  agent::UserDictionary d = agent::UserDictionary::load(path);
  const agent::LexiconWords words = d.words();
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0].first, u"kelmori");
  EXPECT_EQ(words[0].second, u"K EH L M AO R IY");
  EXPECT_EQ(words[1].first, u"zantor");
  EXPECT_EQ(words[1].second, u"Z AE N T AO R");
  const QStringList problems = d.problems();
  ASSERT_EQ(problems.size(), 4) << problems.join(u'\n').toStdString();
  EXPECT_TRUE(problems[0].startsWith(u"line 3: ")) << problems[0].toStdString();
  EXPECT_TRUE(problems[2].contains(u"already on line 2")) << problems[2].toStdString();

  // Saved unchanged: byte for byte the same file.
  d.save(path);
  EXPECT_EQ(read(path), kDamaged);

  // A new word goes to the end; every kept line stays as it was.
  QString why;
  ASSERT_TRUE(d.set(QStringLiteral("quix"), QStringLiteral("k w ih1 k s"), &why)) << why.toStdString();
  d.save(path);
  EXPECT_EQ(read(path), kDamaged + "quix K W IH K S\n");
  const agent::LexiconWords again = agent::UserDictionary::load(path).words();
  ASSERT_EQ(again.size(), 3u);
  EXPECT_EQ(again[2].second, u"K W IH K S");
}

TEST(UserDictionary, ChangingAndRemovingAWordTakesItsRepeatsWithIt) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("userwords.lex"));
  write(path, kDamaged);
  agent::UserDictionary d = agent::UserDictionary::load(path);
  QString why;
  ASSERT_TRUE(d.set(QStringLiteral("kelmori"), QStringLiteral("K EH L M ER IY"), &why));
  EXPECT_EQ(d.phonesOf(QStringLiteral("kelmori")), u"K EH L M ER IY");
  d.save(path);
  // In the first line's place; the repeat that would have come back is gone.
  EXPECT_EQ(read(path),
            "# my words\nkelmori K EH L M ER IY\nbroken QQ XX\n\xff\xfe garbage \x01\nzantor Z AE1 N T AO0 R\nlonely\n");

  ASSERT_TRUE(d.remove(QStringLiteral("zantor")));
  EXPECT_FALSE(d.remove(QStringLiteral("zantor")));
  d.save(path);
  EXPECT_EQ(read(path), "# my words\nkelmori K EH L M ER IY\nbroken QQ XX\n\xff\xfe garbage \x01\nlonely\n");
  EXPECT_EQ(agent::UserDictionary::load(path).phonesOf(QStringLiteral("zantor")), QString());
}

TEST(UserDictionary, BadWordsAndPronunciationsAreRefusedAndChangeNothing) {
  struct {
    const char* word;
    const char* phones;
    const char* says;
  } const cases[] = {
      {"", "K AE T", "Type the word"},
      {"   ", "K AE T", "Type the word"},
      {"two words", "T UW", "more than one word"},
      {"cat", "", "no pronunciation"},
      {"cat", "K QQ T", "nknown phone \"QQ\""},
      {"cat", "K AE T SIL", "nknown phone \"SIL\""},
      {"cat(2)", "K AE T", "character a word cannot have"},
  };
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("userwords.lex"));
  write(path, "dog D AO G\n");
  for (const auto& c : cases) {
    agent::UserDictionary d = agent::UserDictionary::load(path);
    QString why;
    EXPECT_FALSE(d.set(QString::fromUtf8(c.word), QString::fromUtf8(c.phones), &why)) << c.word;
    EXPECT_TRUE(why.contains(QString::fromUtf8(c.says))) << c.word << ": " << why.toStdString();
    EXPECT_EQ(d.text(), "dog D AO G\n") << c.word;
  }
}

TEST(UserDictionary, AFileThatCannotBeReadWholeIsRefusedAndNeverWrittenOver) {
  QTemporaryDir dir;
  // A folder at the name, and a file past the size the dictionary may have.
  EXPECT_THROW(agent::UserDictionary::load(dir.path()), std::runtime_error);
  const QString big = dir.filePath(QStringLiteral("big.lex"));
  {
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(agent::Lexicon::kMaxDictionaryBytes + 1));
  }
  EXPECT_THROW(agent::UserDictionary::load(big), std::runtime_error);
  // A missing file is an empty dictionary, made on the first save.
  const QString fresh = dir.filePath(QStringLiteral("sub/userwords.lex"));
  agent::UserDictionary d = agent::UserDictionary::load(fresh);
  EXPECT_TRUE(d.words().empty());
  QString why;
  ASSERT_TRUE(d.set(QStringLiteral("quix"), QStringLiteral("K W IH K S"), &why));
  d.save(fresh);
  EXPECT_EQ(read(fresh), "quix K W IH K S\n");
  // A save that cannot be made (a folder with files stands at the name)
  // says why and leaves what was there.
  const QString occupied = dir.filePath(QStringLiteral("occupied"));
  QDir(dir.path()).mkdir(QStringLiteral("occupied"));
  write(occupied + QStringLiteral("/keep.txt"), "mine");
  EXPECT_THROW(d.save(occupied), platform::ReplaceFileError);
  EXPECT_EQ(read(occupied + QStringLiteral("/keep.txt")), "mine");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("kelmori-new")).size(), 0);
}

TEST(UserDictionary, ThePublishedWordsReachEveryReader) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("userwords.lex"));
  write(path, "dog D AO G\n");
  EXPECT_EQ(agent::UserDictionaryNotice::words(path)->size(), 1u);
  QString heard;
  QObject::connect(&agent::UserDictionaryNotice::instance(), &agent::UserDictionaryNotice::changed,
                   [&](const QString& p) { heard = p; });
  agent::UserDictionaryNotice::published(path, {{QStringLiteral("quix"), QStringLiteral("K W IH K S")}});
  EXPECT_EQ(heard, path);
  const auto words = agent::UserDictionaryNotice::words(path);
  ASSERT_EQ(words->size(), 1u);
  EXPECT_EQ(words->front().first, u"quix");
}
