// Voice training end to end in the real kelmori, through AT-SPI and the
// audio feed: a voice the installed speech model mostly misses (espeak-ng
// raised by five semitones) says a few built-in commands; the main
// window's link opens the Voice Command Training Wizard and the voice
// reads its sentences (the fixed ones only: the commands measured are
// never training material); once the training is done the same commands
// are heard, without a new start of kelmori (the recogniser switched
// models while it ran); Reset brings the old behaviour back, again
// without a new start.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "KelmoriOnBus.h"
#include "agent/TrainingText.h"

#include "../character/support/KelmoriRun.h"

namespace {

using atspi_test::Node;
using atspi_test::showing;

// The test's voice.
bool speakAs(const QString& text, const QString& path) {
  const QString raw = path + QStringLiteral(".espeak.wav");
  if (QProcess::execute(QStringLiteral("espeak-ng"), {QStringLiteral("-v"), QStringLiteral("en-us"), QStringLiteral("-w"), raw, text}) != 0)
    return false;
  const QString part = path + QStringLiteral(".part");
  const int rc = QProcess::execute(QStringLiteral("sox"), {raw, QStringLiteral("-r"), QStringLiteral("16000"), QStringLiteral("-c"),
                                                           QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"),
                                                           QStringLiteral("-t"), QStringLiteral("wav"), part,
                                                           QStringLiteral("pitch"), QStringLiteral("500")});
  QFile::remove(raw);
  return rc == 0 && QFile::rename(part, path);
}

struct Measured {
  QString name, phrase;
};
const std::vector<Measured> kCommands{{"time", "what time is it"},
                                      {"date", "what date is it"},
                                      {"hello", "hello"},
                                      {"Explorer", "windows explorer"},
                                      {"homep", "kelmora home page"}};

class VoiceTraining : public ::testing::Test {
 protected:
  // kelmori started, with its main window showing.
  Node start() {
    Node app = kelmori.start();
    if (app) EXPECT_TRUE(showing(app, QStringLiteral("push button"), QStringLiteral("Shutdown Kelmora"), 120000));
    return app;
  }
  // How many of the measured commands the test's voice gets heard, each
  // said once right after listening is switched on.
  int heardCommands(const char* phase) {
    kelmori_run::KelmoriRun& run = kelmori.run;
    int right = 0;
    for (const Measured& c : kCommands) {
      const int before = int(run.logLines().size());
      if (!run.waitFor([&] { return run.find({QStringLiteral("\tListen\ton\ttrue")}, before) >= 0; }, 60000)) {
        ADD_FAILURE() << "listening did not come back";
        return right;
      }
      const QString name = QStringLiteral("%1-%2").arg(++said_, 3, 10, QLatin1Char('0')).arg(c.name);
      const QString staged = run.home() + u'/' + name + QStringLiteral(".wav");
      EXPECT_TRUE(speakAs(c.phrase, staged));
      EXPECT_TRUE(QFile::rename(staged, run.audio() + u'/' + name + QStringLiteral(".wav")));
      const bool heard = run.waitFor([&] { return run.find({QStringLiteral("\tCommand\t") + c.name}, before) >= 0; }, 15000, 50);
      right += heard;
      std::fprintf(stderr, "%s: \"%s\" %s\n", phase, qPrintable(c.phrase), heard ? "heard" : "missed");
    }
    return right;
  }
  // The main window's link opens the wizard (the "voice training" command
  // would leave continuous listening without its keep-alive afterwards, as
  // that command does).
  Node openWizard(Node& app) {
    Node link = atspi_test::waitFor(
        [&] { return app.find([](const Node& n) { return n.name() == u"Voice Command Training Wizard" && n.showing(); }); },
        60000);
    if (!link) return {};
    QString error;
    EXPECT_TRUE(link.press(&error)) << error.toStdString();
    return atspi_test::window(app, QStringLiteral("Kelmora Command Training Wizard"), 60000);
  }
  Node button(const Node& wizard, const QString& name) {
    return showing(wizard, QStringLiteral("push button"), name, 30000);
  }
  // A label of the wizard by its description (its name is its text).
  Node label(const Node& wizard, const QString& description) {
    return atspi_test::waitFor(
        [&] {
          return wizard.find([&](const Node& n) { return n.role() == u"label" && n.description() == description; });
        },
        30000);
  }

  a11y_test::ProgramOnBus kelmori;
  int said_ = 0;
};

}  // namespace

TEST_F(VoiceTraining, TheTrainedModelHearsAVoiceTheInstalledOneMissesAndResetBringsItBack) {
  if (const QString why = a11y_test::missingTool({"espeak-ng", "sox"}); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
  ASSERT_EQ(kelmori.notReady(), QString());
  kelmori.settings(true, {{"Setup", "listeninterval", "5000"}});
  kelmori_run::KelmoriRun& run = kelmori.run;
  QString error;

  Node app = start();
  ASSERT_TRUE(app) << "kelmori did not appear on the accessibility bus";
  const int untrained = heardCommands("installed model");

  // Training: the wizard records the voice from the feed.
  Node wizard = openWizard(app);
  ASSERT_TRUE(wizard) << atspi_test::dump(app, 2).toStdString();
  const int wizardOpen = int(run.logLines().size());
  ASSERT_TRUE(button(wizard, QStringLiteral("Start Training")).press(&error)) << error.toStdString();
  const QStringList fixed = agent::TrainingText::commandSentences();
  Node position = label(wizard, QStringLiteral("Position"));
  Node text = label(wizard, QStringLiteral("Text to read"));
  ASSERT_TRUE(position && text) << atspi_test::dump(wizard).toStdString();
  int recorded = 0;
  for (int i = 1; i <= 40; ++i) {
    const QString counter = QStringLiteral("Sentence %1 of 40").arg(i);
    ASSERT_TRUE(run.waitFor([&] { return position.name() == counter; }, 60000, 50))
        << position.name().toStdString() << " where " << counter.toStdString() << " was expected";
    const QString sentence = text.name();
    if (!fixed.contains(sentence)) {
      // One of the user's own phrases: the measured commands stay apart.
      ASSERT_TRUE(button(wizard, QStringLiteral("Skip")).press(&error)) << error.toStdString();
      continue;
    }
    Node record = button(wizard, QStringLiteral("Record"));
    ASSERT_TRUE(record.press(&error)) << error.toStdString();
    ASSERT_TRUE(button(wizard, QStringLiteral("Stop")));
    const QString name = QStringLiteral("train-%1").arg(i, 2, 10, QLatin1Char('0'));
    const QString staged = run.home() + u'/' + name + QStringLiteral(".wav");
    ASSERT_TRUE(speakAs(sentence, staged));
    ASSERT_TRUE(QFile::rename(staged, run.audio() + u'/' + name + QStringLiteral(".wav")));
    ++recorded;
    // Until the wizard took it (it says so where it heard no speech).
    const QString next = QStringLiteral("Sentence %1 of 40").arg(i + 1);
    if (i < 40)
      ASSERT_TRUE(run.waitFor([&] { return position.name() == next; }, 60000, 100))
          << position.name().toStdString() << ": "
          << label(wizard, QStringLiteral("Recording status")).name().toStdString();
    if (i == 40)
      ASSERT_TRUE(run.waitFor([&] { return button(wizard, QStringLiteral("Record Again")).valid(); }, 60000, 200));
  }
  EXPECT_GE(recorded, 30);
  // While the wizard records, the character does not listen: nothing read
  // was decoded as a command.
  for (const QString& line : run.logLines().mid(wizardOpen))
    EXPECT_FALSE(line.contains(QStringLiteral("\tCommand\t")) || line.contains(QStringLiteral("\tNotRecognized")) ||
                 line.contains(QStringLiteral("\tListen\ton\t")))
        << line.toStdString();
  const qint64 finishAt = run.elapsed();
  ASSERT_TRUE(button(wizard, QStringLiteral("Finish")).press(&error)) << error.toStdString();
  Node step = label(wizard, QStringLiteral("Adaptation step"));
  ASSERT_TRUE(run.waitFor([&] { return step.name().startsWith(QStringLiteral("Training ")); }, 300000, 200));
  std::fprintf(stderr, "training on %d sentences took %lld ms\n", recorded, static_cast<long long>(run.elapsed() - finishAt));
  ASSERT_TRUE(step.name().startsWith(QStringLiteral("Training is complete"))) << step.name().toStdString();
  ASSERT_TRUE(QFileInfo(run.home() + QStringLiteral("/voicemodel")).isSymLink());
  // The recogniser loads the trained model while kelmori runs, and the
  // wizard says when it is in use.
  ASSERT_TRUE(run.waitFor([&] { return step.name().contains(QStringLiteral("now uses")); }, 180000, 200))
      << step.name().toStdString();
  ASSERT_TRUE(button(wizard, QStringLiteral("Close")).press(&error)) << error.toStdString();
  const int trained = heardCommands("trained model");

  // Reset, and the installed model is back, again without a new start.
  wizard = openWizard(app);
  ASSERT_TRUE(wizard);
  ASSERT_TRUE(button(wizard, QStringLiteral("Reset Voice Training")).press(&error)) << error.toStdString();
  EXPECT_TRUE(run.waitFor([&] { return !QFileInfo(run.home() + QStringLiteral("/voicemodel")).isSymLink(); }, 30000));
  Node status = label(wizard, QStringLiteral("Training status"));
  ASSERT_TRUE(run.waitFor([&] { return status.name().contains(QStringLiteral("now uses")); }, 180000, 200))
      << status.name().toStdString();
  ASSERT_TRUE(button(wizard, QStringLiteral("Cancel")).press(&error)) << error.toStdString();
  const int reset = heardCommands("after reset");

  std::fprintf(stderr, "heard of %zu: installed %d, trained %d, after reset %d\n", kCommands.size(), untrained, trained,
               reset);
  EXPECT_LE(untrained, 3) << "the installed model hears this voice too well for the test to tell";
  // Runs here heard 4 or 5 after training against 2 before; one command's
  // margin is left to a loaded machine's timing.
  EXPECT_GE(trained, 3);
  EXPECT_GT(trained, untrained);
  EXPECT_LE(reset, untrained + 1);
  EXPECT_LT(reset, trained);
}
