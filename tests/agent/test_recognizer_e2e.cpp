// The real recogniser end to end: espeak-ng speaks each phrase into a WAV
// file, the recogniser with every command registered hears it through
// $KELMORI_AUDIO_IN, and names the right command; sentences outside the
// grammar raise no command. Through the real host: what is heard when
// listening comes back after it was switched off.
#include <gtest/gtest.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>
#include <QProcess>
#include <QTimer>
#include <cstdio>

#include "agent/AudioWav.h"
#include "agent/RealHost.h"
#include "agent/Recognizer.h"
#include "support/speech_corpus.h"

using namespace agent;

namespace {

struct Decision {
  bool decided = false;
  QString command;  // "" when nothing matched
  QString heard;
  int confidence = 0;
  bool ended = false;  // listeningEnded seen
};

Decision waitDecision(Recognizer& r, int timeoutMs = 60000) {
  Decision d;
  QEventLoop loop;
  QObject ctx;
  QObject::connect(&r, &Recognizer::recognized, &ctx, [&](const QString& n, const QString& t, int c) {
    d.decided = true;
    d.command = n;
    d.heard = t;
    d.confidence = c;
  });
  QObject::connect(&r, &Recognizer::notRecognized, &ctx, [&](const QString& t) {
    d.decided = true;
    d.heard = t;
  });
  QObject::connect(&r, &Recognizer::listeningEnded, &ctx, [&] {
    d.ended = true;
    loop.quit();
  });
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  loop.exec();
  return d;
}

class RecognizerE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    feed_ = dir_.filePath(QStringLiteral("feed"));
    stage_ = dir_.filePath(QStringLiteral("stage"));
    QDir().mkpath(feed_);
    QDir().mkpath(stage_);
    qputenv("KELMORI_AUDIO_IN", feed_.toLocal8Bit());
  }
  void TearDown() override {
    qunsetenv("KELMORI_AUDIO_IN");
    qunsetenv("KELMORI_AUDIO_NOISE_DB");
  }

  std::unique_ptr<Recognizer> make(double pace = 4.0) {
    RecognizerOptions o;
    o.audioPace = pace;
    o.sessionTimeoutMs = 30000;
    return Recognizer::createReal(o);
  }

  // Speaks `text` into the feed folder (whole, under a .wav name).
  void say(const QString& text) {
    ASSERT_TRUE(speech_support::sayIntoFeed(feed_, &count_, text)) << "espeak-ng or sox failed";
  }

  QTemporaryDir dir_;
  QString feed_, stage_;
  int count_ = 0;
};

struct Case {
  QString name, phrase, spoken;
};

// Commands as the program registers them (with their quirks) and from the
// corpus of verb-object commands: optional words, alternatives, "..." and
// phrases made only of optional parts.
std::vector<Case> cases() {
  std::vector<Case> out{
      {"help", "[kelmora] help", "kelmora help"},
      {"exit", "[Quit Kelmora ] [end Kelmora] [Shut down Kelmora]", "end kelmora"},
      {"upd", "Check for update...", "check for update please"},
      {"CLJohn", "(call|dail|phone) John Smith", "dail john smith"},
      {"fshutdown", "[shutdown with force] [force shutdown][force windows shutdown]", "force windows shutdown"},
      // "..." inside a phrase: the words said there pass as a run of phones.
      {"reboot", "[reboot] [reboot computer...] [reset computer...] [reboot windows]", "reset computer"},
      {"remind", "remind me ... tomorrow", "remind me to call my mother tomorrow"},
  };
  for (const auto& c : speech_support::commandCorpus(25)) out.push_back({c.name, c.phrase, c.spoken});
  return out;
}

std::vector<GrammarCommand> grammarOf(const std::vector<Case>& cs) {
  std::vector<GrammarCommand> g;
  for (const Case& c : cs) g.push_back({c.name, c.phrase});
  return g;
}

// Many commands of words the dictionary knows: a grammar that takes a
// while to build.
std::vector<GrammarCommand> manyCommands(int count) {
  std::vector<GrammarCommand> out;
  const QStringList phrases = speech_support::manyPhrases(count);
  for (int i = 0; i < count; ++i) out.push_back({QStringLiteral("many%1").arg(i), phrases[i]});
  return out;
}

// setCommands() returns before the grammar is built; a session opened
// meanwhile keeps what is said for it.
TEST_F(RecognizerE2E, TheGrammarIsBuiltWhileTheCallerGoesOn) {
  auto r = make();
  QSignalSpy ready(r.get(), &Recognizer::grammarReady);
  auto commands = manyCommands(3000);
  commands.push_back({"time", "what time is it"});
  ASSERT_TRUE(r->setCommands(commands)) << r->errorText().toStdString();
  EXPECT_TRUE(r->grammarPending());
  say(QStringLiteral("what time is it"));
  ASSERT_TRUE(r->startListening());
  EXPECT_EQ(waitDecision(*r).command, QStringLiteral("time"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() == 1; }, 60000));
  EXPECT_TRUE(ready[0][0].toBool());
  EXPECT_FALSE(r->grammarPending());
}

// The commands change while a session is open: the grammar before keeps
// listening while the new one is built, and an utterance that ends
// meanwhile is decided by the new one.
TEST_F(RecognizerE2E, AnUtteranceEndingWhileANewGrammarIsBuiltIsDecidedByIt) {
  auto r = make();
  QSignalSpy ready(r.get(), &Recognizer::grammarReady);
  ASSERT_TRUE(r->setCommands({{"time", "what time is it"}, {"date", "what date is it"}}));
  ASSERT_TRUE(ready.wait(60000));
  ASSERT_TRUE(r->startListening());
  auto commands = manyCommands(3000);
  commands.push_back({"clock", "what time is it"});
  commands.push_back({"date", "what date is it"});
  say(QStringLiteral("what time is it"));
  ASSERT_TRUE(r->setCommands(commands));
  EXPECT_EQ(waitDecision(*r).command, QStringLiteral("clock"));
}

TEST_F(RecognizerE2E, NamesTheCommandThatWasSaid) {
  auto r = make();
  ASSERT_TRUE(r->hasAudioInput()) << r->errorText().toStdString();
  const auto all = cases();
  ASSERT_TRUE(r->setCommands(grammarOf(all))) << r->errorText().toStdString();
  int right = 0;
  for (const Case& c : all) {
    SCOPED_TRACE(c.spoken.toStdString());
    say(c.spoken);
    QSignalSpy hearing(r.get(), &Recognizer::hearingStarted);
    ASSERT_TRUE(r->startListening()) << r->errorText().toStdString();
    EXPECT_EQ(r->state(), ListenState::Listening);
    const Decision d = waitDecision(*r);
    ASSERT_TRUE(d.decided);
    if (d.command == c.name) {
      ++right;
      EXPECT_GE(d.confidence, 1);
      EXPECT_LE(d.confidence, 100);
    } else {
      std::printf("missed: said \"%s\" (%s), heard \"%s\" as %s\n", qPrintable(c.spoken), qPrintable(c.phrase),
                  qPrintable(d.heard), d.command.isEmpty() ? "nothing" : qPrintable(d.command));
    }
    EXPECT_EQ(hearing.count(), 1);
    EXPECT_TRUE(d.ended);
    EXPECT_EQ(r->state(), ListenState::Idle);
  }
  // Synthetic speech and a small model: a few misses are the recogniser's
  // accuracy (measured by the benchmark), not a fault of the chain.
  EXPECT_GE(right, int(all.size()) * 8 / 10) << right << " of " << all.size();
}

// Words that sound nothing alike, with only the two of them to choose
// from, on a fresh recogniser: synthetic speech is digitally silent between
// sounds, and without a noise floor the model swapped these every time.
TEST_F(RecognizerE2E, TellsApartTwoCommandsWithoutLearningTheVoiceFirst) {
  const struct {
    const char* said;
    const char* other;
  } pairs[] = {
      {"save camera", "save printer"},
      {"hide video", "hide radio"},
      {"save report", "delete report"},
  };
  for (const auto& p : pairs) {
    SCOPED_TRACE(p.said);
    for (const QString& f : QDir(feed_).entryList(QDir::Files)) QFile::remove(feed_ + u'/' + f);  // heard before
    auto r = make();
    ASSERT_TRUE(r->setCommands({{"said", p.said}, {"other", p.other}})) << r->errorText().toStdString();
    say(QString::fromUtf8(p.said));
    ASSERT_TRUE(r->startListening());
    const Decision d = waitDecision(*r);
    EXPECT_EQ(d.command, QStringLiteral("said")) << "heard \"" << d.heard.toStdString() << '"';
  }
}

// A microphone far from the mouth gives a quiet voice: the recogniser's own
// noise floor follows the level of the sound and must not drown it.
TEST_F(RecognizerE2E, AQuietVoiceIsHeardLikeALoudOne) {
  qputenv("KELMORI_AUDIO_NOISE_DB", "-85");
  const struct {
    const char* said;
    const char* other;
    int gainDb;
  } cases[] = {
      {"save camera", "save printer", -30},
      {"save camera", "save printer", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.said << " at " << c.gainDb << " dB");
    for (const QString& f : QDir(feed_).entryList(QDir::Files)) QFile::remove(feed_ + u'/' + f);
    auto r = make();
    ASSERT_TRUE(r->setCommands({{"said", c.said}, {"other", c.other}})) << r->errorText().toStdString();
    const QString loud = stage_ + QStringLiteral("/loud.wav"), quiet = stage_ + QStringLiteral("/quiet.wav");
    ASSERT_TRUE(speech_support::makeSpeechWav(QString::fromUtf8(c.said), loud));
    ASSERT_EQ(QProcess::execute(QStringLiteral("sox"), {loud, quiet, QStringLiteral("vol"),
                                                         QStringLiteral("%1dB").arg(c.gainDb)}),
              0);
    ASSERT_TRUE(QFile::rename(quiet, feed_ + QStringLiteral("/u%1.wav").arg(++count_)));
    ASSERT_TRUE(r->startListening());
    const Decision d = waitDecision(*r);
    EXPECT_EQ(d.command, QStringLiteral("said")) << "heard \"" << d.heard.toStdString() << '"';
  }
}

TEST_F(RecognizerE2E, SentencesOutsideTheGrammarRaiseNoCommand) {
  auto r = make();
  ASSERT_TRUE(r->setCommands(grammarOf(cases())));
  for (const QString& s : {QStringLiteral("how are you doing"), QStringLiteral("tell me a joke"),
                           QStringLiteral("I like green apples")}) {
    SCOPED_TRACE(s.toStdString());
    say(s);
    QSignalSpy recognized(r.get(), &Recognizer::recognized);
    ASSERT_TRUE(r->startListening());
    const Decision d = waitDecision(*r);
    EXPECT_TRUE(d.decided);
    EXPECT_EQ(recognized.count(), 0) << "heard \"" << d.heard.toStdString() << "\" as " << d.command.toStdString();
  }
}

// A sentence that says all of a power command's phrase but one word ("log
// off the gate" for "log off computer") is no power command, however well
// the words it shares fit: each word of such a phrase must itself have been
// said. Said by espeak-ng's own voice in a quiet room and by a voice far
// from it in pink noise 20 dB under the speech (where these sentences were
// heard as log-off and shutdown), while the phrases themselves, said the
// same ways, still are, also by British voices of other accents (whose
// "log off computer" once went unheard: the decoder found no path with
// "log" or "off" left free, and that counted as not said).
TEST_F(RecognizerE2E, APowerPhraseWithOneWordNotSaidRaisesNothing) {
  qputenv("KELMORI_AUDIO_NOISE_DB", "-70");
  auto r = make();
  std::vector<GrammarCommand> commands{
      {"logoff", "[log off computer] [log off]"},
      {"shutdown", "[shutdown] [shutdown computer] [turn off my computer...] [shutdown windows]"},
      {"reboot", "[reboot] [reboot computer...] [reset computer...] [reboot windows]"},
      {"exit", "[Quit Kelmora ] [end Kelmora] [Shut down Kelmora]"}};
  for (const auto& c : speech_support::commandCorpus(40)) commands.push_back({c.name, c.phrase});
  ASSERT_TRUE(r->setCommands(commands)) << r->errorText().toStdString();
  const speech_support::Condition quiet{QStringLiteral("none"), 0, 500}, pink{QStringLiteral("pink"), 20, 500},
      white{QStringLiteral("white"), 30, 500};
  const struct {
    const char* said;
    const char* voice;
    const speech_support::Condition& room;
    const char* command;  // "" : none of the power commands
  } cases[] = {
      {"log off the gate", "en-us", quiet, ""},
      {"turn off my curtains", "en-us", quiet, ""},
      {"log off computer", "en-us", quiet, "logoff"},
      {"end kelmora", "en-us", quiet, "exit"},
      {"log off the gate", "en-us+f5", pink, ""},
      {"log off the curtains", "en-us+f5", pink, ""},
      {"turn off my curtains", "en-us+f5", pink, ""},
      {"turn off my shop", "en-us+f5", pink, ""},
      {"log off computer", "en-us+f5", pink, "logoff"},
      {"turn off my computer", "en-us+f5", pink, "shutdown"},
      {"log off computer", "en-gb-x-gbclan+m1", white, "logoff"},
      {"log off computer", "en-gb-x-gbcwmd+m7", pink, "logoff"},
  };
  uint32_t seed = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.said << ", " << c.voice << ", " << c.room.label().toStdString());
    const QString staged = stage_ + QStringLiteral("/said.wav");
    ASSERT_TRUE(speech_support::makeSpeechWav(QString::fromUtf8(c.said), staged, QString::fromUtf8(c.voice), 165));
    const std::vector<int16_t> speech = AudioWav::read(staged).samples;
    ASSERT_FALSE(speech.empty());
    ASSERT_TRUE(speech_support::writeFeedWav(feed_ + QStringLiteral("/u%1.wav").arg(++count_, 4, 10, QLatin1Char('0')),
                                             speech_support::mix(speech, c.room, ++seed)));
    ASSERT_TRUE(r->startListening());
    const Decision d = waitDecision(*r);
    ASSERT_TRUE(d.decided);
    if (*c.command) {
      EXPECT_EQ(d.command, QString::fromUtf8(c.command)) << "heard \"" << d.heard.toStdString() << '"';
    } else {
      for (const char* power : {"logoff", "shutdown", "reboot", "exit"})
        EXPECT_NE(d.command, QString::fromUtf8(power)) << "heard \"" << d.heard.toStdString() << '"';
    }
  }
}

// One stored phrase that cannot be listened for (brackets that do not close,
// or far too long: 1,200 optional words) is left out and named; every other
// command of the set is still heard. The phrases are parsed off the caller's
// thread: the name comes with grammarReady(), not before.
TEST_F(RecognizerE2E, APhraseThatCannotBeListenedForIsLeftOutAndTheRestIsHeard) {
  QStringList optional;
  for (int i = 0; i < 1200; ++i) optional << QStringLiteral("[word%1]").arg(i);
  const struct {
    QString phrase, why;
  } cases[] = {{QStringLiteral("(open|close mail"), QStringLiteral("\"(\" without \")\"")},
               {optional.join(u' '), QStringLiteral("1,000")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.phrase.left(40).toStdString());
    for (const QString& f : QDir(feed_).entryList(QDir::Files)) QFile::remove(feed_ + u'/' + f);  // heard before
    auto r = make();
    QSignalSpy ready(r.get(), &Recognizer::grammarReady);
    ASSERT_TRUE(r->setCommands({{"help", "[kelmora] help"}}));
    ASSERT_TRUE(r->setCommands({{"help", "[kelmora] help"}, {"broken", c.phrase}, {"time", "what time is it"}}))
        << r->errorText().toStdString();
    EXPECT_FALSE(r->errorText().contains(QStringLiteral("\"broken\""))) << "parsed on the caller's thread";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !r->grammarPending(); }, 60000));
    ASSERT_FALSE(ready.isEmpty());
    EXPECT_TRUE(ready.last()[0].toBool());
    EXPECT_TRUE(r->errorText().contains(QStringLiteral("\"broken\""))) << r->errorText().toStdString();
    EXPECT_TRUE(r->errorText().contains(c.why)) << r->errorText().toStdString();
    say(QStringLiteral("what time is it"));
    ASSERT_TRUE(r->startListening());
    EXPECT_EQ(waitDecision(*r).command, QStringLiteral("time"));
  }
}

TEST_F(RecognizerE2E, CommandsWithoutAVoiceAreNotListenedFor) {
  auto r = make();
  ASSERT_TRUE(r->setCommands({{"menuonly", ""}, {"time", "what time is it"}}));
  say(QStringLiteral("what time is it"));
  ASSERT_TRUE(r->startListening());
  EXPECT_EQ(waitDecision(*r).command, QStringLiteral("time"));
}

// The user's tuning reaches a recogniser already listening, from its next
// session on: a command heard less surely than asked is not run, and a
// session without speech ends after the tuned wait.
TEST_F(RecognizerE2E, TheUsersTuningTakesEffectFromTheNextSession) {
  auto r = make();  // waits 30 s of sound for speech
  ASSERT_TRUE(r->setCommands({{"hello", "hello"}, {"goodbye", "goodbye"}}));
  say(QStringLiteral("hello"));
  ASSERT_TRUE(r->startListening()) << r->errorText().toStdString();
  Decision d = waitDecision(*r);
  ASSERT_EQ(d.command, QStringLiteral("hello"));

  r->tune({101, 300, 1000});  // surer than any result can be; a short wait
  say(QStringLiteral("hello"));
  ASSERT_TRUE(r->startListening());
  d = waitDecision(*r);
  EXPECT_TRUE(d.decided);
  EXPECT_TRUE(d.command.isEmpty()) << d.command.toStdString();
  EXPECT_EQ(d.heard, QStringLiteral("hello"));

  // Nobody speaks: 1 s of sound ends the session, long before the 30 s of
  // the recogniser's own setting (7.5 s at this pace) would.
  ASSERT_TRUE(r->startListening());
  d = waitDecision(*r, 6000);
  EXPECT_TRUE(d.ended);
  EXPECT_FALSE(d.decided);
}

TEST_F(RecognizerE2E, ASessionWithoutSpeechEndsByItself) {
  RecognizerOptions o;
  o.audioPace = 4.0;
  o.sessionTimeoutMs = 1000;
  auto r = Recognizer::createReal(o);
  ASSERT_TRUE(r->setCommands({{"hello", "hello"}}));
  QSignalSpy decided(r.get(), &Recognizer::notRecognized);
  ASSERT_TRUE(r->startListening());
  const Decision d = waitDecision(*r, 20000);
  EXPECT_TRUE(d.ended);
  EXPECT_FALSE(d.decided);
  EXPECT_EQ(decided.count(), 0);
  EXPECT_EQ(r->state(), ListenState::Idle);
}

// A session that opens long after the last one heard its kept sound first;
// the time it waits for speech runs from when it opened, so a phrase after
// more kept quiet than that time is still heard.
TEST_F(RecognizerE2E, KeptQuietLongerThanTheWaitDoesNotEndTheNextSession) {
  qputenv("KELMORI_AUDIO_NOISE_DB", "-60");
  RecognizerOptions o;
  o.audioPace = 4.0;
  o.sessionTimeoutMs = 1000;
  auto r = Recognizer::createReal(o);
  ASSERT_TRUE(r->setCommands({{"time", "what time is it"}, {"date", "what date is it"}}));
  // The input opens and stays open: about 6 s of quiet are kept.
  ASSERT_TRUE(r->startListening());
  r->stopListening();
  QTest::qWait(1500);
  say(QStringLiteral("what time is it"));
  ASSERT_TRUE(r->startListening());
  EXPECT_EQ(waitDecision(*r).command, QStringLiteral("time"));
}

// The sound kept while a character spoke is its own voice: the next session
// hears only what comes after it.
TEST_F(RecognizerE2E, TheCharactersOwnVoiceIsNotHeardByTheNextSession) {
  auto r = make();
  ASSERT_TRUE(r->setCommands({{"time", "what time is it"}, {"date", "what date is it"}}));
  ASSERT_TRUE(r->startListening());
  r->stopListening();
  say(QStringLiteral("what time is it"));
  // Fed whole (at four times real time) before the voice stops.
  QTest::qWait(2000);
  r->forgetOwnSound();
  say(QStringLiteral("what date is it"));
  ASSERT_TRUE(r->startListening());
  EXPECT_EQ(waitDecision(*r).command, QStringLiteral("date"));
}

TEST_F(RecognizerE2E, StoppingDropsTheSession) {
  auto r = make(1.0);
  ASSERT_TRUE(r->setCommands({{"time", "what time is it"}}));
  say(QStringLiteral("what time is it"));
  QSignalSpy recognized(r.get(), &Recognizer::recognized);
  QSignalSpy ended(r.get(), &Recognizer::listeningEnded);
  ASSERT_TRUE(r->startListening());
  r->stopListening();
  EXPECT_EQ(r->state(), ListenState::Idle);
  QTest::qWait(300);
  EXPECT_EQ(recognized.count(), 0);
  EXPECT_EQ(ended.count(), 0);
  // The sound not yet heard is still there for the next session.
  ASSERT_TRUE(r->startListening());
  EXPECT_EQ(waitDecision(*r).command, QStringLiteral("time"));
}

TEST_F(RecognizerE2E, RealTimePaceFromASingleFile) {
  const QString file = dir_.filePath(QStringLiteral("one.wav"));
  ASSERT_TRUE(speech_support::makeSpeechWav(QStringLiteral("what time is it"), file));
  qputenv("KELMORI_AUDIO_IN", file.toLocal8Bit());
  auto r = make(1.0);
  ASSERT_TRUE(r->setCommands({{"time", "what time is it"}, {"date", "what date is it"}}));
  ASSERT_TRUE(r->startListening());
  EXPECT_EQ(waitDecision(*r).command, QStringLiteral("time"));
}

TEST_F(RecognizerE2E, NoAudioInputIsReportedTruthfully) {
  qputenv("KELMORI_AUDIO_IN", dir_.filePath(QStringLiteral("no-such-file.wav")).toLocal8Bit());
  auto r = make();
  EXPECT_FALSE(r->hasAudioInput());
  EXPECT_FALSE(r->startListening());
  EXPECT_TRUE(r->errorText().contains(QStringLiteral("no-such-file.wav"))) << r->errorText().toStdString();
  EXPECT_EQ(r->state(), ListenState::Idle);
}

// The real host with the real recogniser: what the character hears when
// listening comes back. Switched off and on by the program (the
// keep-alive), a phrase said in between is still heard; after the user
// switched listening off, it is not, and what is said once listening is
// back is.
class ListeningOffE2E : public RecognizerE2E {
 protected:
  // At four times real time, a phrase and the silence after it have long
  // been read into the recogniser's kept sound after this wait, even on a
  // loaded machine.
  static constexpr int kFedMs = 3000;

  void SetUp() override {
    RecognizerE2E::SetUp();
    RealHost::Options o;
    o.soundOutput = false;
    o.recognizerFactory = [this] { return make(); };
    host_ = std::make_unique<RealHost>(std::move(o));
    character_ = host_->load(QStringLiteral("character"),
                             QStringLiteral(KELMORI_SOURCE_DIR "/data/Chars/Merlin.acs"));
    character_->commands().add(QStringLiteral("time"), QStringLiteral("Time"), QStringLiteral("what time is it"));
    character_->commands().add(QStringLiteral("date"), QStringLiteral("Date"), QStringLiteral("what date is it"));
    QObject::connect(host_.get(), &Host::command, [this](const UserInput& u) { commands_ << u.name; });
  }
  void TearDown() override {
    character_.reset();
    host_.reset();
    RecognizerE2E::TearDown();
  }

  // The command of the session that is open, "" when it ended without one.
  QString decision() {
    Recognizer* r = host_->recognizer();
    if (!r) return QStringLiteral("(no recogniser)");
    bool ended = false;
    QObject ctx;
    QObject::connect(r, &Recognizer::listeningEnded, &ctx, [&] { ended = true; });
    commands_.clear();
    if (!QTest::qWaitFor([&] { return ended; }, 60000)) return QStringLiteral("(the session did not end)");
    QTest::qWait(50);  // the Command event is raised from the event loop
    return commands_.isEmpty() ? QString() : commands_.last();
  }

  std::unique_ptr<RealHost> host_;
  CharacterPtr character_;
  QStringList commands_;
};

// Listening says it is on in the agent log once the grammar of the
// character's commands is in, at the start and after the commands changed;
// the call that switched it on did not wait for the grammar.
TEST_F(ListeningOffE2E, TheLogSaysListeningOnOnceTheGrammarIsIn) {
  QTemporaryDir logDir;
  const QString log = logDir.filePath(QStringLiteral("agent.log"));
  qputenv("KELMORI_AGENT_LOG", log.toLocal8Bit());
  auto listenOns = [&] {
    QFile f(log);
    return f.open(QIODevice::ReadOnly) ? int(f.readAll().count("\tListen\ton\ttrue")) : 0;
  };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    if (round == 1) {
      character_->listen(false);
      for (const GrammarCommand& c : manyCommands(3000)) character_->commands().add(c.name, c.name, c.voicePhrase);
    }
    ASSERT_TRUE(character_->listen(true)) << host_->recognizer()->errorText().toStdString();
    EXPECT_TRUE(host_->recognizer()->grammarPending());
    EXPECT_EQ(listenOns(), round);
    ASSERT_TRUE(QTest::qWaitFor([&] { return listenOns() == round + 1; }, 60000));
    EXPECT_FALSE(host_->recognizer()->grammarPending());
  }
  // Heard with the new grammar (said again when a loaded machine's noise
  // floor left it unheard, as the tests below do).
  QString heard;
  for (int attempt = 0; attempt < 3 && heard != u"date"; ++attempt) {
    if (attempt > 0) character_->listen(true);
    say(QStringLiteral("what date is it"));
    heard = decision();
  }
  EXPECT_EQ(heard.toStdString(), "date");
  qunsetenv("KELMORI_AGENT_LOG");
}

// The keep-alive switches listening off and on again: the phrase said while
// no session was open is heard by the next one.
TEST_F(ListeningOffE2E, APhraseSaidBetweenTheProgramsOwnOffAndOnIsHeard) {
  ASSERT_TRUE(character_->listen(true)) << host_->recognizer()->errorText().toStdString();
  QString heard;
  for (int attempt = 0; attempt < 3 && heard != u"time"; ++attempt) {
    character_->listen(false);
    say(QStringLiteral("what time is it"));
    QTest::qWait(kFedMs);
    if (character_->listen(false)) character_->listen(true);
    heard = decision();
  }
  EXPECT_EQ(heard.toStdString(), "time");
}

// Switched off on purpose: the phrase said meanwhile is never a command, not
// even after listening was ended in one go before an action; what is said
// once listening is back is.
TEST_F(ListeningOffE2E, APhraseSaidAfterTheUserSwitchedListeningOffIsNotHeard) {
  ASSERT_TRUE(character_->listen(true)) << host_->recognizer()->errorText().toStdString();
  character_->listen(false);
  character_->forgetHeard();
  if (character_->listen(true)) character_->listen(false);
  say(QStringLiteral("what time is it"));
  QTest::qWait(kFedMs);
  if (character_->listen(false)) character_->listen(true);
  QString heard;
  for (int attempt = 0; attempt < 3 && heard != u"date"; ++attempt) {
    if (attempt > 0) character_->listen(true);
    say(QStringLiteral("what date is it"));
    heard = decision();
    ASSERT_NE(heard.toStdString(), "time") << "said while listening was off";
  }
  EXPECT_EQ(heard.toStdString(), "date");
}

}  // namespace
