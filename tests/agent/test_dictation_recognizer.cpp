// The dictation recogniser with the real pocketsphinx model: phrases spoken
// by espeak-ng into $KELMORI_AUDIO_IN come back as text; start and stop in
// any order; a word from the user dictionary is recognised; and how the
// words are written.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "TestHelpers.h"
#include "agent/DictationRecognizer.h"
#include "agent/Pronunciation.h"
#include "agent/SphinxEngine.h"
#include "support/speech_corpus.h"

using testing_support::EnvGuard;
using testing_support::pumpUntil;

TEST(DictationText, WordsAreWrittenAsADictationSystemWritesThem) {
  struct {
    QStringList words;
    const char* text;
  } const cases[] = {
      {{"i", "think", "i'm", "right"}, "I think I'm right"},
      {{"search", "internet", "for", "cats"}, "search Internet for cats"},
      {{"it's", "fine"}, "it's fine"},
      {{}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(agent::DictationRecognizer::displayText(c.words).toStdString(), c.text);
}

class DictationRecognizerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"espeak-ng", "sox"})
      if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) GTEST_SKIP() << tool << " is missing";
    if (!QFile::exists(agent::SphinxEngine::defaultModelFolder() + QStringLiteral("/en-us.lm.bin")))
      GTEST_SKIP() << "no language model";
  }
  // Everything recognised from the feed until `want` appears or time is up.
  QStringList listen(agent::DictationRecognizer& r, const QString& want) {
    QStringList heard;
    QObject::connect(&r, &agent::DictationRecognizer::recognized, &r, [&](const QString& t) { heard << t; });
    EXPECT_TRUE(r.start()) << r.errorText().toStdString();
    pumpUntil([&] { return heard.join(u' ').contains(want); }, 60000);
    r.stop();
    return heard;
  }
  QTemporaryDir dir;
};

TEST_F(DictationRecognizerTest, ASpokenWordComesBackAsText) {
  const QString wav = dir.filePath(QStringLiteral("control.wav"));
  ASSERT_TRUE(speech_support::makeSpeechWav(QStringLiteral("control"), wav));
  EnvGuard feed("KELMORI_AUDIO_IN", wav);
  agent::DictationOptions o;
  o.audioPace = 2.0;
  auto r = agent::DictationRecognizer::createReal(o);
  r->stop();  // before any start: nothing
  const QStringList heard = listen(*r, QStringLiteral("control"));
  EXPECT_TRUE(heard.join(u' ').contains(QStringLiteral("control"))) << heard.join(u'|').toStdString();
  EXPECT_FALSE(r->running());
  r->stop();
  // Started again (twice): it runs on, and a stopped one reports nothing.
  EXPECT_TRUE(r->start());
  EXPECT_TRUE(r->start());
  EXPECT_TRUE(r->running());
  r->stop();
  bool late = false;
  QObject::connect(r.get(), &agent::DictationRecognizer::recognized, [&] { late = true; });
  pumpUntil([] { return false; }, 500);
  EXPECT_FALSE(late);
}

TEST_F(DictationRecognizerTest, AWordOfTheUserDictionaryIsRecognised) {
  const QString word = QStringLiteral("zorblatic");
  const QString phones = agent::Pronunciation::phonesFor({word}).value(0);
  ASSERT_FALSE(phones.isEmpty());
  const QString user = dir.filePath(QStringLiteral("userwords.lex"));
  testing_support::writeAll(user, (word + u' ' + phones + u'\n').toUtf8());
  const QString wav = dir.filePath(QStringLiteral("word.wav"));
  ASSERT_TRUE(speech_support::makeSpeechWav(word, wav));
  EnvGuard feed("KELMORI_AUDIO_IN", wav);
  agent::DictationOptions o;
  o.audioPace = 2.0;
  o.userDictionary = user;
  auto r = agent::DictationRecognizer::createReal(o);
  const QStringList heard = listen(*r, word);
  EXPECT_TRUE(heard.join(u' ').contains(word)) << phones.toStdString() << ": " << heard.join(u'|').toStdString();
}

TEST_F(DictationRecognizerTest, NoModelIsAClearError) {
  agent::DictationOptions o;
  o.modelFolder = dir.filePath(QStringLiteral("nothing"));
  auto r = agent::DictationRecognizer::createReal(o);
  EXPECT_FALSE(r->start());
  EXPECT_FALSE(r->errorText().isEmpty());
  EXPECT_FALSE(r->running());
}
