// The Control Panel's character tools: the voice list, size and position
// preview and save, animation preview, "Sing A Wave File", the greeting test
// and the listening interval.
#include <QTest>

#include "agent/VoiceTable.h"
#include "controls/ChameleonButton.h"
#include "platform/Launcher.h"
#include "support/PanelFixture.h"

using namespace paneltest;

namespace {

class PanelCharacter : public PanelFixture {
 protected:
  PanelCharacter() { writeIni(fullSettings()); }
  // Loads the panel, marks the main window as loaded, then drains the queue and discards the log
  // and speech, so that a test sees just what its own steps cause. Call it before changing any
  // control.
  panel::ControlPanel& ready() {
    auto& p = panel();
    core::appState().MainWindowLoaded = true;
    host->runQueue();
    host->clearLog();
    spoken();
    return p;
  }
  agent::CharacterPtr character() { return link->character(); }
  std::shared_ptr<platform::RecordingLauncher> launcher = std::make_shared<platform::RecordingLauncher>();
  // Declared after launcher because members are initialised in declaration order and the guard
  // takes that pointer.
  platform::ScopedService<platform::Launcher> launcherGuard{launcher};
};

// The row is at once the index in the voice list, the number stored under voicetone and the index
// into voiceTable().
struct VoiceCase {
  int row;
  const char* sample;
};

const VoiceCase kVoices[] = {
    {0, "Dont you understand the words coming out of my mouth."},
    {5, "Oh. You just had to wake me up!"},
    {9, "I hope this voice pleases you baby."},
    {11, "This Sounds good for a guy!"},
};

TEST_F(PanelCharacter, VoiceRowIsStoredSetAndSampled) {
  auto& p = ready();
  for (const VoiceCase& v : kVoices) {
    SCOPED_TRACE(v.row);
    // A combo box signals no change when the same index is set again, so another row is chosen
    // first: row 5 goes by way of 3, and a case for row 3 would go by way of 4.
    p.voiceBox->setCurrentIndex(v.row == 3 ? 4 : 3);  // away from the row first
    p.voiceBox->setCurrentIndex(v.row);
    host->runQueue();
    EXPECT_EQ(key(QStringLiteral("voicetone")), QString::number(v.row));
    EXPECT_EQ(character()->ttsModeId(), agent::voiceTable()[static_cast<size_t>(v.row)].modeId);
    // Passing through the other row may speak a sample too, so just the last line is compared.
    EXPECT_EQ(spoken().last(), QString::fromUtf8(v.sample));
  }
  // The loop compares with the table itself and would not notice a changed entry; this pins one
  // row to a literal id.
  EXPECT_EQ(agent::voiceTable()[9].modeId, QStringLiteral("{CA141FD0-AC7F-11D1-97A3-006008273009}"));
}

// Before the main window has loaded, and after a character change through
// the panel, the list neither speaks nor stores.
TEST_F(PanelCharacter, VoiceListIsQuietWhileLoadingOrAfterACharacterChange) {
  auto& p = ready();
  for (int state = 0; state < 2; ++state) {
    // State 0 has the window not loaded and no reload; state 1 has it loaded with a reload
    // pending. Each pass therefore tests one reason for silence alone.
    core::appState().MainWindowLoaded = state != 0;
    core::appState().CharacterReload = state != 0;
    // The two passes choose different rows, so the second is a real change as well.
    p.voiceBox->setCurrentIndex(state == 0 ? 7 : 8);
    host->runQueue();
    EXPECT_EQ(key(QStringLiteral("voicetone")), QStringLiteral("3"));
    EXPECT_TRUE(spoken().isEmpty());
  }
}

TEST_F(PanelCharacter, MissingVoiceResetsToTheFirstAndEndsTheProgram) {
  auto& p = ready();
  host->setUnavailableVoices({agent::voiceTable()[10].modeId});
  // Signals are blocked so that selecting the row does not run the handler. It is called directly
  // below instead, where its exception can be caught and does not have to pass through Qt's signal
  // delivery.
  p.voiceBox->blockSignals(true);
  p.voiceBox->setCurrentIndex(10);
  p.voiceBox->blockSignals(false);
  try {
    p.voiceChosen();
  } catch (const core::TrailError&) {
    // the ended process leaves the handler
  }
  EXPECT_TRUE(ended);
  // The stored row is neither the missing 10 nor the earlier 3, so the next start gets the first
  // voice.
  EXPECT_EQ(key(QStringLiteral("voicetone")), QStringLiteral("0"));
  ASSERT_FALSE(dialogs->asked.empty());
  EXPECT_TRUE(dialogs->asked.back().text.startsWith(QStringLiteral("The voice you selected is not installed!")));
  EXPECT_EQ(dialogs->asked.back().icon, platform::Icon::Critical);
  ASSERT_FALSE(launcher->calls.empty());
  EXPECT_TRUE(launcher->calls.back().program.endsWith(QStringLiteral("/activex/controls/agent2/lhttseng.exe")));
}

struct SizeCase {
  const char* size;
  int applied;  // 0: the range message and no size change
};

// Rounding comes before the range check: 1.5 is below 2 but becomes 2 and is applied, while 1
// stays too small. Empty and blank text are refused just like 0.
const SizeCase kSizes[] = {{"200", 200}, {"201", 0}, {"1", 0}, {"0", 0}, {"1.5", 2}, {"2", 2}, {"", 0}, {" ", 0}};

TEST_F(PanelCharacter, PreviewMovesAndSizesWithinTheRange) {
  auto& p = ready();
  for (const SizeCase& c : kSizes) {
    SCOPED_TRACE(c.size);
    // Back to 128 for each case; otherwise a refused 201 would be checked against the 200 left by
    // the case before it.
    character()->setWidth(128);
    character()->setHeight(128);
    p.characterPositionBoxes[0]->setText(QStringLiteral("40"));
    p.characterPositionBoxes[1]->setText(QStringLiteral("60"));
    p.characterSizeBox->setText(QString::fromUtf8(c.size));
    // Later cases start with the character already at 40,60, so the position alone proves nothing.
    // With the log emptied, the MoveTo found below must come from this preview, and it is expected
    // even when the size is refused.
    host->clearLog();
    p.previewSettings();
    host->runQueue();
    EXPECT_TRUE(host->log().join(u'\n').contains(QStringLiteral("MoveTo")));
    EXPECT_EQ(character()->left(), 40);
    EXPECT_EQ(character()->top(), 60);
    const QStringList said = spoken();
    if (c.applied) {
      EXPECT_EQ(character()->width(), c.applied);
      EXPECT_EQ(character()->height(), c.applied);
      EXPECT_TRUE(said.isEmpty());
    } else {
      EXPECT_EQ(character()->width(), 128);
      EXPECT_EQ(said, QStringList{QStringLiteral("Please select a valid rage for size between 2 and 200")});
    }
  }
  // Nothing of it is stored.
  EXPECT_EQ(key(QStringLiteral("size")), QStringLiteral("128"));
}

struct SaveCase {
  const char* x;
  const char* y;
  const char* size;
  bool stored;
  const char* told;  // spoken (size) or shown (position) when refused
};

// A size in range is stored as typed, so 1.5 stays "1.5" and is not rewritten as 2. One bad value
// blocks all three keys: with size 999 the good position 10,20 is not stored either.
const SaveCase kSaves[] = {
    {"10", "20", "150", true, ""},
    {"10", "20", "1.5", true, ""},
    {"10", "20", "999", false, "Please select a valid rage for size between 2 and 200"},
    {"10", "20", "1", false, "Please select a valid rage for size between 2 and 200"},
    {"10", "20", "", false, "Please select a valid rage for size between 2 and 200"},
    {"abc", "20", "100", false, "Size and position not saved"},
    {"10", "[NOT FOUND]", "100", false, "Size and position not saved"},
    {"-90000", "20", "100", false, "Size and position not saved"},
    {"10", "90000", "100", false, "Size and position not saved"},
};

TEST_F(PanelCharacter, SizeAndPositionAreCheckedBeforeTheyAreStored) {
  auto& p = ready();
  for (const SaveCase& c : kSaves) {
    SCOPED_TRACE(std::string(c.x) + "," + c.y + " " + c.size);
    // Restores 300, 200 and 128, so a refused case cannot be confused with values stored by an
    // earlier one.
    writeIni(fullSettings());
    p.characterPositionBoxes[0]->setText(QString::fromUtf8(c.x));
    p.characterPositionBoxes[1]->setText(QString::fromUtf8(c.y));
    p.characterSizeBox->setText(QString::fromUtf8(c.size));
    // Counted before the save, so that a message left from an earlier case cannot satisfy the
    // check.
    const size_t messages = dialogs->messages().size();
    p.saveSizeAndPosition();
    host->runQueue();
    const QStringList said = spoken();
    if (c.stored) {
      EXPECT_EQ(key(QStringLiteral("xxpos")), QString::fromUtf8(c.x));
      EXPECT_EQ(key(QStringLiteral("yypos")), QString::fromUtf8(c.y));
      EXPECT_EQ(key(QStringLiteral("size")), QString::fromUtf8(c.size));
      EXPECT_TRUE(said.isEmpty());
    } else {
      EXPECT_EQ(key(QStringLiteral("xxpos")), QStringLiteral("300"));
      EXPECT_EQ(key(QStringLiteral("yypos")), QStringLiteral("200"));
      EXPECT_EQ(key(QStringLiteral("size")), QStringLiteral("128"));
      const QString told = QString::fromUtf8(c.told);
      // Speech must match a whole line, whereas a message need just begin with the text. Either
      // way of telling the user passes.
      const bool inSpeech = said.contains(told);
      const bool inMessage = dialogs->messages().size() > messages && dialogs->messages().back().startsWith(told);
      EXPECT_TRUE(inSpeech || inMessage);
    }
  }
}

TEST_F(PanelCharacter, PreviewButtonFollowsThePositionBoxes) {
  auto& p = ready();
  // Emptying one box is enough to disable the button, even though the other still holds a value.
  p.characterPositionBoxes[0]->setText(QString());
  EXPECT_FALSE(p.previewSettingsButton->isEnabled());
  p.characterPositionBoxes[0]->setText(QStringLiteral("5"));
  EXPECT_TRUE(p.previewSettingsButton->isEnabled());
  EXPECT_TRUE(p.previewSettingsButton->displayAsDefault());
}

TEST_F(PanelCharacter, AnimationWaveFileGreetingAndInterval) {
  auto& p = ready();
  // Animation preview.
  p.animationPreviewBox->setEditText(QString());
  p.previewAnimation();
  host->runQueue();
  // This is the first animation since ready(), so the whole list is compared; the next check looks
  // at the last entry.
  EXPECT_EQ(host->played(), QStringList{QStringLiteral("Think")});
  EXPECT_EQ(spoken(), QStringList{QStringLiteral("You did not ask me to do anything.")});
  p.animationPreviewBox->setEditText(QStringLiteral("Wave"));
  p.previewAnimation();
  host->runQueue();
  EXPECT_EQ(host->played().last(), QStringLiteral("Wave"));

  // "Sing A Wave File": the chosen file is the sound of the speech.
  character()->hide();
  // Hiding the character first makes the later visible() check meaningful: singing has to bring it
  // back.
  host->runQueue();
  const QString wav = folder.file(QStringLiteral("song.wav"));
  // The answer is scripted before the click, because the dialog takes it while the click is being
  // handled.
  dialogs->type(wav);
  p.singWaveButton->click();
  host->runQueue();
  EXPECT_TRUE(character()->visible());
  const QStringList said = spoken();
  ASSERT_EQ(said.size(), 2);
  EXPECT_TRUE(said[0].startsWith(QStringLiteral("Please select a file for ")));
  EXPECT_TRUE(said[0].endsWith(QStringLiteral(" to sing.")));
  EXPECT_EQ(said[1], QStringLiteral("[Wave File]"));
  EXPECT_TRUE(host->log().join(u'\n').contains(QStringLiteral("file=") + wav));
  EXPECT_EQ(dialogs->asked.back().kind, QStringLiteral("open"));
  // Cancelled: only the question is said.
  dialogs->cancel();
  p.singWaveFile();
  host->runQueue();
  EXPECT_EQ(spoken().size(), 1);

  // The greeting test speaks the box as typed, saved or not.
  p.greetingBox->setText(QStringLiteral("Good morning"));
  p.testGreetingButton->click();
  host->runQueue();
  // The stored greeting is "Hello there", so hearing the new text shows that the box was read. The
  // spoken line has a leading space that was not typed.
  EXPECT_EQ(spoken(), QStringList{QStringLiteral(" Good morning")});

  // The interval is stored and applied at once.
  p.listenIntervalSlider->setValue(2500);
  // The settings start at 7000, so 2500 can come just from the slider; the link is checked too
  // because storing alone would not change the running interval.
  EXPECT_EQ(key(QStringLiteral("listeninterval")), QStringLiteral("2500"));
  EXPECT_EQ(link->listenInterval, 2500);
}

}  // namespace
