// Both recognisers switch their acoustic set-up while they run: when the
// user's model changes (a training installed, a reset) they load it in the
// background and go on hearing with it; a model that cannot be loaded
// (no room for the decoder's files, or damaged files that fail their check
// in a child process) leaves the one in use, which goes on hearing, and
// they say why; at start a damaged one is passed over for the shipped one. The
// command recogniser takes a new end-of-speech silence the same way.
// Real pocketsphinx, speech by espeak-ng through $KELMORI_AUDIO_IN.
#include <gtest/gtest.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "TestHelpers.h"
#include "agent/AcousticSetup.h"
#include "agent/AudioWav.h"
#include "agent/DictationRecognizer.h"
#include "agent/Recognizer.h"
#include "agent/SpeakerModel.h"
#include "agent/SphinxEngine.h"
#include "support/speaker_models.h"
#include "support/speech_corpus.h"

using agent::AcousticSetup;
using agent::SpeakerModel;
using testing_support::EnvGuard;
using testing_support::pumpUntil;

namespace {

struct Report {
  bool ok = false;
  QString model, why;
};

class ModelReloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const QString why = testing_support::missingTool({"espeak-ng", "sox"}); !why.isEmpty())
      GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(QDir().mkpath(feed_) && QDir().mkpath(stage_));
    SpeakerModel::setPlace(place_);
  }
  void TearDown() override { SpeakerModel::setPlace(QString()); }

  // A model of the user's that pocketsphinx loads, installed; its folder.
  QString installWorkingModel() {
    QString error;
    const QString folder = speech_support::installShippedCopy(place_, &error);
    EXPECT_FALSE(folder.isEmpty()) << error.toStdString();
    return folder;
  }
  // Back to the shipped model, and AcousticSetup::changed() with no room
  // for the decoder's temporary files (a full disk): the load fails.
  Report resetOnAFullDisk() {
    QString error;
    EXPECT_TRUE(SpeakerModel::reset(place_, &error)) << error.toStdString();
    // The temporary folder is a file: nothing can be made in it, not even
    // by the superuser.
    const QString notAFolder = dir_.filePath(QStringLiteral("not-a-folder"));
    testing_support::writeAll(notAFolder, "a file\n");
    EnvGuard full("TMPDIR", notAFolder);
    return change();
  }

  // AcousticSetup::changed(), and what the one recogniser running reported.
  Report change() {
    QSignalSpy reports(&AcousticSetup::instance(), &AcousticSetup::reloaded);
    EXPECT_EQ(AcousticSetup::changed(), 1) << "one recogniser runs";
    EXPECT_TRUE(pumpUntil([&] { return AcousticSetup::pending() == 0; }, 180000)) << "no report";
    if (reports.size() != 1) return {};
    return {reports[0][0].toBool(), reports[0][1].toString(), reports[0][2].toString()};
  }

  // Speaks `text` into the feed folder (whole, under a .wav name).
  void say(const QString& text) {
    ASSERT_TRUE(speech_support::sayIntoFeed(feed_, &count_, text)) << "espeak-ng or sox failed";
  }

  QTemporaryDir dir_;
  const QString feed_ = dir_.filePath(QStringLiteral("feed"));
  const QString stage_ = dir_.filePath(QStringLiteral("stage"));
  const QString place_ = dir_.filePath(QStringLiteral("user/"));
  EnvGuard feedEnv_{"KELMORI_AUDIO_IN", feed_};
  int count_ = 0;
};

// What the command recogniser decided in one session: the command's name,
// "" when nothing matched; the words heard after the name's tab.
QString decision(agent::Recognizer& r, int timeoutMs = 60000) {
  QString out = QStringLiteral("(none)");
  QEventLoop loop;
  QObject ctx;
  QObject::connect(&r, &agent::Recognizer::recognized, &ctx,
                   [&](const QString& n, const QString& heard, int) { out = n + u'\t' + heard; });
  QObject::connect(&r, &agent::Recognizer::notRecognized, &ctx, [&](const QString& heard) { out = u'\t' + heard; });
  QObject::connect(&r, &agent::Recognizer::listeningEnded, &ctx, [&] { loop.quit(); });
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  loop.exec();
  return out;
}

class CommandReloadTest : public ModelReloadTest {
 protected:
  std::unique_ptr<agent::Recognizer> make() {
    agent::RecognizerOptions o;
    o.audioPace = 4.0;
    o.sessionTimeoutMs = 30000;
    auto r = agent::Recognizer::createReal(o);
    r->setCommands({{"time", "what time is it"}, {"date", "what date is it"}});
    return r;
  }
  // Says `text` until the recogniser names `command` (three times at most:
  // synthetic speech is misheard now and then).
  bool heard(agent::Recognizer& r, const QString& text, const QString& command) {
    for (int i = 0; i < 3; ++i) {
      say(text);
      if (!r.startListening()) return false;
      if (decision(r).startsWith(command + u'\t')) return true;
    }
    return false;
  }
};

TEST_F(CommandReloadTest, SwitchesToTheUsersModelWhileRunningAndKeepsItsModelWhenTheNewOneFails) {
  auto r = make();
  ASSERT_TRUE(heard(*r, QStringLiteral("what time is it"), QStringLiteral("time"))) << r->errorText().toStdString();

  const QString trained = installWorkingModel();
  Report report = change();
  EXPECT_TRUE(report.ok) << report.why.toStdString();
  EXPECT_EQ(report.model, trained);
  // The grammar came along into the new decoder.
  EXPECT_TRUE(heard(*r, QStringLiteral("what date is it"), QStringLiteral("date")));

  report = resetOnAFullDisk();
  EXPECT_FALSE(report.ok);
  EXPECT_EQ(report.model, SpeakerModel::shippedFolder());
  EXPECT_TRUE(report.why.contains(QStringLiteral("temporary"))) << report.why.toStdString();
  EXPECT_TRUE(r->errorText().contains(QStringLiteral("stays in use"))) << r->errorText().toStdString();
  EXPECT_TRUE(heard(*r, QStringLiteral("what time is it"), QStringLiteral("time"))) << "the model in use went on";

  // Room again: the shipped model comes in.
  report = change();
  EXPECT_TRUE(report.ok) << report.why.toStdString();
  EXPECT_EQ(report.model, SpeakerModel::shippedFolder());
  EXPECT_TRUE(heard(*r, QStringLiteral("what date is it"), QStringLiteral("date")));
}

TEST_F(CommandReloadTest, ADamagedModelOfTheUsersIsNeverLoadedAtStartOrWhileRunning) {
  QString error;
  const QString damaged = speech_support::installDamagedCopy(place_, &error);
  ASSERT_FALSE(damaged.isEmpty()) << error.toStdString();
  QSignalSpy refused(&AcousticSetup::instance(), &AcousticSetup::modelRefused);
  // At start: the shipped model hears, and the refusal is told.
  auto r = make();
  ASSERT_TRUE(heard(*r, QStringLiteral("what time is it"), QStringLiteral("time"))) << r->errorText().toStdString();
  ASSERT_TRUE(pumpUntil([&] { return refused.size() == 1; }, 5000));
  EXPECT_EQ(refused[0][0].toString(), damaged);
  EXPECT_TRUE(refused[0][1].toString().endsWith(QStringLiteral("the shipped model is used.")));

  // While running: a working model comes in; a damaged one after it is
  // refused, and the working one goes on hearing.
  const QString trained = installWorkingModel();
  Report report = change();
  EXPECT_TRUE(report.ok) << report.why.toStdString();
  EXPECT_EQ(report.model, trained);
  const QString damagedLater = speech_support::installDamagedCopy(place_, &error);
  ASSERT_FALSE(damagedLater.isEmpty()) << error.toStdString();
  report = change();
  EXPECT_FALSE(report.ok);
  EXPECT_EQ(report.model, damagedLater);
  EXPECT_EQ(report.why, QStringLiteral("the adapted speech model could not be loaded (its files are damaged)"));
  EXPECT_TRUE(r->errorText().contains(QStringLiteral("stays in use"))) << r->errorText().toStdString();
  QCoreApplication::processEvents();
  EXPECT_EQ(refused.size(), 1) << "a reload reports its refusal itself: the shipped model is not used";
  EXPECT_TRUE(heard(*r, QStringLiteral("what date is it"), QStringLiteral("date"))) << "the model in use went on";
}

// "hello", a pause, "goodbye": two utterances with a short end-of-speech
// silence, one once the recogniser running was tuned to a long one.
TEST_F(CommandReloadTest, ANewEndOfSpeechSilenceTakesEffectWhileRunning) {
  agent::RecognizerOptions o;
  o.audioPace = 4.0;
  o.sessionTimeoutMs = 30000;
  auto r = agent::Recognizer::createReal(o);
  r->setCommands({{"hello", "hello"}, {"goodbye", "goodbye"}, {"both", "hello goodbye"}});
  const QString hello = stage_ + QStringLiteral("/hello.wav"), goodbye = stage_ + QStringLiteral("/goodbye.wav");
  ASSERT_TRUE(speech_support::makeSpeechWav(QStringLiteral("hello"), hello));
  ASSERT_TRUE(speech_support::makeSpeechWav(QStringLiteral("goodbye"), goodbye));
  std::vector<int16_t> both = agent::AudioWav::read(hello).samples;
  both.resize(both.size() + 16000 * 6 / 10, 0);  // 0.6 s, and espeak-ng's own quiet around the words
  const std::vector<int16_t> second = agent::AudioWav::read(goodbye).samples;
  both.insert(both.end(), second.begin(), second.end());
  // Said (up to three times) until a session hears `want` first.
  const auto firstHeard = [&](const QString& want) {
    QString got;
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(speech_support::writeFeedWav(feed_ + QStringLiteral("/b%1.wav").arg(++count_, 4, 10, QLatin1Char('0')), both));
      ASSERT_TRUE(r->startListening()) << r->errorText().toStdString();
      got = decision(*r).section(u'\t', 1);
      // The rest of the sound, if any, is heard by sessions of its own.
      while (r->startListening() && decision(*r, 15000) != QStringLiteral("(none)")) {
      }
      if (got == want) return;
    }
    ADD_FAILURE() << "heard \"" << got.toStdString() << "\" where \"" << want.toStdString() << "\" was wanted";
  };
  firstHeard(QStringLiteral("hello"));

  QSignalSpy reports(&AcousticSetup::instance(), &AcousticSetup::reloaded);
  r->tune({0, 2000, 30000});
  ASSERT_TRUE(pumpUntil([&] { return reports.size() == 1; }, 180000));
  EXPECT_TRUE(reports[0][0].toBool()) << reports[0][2].toString().toStdString();
  firstHeard(QStringLiteral("hello goodbye"));
}

class DictationReloadTest : public ModelReloadTest {
 protected:
  void SetUp() override {
    ModelReloadTest::SetUp();
    if (IsSkipped()) return;
    if (!QFile::exists(agent::SphinxEngine::defaultModelFolder() + QStringLiteral("/en-us.lm.bin")))
      GTEST_SKIP() << "no language model";
  }
  // Says `text` until the recogniser has written every word of `want`
  // (three times at most).
  bool dictated(agent::DictationRecognizer& r, const QString& text, const QStringList& want) {
    QStringList written;
    QObject ctx;
    QObject::connect(&r, &agent::DictationRecognizer::recognized, &ctx, [&](const QString& t) { written << t; });
    const auto complete = [&] {
      const QStringList words = written.join(u' ').split(u' ');
      return std::all_of(want.begin(), want.end(), [&](const QString& w) { return words.contains(w); });
    };
    for (int i = 0; i < 3 && !complete(); ++i) {
      say(text);
      pumpUntil(complete, 45000);
    }
    if (!complete()) std::fprintf(stderr, "written: %s\n", qPrintable(written.join(u'|')));
    return complete();
  }
};

TEST_F(DictationReloadTest, SwitchesToTheUsersModelWhileDictatingAndKeepsItsModelWhenTheNewOneFails) {
  auto r = agent::DictationRecognizer::createReal();
  // Not loaded yet: nothing to load again (the first start loads the model in use).
  EXPECT_EQ(AcousticSetup::changed(), 0);
  ASSERT_TRUE(r->start()) << r->errorText().toStdString();
  const QString sentence = QStringLiteral("please open the control panel");
  const QStringList words{QStringLiteral("control"), QStringLiteral("panel")};
  ASSERT_TRUE(dictated(*r, sentence, words));

  const QString trained = installWorkingModel();
  Report report = change();
  EXPECT_TRUE(report.ok) << report.why.toStdString();
  EXPECT_EQ(report.model, trained);
  EXPECT_TRUE(dictated(*r, sentence, words));

  report = resetOnAFullDisk();
  EXPECT_FALSE(report.ok);
  EXPECT_EQ(report.model, SpeakerModel::shippedFolder());
  EXPECT_TRUE(report.why.contains(QStringLiteral("temporary"))) << report.why.toStdString();
  EXPECT_TRUE(r->errorText().contains(QStringLiteral("stays in use"))) << r->errorText().toStdString();
  EXPECT_TRUE(r->running());
  EXPECT_TRUE(dictated(*r, sentence, words)) << "the model in use went on";

  report = change();
  EXPECT_TRUE(report.ok) << report.why.toStdString();
  EXPECT_EQ(report.model, SpeakerModel::shippedFolder());
  EXPECT_TRUE(dictated(*r, sentence, words));
}

TEST_F(DictationReloadTest, ADamagedModelOfTheUsersIsNeverLoadedAtStartOrWhileDictating) {
  QString error;
  const QString damaged = speech_support::installDamagedCopy(place_, &error);
  ASSERT_FALSE(damaged.isEmpty()) << error.toStdString();
  QSignalSpy refused(&AcousticSetup::instance(), &AcousticSetup::modelRefused);
  auto r = agent::DictationRecognizer::createReal();
  ASSERT_TRUE(r->start()) << r->errorText().toStdString();
  const QString sentence = QStringLiteral("please open the control panel");
  const QStringList words{QStringLiteral("control"), QStringLiteral("panel")};
  ASSERT_TRUE(dictated(*r, sentence, words));
  ASSERT_TRUE(pumpUntil([&] { return refused.size() == 1; }, 5000));
  EXPECT_EQ(refused[0][0].toString(), damaged);

  const QString damagedLater = speech_support::installDamagedCopy(place_, &error);
  ASSERT_FALSE(damagedLater.isEmpty()) << error.toStdString();
  const Report report = change();
  EXPECT_FALSE(report.ok);
  EXPECT_EQ(report.model, damagedLater);
  EXPECT_EQ(report.why, QStringLiteral("the adapted speech model could not be loaded (its files are damaged)"));
  EXPECT_TRUE(r->running());
  EXPECT_TRUE(dictated(*r, sentence, words)) << "the model in use went on";
}

}  // namespace
