// The dictation recogniser with the real pocketsphinx model: sentences
// spoken by espeak-ng into $KELMORI_AUDIO_IN come back as text; start and
// stop in any order; a word from the user dictionary is recognised; it hears
// the command recogniser's open input, and what it took down is not heard
// again as a command; it types nothing of the characters' own voice; and
// how the words are written.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

#include "TestHelpers.h"
#include "agent/AudioTap.h"
#include "agent/DictationRecognizer.h"
#include "agent/OwnVoice.h"
#include "agent/Pronunciation.h"
#include "agent/UserDictionary.h"
#include "agent/Recognizer.h"
#include "agent/SphinxEngine.h"
#include "agent/SoundOutput.h"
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
    ASSERT_TRUE(QDir().mkpath(feed_));
  }

  // Speaks `text` into the feed folder (whole, under a .wav name).
  void say(const QString& text) {
    ASSERT_TRUE(speech_support::sayIntoFeed(feed_, &count_, text)) << "espeak-ng or sox failed";
  }

  // Says `text` until `complete` holds for what the recogniser has written
  // (at most three times: synthetic speech and a small model miss now and
  // then). Returns everything it wrote.
  QString dictateUntil(agent::DictationRecognizer& r, const QString& text,
                       const std::function<bool(const QStringList& written)>& complete) {
    QStringList heard;
    const auto c = QObject::connect(&r, &agent::DictationRecognizer::recognized, &r,
                                    [&](const QString& t) { heard << t; });
    for (int i = 0; i < 3 && !complete(heard); ++i) {
      say(text);
      // Until the sentence is written (or a wrong one is: then it is said
      // again at once, not after the whole wait).
      const qsizetype before = heard.size();
      pumpUntil([&] { return complete(heard) || heard.size() > before; }, 45000);
      pumpUntil([&] { return complete(heard); }, 1500);
    }
    QObject::disconnect(c);
    return heard.join(u'|');
  }

  // Says `text` until the recogniser has written every word of `want`.
  QString dictate(agent::DictationRecognizer& r, const QString& text, const QStringList& want) {
    return dictateUntil(r, text, [&](const QStringList& heard) {
      const QStringList words = heard.join(u' ').split(u' ');
      return std::all_of(want.begin(), want.end(), [&](const QString& w) { return words.contains(w); });
    });
  }

  QTemporaryDir dir_;
  const QString feed_ = dir_.filePath(QStringLiteral("feed"));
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

// The dictionary editor's changes reach a running dictation at once: a word
// added is written, and once taken out again it no longer is.
TEST_F(DictationRecognizerTest, AWordAddedAndRemovedWhileDictatingIsHeardThenNoLonger) {
  const QString word = QStringLiteral("zorblatic");
  const QString phones = agent::Pronunciation::phonesFor({word}).value(0);
  ASSERT_FALSE(phones.isEmpty());
  const QString user = dir_.filePath(QStringLiteral("userwords.lex"));
  testing_support::writeAll(user, "# mine\n");
  agent::DictationOptions o;
  o.userDictionary = user;
  auto r = agent::DictationRecognizer::createReal(o);
  ASSERT_TRUE(r->start()) << r->errorText().toStdString();
  agent::UserDictionary d = agent::UserDictionary::load(user);
  QString why;
  ASSERT_TRUE(d.set(word, phones, &why)) << why.toStdString();
  d.save(user);
  agent::UserDictionaryNotice::published(user, d.words());
  const QString heard = dictate(*r, QStringLiteral("the zorblatic is ready"), {word});
  EXPECT_TRUE(heard.contains(word)) << heard.toStdString();

  ASSERT_TRUE(d.remove(word));
  d.save(user);
  agent::UserDictionaryNotice::published(user, d.words());
  // Without the word the model writes what it can ("the kids really", on
  // some machines "is ready"): whatever it writes, the word is not in it.
  for (int i = 0; i < 2; ++i) {
    const QString later = dictateUntil(*r, QStringLiteral("the zorblatic is ready"),
                                       [](const QStringList& heard) { return !heard.isEmpty(); });
    EXPECT_FALSE(later.isEmpty()) << "nothing written for the sentence";
    EXPECT_FALSE(later.contains(word)) << later.toStdString();
  }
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

// The model loads after start() returned, on the recogniser's thread, not
// the caller's (the window's): a language model that is there but cannot be
// read is no reason for start() to fail; the session then ends with
// failed() naming the model, and a later start tries again.
TEST_F(DictationRecognizerTest, AModelThatCannotLoadEndsTheSessionAfterStartReturned) {
  const QString folder = dir_.filePath(QStringLiteral("model"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString shipped = agent::SphinxEngine::defaultModelFolder();
  ASSERT_TRUE(QFile::link(shipped + QStringLiteral("/en-us"), folder + QStringLiteral("/en-us")));
  ASSERT_TRUE(QFile::link(shipped + QStringLiteral("/cmudict-en-us.dict"), folder + QStringLiteral("/cmudict-en-us.dict")));
  {
    QFile lm(folder + QStringLiteral("/en-us.lm.bin"));
    ASSERT_TRUE(lm.open(QIODevice::WriteOnly));
    lm.write("not a language model\n");
  }
  agent::DictationOptions o;
  o.modelFolder = folder;
  auto r = agent::DictationRecognizer::createReal(o);
  QStringList failures;
  QObject::connect(r.get(), &agent::DictationRecognizer::failed, r.get(), [&](const QString& why) { failures << why; });
  for (int attempt = 1; attempt <= 2; ++attempt) {
    ASSERT_TRUE(r->start()) << r->errorText().toStdString();
    pumpUntil([&] { return failures.size() >= attempt; }, 60000);
    ASSERT_EQ(failures.size(), attempt);
    EXPECT_TRUE(failures.last().contains(folder)) << failures.last().toStdString();
    EXPECT_FALSE(r->running());
    EXPECT_EQ(r->errorText(), failures.last());
  }
}

// With speakers, the microphone hears the character speak. The test reads
// the "microphone" itself, as the command recogniser's reader does: it
// publishes low room noise and spoken sentences through the shared input,
// some of them while a character's voice plays. What the character says is
// never typed; what the user says before or after it is, and a sentence
// the user had begun when the voice started is not glued to the voice.
class DictationOwnVoiceTest : public DictationRecognizerTest {
 protected:
  void SetUp() override {
    DictationRecognizerTest::SetUp();
    if (IsSkipped()) return;
    agent::AudioTap::opened();
    opened_ = true;
  }
  void TearDown() override {
    if (opened_) agent::AudioTap::closed();
  }

  // 16 kHz samples of `text` said by espeak-ng's `voice`, without the
  // silence after the last word.
  std::vector<int16_t> speech(const QString& text, const QString& voice) {
    const QString path = dir_.filePath(QStringLiteral("s%1.wav").arg(++count_));
    if (!speech_support::makeSpeechWav(text, path, voice)) return {};
    auto pcm = agent::readWavFile(path);
    if (!pcm || pcm->sampleRate != 16000) return {};
    std::vector<int16_t>& s = pcm->samples;
    while (!s.empty() && std::abs(s.back()) < 64) s.pop_back();
    return s;
  }

  // Publishes `samples`, then `noiseMs` of room noise (about 55 dB under
  // full scale), in 10 ms blocks as the reader does.
  void publish(std::vector<int16_t> samples, int noiseMs = 0) {
    for (int i = 0; i < noiseMs * 16; ++i) {
      noise_ = noise_ * 1664525u + 1013904223u;
      samples.push_back(int16_t(int(noise_ >> 24) % 121 - 60));
    }
    for (size_t at = 0; at < samples.size(); at += 160) {
      std::vector<int16_t> block(160, 0);
      std::copy_n(samples.begin() + long(at), std::min<size_t>(160, samples.size() - at), block.begin());
      agent::AudioTap::publish(block.data(), 160);
    }
  }

  // Publishes `samples` while a character's voice plays, and waits until
  // the voice's tail is over.
  void publishAsOwnVoice(const std::vector<int16_t>& samples) {
    {
      agent::OwnVoice::Playing playing;
      publish(samples, 200);
    }
    ASSERT_TRUE(pumpUntil([] { return !agent::OwnVoice::heard(); }, 10000));
  }

  bool opened_ = false;
  uint32_t noise_ = 12345;
};

TEST_F(DictationOwnVoiceTest, TheCharactersVoiceIsNeverTyped) {
  // The character's sentence is one the recogniser hears well when it is
  // not dropped.
  const std::vector<int16_t> voice = speech(QStringLiteral("please open the control panel"), QStringLiteral("en-us"));
  const std::vector<int16_t> user = speech(QStringLiteral("i would like a cup of coffee"), QStringLiteral("en-us"));
  ASSERT_FALSE(voice.empty() || user.empty()) << "espeak-ng or sox failed";
  const QStringList voiceWords = {"open", "control", "panel"};
  const QStringList userWords = {"like", "cup", "coffee"};

  auto r = agent::DictationRecognizer::createReal();
  ASSERT_TRUE(r->start()) << r->errorText().toStdString();
  QStringList heard;
  QObject::connect(r.get(), &agent::DictationRecognizer::recognized, [&](const QString& t) { heard << t; });
  auto words = [&] { return heard.join(u' ').split(u' '); };
  auto allUserWords = [&] {
    const QStringList w = words();
    return std::all_of(userWords.begin(), userWords.end(), [&](const QString& u) { return w.contains(u); });
  };

  const struct {
    const char* what;
    bool userFirst;  // the user begins a sentence; the voice starts before its pause
  } cases[] = {
      // The user speaks after the character: its sentence comes out alone.
      {"the voice, then the user", false},
      // The user's sentence ends where the voice began, and is typed.
      {"the user, cut by the voice", true},
  };
  for (const auto& c : cases) {
    heard.clear();
    // Said again if the recogniser missed a word of the user's sentence
    // (synthetic speech, a small model); the voice is never typed.
    for (int i = 0; i < 3 && !allUserWords(); ++i) {
      publish({}, 500);
      if (c.userFirst) {
        publish(user);
        publishAsOwnVoice(voice);
        publish({}, 1500);
      } else {
        publishAsOwnVoice(voice);
        publish({}, 500);
        publish(user, 1500);
      }
      pumpUntil(allUserWords, 45000);
    }
    std::fprintf(stderr, "%s: heard \"%s\"\n", c.what, qPrintable(heard.join(u'|')));
    const QStringList w = words();
    for (const QString& u : userWords)
      EXPECT_TRUE(w.contains(u)) << c.what << ": \"" << u.toStdString() << "\" missing from "
                                 << heard.join(u'|').toStdString();
    for (const QString& v : voiceWords)
      EXPECT_FALSE(w.contains(v)) << c.what << ": the voice's \"" << v.toStdString() << "\" typed in "
                                  << heard.join(u'|').toStdString();
  }
}
