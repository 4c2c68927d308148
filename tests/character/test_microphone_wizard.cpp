// The Microphone Wizard on the main window: its "Microphone Adjustment
// Wizard" link opens it; it lists the sound server's inputs (a private
// pulseaudio here), sets the chosen input's volume at the server from the
// speech it hears ($KELMORI_AUDIO_IN), measures the quiet room and stores
// the speech detector's threshold and the cepstral mean's start values for
// the user, which the next recogniser session loads. Cancel puts the
// volume back and stores nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include "../agent/support/speech_corpus.h"
#include "agent/RoomLevel.h"
#include "agent/SpeakerModel.h"
#include "agent/SphinxEngine.h"
#include "character/MicrophoneWizard.h"
#include "character/TrainingWizard.h"
#include "character/UserSpeechModel.h"
#include "support/MainWindowFixture.h"
#include "support/PulseServer.h"

using form1test::MainWindowFixture;

namespace {

class MicrophoneWizardTest : public MainWindowFixture {
 protected:
  void SetUp() override {
    feed_ = dir_.filePath(QStringLiteral("feed"));
    QDir().mkpath(feed_);
    qputenv("KELMORI_AUDIO_IN", feed_.toLocal8Bit());
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<character::MicrophoneWizard*>(w)) delete w;
    qunsetenv("KELMORI_AUDIO_IN");
  }

  QWidget* openFromTheLink() {
    character::MainWindow* w = start();
    w->openMicrophoneWizard();
    for (QWidget* t : QApplication::topLevelWidgets())
      if (t->isVisible() && t->objectName() == u"MicTraining") return t;
    return nullptr;
  }

  // Speaks one sentence (the recording ends when it does: the room is
  // quiet again when the wizard hears it) 20 dB under espeak-ng's level into the feed.
  bool speakQuietly() {
    const QString name = QStringLiteral("s%1.wav").arg(++spoken_, 3, 10, QLatin1Char('0'));
    const QString loud = dir_.filePath(QStringLiteral("loud.wav"));
    const QString staged = dir_.filePath(name);
    if (!speech_support::makeSpeechWav(QStringLiteral("Please open my mail and read me the news"), loud))
      return false;
    if (QProcess::execute(QStringLiteral("sox"), {loud, staged, QStringLiteral("vol"), QStringLiteral("0.1")}) != 0)
      return false;
    return QFile::rename(staged, feed_ + u'/' + name);
  }

  static QString text(QWidget* w, const char* name) {
    auto* l = w->findChild<QLabel*>(QLatin1String(name));
    return l ? l->text() : QString();
  }
  static QPushButton* button(QWidget* w, const char* name) { return w->findChild<QPushButton*>(QLatin1String(name)); }

  // Through the pages to a measured room: returns the volume the wizard set.
  int adjustAndMeasure(QWidget* wizard) {
    auto* inputs = wizard->findChild<QComboBox*>(QStringLiteral("inputList"));
    EXPECT_TRUE(testing_support::pumpUntil([&] { return inputs->findData(QStringLiteral("desk_mic")) >= 0; }, 30000))
        << text(wizard, "inputStatus").toStdString();
    inputs->setCurrentIndex(inputs->findData(QStringLiteral("desk_mic")));
    button(wizard, "nextButton")->click();
    EXPECT_TRUE(speakQuietly());
    EXPECT_TRUE(testing_support::pumpUntil(
        [&] { return text(wizard, "levelStatus").startsWith(QStringLiteral("The input volume is now")); }, 60000))
        << text(wizard, "levelStatus").toStdString();
    const int set = text(wizard, "levelStatus").section(u' ', 5, 5).remove(u'%').remove(u'.').toInt();
    // Said and done: an input opened from now on (each recording opens
    // the feed anew) does not hear it again.
    for (const QString& f : QDir(feed_).entryList(QDir::Files)) QFile::remove(feed_ + u'/' + f);
    button(wizard, "nextButton")->click();
    button(wizard, "measureButton")->click();
    EXPECT_TRUE(testing_support::pumpUntil([&] { return button(wizard, "finishButton")->isEnabled(); }, 60000))
        << text(wizard, "roomStatus").toStdString();
    return set;
  }

  QTemporaryDir dir_;
  QString feed_;
  int spoken_ = 0;
};

}  // namespace

TEST_F(MicrophoneWizardTest, SetsTheVolumeMeasuresTheRoomAndTheNextSessionUsesIt) {
  if (const QString m = testing_support::missingTool({"espeak-ng", "sox", "pactl"}); !m.isEmpty()) GTEST_SKIP() << m.toStdString();
  pulse_test::PulseServer server;
  if (!server.unavailable().isEmpty()) GTEST_SKIP() << server.unavailable().toStdString();
  ASSERT_TRUE(server.pactl({QStringLiteral("set-source-volume"), QStringLiteral("desk_mic"), QStringLiteral("50%")}));

  QWidget* wizard = openFromTheLink();
  ASSERT_TRUE(wizard) << "the link opened no Microphone Wizard: " << messages().join(u'|').toStdString();
  EXPECT_EQ(wizard->windowTitle(), QStringLiteral("Microphone Wizard"));
  EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
  EXPECT_TRUE(character::TrainingWizard::anyOpen()) << "the character does not listen meanwhile";

  const int set = adjustAndMeasure(wizard);
  // 20 dB too quiet: the server's volume went up (its scale is cubic).
  EXPECT_GT(set, 80);
  EXPECT_TRUE(testing_support::pumpUntil([&] { return server.volumePercent(QStringLiteral("desk_mic")) == set; }, 30000))
      << server.volumePercent(QStringLiteral("desk_mic"));

  const QString place = character::userSpeechPlace();
  EXPECT_FALSE(agent::RoomLevel::read(place));
  button(wizard, "finishButton")->click();
  EXPECT_TRUE(testing_support::pumpUntil([] { return !character::TrainingWizard::anyOpen(); }, 10000));
  const auto stored = agent::RoomLevel::read(place);
  ASSERT_TRUE(stored) << "nothing stored in " << agent::RoomLevel::filePath(place).toStdString();
  EXPECT_LT(stored->noiseDb, -50) << "the feed's room is quiet";
  EXPECT_DOUBLE_EQ(stored->vadThreshold, agent::RoomLevel::kDefaultVadThreshold);

  // The next decoder the recognisers load for this user starts from them.
  ASSERT_EQ(agent::SpeakerModel::place(), place);
  agent::SphinxSettings settings;
  agent::RoomLevel::applyInUse(settings);
  QString error;
  const auto engine = agent::SphinxEngine::create(settings, &error);
  ASSERT_TRUE(engine) << error.toStdString();
  EXPECT_EQ(engine->setting("-vad_threshold"), QStringLiteral("2.00"));
  const std::vector<double> mean = engine->cepstralMean();
  ASSERT_EQ(mean.size(), stored->cmnInit.size());
  for (size_t i = 0; i < mean.size(); ++i) EXPECT_NEAR(mean[i], stored->cmnInit[i], 1e-3) << i;
}

TEST_F(MicrophoneWizardTest, CancelPutsTheVolumeBackAndStoresNothing) {
  if (const QString m = testing_support::missingTool({"espeak-ng", "sox", "pactl"}); !m.isEmpty()) GTEST_SKIP() << m.toStdString();
  pulse_test::PulseServer server;
  if (!server.unavailable().isEmpty()) GTEST_SKIP() << server.unavailable().toStdString();
  ASSERT_TRUE(server.pactl({QStringLiteral("set-source-volume"), QStringLiteral("desk_mic"), QStringLiteral("50%")}));

  QWidget* wizard = openFromTheLink();
  ASSERT_TRUE(wizard);
  const QString file = agent::RoomLevel::filePath(character::userSpeechPlace());
  const QByteArray before("[Room]\r\nNoiseDb=-44.0\r\nSpeechPeakDb=-9.0\r\nVadThreshold=2.60\r\n"
                          "CmnInit=40.00,-5.00,0.00,5.00,2.00,-4.00,-1.00,-2.00,-5.00,-2.00,-6.00,-1.00,1.00\r\n");
  testing_support::writeAll(file, before);

  const int set = adjustAndMeasure(wizard);
  EXPECT_GT(set, 80);
  EXPECT_TRUE(testing_support::pumpUntil([&] { return server.volumePercent(QStringLiteral("desk_mic")) == set; }, 30000));
  button(wizard, "cancelButton")->click();
  EXPECT_TRUE(testing_support::pumpUntil([] { return !character::TrainingWizard::anyOpen(); }, 10000));
  EXPECT_TRUE(testing_support::pumpUntil([&] { return server.volumePercent(QStringLiteral("desk_mic")) == 50; }, 30000))
      << server.volumePercent(QStringLiteral("desk_mic"));
  EXPECT_EQ(testing_support::readAll(file), before);
}

TEST_F(MicrophoneWizardTest, WithoutASoundServerTheRoomIsStillMeasured) {
  testing_support::EnvGuard nowhere("PULSE_SERVER", QByteArray("unix:/nonexistent/kelmori-test/native"));
  QWidget* wizard = openFromTheLink();
  ASSERT_TRUE(wizard);
  EXPECT_TRUE(testing_support::pumpUntil(
      [&] { return text(wizard, "inputStatus").startsWith(QStringLiteral("The sound server could not be asked")); }, 30000))
      << text(wizard, "inputStatus").toStdString();
  button(wizard, "nextButton")->click();
  button(wizard, "nextButton")->click();
  button(wizard, "measureButton")->click();
  ASSERT_TRUE(testing_support::pumpUntil([&] { return button(wizard, "finishButton")->isEnabled(); }, 60000))
      << text(wizard, "roomStatus").toStdString();
  button(wizard, "finishButton")->click();
  EXPECT_TRUE(agent::RoomLevel::read(character::userSpeechPlace()));
}
