// The Speech and Sound Options window, opened from the Control Panel's
// "Speech and Sound Options" item: it shows the stored voice, volume, speed
// and pitch; OK stores changed values for the user and the character speaks
// with them from its next sentence on; Cancel changes nothing (not even the
// voice that Test tried); values outside their ranges are refused with a
// reason; Test speaks a sample through the character.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "agent/SoundOutput.h"
#include "agent/VoiceTable.h"
#include "character/SpeechOptionsDialog.h"
#include "panel/ControlPanel.h"
#include "support/MainWindowFixture.h"
#include "support/PulseServer.h"

using form1test::MainWindowFixture;

namespace {

class SpeechOptionsTest : public MainWindowFixture {
 protected:
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<character::SpeechOptionsDialog*>(w)) delete w;
    agent::setOutputDevice(QString());
  }

    // The microphone list filled from the sound server.
  static bool inputsListed(QWidget* d) {
    return testing_support::pumpUntil([&] { return child<QComboBox>(d, "inputBox")->isEnabled(); }, 30000);
  }

  // The main window started quietly, and the options opened from the
  // Control Panel's task item.
  character::SpeechOptionsDialog* openFromPanel() {
    if (!window_) window_ = startQuiet(false);
    // A window closed before is gone, as after any turn of the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    panel::panelForm().taskItemClicked(QStringLiteral("SPEECHO"));
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<character::SpeechOptionsDialog*>(w); d && d->isVisible()) return d;
    return nullptr;
  }
  template <class T>
  static T* child(QWidget* d, const char* name) {
    return d->findChild<T*>(QString::fromLatin1(name));
  }
  // The settings of the last Speak in the host's log ("vol=.. spd=.. pit=..").
  QString lastSpeechSettings() const {
    const QStringList log = host->log();
    for (auto it = log.rbegin(); it != log.rend(); ++it)
      if (it->contains(QStringLiteral("Speak"))) {
        const int at = it->indexOf(QStringLiteral("vol="));
        return at < 0 ? QString() : it->mid(at).section(QStringLiteral(" chr="), 0, 0);
      }
    return {};
  }

  character::MainWindow* window_ = nullptr;
};

TEST_F(SpeechOptionsTest, ShowsTheStoredValuesAndOkStoresAndAppliesTheChangedOnes) {
  setKey(QStringLiteral("voicetone"), QStringLiteral("2"));
  setKey(QStringLiteral("DVOLUME"), QStringLiteral("30000"));
  setKey(QStringLiteral("DSPEED"), QStringLiteral("120"));
  setKey(QStringLiteral("DPITCH"), QStringLiteral("150"));
  character::SpeechOptionsDialog* d = openFromPanel();
  ASSERT_TRUE(d);
  EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
  EXPECT_EQ(d->windowTitle(), QStringLiteral("Speech and Sound Options"));
  EXPECT_EQ(child<QComboBox>(d, "voiceBox")->currentIndex(), 2);
  EXPECT_EQ(child<QLineEdit>(d, "volumeBox")->text(), QStringLiteral("30000"));
  EXPECT_EQ(child<QLineEdit>(d, "speedBox")->text(), QStringLiteral("120"));
  EXPECT_EQ(child<QLineEdit>(d, "pitchBox")->text(), QStringLiteral("150"));

  child<QComboBox>(d, "voiceBox")->setCurrentIndex(4);
  child<QLineEdit>(d, "volumeBox")->setText(QStringLiteral("40000"));
  child<QLineEdit>(d, "speedBox")->setText(QStringLiteral("200"));
  child<QLineEdit>(d, "pitchBox")->setText(QStringLiteral("90"));
  child<QPushButton>(d, "okButton")->click();

  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(key(QStringLiteral("voicetone")), QStringLiteral("4"));
  EXPECT_EQ(key(QStringLiteral("DVOLUME")), QStringLiteral("40000"));
  EXPECT_EQ(key(QStringLiteral("DSPEED")), QStringLiteral("200"));
  EXPECT_EQ(key(QStringLiteral("DPITCH")), QStringLiteral("90"));
  // The character speaks so from its next sentence, without a restart.
  EXPECT_EQ(character()->ttsModeId(), agent::voiceTable().at(4).modeId);
  character()->speak(QStringLiteral("Hello."));
  EXPECT_EQ(lastSpeechSettings(), QStringLiteral("vol=40000 spd=200 pit=90"));
  // The main window's own speech options agree (they are stored again when
  // the program ends).
  EXPECT_EQ(window_->speedSlider->value(), 200);
  window_->saveSliders();
  EXPECT_EQ(key(QStringLiteral("DSPEED")), QStringLiteral("200"));
}

TEST_F(SpeechOptionsTest, TheStoredValuesAreTheCharactersAfterARestart) {
  setKey(QStringLiteral("DSPEED"), QStringLiteral("210"));
  setKey(QStringLiteral("DPITCH"), QStringLiteral("100"));
  startQuiet(false);
  character()->speak(QStringLiteral("Hello."));
  EXPECT_EQ(lastSpeechSettings(), QStringLiteral("vol=65535 spd=210 pit=100"));
}

TEST_F(SpeechOptionsTest, CancelChangesNothingEvenAfterTest) {
  character::SpeechOptionsDialog* d = openFromPanel();
  ASSERT_TRUE(d);
  const QString voiceBefore = character()->ttsModeId();
  const QString speedBefore = key(QStringLiteral("DSPEED"));
  child<QComboBox>(d, "voiceBox")->setCurrentIndex(5);
  child<QLineEdit>(d, "speedBox")->setText(QStringLiteral("70"));
  host->clearLog();
  child<QPushButton>(d, "testButton")->click();
  // Test speaks the sample through the character, with the chosen values.
  ASSERT_FALSE(host->spoken().isEmpty());
  EXPECT_TRUE(host->spoken().back().endsWith(QStringLiteral("This is a sample voice.")));
  EXPECT_EQ(lastSpeechSettings(), QStringLiteral("vol=65535 spd=70 pit=180"));
  EXPECT_EQ(character()->ttsModeId(), agent::voiceTable().at(5).modeId);

  child<QPushButton>(d, "cancelButton")->click();
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(character()->ttsModeId(), voiceBefore);
  EXPECT_EQ(key(QStringLiteral("DSPEED")), speedBefore);
  character()->speak(QStringLiteral("Hello."));
  EXPECT_EQ(lastSpeechSettings(), QStringLiteral("vol=65535 spd=156 pit=180"));
}

TEST_F(SpeechOptionsTest, ValuesOutsideTheirRangesAreRefusedAndNothingIsStored) {
  struct Case {
    const char* box;
    const char* value;
    const char* reason;
  };
  const Case cases[] = {
      {"volumeBox", "0", "Volume must be a whole number from 1 to 65535."},
      {"speedBox", "251", "Speed must be a whole number from 50 to 250."},
      {"pitchBox", "abc", "Pitch must be a whole number from 50 to 400."},
      {"pitchBox", "", "Pitch must be a whole number from 50 to 400."},
  };
  character::SpeechOptionsDialog* d = openFromPanel();
  ASSERT_TRUE(d);
  const QString before = key(QStringLiteral("DVOLUME")) + key(QStringLiteral("DSPEED")) + key(QStringLiteral("DPITCH"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box + std::string(" = ") + c.value);
    QLineEdit* box = child<QLineEdit>(d, c.box);
    const QString good = box->text();
    box->setText(QString::fromLatin1(c.value));
    child<QPushButton>(d, "okButton")->click();
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(child<QLabel>(d, "errorLabel")->text(), QString::fromLatin1(c.reason));
    EXPECT_EQ(key(QStringLiteral("DVOLUME")) + key(QStringLiteral("DSPEED")) + key(QStringLiteral("DPITCH")), before);
    box->setText(good);
  }
}

TEST_F(SpeechOptionsTest, BadStoredValuesShowTheirDefaults) {
  setKey(QStringLiteral("voicetone"), QStringLiteral("99"));
  setKey(QStringLiteral("DSPEED"), QStringLiteral("fast"));
  setKey(QStringLiteral("DPITCH"), QStringLiteral("9999"));
  const character::SpeechOptions o = character::readSpeechOptions(core::appState().SettingsPath);
  EXPECT_EQ(o.voiceRow, 0);
  EXPECT_EQ(o.speech.speed, 156);
  EXPECT_EQ(o.speech.pitch, 180);
}

TEST_F(SpeechOptionsTest, ReachableByKeyboardWithNamedBoxes) {
  character::SpeechOptionsDialog* d = openFromPanel();
  ASSERT_TRUE(d);
  for (const char* name : {"voiceBox", "volumeBox", "speedBox", "pitchBox", "testButton", "okButton", "cancelButton"}) {
    QWidget* w = child<QWidget>(d, name);
    ASSERT_TRUE(w) << name;
    EXPECT_FALSE(w->accessibleName().isEmpty() && qobject_cast<QPushButton*>(w) == nullptr) << name;
    EXPECT_NE(w->focusPolicy() & Qt::TabFocus, 0) << name;
  }
  // Every box has a label that names it and an Alt+letter to reach it.
  for (QLabel* l : d->findChildren<QLabel*>())
    if (l->buddy()) EXPECT_TRUE(l->text().contains(u'&')) << l->text().toStdString();
  EXPECT_EQ(child<QWidget>(d, "speedBox")->accessibleName(), QStringLiteral("Speed (50 to 250 words a minute)"));
}

// The microphone is the sound server's default input, as the Microphone
// Wizard sets it: the list shows the server's inputs with the default
// chosen; OK makes the one chosen the default, Cancel leaves it.
TEST_F(SpeechOptionsTest, TheMicrophoneChosenBecomesTheServersDefaultInput) {
  pulse_test::PulseServer server;
  if (!server.unavailable().isEmpty()) GTEST_SKIP() << server.unavailable().toStdString();
  ASSERT_TRUE(server.pactl({QStringLiteral("load-module"), QStringLiteral("module-null-source"),
                            QStringLiteral("source_name=headset"), QStringLiteral("description=Headset")}));
  const auto defaultInput = [&] { return QString::fromUtf8(server.pactl({QStringLiteral("get-default-source")}).value_or("")).trimmed(); };
  const QString before = defaultInput();

  character::SpeechOptionsDialog* d = openFromPanel();
  ASSERT_TRUE(d);
  ASSERT_TRUE(inputsListed(d));
  QComboBox* input = child<QComboBox>(d, "inputBox");
  ASSERT_EQ(input->count(), 2);
  EXPECT_EQ(input->currentData().toString(), before);
  const int headset = input->findData(QStringLiteral("headset"));
  ASSERT_GE(headset, 0);
  EXPECT_EQ(input->itemText(headset), QStringLiteral("Headset"));
  const QString other = before == u"headset" ? QStringLiteral("desk_mic") : QStringLiteral("headset");

  // Cancel: the default stays.
  input->setCurrentIndex(input->findData(other));
  child<QPushButton>(d, "cancelButton")->click();
  EXPECT_EQ(defaultInput(), before);

  d = openFromPanel();
  ASSERT_TRUE(d);
  ASSERT_TRUE(inputsListed(d));
  QPointer<QWidget> open(d);
  input = child<QComboBox>(d, "inputBox");
  input->setCurrentIndex(input->findData(other));
  child<QPushButton>(d, "okButton")->click();
  ASSERT_TRUE(testing_support::pumpUntil([&] { return !open || !open->isVisible(); }, 30000));
  EXPECT_EQ(defaultInput(), other);
}

// A microphone that went away meanwhile: the window says why, stays open
// and stores nothing.
TEST_F(SpeechOptionsTest, AMicrophoneThatCannotBeChosenIsToldAndNothingIsStored) {
  pulse_test::PulseServer server;
  if (!server.unavailable().isEmpty()) GTEST_SKIP() << server.unavailable().toStdString();
  const auto module = server.pactl({QStringLiteral("load-module"), QStringLiteral("module-null-source"),
                                    QStringLiteral("source_name=headset"), QStringLiteral("description=Headset")});
  ASSERT_TRUE(module);
  character::SpeechOptionsDialog* d = openFromPanel();
  ASSERT_TRUE(d);
  ASSERT_TRUE(inputsListed(d));
  const QString speedBefore = key(QStringLiteral("DSPEED"));
  QComboBox* input = child<QComboBox>(d, "inputBox");
  input->setCurrentIndex(input->findData(QStringLiteral("headset")));
  child<QLineEdit>(d, "speedBox")->setText(QStringLiteral("99"));
  ASSERT_TRUE(server.pactl({QStringLiteral("unload-module"), QString::fromUtf8(*module).trimmed()}));
  child<QPushButton>(d, "okButton")->click();
  QLabel* problem = child<QLabel>(d, "errorLabel");
  ASSERT_TRUE(testing_support::pumpUntil(
      [&] { return problem->text().startsWith(QStringLiteral("The microphone could not be changed")); }, 30000))
      << problem->text().toStdString();
  EXPECT_TRUE(d->isVisible());
  EXPECT_TRUE(child<QPushButton>(d, "okButton")->isEnabled());
  EXPECT_EQ(key(QStringLiteral("DSPEED")), speedBefore);
}

// The output speech plays on: the server's outputs are offered after the
// desktop's default; OK stores the one chosen and the next speech plays on
// it; the next start uses it too.
TEST_F(SpeechOptionsTest, SpeechPlaysOnTheOutputChosen) {
  pulse_test::PulseServer server;
  if (!server.unavailable().isEmpty()) GTEST_SKIP() << server.unavailable().toStdString();
  character::SpeechOptionsDialog* d = openFromPanel();
  ASSERT_TRUE(d);
  QComboBox* output = child<QComboBox>(d, "outputBox");
  ASSERT_TRUE(testing_support::pumpUntil([&] { return output->findData(QStringLiteral("speakers")) >= 0; }, 30000));
  EXPECT_EQ(output->currentIndex(), 0);
  EXPECT_TRUE(output->itemData(0).toString().isEmpty());
  output->setCurrentIndex(output->findData(QStringLiteral("speakers")));
  child<QPushButton>(d, "okButton")->click();
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(key(QStringLiteral("SpeechOutput")), QStringLiteral("speakers"));
  EXPECT_EQ(agent::outputDevice(), QStringLiteral("speakers"));

  agent::setOutputDevice(QString());
  restart();
  startQuiet(false);
  EXPECT_EQ(agent::outputDevice(), QStringLiteral("speakers"));
}

}  // namespace
