// Dictation with the real kelmori under its own Xvfb: "start dictation"
// spoken to the character opens dictation mode; a sentence spoken into the
// sound feed arrives, as the dictation recogniser heard it, as typed text in
// the window that has the focus; a phrase of "dictation.dat" ("control",
// which as a key command does not end dictation) sends its keys.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstdio>

#include "support/KelmoriRun.h"
#include "TestHelpers.h"
#include "platform/IniFile.h"
// Last: it brings X11's macros.
#include "../core/test_pushkeys_support.h"

namespace {

const QString kProgram = QStringLiteral(KELMORI_PROGRAM_DIR "/kelmori");
const QString kData = QStringLiteral(KELMORI_SOURCE_DIR "/data");

}  // namespace

// The child process: the window that records the keys it receives.
TEST(KeyReceiver, Run) {
  if (qEnvironmentVariableIsEmpty("KELMORI_TEST_KEY_RECEIVER")) GTEST_SKIP() << "runs only as the tests' key receiver";
  keytest::runReceiver();
}

class DictationE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const QString why = testing_support::missingTool({"espeak-ng", "sox", "Xvfb"}); !why.isEmpty())
      GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(QFileInfo(kProgram).isExecutable()) << kProgram.toStdString();
    ASSERT_TRUE(x_.ok()) << "Xvfb did not start";
    run_ = std::make_unique<kelmori_run::KelmoriRun>(kProgram, kData);
    platform::IniFile(run_->ini())
        .apply({{"Setup", "RunSetup", "1"},
                {"Setup", "mainmin", "1"},
                {"Setup", "Showoptions", "0"},
                {"Setup", "personality", "0"},
                {"Setup", "checkmails", "0"},
                {"Setup", "Helpprompts", "1"},
                {"Setup", "listenalways", "1"},
                {"Setup", "listeninterval", "6000"}});
    QFile keys(run_->home() + QStringLiteral("/dictation.dat"));
    ASSERT_TRUE(keys.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // "controlled" too: on a loaded machine the language model now and then
    // hears the lone word so, which is its business, not the key phrases'.
    keys.write("new line\r\n~\r\ncontrol\r\nabc{F12}\r\ncontrolled\r\nabc{F12}\r\n");
  }

  QString log() const { return run_->logLines().join(u'\n'); }

  // Speaks the text into the feed; the file names keep their order.
  void say(const QString& text) {
    ASSERT_TRUE(run_->say(text, QStringLiteral("u%1").arg(++count_, 4, 10, QLatin1Char('0'))))
        << "espeak-ng or sox failed";
  }

  // The words the dictation recogniser heard, from the log line `from` on.
  QStringList heard(int from) const {
    QStringList out;
    const QStringList lines = run_->logLines();
    for (int i = from; i < lines.size(); ++i)
      if (lines[i].startsWith(QStringLiteral("dictation\tfrmMain\tHeard\t"))) out << lines[i].section(u'\t', 3);
    return out;
  }

  // Waits until the recogniser has heard nothing new for 5 s, and drops
  // what was typed so far.
  void settle() {
    for (int n = -1; n != heard(0).size();) {
      n = heard(0).size();
      run_->waitFor([] { return false; }, 5000);
    }
    QString line;
    while (receiver_->nextLine(&line, 1000)) {
    }
  }

  kelmori_run::XvfbServer x_;
  std::unique_ptr<kelmori_run::KelmoriRun> run_;
  std::unique_ptr<keytest::ReceiverProcess> receiver_;
  int count_ = 0;
};

TEST_F(DictationE2E, SpokenSentenceIsTypedAndAKeyPhraseSendsItsKeys) {
  ASSERT_TRUE(run_->start(x_.display()));
  ASSERT_TRUE(run_->waitFor([&] { return run_->find({"\tListen\ton\ttrue"}) >= 0; }, 90000)) << log().toStdString();
  receiver_ = std::make_unique<keytest::ReceiverProcess>(
      QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--gtest_filter=KeyReceiver.Run")},
      x_.display());
  ASSERT_TRUE(receiver_->waitReady(30000)) << "the receiver window did not get the focus";

  // Into dictation mode by voice (said again if the recogniser missed it).
  bool entered = false;
  for (int i = 0; i < 4 && !entered; ++i) {
    const int before = run_->logLines().size();
    ASSERT_TRUE(run_->waitFor([&] { return run_->find({"\tListen\ton\ttrue"}, before) >= 0; }, 30000))
        << log().toStdString();
    say(QStringLiteral("start dictation"));
    entered = run_->waitFor([&] { return run_->find({"\tCommand\tdictate"}) >= 0; }, 20000);
  }
  ASSERT_TRUE(entered) << log().toStdString();
  ASSERT_TRUE(run_->waitFor([&] { return run_->find({"dictation\tfrmMain\tListen\ton"}) >= 0; }, 60000))
      << "dictation did not start:\n" << log().toStdString();

  // Whatever the recogniser still hears of the sound before (the command
  // that started dictation) is typed first: let it pass.
  settle();

  // A sentence: what the recogniser heard arrives, followed by the blank.
  int from = run_->logLines().size();
  QStringList words;
  for (int i = 0; i < 3 && words.isEmpty(); ++i) {
    say(QStringLiteral("the weather is nice today"));
    run_->waitFor([&] { return !heard(from).isEmpty(); }, 30000);
    words = heard(from);
  }
  ASSERT_FALSE(words.isEmpty()) << log().toStdString();
  // The recogniser may have split the sentence; each phrase is typed in turn.
  QString expected;
  for (const QString& w : heard(from)) expected += w + u' ';
  QString typed;
  QString line;
  while (typed.size() < expected.size() && receiver_->nextLine(&line, 20000))
    typed += QString::fromUtf8(QByteArray::fromHex(line.toLatin1()));
  std::fprintf(stderr, "heard: \"%s\"\n", qPrintable(expected));
  EXPECT_EQ(typed, expected);

  // A dictation key phrase sends its keys ("abc" then F12). A miss is typed
  // as text, so the keys are what comes just before F12.
  bool keysSent = false;
  for (int i = 0; i < 4 && !keysSent; ++i) {
    from = run_->logLines().size();
    say(QStringLiteral("control"));
    if (!run_->waitFor([&] { return !heard(from).isEmpty(); }, 30000)) continue;
    keysSent = heard(from).contains(QStringLiteral("control")) || heard(from).contains(QStringLiteral("controlled"));
  }
  ASSERT_TRUE(keysSent) << log().toStdString();
  QStringList tokens;
  ASSERT_TRUE(receiver_->tokensUntil(QStringLiteral("<F12>"), &tokens, 20000));
  EXPECT_TRUE(tokens.join(QString()).endsWith(QStringLiteral("abc"))) << tokens.join(u'|').toStdString();

  // Still dictating: the key command did not end dictation mode.
  EXPECT_LT(run_->find({"dictation\tfrmMain\tListen\toff"}), 0);
  EXPECT_EQ(run_->process()->state(), QProcess::Running);
}
