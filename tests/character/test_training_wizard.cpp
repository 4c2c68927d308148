// The voice training wizards on the main window: the "Voice Command Training
// Wizard" link opens the command wizard, which records each sentence from
// the sound input ($KELMORI_AUDIO_IN here), moves on when the speaker stops,
// plays back, records again and skips; Finish adapts the speech model with
// the real training tools and Reset returns to the installed one, each
// saying when the recognisers use it (or why one could not: it keeps its
// model); Cancel, and a training that fails, leave the model in use as it
// was. The
// "Dictation Training Wizard" link opens the dictation wizard.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

#include "../agent/support/speaker_models.h"
#include "../agent/support/speech_corpus.h"
#include "agent/Recognizer.h"
#include "agent/SpeakerModel.h"
#include "agent/TrainingText.h"
#include "character/RecognizerControl.h"
#include "character/TrainingWizard.h"
#include "character/UserSpeechModel.h"
#include "support/MainWindowFixture.h"

using form1test::MainWindowFixture;

namespace {

QWidget* wizardTitled(const QString& title) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowTitle() == title) return w;
  return nullptr;
}

QPushButton* buttonOf(QWidget* w, const QString& text) {
  for (QPushButton* b : w->findChildren<QPushButton*>())
    if (b->isVisibleTo(w) && b->text().remove(u'&') == text) return b;
  return nullptr;
}

QString labelText(QWidget* w, const QString& purpose) {
  for (QLabel* l : w->findChildren<QLabel*>())
    if (l->accessibleDescription() == purpose) return l->text();
  return {};
}

class TrainingWizardTest : public MainWindowFixture {
 protected:
  void SetUp() override {
    feed_ = dir_.filePath(QStringLiteral("feed"));
    QDir().mkpath(feed_);
    qputenv("KELMORI_AUDIO_IN", feed_.toLocal8Bit());
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<character::TrainingWizard*>(w)) delete w;
    qunsetenv("KELMORI_AUDIO_IN");
    qunsetenv("KELMORI_SPHINXTRAIN");
  }

  // The main window with its training links usable, and the command wizard
  // opened from its link.
  QWidget* openCommandWizard() {
    character::MainWindow* w = start();
    const QString mode = character()->srModeId();
    w->recognizerControl->setEngines({mode.mid(1, mode.size() - 2).toUpper()});
    w->openCommandTraining();
    return wizardTitled(QStringLiteral("Kelmora Command Training Wizard"));
  }

  // Presses Record, speaks the text shown into the feed and waits for the
  // wizard to take it (it moves on, or says it is done).
  bool readAloud(QWidget* wizard) {
    const QString counter = labelText(wizard, QStringLiteral("Position"));
    const QString text = labelText(wizard, QStringLiteral("Text to read"));
    QPushButton* record = buttonOf(wizard, QStringLiteral("Record"));
    if (!record) record = buttonOf(wizard, QStringLiteral("Record Again"));
    if (!record) return false;
    record->click();
    const QString name = QStringLiteral("s%1.wav").arg(++spoken_, 3, 10, QLatin1Char('0'));
    const QString staged = dir_.filePath(name);
    if (!speech_support::makeSpeechWav(text, staged) || !QFile::rename(staged, feed_ + u'/' + name)) return false;
    return testing_support::pumpUntil(
        [&] {
          return labelText(wizard, QStringLiteral("Position")) != counter ||
                 labelText(wizard, QStringLiteral("Recording status")).startsWith(QStringLiteral("Recorded"));
        },
        60000);
  }

  QString place() const { return character::userSpeechPlace(); }

  QTemporaryDir dir_;
  QString feed_;
  int spoken_ = 0;
};

}  // namespace

TEST_F(TrainingWizardTest, RecordsEachSentenceFromTheInputAndCancelChangesNothing) {
  QWidget* wizard = openCommandWizard();
  ASSERT_TRUE(wizard);
  EXPECT_TRUE(character::TrainingWizard::anyOpen());
  // No trained model yet: nothing to reset.
  ASSERT_TRUE(buttonOf(wizard, QStringLiteral("Reset Voice Training")));
  EXPECT_FALSE(buttonOf(wizard, QStringLiteral("Reset Voice Training"))->isEnabled());
  buttonOf(wizard, QStringLiteral("Start Training"))->click();
  EXPECT_EQ(labelText(wizard, QStringLiteral("Position")), QStringLiteral("Sentence 1 of 40"));
  EXPECT_EQ(labelText(wizard, QStringLiteral("Text to read")), agent::TrainingText::commandSentences().first());
  EXPECT_FALSE(buttonOf(wizard, QStringLiteral("Finish"))->isEnabled());
  EXPECT_FALSE(buttonOf(wizard, QStringLiteral("Play Back"))->isEnabled());

  ASSERT_TRUE(readAloud(wizard));
  EXPECT_EQ(labelText(wizard, QStringLiteral("Position")), QStringLiteral("Sentence 2 of 40"));
  auto* recorded = wizard->findChild<QProgressBar*>();
  for (QProgressBar* p : wizard->findChildren<QProgressBar*>())
    if (p->accessibleName() == u"Recorded") recorded = p;
  EXPECT_EQ(recorded->value(), 1);
  EXPECT_TRUE(buttonOf(wizard, QStringLiteral("Finish"))->isEnabled());

  // Skip, then back to the recorded one: it plays back and can be read again.
  buttonOf(wizard, QStringLiteral("Skip"))->click();
  EXPECT_EQ(labelText(wizard, QStringLiteral("Position")), QStringLiteral("Sentence 3 of 40"));
  buttonOf(wizard, QStringLiteral("Back"))->click();
  buttonOf(wizard, QStringLiteral("Back"))->click();
  EXPECT_EQ(labelText(wizard, QStringLiteral("Position")), QStringLiteral("Sentence 1 of 40"));
  ASSERT_TRUE(buttonOf(wizard, QStringLiteral("Play Back")));
  EXPECT_TRUE(buttonOf(wizard, QStringLiteral("Play Back"))->isEnabled());
  buttonOf(wizard, QStringLiteral("Play Back"))->click();
  ASSERT_TRUE(buttonOf(wizard, QStringLiteral("Record Again")));
  ASSERT_TRUE(readAloud(wizard));
  EXPECT_EQ(labelText(wizard, QStringLiteral("Position")), QStringLiteral("Sentence 2 of 40"));
  EXPECT_EQ(recorded->value(), 1);

  buttonOf(wizard, QStringLiteral("Cancel"))->click();
  EXPECT_TRUE(testing_support::pumpUntil([] { return !character::TrainingWizard::anyOpen(); }, 10000));
  EXPECT_TRUE(agent::SpeakerModel::adaptedFolder(place()).isEmpty());
  EXPECT_FALSE(QFileInfo(agent::SpeakerModel::linkPath(place())).isSymLink());
}

TEST_F(TrainingWizardTest, FinishAdaptsTheModelAndResetReturnsToTheInstalledOne) {
  QWidget* wizard = openCommandWizard();
  ASSERT_TRUE(wizard);
  buttonOf(wizard, QStringLiteral("Start Training"))->click();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(readAloud(wizard)) << i;
  buttonOf(wizard, QStringLiteral("Finish"))->click();
  ASSERT_TRUE(testing_support::pumpUntil(
      [&] { return labelText(wizard, QStringLiteral("Adaptation step")).startsWith(QStringLiteral("Training")); }, 300000));
  EXPECT_TRUE(labelText(wizard, QStringLiteral("Adaptation step")).startsWith(QStringLiteral("Training is complete")))
      << labelText(wizard, QStringLiteral("Adaptation step")).toStdString();
  // No recogniser runs here: nothing to wait for.
  EXPECT_TRUE(labelText(wizard, QStringLiteral("Adaptation step")).contains(QStringLiteral("now uses")))
      << labelText(wizard, QStringLiteral("Adaptation step")).toStdString();
  const QString adapted = agent::SpeakerModel::adaptedFolder(place());
  ASSERT_FALSE(adapted.isEmpty());
  EXPECT_TRUE(adapted.startsWith(QDir(folder.path()).canonicalPath())) << adapted.toStdString();
  buttonOf(wizard, QStringLiteral("Close"))->click();
  ASSERT_TRUE(testing_support::pumpUntil([] { return !character::TrainingWizard::anyOpen(); }, 10000));

  // Reset, from the wizard's first page.
  wizard = openCommandWizard();
  ASSERT_TRUE(wizard);
  QPushButton* reset = buttonOf(wizard, QStringLiteral("Reset Voice Training"));
  ASSERT_TRUE(reset && reset->isEnabled());
  reset->click();
  EXPECT_TRUE(agent::SpeakerModel::adaptedFolder(place()).isEmpty());
  EXPECT_TRUE(labelText(wizard, QStringLiteral("Training status")).contains(QStringLiteral("now uses the speech model as installed")))
      << labelText(wizard, QStringLiteral("Training status")).toStdString();
}

// A recogniser runs; after Reset it cannot load the installed model (no
// room for its files): the wizard says why, and the recogniser goes on
// with the model it had.
TEST_F(TrainingWizardTest, AResetTheRecogniserCannotLoadSaysWhy) {
  character::MainWindow* w = start();
  QString error;
  ASSERT_FALSE(speech_support::installShippedCopy(place(), &error).isEmpty()) << error.toStdString();
  auto recognizer = agent::Recognizer::createReal();
  ASSERT_TRUE(recognizer->setCommands({{"time", "what time is it"}}));
  ASSERT_TRUE(testing_support::pumpUntil([&] { return !recognizer->grammarPending(); }, 60000));
  const QString mode = character()->srModeId();
  w->recognizerControl->setEngines({mode.mid(1, mode.size() - 2).toUpper()});
  w->openCommandTraining();
  QWidget* wizard = wizardTitled(QStringLiteral("Kelmora Command Training Wizard"));
  ASSERT_TRUE(wizard);

  const QString notAFolder = dir_.filePath(QStringLiteral("not-a-folder"));
  testing_support::writeAll(notAFolder, "a file\n");
  testing_support::EnvGuard full("TMPDIR", notAFolder);
  buttonOf(wizard, QStringLiteral("Reset Voice Training"))->click();
  EXPECT_TRUE(labelText(wizard, QStringLiteral("Training status")).startsWith(QStringLiteral("Voice training was reset. Loading")))
      << labelText(wizard, QStringLiteral("Training status")).toStdString();
  ASSERT_TRUE(testing_support::pumpUntil(
      [&] { return !labelText(wizard, QStringLiteral("Training status")).contains(QStringLiteral("Loading")); }, 120000));
  const QString says = labelText(wizard, QStringLiteral("Training status"));
  EXPECT_TRUE(says.contains(QStringLiteral("could not load"))) << says.toStdString();
  EXPECT_TRUE(says.contains(QStringLiteral("temporary"))) << says.toStdString();
  EXPECT_TRUE(says.contains(QStringLiteral("goes on with the model it had"))) << says.toStdString();
  EXPECT_TRUE(agent::SpeakerModel::adaptedFolder(place()).isEmpty()) << "the reset itself stands";
}

TEST_F(TrainingWizardTest, ATrainingThatFailsSaysWhyAndKeepsTheModel) {
  qputenv("KELMORI_SPHINXTRAIN", dir_.filePath(QStringLiteral("no-tools")).toLocal8Bit());
  QWidget* wizard = openCommandWizard();
  ASSERT_TRUE(wizard);
  buttonOf(wizard, QStringLiteral("Start Training"))->click();
  ASSERT_TRUE(readAloud(wizard));
  buttonOf(wizard, QStringLiteral("Finish"))->click();
  ASSERT_TRUE(testing_support::pumpUntil(
      [&] { return labelText(wizard, QStringLiteral("Adaptation step")).startsWith(QStringLiteral("Training")); }, 60000));
  const QString says = labelText(wizard, QStringLiteral("Adaptation step"));
  EXPECT_TRUE(says.startsWith(QStringLiteral("Training failed"))) << says.toStdString();
  EXPECT_TRUE(says.contains(QStringLiteral("sphinxtrain"))) << says.toStdString();
  EXPECT_TRUE(says.contains(QStringLiteral("not changed"))) << says.toStdString();
  EXPECT_TRUE(agent::SpeakerModel::adaptedFolder(place()).isEmpty());
}

TEST_F(TrainingWizardTest, TheDictationLinkOpensTheDictationWizard) {
  character::MainWindow* w = start();
  w->openDictationTraining();
  QWidget* wizard = wizardTitled(QStringLiteral("Kelmora Dictation Wizard"));
  ASSERT_TRUE(wizard);
  EXPECT_TRUE(messages().isEmpty());
  buttonOf(wizard, QStringLiteral("Start Training"))->click();
  EXPECT_EQ(labelText(wizard, QStringLiteral("Position")),
            QStringLiteral("Paragraph 1 of %1").arg(agent::TrainingText::dictationParagraphs().size()));
  wizard->close();
  EXPECT_TRUE(testing_support::pumpUntil([] { return !character::TrainingWizard::anyOpen(); }, 10000));
}
