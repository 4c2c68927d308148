// The mouse recorder and player window in process, with a mouse device
// double: what a recording samples and saves, how a replay clicks, the
// enabled state of the controls along the way, the voice command it saves,
// and the voice-driven recorder's start and stop.
#include <QFile>
#include <QFileInfo>

#include "TestHelpers.h"
#include "controls/ChameleonButton.h"
#include "controls/XpButton.h"
#include "core/ErrorReport.h"
#include "support/RecorderFixture.h"

using namespace recordertest;
using automation::MouseRecorderWindow;
using automation::kButtonLeft;
using automation::kButtonRight;
using automation::MouseSamples;

namespace {

// Drives the recorder window's timer handlers by hand against a mouse double and checks the saved
// file, the device's events and the window's controls. Samples pass from the device through a
// sampler tick into the shared session and, on stop, into a file; a replay reads such a file back
// and turns its steps into moves and clicks. Dialog answers are scripted, so they are queued
// before the call that opens the dialog. The session counts ticks across recordings, so tests that
// need buttons from the first sample call pastFirstTicks() before they record.
class Recorder : public RecorderFixture {};

// The enabled state compared as one value, so a failure shows all three flags together. The frame
// flag stands for the whole group of controls that turn a recording into a voice command.
struct Enabled {
  bool stop, replay, frame;
  bool operator==(const Enabled&) const = default;
};
// Takes the script name box as the measure for the frame and expects the phrase box, Save and
// Cancel to agree with it. A disagreement fails here, in the helper, even if the caller's own
// comparison holds.
Enabled enabled(MouseRecorderWindow* w) {
  const bool frame = w->scriptNameBox->isEnabled();
  EXPECT_EQ(w->voicePhraseBox->isEnabled(), frame);
  EXPECT_EQ(w->saveButton->Enabled(), frame);
  EXPECT_EQ(w->cancelButton->Enabled(), frame);
  return {w->stopButton->isEnabled(), w->replayButton->isEnabled(), frame};
}
// Lets a failed comparison print the flags by name; without it the test library would print the
// raw bytes of the struct.
std::ostream& operator<<(std::ostream& o, const Enabled& e) {
  return o << "stop " << e.stop << " replay " << e.replay << " frame " << e.frame;
}

// Follows one recording from the untouched window to the saved file. The controls move from all
// off, to Stop alone while sampling, to Replay and the frame once the file is written.
TEST_F(Recorder, RecordsSamplesWithTheirButtonsAndSavesThemWhole) {
  pastFirstTicks();
  MouseRecorderWindow* w = open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Mouse Recording Wizard"));
  EXPECT_EQ(enabled(w), (Enabled{false, false, false}));
  EXPECT_FALSE(w->playButton->isEnabled());

  w->recordButton->click();
  EXPECT_TRUE(w->samplerTimer->isActive());
  EXPECT_EQ(mouse->samplingStarts, 1);
  EXPECT_EQ(enabled(w), (Enabled{true, false, false}));
  // Both buttons down: the left one is recorded.
  sampleTicks(w, {at(10, 20), at(11, 21, true), at(12, 22, true, true), at(13, 23, false, true), at(-4, 0)});
  // The last sample lies left of the main screen's origin, so this also shows that a negative
  // coordinate is kept and displayed with its sign.
  EXPECT_EQ(w->pointerLabel->text(), QStringLiteral("(-4 , 0)"));
  EXPECT_EQ(w->stepCounter->text(), QStringLiteral("00:0:5"));
  // The fifth sample had no button down, yet the label still tells of the fourth: a sample without
  // a button does not clear it.
  EXPECT_EQ(w->lastClickLabel->text(), QStringLiteral("Right mouse button down"));

  const QString file = scriptPath(QStringLiteral("t.mrf"));
  dialogs->type(file);
  w->stopButton->click();
  EXPECT_FALSE(w->samplerTimer->isActive());
  // Must be an ASSERT, since back() on an empty list in the next lines would be undefined.
  ASSERT_FALSE(dialogs->asked.empty());
  EXPECT_EQ(dialogs->asked.back().kind, QStringLiteral("save"));
  EXPECT_EQ(dialogs->asked.back().title, QStringLiteral("Save Mouse Movents..."));
  // Each sample takes 26 bytes and the file starts with one more record of the same size, so five
  // samples give 26 * 6 = 156 bytes.
  EXPECT_EQ(QFileInfo(file).size(), 26 * (5 + 1));
  EXPECT_EQ(automation::readMouseRecording(file),
            (MouseSamples{step(10, 20), step(11, 21, kButtonLeft), step(12, 22, kButtonLeft),
                          step(13, 23, kButtonRight), step(-4, 0)}));
  EXPECT_EQ(w->lastSavedRecording, file);
  EXPECT_EQ(w->fileNameBox->text(), file);
  EXPECT_TRUE(w->playButton->isEnabled());
  EXPECT_EQ(enabled(w), (Enabled{false, true, true}));
}

// Leaves out pastFirstTicks() on purpose: the expectations hold only while the session's tick
// count is still zero at the start. The left button is down in all 50 states, so a missing button
// in a sample can come only from the tick count.
TEST_F(Recorder, TheFirstTicksOfTheRunTakePositionsOnly) {
  // A fresh run: ticks 1 to 49 never look at the buttons, tick 50 does.
  MouseRecorderWindow* w = open();
  w->recordClicked();
  sampleTicks(w, std::vector<platform::MouseDevice::PointerState>(50, at(5, 5, true)));
  const MouseSamples& s = automation::mouseSession().samples();
  // Guards the indexing below. Index i holds tick i + 1, so indexes 0 to 48 are the ticks without
  // buttons and index 49 is tick 50.
  ASSERT_EQ(s.size(), 50u);
  for (int i = 0; i < 49; ++i) EXPECT_EQ(s[i].Button, 0) << i;
  EXPECT_EQ(s[49], step(5, 5, kButtonLeft));
  // A later recording looks at the buttons from its first sample.
  w->recordClicked();
  // This is tick 51 of the run but the first of its recording. That its button is seen shows that
  // the count goes on across recordings, while the samples themselves start again from none.
  sampleTicks(w, {at(6, 6, false, true)});
  EXPECT_EQ(automation::mouseSession().samples(), (MouseSamples{step(6, 6, kButtonRight)}));
}

// After a cancelled dialog Stop has to stay enabled and the samples have to stay in the session,
// or the recording would be lost with no way to ask for a file name again.
TEST_F(Recorder, ACancelledSaveKeepsTheSamplesForTheNextStop) {
  pastFirstTicks();
  MouseRecorderWindow* w = open();
  w->recordClicked();
  sampleTicks(w, {at(1, 1), at(2, 2), at(3, 3)});
  dialogs->cancel();
  w->stopClicked();
  EXPECT_EQ(enabled(w), (Enabled{true, false, false}));
  const QString file = scriptPath(QStringLiteral("again.mrf"));
  dialogs->type(file);
  w->stopClicked();
  EXPECT_EQ(automation::readMouseRecording(file), (MouseSamples{step(1, 1), step(2, 2), step(3, 3)}));
}

// The old file holds two samples and the new recording one, so the number of samples read back
// tells which of them is on disk.
TEST_F(Recorder, ANameWithoutExtensionGetsMrfAndAnExistingFileIsAskedAbout) {
  pastFirstTicks();
  MouseRecorderWindow* w = open();
  const QString existing = scriptPath(QStringLiteral("t.mrf"));
  testing_support::writeAll(existing, automation::encodeMouseRecording({step(9, 9), step(9, 9)}));
  w->recordClicked();
  sampleTicks(w, {at(1, 1)});
  // Declined: the old file stays and nothing is offered for replay.
  dialogs->type(scriptPath(QStringLiteral("t")));
  dialogs->answer(platform::AnswerNo);
  w->stopClicked();
  // The typed name was "t", but the question names "t.mrf": the extension is added before the
  // check for an existing file. The other way round, the old recording would be overwritten
  // unasked.
  EXPECT_EQ(dialogs->messages().back(), automation::replaceRecordingQuestion(existing));
  EXPECT_EQ(automation::readMouseRecording(existing).size(), 2u);
  EXPECT_EQ(enabled(w), (Enabled{true, false, false}));
  // Accepted: replaced whole by the new recording.
  dialogs->type(scriptPath(QStringLiteral("t")));
  dialogs->answer(platform::AnswerYes);
  w->stopClicked();
  // 52 bytes are the leading record and one sample, 26 * 2. The old file had 78, so nothing of it
  // is left behind the new data.
  EXPECT_EQ(QFileInfo(existing).size(), 52);
  EXPECT_EQ(w->lastSavedRecording, existing);
  // A new name is not asked about.
  const size_t asked = dialogs->messages().size();
  w->recordClicked();
  dialogs->type(scriptPath(QStringLiteral("fresh")));
  w->stopClicked();
  EXPECT_TRUE(QFileInfo::exists(scriptPath(QStringLiteral("fresh.mrf"))));
  EXPECT_EQ(dialogs->messages().size(), asked);
}

// With no samples the file is just the leading record, and all of its 26 bytes are zero. Replaying
// it takes one tick, which finds no step and ends the replay without touching the device.
TEST_F(Recorder, StopBeforeTheFirstTickSavesOneRecordAndReplaysNothing) {
  MouseRecorderWindow* w = open();
  w->recordClicked();
  const QString file = scriptPath(QStringLiteral("empty.mrf"));
  dialogs->type(file);
  w->stopClicked();
  EXPECT_EQ(testing_support::readAll(file), QByteArray(26, '\0'));
  w->replayButton->click();
  EXPECT_TRUE(w->playerTimer->isActive());
  EXPECT_EQ(replayToEnd(w), 1);
  EXPECT_TRUE(mouse->events.empty());
  EXPECT_EQ(enabled(w), (Enabled{false, true, true}));
}

// One recording and the exact device calls its replay should make. The name becomes the last part
// of the test's name, so it may hold only letters, digits and underscores.
struct ReplayCase {
  const char* name;
  MouseSamples steps;
  std::vector<QString> events;  // what the device was asked to do
  QString label5;               // the last click shown
};

class Replay : public RecorderFixture, public ::testing::WithParamInterface<ReplayCase> {};

// Writes the recording straight to disk, so the replay is tested without the sampler, and starts
// it through the same service the voice commands use.
TEST_P(Replay, ClicksAsRecorded) {
  const ReplayCase& c = GetParam();
  MouseRecorderWindow* w = open();
  const QString file = scriptPath(QStringLiteral("r.mrf"));
  automation::writeMouseRecording(file, c.steps);
  // Twice: the hold counters start afresh with every replay.
  for (int round = 0; round < 2; ++round) {
    mouse->events.clear();
    commands::engineServices().playmouse(file);
    // One tick for each step and a last one that finds no step left and stops the timer; four
    // steps therefore take five ticks.
    EXPECT_EQ(replayToEnd(w), static_cast<int>(c.steps.size()) + 1);
    EXPECT_EQ(mouse->events, c.events) << "round " << round;
    EXPECT_EQ(w->lastClickLabel->text(), c.label5);
  }
}

const QString kMove = QStringLiteral("move %1,%2");
// Builds the text the device double notes for a move: mv(5, 6) gives "move 5,6".
QString mv(int x, int y) { return kMove.arg(x).arg(y); }
const QString kDownL = QStringLiteral("down Left"), kUpL = QStringLiteral("up Left");
const QString kDownR = QStringLiteral("down Right"), kUpR = QStringLiteral("up Right");

// A press is replayed as down and up together at the first sample of a run with the button held;
// later samples of that run only move. In the first case (5,6) clicks and (7,8) does not. A sample
// without a button ends the run, so the next press clicks again. A zero coordinate counts as a
// place like any other, and a run still held at the end of a file does not swallow the first click
// of the next replay.
INSTANTIATE_TEST_SUITE_P(
    Steps, Replay,
    ::testing::Values(
        ReplayCase{"HeldClickIsOneClickAtItsFirstSample",
                   {step(1, 1), step(5, 6, kButtonLeft), step(7, 8, kButtonLeft), step(9, 9)},
                   {mv(1, 1), mv(5, 6), kDownL, kUpL, mv(7, 8), mv(9, 9)},
                   QStringLiteral("Left button clicked ( 5 , 6)")},
        ReplayCase{"TwoPressesWithAGapAreTwoClicks",
                   {step(5, 6, kButtonRight), step(5, 6), step(5, 6, kButtonRight)},
                   {mv(5, 6), kDownR, kUpR, mv(5, 6), mv(5, 6), kDownR, kUpR},
                   QStringLiteral("Right button clicked ( 5 , 6)")},
        ReplayCase{"ClicksAtTheScreenEdgesAreReplayed",
                   {step(0, 40, kButtonLeft), step(1, 1), step(30, 0, kButtonRight)},
                   {mv(0, 40), kDownL, kUpL, mv(1, 1), mv(30, 0), kDownR, kUpR},
                   QStringLiteral("Right button clicked ( 30 , 0)")},
        ReplayCase{"ARecordingEndingHeldClicksAgainNextTime",
                   {step(3, 3, kButtonLeft), step(3, 3, kButtonLeft)},
                   {mv(3, 3), kDownL, kUpL, mv(3, 3)},
                   QStringLiteral("Left button clicked ( 3 , 3)")},
        ReplayCase{"NoStepsMoveNothing", {}, {}, QStringLiteral("Cursor click...")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Recorder, DamagedOrMissingFilesAreRefusedWithAMessage) {
  MouseRecorderWindow* w = open();
  const QString damaged = scriptPath(QStringLiteral("damaged.mrf"));
  QByteArray bytes = automation::encodeMouseRecording({step(1, 1)});
  // Byte 22 lies in the leading record, in the field that holds the number of samples. It was 1
  // for the single step encoded above, so the data behind it no longer matches.
  bytes[22] = 9;  // promises nine samples
  testing_support::writeAll(damaged, bytes);
  commands::engineServices().playmouse(damaged);
  EXPECT_FALSE(w->playerTimer->isActive());
  ASSERT_FALSE(dialogs->messages().empty());
  EXPECT_TRUE(dialogs->messages().back().contains(QStringLiteral("it promises 9 samples but holds 1")))
      << dialogs->messages().back().toStdString();
  EXPECT_TRUE(mouse->events.empty());
  // Play with a file that went away, from the file row.
  w->fileNameBox->setText(scriptPath(QStringLiteral("gone.mrf")));
  w->playButton->click();
  EXPECT_FALSE(w->playerTimer->isActive());
  EXPECT_TRUE(dialogs->messages().back().contains(QStringLiteral("cannot be opened")));
  // A bad file is an expected case: the user is told in a message, and nothing goes into the error
  // log.
  EXPECT_TRUE(errorLog().isEmpty()) << errorLog().toStdString();
}

// The replay moves the pointer and the sampler reads it back, so the recording takes (100,100) and
// (200,200) from the replay's first two steps. If both shared one list of samples, either would
// overwrite the other.
TEST_F(Recorder, ARecordingAndAReplayKeepTheirOwnSamples) {
  pastFirstTicks();
  MouseRecorderWindow* w = open();
  const QString file = scriptPath(QStringLiteral("r.mrf"));
  automation::writeMouseRecording(file, {step(100, 100), step(200, 200), step(300, 300)});
  // A replay runs, and a recording starts meanwhile (and the other way round).
  commands::engineServices().playmouse(file);
  w->recordClicked();
  for (int i = 0; i < 2; ++i) {
    w->replayNextStep();
    mouse->states.push_back(at(mouse->pointer.x(), mouse->pointer.y()));
    w->sampleMouse();
  }
  // Starts the replay over while the recording is on. The sampler is not ticked again, so the
  // recording must still hold exactly two samples when it is saved.
  commands::engineServices().playmouse(file);
  replayToEnd(w);
  EXPECT_TRUE(w->samplerTimer->isActive()) << "the end of the replay leaves the recording running";
  EXPECT_TRUE(w->stopButton->isEnabled());
  const QString saved = scriptPath(QStringLiteral("mine.mrf"));
  dialogs->type(saved);
  w->stopClicked();
  EXPECT_EQ(automation::readMouseRecording(saved), (MouseSamples{step(100, 100), step(200, 200)}));
  EXPECT_EQ(automation::readMouseRecording(file).size(), 3u);
}

// Checks the whole way from a saved file to a command: the stored record, the list row, the speech
// and a single new registration of the phrases, counted against the number taken before saving.
TEST_F(Recorder, SaveAddsTheVoiceCommandOnce) {
  MouseRecorderWindow* w = open();
  const QString file = scriptPath(QStringLiteral("t.mrf"));
  w->recordClicked();
  dialogs->type(file);
  w->stopClicked();
  spoken();
  const int registrations = order->registrations;

  // Empty name or phrase: refused in speech, nothing written.
  w->scriptNameBox->setText(QStringLiteral("Click It"));
  w->saveVoiceCommand();
  EXPECT_EQ(spoken().filter(QStringLiteral("I am unable to save this command")).size(), 1);
  EXPECT_EQ(count(commands::Section::MouseScripts), QStringLiteral("0"));

  w->voicePhraseBox->setText(QStringLiteral("[click][it])(x"));
  w->saveVoiceCommand();
  EXPECT_EQ(count(commands::Section::MouseScripts), QStringLiteral("1"));
  // The phrase comes back with a space between a closing and an opening bracket: "][" became "] ["
  // and ")(" became ") (". The third field is the path of the recording.
  EXPECT_EQ(record(commands::Section::MouseScripts, 1),
            (QStringList{QStringLiteral("Click It"), QStringLiteral("[click] [it]) (x"), file}));
  EXPECT_EQ(order->registrations, registrations + 1);
  EXPECT_EQ(listRows(commands::Section::MouseScripts), (QStringList{QStringLiteral("1. Click It")}));
  EXPECT_TRUE(spoken().contains(QStringLiteral(" I have saved a new mouse script command! thanks!")));
  EXPECT_EQ(loaded(), nullptr) << "the window closes";
}

// The path in the window is not enough: the file is looked for again when saving, so that no
// command is stored that points to a missing recording. The window stays open for another try.
TEST_F(Recorder, SaveRefusesARecordingThatIsGone) {
  MouseRecorderWindow* w = open();
  const QString file = scriptPath(QStringLiteral("t.mrf"));
  w->recordClicked();
  dialogs->type(file);
  w->stopClicked();
  QFile::remove(file);
  w->scriptNameBox->setText(QStringLiteral("Click It"));
  w->voicePhraseBox->setText(QStringLiteral("[click it]"));
  w->saveVoiceCommand();
  EXPECT_EQ(dialogs->messages().back(), automation::noRecordingFileMessage(file));
  EXPECT_EQ(count(commands::Section::MouseScripts), QStringLiteral("0"));
  EXPECT_NE(loaded(), nullptr);
}

// The samples belong to the session and not to the window, so they outlive it. The old window
// pointer is dead after close() and is fetched anew once stoprec has loaded the window again.
TEST_F(Recorder, VoiceStopAfterTheWindowClosedSavesTheSamplesTaken) {
  pastFirstTicks();
  // "startmouse": the window opened, then startrec.
  core::loadForm(QStringLiteral("Form15"));
  commands::engineServices().startrec();
  MouseRecorderWindow* w = loaded();
  sampleTicks(w, {at(1, 2), at(3, 4), at(5, 6, true)});
  w->close();
  ASSERT_EQ(loaded(), nullptr);
  // "stopmouse": the window loads again (hidden) and saves what was taken.
  const QString file = scriptPath(QStringLiteral("voice.mrf"));
  dialogs->type(file);
  spoken();
  commands::engineServices().stoprec();
  EXPECT_EQ(automation::readMouseRecording(file),
            (MouseSamples{step(1, 2), step(3, 4), step(5, 6, kButtonLeft)}));
  w = loaded();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  const QStringList said = spoken();
  ASSERT_FALSE(said.isEmpty());
  EXPECT_TRUE(said.back().endsWith(QStringLiteral(" Please enter a mouse script name and voice command to launch "
                                                  "this script. Then click save to add it to my command inter face.")))
      << said.back().toStdString();
  EXPECT_EQ(enabled(w), (Enabled{false, true, true}));
}

TEST_F(Recorder, VoiceStopWithTheDialogCancelledShowsAndSaysNothing) {
  commands::engineServices().startrec();
  // Drops what was said up to here, so that the last check covers only the speech that stoprec
  // causes.
  spoken();
  dialogs->cancel();
  commands::engineServices().stoprec();
  MouseRecorderWindow* w = loaded();
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->isVisible());
  EXPECT_TRUE(spoken().isEmpty());
}

// Starts a replay and a recording together, so closing has both to stop. The checks go through the
// session because the window, and its timers with it, is gone by then.
TEST_F(Recorder, ClosingTheWindowStopsItsTimers) {
  MouseRecorderWindow* w = open();
  const QString file = scriptPath(QStringLiteral("r.mrf"));
  automation::writeMouseRecording(file, {step(1, 1), step(2, 2)});
  commands::engineServices().playmouse(file);
  w->recordClicked();
  w->exitButton->click();
  EXPECT_FALSE(automation::mouseSession().recording());
  EXPECT_FALSE(automation::mouseSession().replaying());
  EXPECT_EQ(loaded(), nullptr);
}

TEST_F(Recorder, TheControlPanelButtonOpensTheRecorder) {
  panel().startRecordingButton->Click();
  MouseRecorderWindow* w = loaded();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
}

// The last digit and the one before it fill the two right places, and all the others go in front,
// padded to two: 123456 gives 1234:5:6. It is a plain count and not a time, so nothing carries
// over at 60.
TEST(StepCounter, FillsThePatternFromTheRight) {
  const std::pair<int, const char*> cases[] = {
      {5, "00:0:5"}, {12, "00:1:2"}, {123, "01:2:3"}, {1234, "12:3:4"}, {123456, "1234:5:6"}};
  for (const auto& [n, text] : cases) EXPECT_EQ(automation::stepCounterText(n), QString::fromLatin1(text)) << n;
}

}  // namespace
