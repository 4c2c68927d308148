// The whole road of a voice command with the real kelmori on a private X
// server: stored commands of each kind, spoken by espeak-ng into WAV files
// that reach the recogniser through $KELMORI_AUDIO_IN, start the stored
// program (launch log and the marker file it makes), type the stored keys
// into a receiving window, speak the stored reply with its own volume, speed
// and pitch (agent log), run a macro whose steps do all three in order, and
// play a stored cartoon script (a path with blanks) through Zantor.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <functional>
#include <vector>

#include "../agent/support/speech_corpus.h"
#include "../cartoon/support/zantor_requests.h"
#include "../core/test_pushkeys_support.h"
#include "TestHelpers.h"
#include "commands/CommandStore.h"
#include "platform/IniFile.h"

namespace {

using commands::Section;
using testing_support::pumpUntil;
using testing_support::readAll;

const QString kProgram = QStringLiteral(KELMORI_PROGRAM_DIR "/kelmori");

// The child process: the window that records the keys it receives.
TEST(KeyReceiver, Run) {
  if (qEnvironmentVariableIsEmpty("KELMORI_TEST_KEY_RECEIVER")) GTEST_SKIP() << "runs only as the tests' key receiver";
  keytest::runReceiver();
}

void copyTree(const QString& from, const QString& to) {
  QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString src = it.next();
    const QString dst = to + src.mid(from.size());
    QDir().mkpath(QFileInfo(dst).absolutePath());
    QFile::remove(dst);
    QFile::copy(src, dst);
    QFile::setPermissions(dst, QFile::ReadOwner | QFile::WriteOwner);
  }
}

class EngineE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const QString why = testing_support::missingTool({"espeak-ng", "sox", "Xvfb"}); !why.isEmpty())
      GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(QFileInfo(kProgram).isExecutable()) << kProgram.toStdString();
    ASSERT_TRUE(xvfb_.ok()) << "Xvfb did not start";
    home_ = dir_.filePath(QStringLiteral("home"));
    copyTree(QStringLiteral(KELMORI_SOURCE_DIR "/data"), home_);
    feed_ = dir_.filePath(QStringLiteral("feed"));
    stage_ = dir_.filePath(QStringLiteral("stage"));
    QDir().mkpath(feed_);
    QDir().mkpath(stage_);
    QDir().mkpath(dir_.filePath(QStringLiteral("runtime")));
    QFile::setPermissions(dir_.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    agentLog_ = dir_.filePath(QStringLiteral("agent.log"));
    launchLog_ = dir_.filePath(QStringLiteral("launch.log"));
    marker1_ = dir_.filePath(QStringLiteral("marker-program"));
    marker2_ = dir_.filePath(QStringLiteral("marker-macro"));

    const QString ini = home_ + QStringLiteral("/kelmori.ini");
    platform::IniFile settings(ini);
    // No set-up pass, the main window and the Control Panel stay hidden (the
    // receiving window keeps the focus), no greeting (what is said while the
    // character speaks is not heard), no chatter or mail; continuous
    // listening re-armed every six seconds.
    settings.apply({{QStringLiteral("Setup"), QStringLiteral("RunSetup"), QStringLiteral("1")},
                    {QStringLiteral("Setup"), QStringLiteral("PlayGreeting"), QStringLiteral("0")},
                    {QStringLiteral("Setup"), QStringLiteral("mainmin"), QStringLiteral("1")},
                    {QStringLiteral("Setup"), QStringLiteral("Showoptions"), QStringLiteral("0")},
                    {QStringLiteral("Setup"), QStringLiteral("personality"), QStringLiteral("0")},
                    {QStringLiteral("Setup"), QStringLiteral("checkmails"), QStringLiteral("0")},
                    {QStringLiteral("Setup"), QStringLiteral("listenalways"), QStringLiteral("1")},
                    {QStringLiteral("Setup"), QStringLiteral("listeninterval"), QStringLiteral("6000")}});
    commands::CommandStore store(ini);
    store.append(Section::Programs, {QStringLiteral("Marker"), QStringLiteral("/usr/bin/touch ") + marker1_,
                                     QStringLiteral("make the marker"), QStringLiteral("True")});
    store.append(Section::Programs, {QStringLiteral("Second Marker"), QStringLiteral("/usr/bin/touch ") + marker2_,
                                     QStringLiteral("make another marker"), QStringLiteral("True")});
    store.append(Section::SendKeys, {QStringLiteral("Letters"), QStringLiteral("abc{F12}"),
                                     QStringLiteral("type the letters"), QStringLiteral("True")});
    store.append(Section::SendKeys, {QStringLiteral("Other Letters"), QStringLiteral("xyz{F12}"),
                                     QStringLiteral("type other letters"), QStringLiteral("True")});
    store.append(Section::Retorio, {QStringLiteral("good morning"), QStringLiteral("Morning to you"),
                                    QStringLiteral("True"), QStringLiteral("Greet"), QStringLiteral("30000"),
                                    QStringLiteral("120"), QStringLiteral("130")});
    store.append(Section::Macros, {QStringLiteral("Macro"), QStringLiteral("run my macro"),
                                   QStringLiteral("#p2#k2#sThe macro is done")});
    cartoon_ = dir_.filePath(QStringLiteral("my cartoons/show time.ztk"));
    testing_support::writeAll(cartoon_, zantor_support::fourStepScript());
    store.append(Section::CartoonScripts, {QStringLiteral("Show Time"), QStringLiteral("play the cartoon show"),
                                           cartoon_});
  }

  void TearDown() override {
    receiver_.reset();
    if (kelmori_.state() != QProcess::NotRunning) {
      kelmori_.kill();
      kelmori_.waitForFinished(10000);
    }
  }

  void startKelmori() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), xvfb_.display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("KELMORI_HOME"), home_);
    env.insert(QStringLiteral("KELMORI_AUDIO_IN"), feed_);
    env.insert(QStringLiteral("KELMORI_AGENT_LOG"), agentLog_);
    env.insert(QStringLiteral("KELMORI_LAUNCH_LOG"), launchLog_);
    env.insert(QStringLiteral("KELMORI_POWER"), QStringLiteral("log"));  // power requests are only written down
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir_.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:/nonexistent"));
    if (!noiseDb_.isEmpty()) env.insert(QStringLiteral("KELMORI_AUDIO_NOISE_DB"), noiseDb_);
    kelmori_.setProcessEnvironment(env);
    kelmori_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    kelmori_.setStandardOutputFile(QProcess::nullDevice());
    kelmori_.start(kProgram, {});
    ASSERT_TRUE(kelmori_.waitForStarted(10000));
  }

  QStringList agentLines() const { return QString::fromUtf8(readAll(agentLog_)).split(u'\n', Qt::SkipEmptyParts); }
  QStringList launchLines() const {
    return QString::fromUtf8(readAll(launchLog_)).split(u'\n', Qt::SkipEmptyParts);
  }
  int listenOns() const { return agentLines().filter(QStringLiteral("\tListen\ton\ttrue")).size(); }
  int commandsRaised() const { return agentLines().filter(QStringLiteral("\tCommand\t")).size(); }

  // Starts kelmori and waits until continuous listening is on.
  void startListening() {
    startKelmori();
    ASSERT_TRUE(pumpUntil([&] { return listenOns() > 0 || kelmori_.state() != QProcess::Running; }, 90000))
        << "kelmori did not start listening; agent log:\n"
        << agentLines().join(u'\n').toStdString();
    ASSERT_EQ(kelmori_.state(), QProcess::Running);
  }

  // Speaks the phrase into the feed right after listening has been switched
  // on again, so that the whole utterance falls into one listening span.
  void say(const QString& text) {
    const int before = listenOns();
    ASSERT_TRUE(pumpUntil([&] { return listenOns() > before || kelmori_.state() != QProcess::Running; }, 30000))
        << "listening was not switched on again";
    ASSERT_EQ(kelmori_.state(), QProcess::Running);
    ASSERT_TRUE(speech_support::sayIntoFeed(feed_, &count_, text)) << "espeak-ng or sox failed";
  }

  // Says the phrase until the effect shows (a command the recogniser missed
  // is said again, at most four times in all).
  void sayUntil(const QString& text, const std::function<bool()>& effect) {
    for (int attempt = 0; attempt < 4; ++attempt) {
      say(text);
      if (HasFatalFailure()) return;
      if (pumpUntil(effect, 15000)) return;
    }
    FAIL() << "\"" << text.toStdString() << "\" had no effect; agent log:\n"
           << agentLines().join(u'\n').toStdString();
  }

  // Speaks the texts into one WAV file with the given stretches of silence
  // before, between and after them (the feed lays its noise under all of
  // it), and drops it into the feed at once. `ends`: where each text's sound
  // ends, in seconds from the start of the file.
  void sayInOne(const QStringList& texts, double leadS, double gapS, int speed = 0, std::vector<double>* ends = nullptr) {
    QStringList parts;
    const QString lead = stage_ + QStringLiteral("/lead.wav"), gap = stage_ + QStringLiteral("/gap.wav");
    auto silence = [](const QString& path, double seconds) {
      return QProcess::execute(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("16000"),
                                                       QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-b"),
                                                       QStringLiteral("16"), path, QStringLiteral("trim"),
                                                       QStringLiteral("0"), QString::number(seconds)}) == 0;
    };
    ASSERT_TRUE(silence(lead, leadS));
    ASSERT_TRUE(silence(gap, gapS));
    parts << lead;
    double at = 0;
    for (int i = 0; i < texts.size(); ++i) {
      const QString one = stage_ + QStringLiteral("/part%1.wav").arg(i);
      ASSERT_TRUE(speech_support::makeSpeechWav(texts[i], one, QStringLiteral("en-us"), speed)) << "espeak-ng failed";
      parts << one << gap;
      // 16-bit mono at 16 kHz after a 44-byte header.
      const double seconds = double(QFileInfo(one).size() - 44) / 32000.0;
      at += (i == 0 ? leadS : gapS) + seconds;
      if (ends) ends->push_back(at);
    }
    const QString name = QStringLiteral("u%1.wav").arg(++count_, 4, 10, QLatin1Char('0'));
    ASSERT_EQ(QProcess::execute(QStringLiteral("sox"), parts << stage_ + u'/' + name), 0) << "sox failed";
    ASSERT_TRUE(QFile::rename(stage_ + u'/' + name, feed_ + u'/' + name));
  }

  bool commandHeard(const QString& name) const {
    return agentLines().filter(QStringLiteral("\tCommand\t") + name).size() > 0;
  }

  keytest::XvfbServer xvfb_;
  QTemporaryDir dir_;
  QString home_, feed_, stage_, agentLog_, launchLog_, marker1_, marker2_, cartoon_;
  QString noiseDb_;  // the feed's noise level ("": its default)
  QProcess kelmori_;
  std::unique_ptr<keytest::ReceiverProcess> receiver_;
  int count_ = 0;
};

TEST_F(EngineE2E, SpokenCommandsOfEveryKind) {
  startKelmori();
  // Ready once continuous listening is on.
  ASSERT_TRUE(pumpUntil([&] { return listenOns() > 0 || kelmori_.state() != QProcess::Running; }, 90000))
      << "kelmori did not start listening; agent log:\n"
      << agentLines().join(u'\n').toStdString();
  ASSERT_EQ(kelmori_.state(), QProcess::Running);
  receiver_ = std::make_unique<keytest::ReceiverProcess>(
      QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--gtest_filter=KeyReceiver.Run")},
      xvfb_.display());
  ASSERT_TRUE(receiver_->waitReady(30000)) << "the receiver window did not get the focus";

  // The recogniser settles on the voice with its first utterances: a
  // built-in command first, until it is heard.
  sayUntil(QStringLiteral("what time is it"), [&] { return commandHeard(QStringLiteral("time")); });

  // A program.
  sayUntil(QStringLiteral("make the marker"), [&] { return QFile::exists(marker1_); });
  EXPECT_TRUE(launchLines().contains(QStringLiteral("program\t/usr/bin/touch\t") + marker1_))
      << launchLines().join(u'\n').toStdString();

  // Keys into the window that has the focus.
  sayUntil(QStringLiteral("type the letters"), [&] { return commandHeard(QStringLiteral("Letters")); });
  QStringList tokens;
  ASSERT_TRUE(receiver_->tokensUntil(QStringLiteral("<F12>"), &tokens, 20000));
  EXPECT_EQ(tokens.join(QString()), QStringLiteral("abc"));

  // A spoken reply with its own volume, speed and pitch, after its animation.
  const QString reply = QStringLiteral("\tSpeak\tMorning to you\tvol=30000 spd=130 pit=120 chr=Normal");
  sayUntil(QStringLiteral("good morning"), [&] { return !agentLines().filter(reply).isEmpty(); });
  {
    const QStringList lines = agentLines();
    int play = -1, speak = -1;
    for (int i = 0; i < lines.size(); ++i) {
      if (lines[i].endsWith(QStringLiteral("\tPlay\tGreet")) && play < 0) play = i;
      if (lines[i].endsWith(reply) || lines[i].contains(reply)) speak = i;
    }
    EXPECT_GE(play, 0);
    EXPECT_LT(play, speak);
  }

  // A macro: a program, keys and speech, in this order.
  sayUntil(QStringLiteral("run my macro"), [&] { return commandHeard(QStringLiteral("Macro")); });
  ASSERT_TRUE(pumpUntil([&] { return QFile::exists(marker2_); }, 20000));
  tokens.clear();
  ASSERT_TRUE(receiver_->tokensUntil(QStringLiteral("<F12>"), &tokens, 20000));
  EXPECT_EQ(tokens.join(QString()), QStringLiteral("xyz"));
  ASSERT_TRUE(pumpUntil([&] { return !agentLines().filter(QStringLiteral("\tSpeak\tThe macro is done\t")).isEmpty(); },
                        20000));
  const QStringList launched = launchLines();
  EXPECT_TRUE(launched.contains(QStringLiteral("program\t/usr/bin/touch\t") + marker2_));

  // A cartoon script: the character steps aside and Zantor plays the script
  // with its own characters (last: the character stays hidden afterwards).
  sayUntil(QStringLiteral("play the cartoon show"), [&] { return commandHeard(QStringLiteral("Show Time")); });
  ASSERT_TRUE(pumpUntil([&] { return zantor_support::firstMissing(agentLines(), zantor_support::fourStepRequests()).isEmpty(); },
                        120000))
      << "Zantor lacks \"" << zantor_support::firstMissing(agentLines(), zantor_support::fourStepRequests()).toStdString()
      << "\"; agent log:\n" << agentLines().join(u'\n').toStdString() << "\nlaunch log:\n"
      << launchLines().join(u'\n').toStdString();
  EXPECT_TRUE(launchLines().contains(QStringLiteral("program\t" KELMORI_PROGRAM_DIR "/Zantor\t") + cartoon_))
      << launchLines().join(u'\n').toStdString();
  EXPECT_EQ(kelmori_.state(), QProcess::Running);
  // Nothing went to the error log.
  EXPECT_FALSE(QFile::exists(home_ + QStringLiteral("/Errors.txt")))
      << readAll(home_ + QStringLiteral("/Errors.txt")).toStdString();
}

// The microphone as it is: a room that is never silent. These run with the
// feed's noise at -40 dB under everything and say each phrase once.
TEST_F(EngineE2E, APhraseAfterASecondOfNoiseStartsItsProgram) {
  noiseDb_ = QStringLiteral("-40");
  startListening();
  if (HasFatalFailure()) return;
  sayInOne({QStringLiteral("make the marker")}, 1.0, 1.0);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(pumpUntil([&] { return QFile::exists(marker1_); }, 30000))
      << "agent log:\n" << agentLines().join(u'\n').toStdString();
}

// Two commands one second apart: each is heard by a session of its own.
TEST_F(EngineE2E, TwoPhrasesOneSecondApartBothStartTheirPrograms) {
  noiseDb_ = QStringLiteral("-40");
  startListening();
  if (HasFatalFailure()) return;
  sayInOne({QStringLiteral("make the marker"), QStringLiteral("make another marker")}, 0.5, 1.0);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(pumpUntil([&] { return QFile::exists(marker1_) && QFile::exists(marker2_); }, 45000))
      << "agent log:\n" << agentLines().join(u'\n').toStdString();
}

// In continuous listening the next session opens as soon as a decision has
// been handled, not at the keep-alive's tick (a minute away here): a command
// said 1.5 s after another is decided as fast as a lone one.
TEST_F(EngineE2E, ACommandSaidRightAfterAnotherRunsWithinASecondOfItsEnd) {
  noiseDb_ = QStringLiteral("-40");
  platform::IniFile(home_ + QStringLiteral("/kelmori.ini"))
      .apply({{QStringLiteral("Setup"), QStringLiteral("listeninterval"), QStringLiteral("60000")}});
  startListening();
  if (HasFatalFailure()) return;
  std::vector<double> ends;
  QElapsedTimer sent;
  sent.start();
  sayInOne({QStringLiteral("make the marker"), QStringLiteral("make another marker")}, 0.5, 1.5, 0, &ends);
  if (HasFatalFailure()) return;
  ASSERT_EQ(ends.size(), 2u);
  // The feed plays its files at real-time pace and looks for a new one every
  // 50 ms: the second phrase has ended by this time after the drop.
  const qint64 secondEndMs = qint64(ends[1] * 1000.0) + 50;
  ASSERT_TRUE(pumpUntil([&] { return QFile::exists(marker2_); }, 30000))
      << "the second command did not run; agent log:\n" << agentLines().join(u'\n').toStdString();
  const qint64 afterEndMs = sent.elapsed() - secondEndMs;
  std::fprintf(stderr, "second command ran %lld ms after the end of its speech\n", static_cast<long long>(afterEndMs));
  EXPECT_TRUE(QFile::exists(marker1_)) << "the first command did not run; agent log:\n"
                                       << agentLines().join(u'\n').toStdString();
  EXPECT_LE(afterEndMs, 1000) << agentLines().join(u'\n').toStdString();
}

// A sentence that only shares a word with a built-in phrase ("close" closes
// the active window) raises no command at all.
TEST_F(EngineE2E, ANearMissOfABuiltInPhraseRaisesNothing) {
  noiseDb_ = QStringLiteral("-40");
  startListening();
  if (HasFatalFailure()) return;
  for (const QString& text : {QStringLiteral("close the garage door"), QStringLiteral("turn off the kitchen light")}) {
    const int decided = agentLines().filter(QStringLiteral("\tNotRecognized\t")).size() + commandsRaised();
    say(text);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(pumpUntil([&] {
      return agentLines().filter(QStringLiteral("\tNotRecognized\t")).size() + commandsRaised() > decided;
    }, 30000)) << "no decision; agent log:\n" << agentLines().join(u'\n').toStdString();
  }
  EXPECT_EQ(commandsRaised(), 0) << agentLines().join(u'\n').toStdString();
  EXPECT_EQ(kelmori_.state(), QProcess::Running);
}

// Log-off by voice obeys the option that allows the power commands: off
// (the factory setting), the spoken command reaches no power request.
TEST_F(EngineE2E, LogOffWithThePowerOptionOffDoesNothing) {
  noiseDb_ = QStringLiteral("-40");
  for (const bool allowed : {false, true}) {
    SCOPED_TRACE(allowed ? "power commands allowed" : "power commands not allowed");
    platform::IniFile(home_ + QStringLiteral("/kelmori.ini"))
        .apply({{QStringLiteral("Setup"), QStringLiteral("enableshutdown"), allowed ? QStringLiteral("1") : QStringLiteral("0")}});
    QFile::remove(launchLog_);
    QFile::remove(agentLog_);
    startListening();
    if (HasFatalFailure()) return;
    sayUntil(QStringLiteral("log off computer"), [&] { return commandHeard(QStringLiteral("logoff")); });
    if (HasFatalFailure()) return;
    const auto loggedOff = [&] { return launchLines().filter(QStringLiteral("power\tlogoff")).size() > 0; };
    if (allowed) {
      EXPECT_TRUE(pumpUntil(loggedOff, 15000)) << launchLines().join(u'\n').toStdString();
    } else {
      // Listening opens again once the command has been handled.
      const auto handled = [&] {
        const QStringList lines = agentLines();
        int at = -1;
        for (int i = 0; i < lines.size(); ++i)
          if (lines[i].contains(QStringLiteral("\tCommand\tlogoff"))) at = i;
        for (int i = at + 1; at >= 0 && i < lines.size(); ++i)
          if (lines[i].contains(QStringLiteral("\tListen\ton\ttrue"))) return true;
        return false;
      };
      EXPECT_TRUE(pumpUntil(handled, 15000)) << agentLines().join(u'\n').toStdString();
      EXPECT_FALSE(loggedOff()) << launchLines().join(u'\n').toStdString();
    }
    kelmori_.kill();
    kelmori_.waitForFinished(10000);
  }
}

// The keep-alive switches listening off and on every second here: a slow
// phrase always has a tick in its middle, and is still heard whole.
TEST_F(EngineE2E, AKeepAliveTickInsideAPhraseDoesNotCutIt) {
  noiseDb_ = QStringLiteral("-40");
  platform::IniFile(home_ + QStringLiteral("/kelmori.ini"))
      .apply({{QStringLiteral("Setup"), QStringLiteral("listeninterval"), QStringLiteral("1000")}});
  startListening();
  if (HasFatalFailure()) return;
  const int ticksBefore = listenOns();
  sayInOne({QStringLiteral("make another marker")}, 0.3, 1.5, 100);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(pumpUntil([&] { return QFile::exists(marker2_); }, 30000))
      << "agent log:\n" << agentLines().join(u'\n').toStdString();
  EXPECT_GT(listenOns(), ticksBefore + 1) << "the keep-alive did not tick during the phrase";
  EXPECT_EQ(commandsRaised(), 1) << agentLines().join(u'\n').toStdString();
}

}  // namespace
