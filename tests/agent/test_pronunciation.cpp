// Pronunciations for words the dictionary lacks: espeak-ng's IPA mapped to
// the model's phones, and the decoder taking them.
#include <gtest/gtest.h>

#include "agent/Pronunciation.h"
#include "agent/SphinxEngine.h"

using agent::Pronunciation;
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

  const QStringList phones = Pronunciation::phonesFor({QStringLiteral("kelmora")});
  ASSERT_TRUE(engine->addWords({{QStringLiteral("kelmora"), phones[0]}}, &error)) << error.toStdString();
  EXPECT_TRUE(engine->hasWord(QStringLiteral("kelmora")));

  // A phone the model lacks is refused with the reason, and nothing is added.
  EXPECT_FALSE(engine->addWords({{QStringLiteral("zork"), QStringLiteral("Z QQ K")}}, &error));
  EXPECT_TRUE(error.contains(QStringLiteral("QQ")));
  EXPECT_FALSE(engine->hasWord(QStringLiteral("zork")));
}

TEST(Pronunciation, AMissingModelIsReported) {
  agent::SphinxSettings s;
  s.modelFolder = QStringLiteral("/nonexistent/model");
  QString error;
  EXPECT_FALSE(SphinxEngine::create(s, &error));
  EXPECT_TRUE(error.contains(QStringLiteral("/nonexistent/model")));
}

}  // namespace
