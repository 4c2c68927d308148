// The dictation recogniser with the real pocketsphinx model: sentences
// spoken by espeak-ng into $KELMORI_AUDIO_IN come back as text; start and
// stop in any order; a word from the user dictionary is recognised; it hears
// the command recogniser's open input, and what it took down is not heard
// again as a command; and how the words are written.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "TestHelpers.h"
#include "agent/AudioTap.h"
#include "agent/DictationRecognizer.h"
#include "agent/Pronunciation.h"
#include "agent/Recognizer.h"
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
    if (const QString why = testing_support::missingTool({"espeak-ng", "sox"}); !why.isEmpty())
      GTEST_SKIP() << why.toStdString();
    if (!QFile::exists(agent::SphinxEngine::defaultModelFolder() + QStringLiteral("/en-us.lm.bin")))
      GTEST_SKIP() << "no language model";
    ASSERT_TRUE(QDir().mkpath(feed_) && QDir().mkpath(stage_));
  }

  // Speaks `text` into the feed folder (whole, under a .wav name).
  void say(const QString& text) {
    const QString name = QStringLiteral("u%1.wav").arg(++count_, 4, 10, QLatin1Char('0'));
    ASSERT_TRUE(speech_support::makeSpeechWav(text, stage_ + u'/' + name)) << "espeak-ng or sox failed";
    ASSERT_TRUE(QFile::rename(stage_ + u'/' + name, feed_ + u'/' + name));
  }

  // Says `text` until the recogniser has written every word of `want` (at
  // most three times: synthetic speech and a small model miss now and then).
  // Returns everything it wrote.
  QString dictate(agent::DictationRecognizer& r, const QString& text, const QStringList& want) {
    QStringList heard;
    const auto c = QObject::connect(&r, &agent::DictationRecognizer::recognized, &r,
                                    [&](const QString& t) { heard << t; });
    auto complete = [&] {
      const QStringList words = heard.join(u' ').split(u' ');
      return std::all_of(want.begin(), want.end(), [&](const QString& w) { return words.contains(w); });
    };
    for (int i = 0; i < 3 && !complete(); ++i) {
      say(text);
      pumpUntil(complete, 45000);
    }
    QObject::disconnect(c);
    return heard.join(u'|');
  }

  QTemporaryDir dir_;
  const QString feed_ = dir_.filePath(QStringLiteral("feed"));
  const QString stage_ = dir_.filePath(QStringLiteral("stage"));
  EnvGuard feedEnv_{"KELMORI_AUDIO_IN", feed_};
  int count_ = 0;
};

TEST_F(DictationRecognizerTest, SpokenSentencesComeBackAsText) {
  auto r = agent::DictationRecognizer::createReal();
  r->stop();  // before any start: nothing
  ASSERT_TRUE(r->start()) << r->errorText().toStdString();
  const struct {
    const char* said;
    QStringList written;  // words that must be among the text
  } cases[] = {
      {"please open the control panel", {"open", "control", "panel"}},
      {"i would like a cup of coffee", {"I", "like", "cup", "coffee"}},
  };
  for (const auto& c : cases) {
    const QString heard = dictate(*r, QString::fromUtf8(c.said), c.written);
    for (const QString& w : c.written)
      EXPECT_TRUE(heard.split(QRegularExpression(QStringLiteral("[ |]"))).contains(w))
          << c.said << ": \"" << w.toStdString() << "\" missing from " << heard.toStdString();
  }
  r->stop();
  EXPECT_FALSE(r->running());
  r->stop();
  // Started again (twice): it runs on, and a stopped one reports nothing.
  EXPECT_TRUE(r->start());
  EXPECT_TRUE(r->start());
  EXPECT_TRUE(r->running());
  r->stop();
  bool late = false;
  QObject::connect(r.get(), &agent::DictationRecognizer::recognized, [&] { late = true; });
  say(QStringLiteral("nobody hears this"));
  pumpUntil([] { return false; }, 3000);
  EXPECT_FALSE(late);
}

TEST_F(DictationRecognizerTest, AWordOfTheUserDictionaryIsRecognised) {
  const QString word = QStringLiteral("zorblatic");
  const QString phones = agent::Pronunciation::phonesFor({word}).value(0);
  ASSERT_FALSE(phones.isEmpty());
  const QString user = dir_.filePath(QStringLiteral("userwords.lex"));
  testing_support::writeAll(user, (word + u' ' + phones + u'\n').toUtf8());
  agent::DictationOptions o;
  o.userDictionary = user;
  auto r = agent::DictationRecognizer::createReal(o);
  ASSERT_TRUE(r->start()) << r->errorText().toStdString();
  const QString heard = dictate(*r, QStringLiteral("the zorblatic is ready"), {word});
  EXPECT_TRUE(heard.contains(word)) << phones.toStdString() << ": " << heard.toStdString();
}

// The command recogniser keeps the input open; dictation hears that input
// (one microphone, one feed) from its start on. Sound dictation took down
// is not decoded as commands when command listening comes back: the first
// command after dictation is the one said after it.
TEST_F(DictationRecognizerTest, HearsTheCommandInputAndWhatItTookIsNoCommand) {
  agent::RecognizerOptions ro;
  ro.sessionTimeoutMs = 60000;
  auto commands = agent::Recognizer::createReal(ro);
  ASSERT_TRUE(commands->setCommands({{"calendar", "open the calendar"}, {"window", "close the window"}}))
      << commands->errorText().toStdString();
  ASSERT_TRUE(commands->startListening()) << commands->errorText().toStdString();
  commands->stopListening();
  EXPECT_TRUE(agent::AudioTap::live());

  auto dictation = agent::DictationRecognizer::createReal();
  ASSERT_TRUE(dictation->start()) << dictation->errorText().toStdString();
  const QString heard = dictate(*dictation, QStringLiteral("open the calendar"), {"calendar"});
  ASSERT_TRUE(heard.contains(QStringLiteral("calendar"))) << heard.toStdString();
  dictation->stop();

  QStringList raised;
  int decisions = 0;
  QObject::connect(commands.get(), &agent::Recognizer::recognized, [&](const QString& name, const QString&, int) {
    raised << name;
    ++decisions;
  });
  QObject::connect(commands.get(), &agent::Recognizer::notRecognized, [&] { ++decisions; });
  for (int i = 0; i < 3 && !raised.contains(QStringLiteral("window")); ++i) {
    const int before = decisions;
    ASSERT_TRUE(commands->startListening());
    say(QStringLiteral("close the window"));
    pumpUntil([&] { return decisions > before; }, 45000);
    commands->stopListening();
  }
  ASSERT_FALSE(raised.isEmpty());
  EXPECT_EQ(raised.first().toStdString(), "window") << raised.join(u' ').toStdString();
  EXPECT_FALSE(raised.contains(QStringLiteral("calendar"))) << raised.join(u' ').toStdString();
}

TEST_F(DictationRecognizerTest, NoModelIsAClearError) {
  agent::DictationOptions o;
  o.modelFolder = dir_.filePath(QStringLiteral("nothing"));
  auto r = agent::DictationRecognizer::createReal(o);
  EXPECT_FALSE(r->start());
  EXPECT_FALSE(r->errorText().isEmpty());
  EXPECT_FALSE(r->running());
}
