// The user dictionary reaches the real command recogniser at once: a word of
// a command said the way the user says it (not as espeak-ng guesses from its
// spelling) is heard as soon as the user saved it, and no longer once it is
// taken out again. espeak-ng speaks the commands into WAV files fed through
// $KELMORI_AUDIO_IN.
#include <gtest/gtest.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "agent/Recognizer.h"
#include "agent/UserDictionary.h"
#include "support/speech_corpus.h"

using namespace agent;

namespace {

// The command the next decision named ("" when nothing matched).
QString nextCommand(Recognizer& r) {
  QString command;
  QEventLoop loop;
  QObject ctx;
  QObject::connect(&r, &Recognizer::recognized, &ctx, [&](const QString& n, const QString&, int) { command = n; });
  QObject::connect(&r, &Recognizer::listeningEnded, &ctx, [&] { loop.quit(); });
  QTimer::singleShot(90000, &loop, &QEventLoop::quit);
  loop.exec();
  return command;
}

class UserWordsE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    feed_ = dir_.filePath(QStringLiteral("feed"));
    QDir().mkpath(feed_);
    qputenv("KELMORI_AUDIO_IN", feed_.toLocal8Bit());
    words_ = dir_.filePath(QStringLiteral("userwords.lex"));
  }
  void TearDown() override { qunsetenv("KELMORI_AUDIO_IN"); }

  void say(const QString& text) {
    ASSERT_TRUE(speech_support::sayIntoFeed(feed_, &count_, text)) << "espeak-ng or sox failed";
  }

  // What the dictionary editor does: the change saved, then published.
  void change(const std::function<void(UserDictionary&)>& edit) {
    UserDictionary d = UserDictionary::load(words_);
    edit(d);
    d.save(words_);
    UserDictionaryNotice::published(words_, d.words());
  }

  QTemporaryDir dir_;
  QString feed_, words_;
  int count_ = 0;
};

TEST_F(UserWordsE2E, AnAddedWordIsHeardInACommandAtOnceAndARemovedOneNoLonger) {
  RecognizerOptions o;
  o.audioPace = 4.0;
  o.sessionTimeoutMs = 30000;
  o.pronunciationCache = QString();
  o.userDictionary = words_;
  auto r = Recognizer::createReal(o);
  QSignalSpy ready(r.get(), &Recognizer::grammarReady);
  // "xq" as espeak-ng reads it: "ex queue"; the user says "banana".
  ASSERT_TRUE(r->setCommands({{"fruit", "open xq"}, {"mail", "open mail"}, {"time", "what time is it"}}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() == 1; }, 120000));

  say(QStringLiteral("open banana"));
  ASSERT_TRUE(r->startListening());
  EXPECT_NE(nextCommand(*r), u"fruit") << "heard before the word was in the dictionary";

  change([](UserDictionary& d) {
    QString why;
    ASSERT_TRUE(d.set(QStringLiteral("xq"), QStringLiteral("B AH N AE N AH"), &why)) << why.toStdString();
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() == 2; }, 120000));
  EXPECT_TRUE(ready.last()[0].toBool()) << r->errorText().toStdString();
  for (int i = 0; i < 2; ++i) {
    say(QStringLiteral("open banana"));
    ASSERT_TRUE(r->startListening());
    EXPECT_EQ(nextCommand(*r), u"fruit") << "try " << i;
  }
  // The other commands are still heard.
  say(QStringLiteral("what time is it"));
  ASSERT_TRUE(r->startListening());
  EXPECT_EQ(nextCommand(*r), u"time");

  change([](UserDictionary& d) { ASSERT_TRUE(d.remove(QStringLiteral("xq"))); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() == 3; }, 120000));
  for (int i = 0; i < 2; ++i) {
    say(QStringLiteral("open banana"));
    ASSERT_TRUE(r->startListening());
    EXPECT_NE(nextCommand(*r), u"fruit") << "still heard after the word was removed, try " << i;
  }
}

}  // namespace
