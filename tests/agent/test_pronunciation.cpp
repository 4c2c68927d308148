// Pronunciations for words the dictionary lacks: espeak-ng's IPA mapped to
// the model's phones, and the decoder taking them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "agent/Pronunciation.h"
#include "agent/SphinxEngine.h"

using agent::Pronunciation;
using agent::PronunciationCache;
using agent::SphinxEngine;

namespace {

struct IpaCase {
  const char* ipa;
  const char* phones;
};

const IpaCase kIpa[] = {
    {"kˈɛlmoːɹə", "K EH L M AO R AH"},
    {"dˈeɪl", "D EY L"},
    {"zˈæntoːɹ", "Z AE N T AO R"},
    {"hˈɜːɹ", "HH ER"},          // the r is part of ER
    {"tʃˈɜːtʃ", "CH ER CH"},     // affricates are one phone
    {"dʒˈʌdʒ", "JH AH JH"},
    {"ðə θˈɪŋ", "DH AH TH IH NG"},
    {"ɡˈuːɡəl dˈɑːt kˈɑːm", "G UW G AH L D AA T K AA M"},  // several words: one pronunciation
    {"bˈaɪ nˈaʊ bˈɔɪ ɡˈoʊ", "B AY N AW B OY G OW"},
    {"wˈɔːɾɚ", "W AO T ER"},
    {"bˈʌʔn̩", "B AH T N"},        // glottal stop, syllabic mark dropped
    {"jˈɛs ʃˈʊɹ vˈɪʒən", "Y EH S SH UH R V IH ZH AH N"},
    {"", ""},
    {"ˈˌː", ""},
};

TEST(Pronunciation, IpaBecomesModelPhones) {
  for (const IpaCase& c : kIpa) {
    SCOPED_TRACE(c.ipa);
    EXPECT_EQ(Pronunciation::ipaToPhones(QString::fromUtf8(c.ipa)).toStdString(), c.phones);
  }
}

TEST(Pronunciation, EveryMappedPhoneIsAModelPhone) {
  // Every symbol espeak-ng's English voices use.
  const QString all = QString::fromUtf8("aɪ aʊ eɪ oʊ əʊ ɔɪ tʃ dʒ ɜː ɑː ɔː oː iː uː ɪə eə ʊə ɚ ɝ ɜ ɑ ɒ a æ ʌ ə ɐ ɔ o ɛ e "
                                        "ɪ ᵻ i ʊ u y b d ð f ɡ g h k l ɫ m n ŋ p ɹ r ɾ ʔ s ʃ t θ v w ʍ j z ʒ x ç ɬ");
  const QStringList model = SphinxEngine::modelPhones();
  for (const QString& p : Pronunciation::ipaToPhones(all).split(u' '))
    EXPECT_TRUE(model.contains(p)) << p.toStdString();
}

TEST(Pronunciation, EspeakSpeaksWordsTheDictionaryLacks) {
  const QStringList words{QStringLiteral("kelmora"), QStringLiteral("zantor"), QStringLiteral("dail")};
  const QStringList phones = Pronunciation::phonesFor(words);
  ASSERT_EQ(phones.size(), 3);
  EXPECT_TRUE(phones[0].startsWith(QStringLiteral("K EH L M"))) << phones[0].toStdString();
  EXPECT_TRUE(phones[1].startsWith(QStringLiteral("Z AE N T"))) << phones[1].toStdString();
  EXPECT_EQ(phones[2], QStringLiteral("D EY L"));
  EXPECT_EQ(Pronunciation::phonesFor({}), QStringList());
}

TEST(Pronunciation, TheDecoderTakesTheNewWords) {
  QString error;
  auto engine = SphinxEngine::create({}, &error);
  ASSERT_TRUE(engine) << error.toStdString();
  EXPECT_FALSE(engine->hasWord(QStringLiteral("kelmora")));

  // The model's dictionary knows ordinary words, with every pronunciation.
  const auto known = engine->lookupDictionary({QStringLiteral("read"), QStringLiteral("kelmora")});
  QStringList keys;
  for (const auto& [w, p] : known) keys << w;
  EXPECT_TRUE(keys.contains(QStringLiteral("read")));
  EXPECT_TRUE(keys.contains(QStringLiteral("read(2)")));
  EXPECT_FALSE(keys.contains(QStringLiteral("kelmora")));
  // Each word once, its entries in the dictionary's order, also for a word
  // asked for twice and for words with an apostrophe or at the file's ends.
  keys.clear();
  for (const auto& [w, p] : engine->lookupDictionary({QStringLiteral("read"), QStringLiteral("'bout"),
                                                      QStringLiteral("read"), QStringLiteral("zywicki")}))
    keys << w;
  EXPECT_EQ(keys, (QStringList{QStringLiteral("read"), QStringLiteral("read(2)"), QStringLiteral("'bout"),
                               QStringLiteral("zywicki")}));

  const QStringList phones = Pronunciation::phonesFor({QStringLiteral("kelmora")});
  ASSERT_TRUE(engine->addWords({{QStringLiteral("kelmora"), phones[0]}}, &error)) << error.toStdString();
  EXPECT_TRUE(engine->hasWord(QStringLiteral("kelmora")));

  // A phone the model lacks is refused with the reason, and nothing is added.
  EXPECT_FALSE(engine->addWords({{QStringLiteral("zork"), QStringLiteral("Z QQ K")}}, &error));
  EXPECT_TRUE(error.contains(QStringLiteral("QQ")));
  EXPECT_FALSE(engine->hasWord(QStringLiteral("zork")));
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
}

const QStringList kNames{QStringLiteral("kelmora"), QStringLiteral("zantor"), QStringLiteral("cmd01258"),
                         QStringLiteral("dail")};

TEST(PronunciationCache, ASecondRunWithTheSameWordsAsksEspeakForNone) {
  QTemporaryDir dir;
  const QString path = dir.filePath("sub/pronunciations.tsv");  // the folder is made
  const QStringList fresh = Pronunciation::phonesFor(kNames);
  {
    PronunciationCache cache(path);
    EXPECT_EQ(cache.phonesFor(kNames), fresh);
    EXPECT_EQ(cache.computedLastTime(), kNames.size());
    EXPECT_EQ(cache.phonesFor(kNames), fresh);
    EXPECT_EQ(cache.computedLastTime(), 0);
  }
  ASSERT_TRUE(QFile::exists(path));
  PronunciationCache next(path);
  EXPECT_EQ(next.phonesFor(kNames), fresh);
  EXPECT_EQ(next.computedLastTime(), 0);
  // Only the new word is asked for.
  EXPECT_EQ(next.phonesFor({QStringLiteral("kelmora"), QStringLiteral("zorblat")}).size(), 2);
  EXPECT_EQ(next.computedLastTime(), 1);
}

TEST(PronunciationCache, ADamagedFileIsReadAroundAndWrittenAnewWhole) {
  QTemporaryDir dir;
  const QString path = dir.filePath("pronunciations.tsv");
  PronunciationCache first(path);
  const QStringList fresh = first.phonesFor(kNames);
  const QByteArray good = readFile(path);
  const QList<QByteArray> lines = good.split('\n');
  ASSERT_GE(lines.size(), 4);
  const QByteArray version = lines[0].split('\t').value(1);
  ASSERT_FALSE(version.isEmpty());
  // Kept lines with damage around them: binary junk, a line cut short, a
  // line of another espeak-ng version (its word is asked for again), a
  // missing final newline.
  QByteArray damaged("\x00\xff\xfe junk\n\t\t\n");
  damaged += "zantor\t" + version + "\n";            // cut short
  damaged += "dail\t0.0-other\tdˈeɪl\n";            // another version
  damaged += "cmd01258\t" + version + "\tz\tz\n";   // too many fields
  for (const QByteArray& l : lines)
    if (l.startsWith("kelmora\t")) damaged += l;     // no newline at the end
  writeFile(path, damaged);
  PronunciationCache second(path);
  EXPECT_EQ(second.phonesFor(kNames), fresh);
  EXPECT_EQ(second.computedLastTime(), 3);  // all but kelmora
  // Written again whole: every line well-formed, of this version.
  const QList<QByteArray> now = readFile(path).split('\n');
  int kept = 0;
  for (const QByteArray& l : now) {
    if (l.isEmpty()) continue;
    const QList<QByteArray> f = l.split('\t');
    EXPECT_EQ(f.size(), 3) << l.toStdString();
    EXPECT_EQ(f.value(1), version) << l.toStdString();
    ++kept;
  }
  EXPECT_EQ(kept, kNames.size());
}

TEST(PronunciationCache, AFileThatCannotBeWrittenStillGivesPronunciations) {
  QTemporaryDir dir;
  // A folder where the file should be.
  const QString path = dir.filePath("pronunciations.tsv");
  ASSERT_TRUE(QDir().mkpath(path));
  PronunciationCache cache(path);
  EXPECT_EQ(cache.phonesFor(kNames), Pronunciation::phonesFor(kNames));
  PronunciationCache none{QString()};
  EXPECT_EQ(none.phonesFor(kNames), Pronunciation::phonesFor(kNames));
  EXPECT_EQ(none.phonesFor(kNames).size(), kNames.size());
}

TEST(Pronunciation, AMissingModelIsReported) {
  agent::SphinxSettings s;
  s.modelFolder = QStringLiteral("/nonexistent/model");
  QString error;
  EXPECT_FALSE(SphinxEngine::create(s, &error));
  EXPECT_TRUE(error.contains(QStringLiteral("/nonexistent/model")));
}

}  // namespace
