// The running main window with a FakeHost: listening follows the character's
// balloon and request events, the keep-alive tick, the status icons, the
// speech options, the ways out, the task pane and the idle chatter.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "support/MainWindowFixture.h"
#include "character/RecognizerControl.h"
#include "character/IdleChatter.h"
#include "commands/CommandStore.h"
#include "core/FormRegistry.h"
#include "platform/PasswordHash.h"
#include "platform/TaskPane.h"

using form1test::MainWindowFixture;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Turns the log into standard strings, which matchers such as HasSubstr accept and which print
// readably when a check fails.
std::vector<std::string> lines(const QStringList& log) {
  std::vector<std::string> out;
  for (const QString& l : log) out.push_back(l.toStdString());
  return out;
}

}  // namespace

class RunningTest : public MainWindowFixture {
 protected:
  // Starts the window and notes how much has been spoken by then, so that said() leaves out
  // anything from the start. A test must call it before said().
  character::MainWindow* run(bool continuous) {
    character::MainWindow* w = startQuiet(continuous);
    spokenBase = host->spoken().size();
    return w;
  }
  // What the character was asked to say since run().
  QStringList said() const { return host->spoken().mid(spokenBase); }
  // Dictation mode as the dictation window's load leaves it, without the
  // window (its own tests are in test_dictation.cpp).
  void enterDictationMode(character::MainWindow* w) {
    // Sets by hand the four things these tests rely on: the icons, the stopped keep-alive,
    // listening off and the dictation flag.
    w->showDictationMode();
    w->keepAliveTimer->stop();
    character()->listen(false);
    core::appState().DictationActive = true;
  }
  qsizetype spokenBase = 0;
};

// ---------------------------------------------------------------------------
// Listening.

TEST_F(RunningTest, SpeechSwitchesListeningOffAndTheEndArmsItAgain) {
  character::MainWindow* w = run(true);
  ASSERT_TRUE(core::appState().ContinuousListening);
  std::vector<std::pair<std::string, bool>> seen;
  // Stores the value of the flag at the moment of the event; by the end of the queue it would only
  // show the last state.
  auto note = [&](const char* what) { seen.emplace_back(what, core::appState().ContinuousListening); };
  // Connected after the window: each note sees the flag as the window left it.
  QObject::connect(host.get(), &agent::Host::requestStart, [&] { note("requestStart"); });
  QObject::connect(host.get(), &agent::Host::balloonShow, [&] { note("balloonShow"); });
  QObject::connect(host.get(), &agent::Host::balloonHide, [&] { note("balloonHide"); });
  QObject::connect(host.get(), &agent::Host::requestComplete, [&] { note("requestComplete"); });
  QObject::connect(host.get(), &agent::Host::balloonShow, [&] {
    // A keep-alive tick while the character speaks does nothing.
    const int before = count(host->log(), "\tListen\t");
    // Called from inside the balloon event, while speech is under way. The number of Listen lines
    // before and after must be equal, so the tick neither stops nor starts listening.
    w->keepListeningAlive();
    EXPECT_EQ(count(host->log(), "\tListen\t"), before);
  });
  character()->speak(QStringLiteral("A reply."));
  // speak() only queues the request; the events the lambdas note come while the queue runs.
  host->runQueue();
  ASSERT_GE(seen.size(), 4u);
  // The flag is already down when the request starts, before the balloon shows, and is up again
  // once the request is complete. Its value at balloonHide is left open.
  EXPECT_EQ(seen.front(), std::make_pair(std::string("requestStart"), false));
  EXPECT_EQ(seen.back(), std::make_pair(std::string("requestComplete"), true));
  for (const auto& s : seen)
    if (s.first == "balloonShow") EXPECT_FALSE(s.second);
  EXPECT_TRUE(w->keepAliveTimer->isActive());
  // The flag alone would not prove it: the log shows that the character was really told to stop
  // listening.
  EXPECT_THAT(host->log().join(u'\n').toStdString(), HasSubstr("\tListen\toff"));
}

// In continuous listening the next session opens as soon as a decision has
// been handled or a reply has ended, not at the keep-alive's next tick.
TEST_F(RunningTest, ADecisionOrTheEndOfAReplyOpensTheNextSessionAtOnce) {
  character::MainWindow* w = run(true);
  host->clearLog();
  host->raiseListenDecided(QStringLiteral("character"));
  // Exactly one line, and it switches on. Unlike a keep-alive tick, a decision does not switch
  // listening off first.
  EXPECT_THAT(lines(host->log()), ElementsAre(HasSubstr("\tListen\ton\ttrue")));
  host->clearLog();
  character()->speak(QStringLiteral("A reply."));
  host->runQueue();
  ASSERT_FALSE(host->log().filter(QStringLiteral("\tListen\t")).isEmpty());
  // Only the last Listen line counts here, since speaking the reply switches listening off earlier
  // in the same log.
  EXPECT_THAT(host->log().filter(QStringLiteral("\tListen\t")).last().toStdString(), HasSubstr("\tListen\ton\ttrue"));
  EXPECT_TRUE(w->keepAliveTimer->isActive()) << "the keep-alive stays as the safety net";
  // Another character's decision, listening switched off, dictating,
  // quitting, the lock or the character still speaking: nothing.
  struct Case {
    // A row gives the character the decision belongs to, the state flags, and how many Speak
    // requests are still open when it arrives.
    const char* id;
    bool continuous, dictating, quitting, locked;
    int speaking;
  };
  // Each row differs in one point from the state in which listening would open: first the other
  // id, then one flag after another, last an open speech. So each condition is shown to be enough
  // by itself.
  const Case cases[] = {{"lock", true, false, false, false, 0},   {"character", false, false, false, false, 0},
                        {"character", true, true, false, false, 0}, {"character", true, false, true, false, 0},
                        {"character", true, false, false, true, 0}, {"character", true, false, false, false, 1}};
  for (const Case& c : cases) {
    host->clearLog();
    // All four flags are set again for each row, so nothing carries over from the row before.
    core::appState().ContinuousListening = c.continuous;
    core::appState().DictationActive = c.dictating;
    core::appState().Quitting = c.quitting;
    core::appState().VoiceLockActive = c.locked;
    auto request = std::make_shared<agent::Request>();
    request->characterId = QStringLiteral("character");
    request->kind = agent::RequestKind::Speak;
    // The request goes straight to the window's handler, which makes the character count as
    // speaking without anything in the host's queue.
    for (int i = 0; i < c.speaking; ++i) w->onRequestStarted(request);
    // Cleared a second time so that the check sees only what the decision causes, not what
    // starting the speech logged.
    host->clearLog();
    host->raiseListenDecided(QString::fromLatin1(c.id));
    // The pointer difference is the row's index, counted from 0, for the failure message.
    EXPECT_TRUE(host->log().filter(QStringLiteral("\tListen\ton")).isEmpty()) << &c - cases;
    for (int i = 0; i < c.speaking; ++i) {
      core::appState().DictationActive = true;  // ends the count without re-arming
      w->onRequestCompleted(request);
    }
  }
}

TEST_F(RunningTest, WithTheBoxUntickedARequestEndDisablesTheTimer) {
  character::MainWindow* w = run(false);
  // The timer and the flag are switched on by hand, against the box, so that the end of the
  // request has something to undo. A played animation does this as well as speech.
  w->keepAliveTimer->start();
  core::appState().ContinuousListening = true;
  character()->play(QStringLiteral("Wave"));
  host->runQueue();
  EXPECT_FALSE(w->keepAliveTimer->isActive());
  EXPECT_FALSE(core::appState().ContinuousListening);
}

TEST_F(RunningTest, KeepAliveTick) {
  character::MainWindow* w = run(true);
  // Off then on again.
  w->keepListeningAlive();
  // The last field of a log line is the result of the call. The tick goes on to switch on only
  // after switching off has succeeded.
  EXPECT_THAT(lines(host->log()), ElementsAre(HasSubstr("\tListen\toff\ttrue"), HasSubstr("\tListen\ton\ttrue")));
  // When switching off fails, listening is not switched on.
  host->clearLog();
  // Makes the next listen call fail. That is the one switching off, so the log ends there with a
  // single line.
  host->pushListenResults({false});
  w->keepListeningAlive();
  EXPECT_THAT(lines(host->log()), ElementsAre(HasSubstr("\tListen\toff\tfalse")));
  // Quitting, dictating or not armed: nothing.
  for (int i = 0; i < 3; ++i) {
    host->clearLog();
    // Each round sets one blocking state and puts the other two right: 0 is quitting, 1 is
    // dictating, 2 is listening not armed.
    core::appState().Quitting = i == 0;
    core::appState().DictationActive = i == 1;
    core::appState().ContinuousListening = i != 2;
    w->keepListeningAlive();
    EXPECT_TRUE(host->log().isEmpty()) << i;
  }
}

TEST_F(RunningTest, WhileDictatingRequestEndsChangeNothing) {
  character::MainWindow* w = run(true);
  enterDictationMode(w);
  // Dictation: one picture in each row.
  EXPECT_TRUE(w->commandOffIcon->isVisibleTo(w));
  EXPECT_FALSE(w->commandOnIcon->isVisibleTo(w));
  EXPECT_FALSE(w->dictationOffIcon->isVisibleTo(w));
  EXPECT_TRUE(w->dictationOnIcon->isVisibleTo(w));
  character()->speak(QStringLiteral("Dictated."));
  character()->hide();  // as the dictation window leaves it
  host->runQueue();
  // The box is ticked, so outside dictation the end of these requests would start the keep-alive
  // again. The dictation flag holds it back.
  EXPECT_FALSE(w->keepAliveTimer->isActive());
  EXPECT_TRUE(core::appState().DictationActive);
  // LISTEN shows the character: its Show event ends dictation mode.
  w->taskItemClicked(QStringLiteral("LISTEN"));
  host->runQueue();
  EXPECT_FALSE(core::appState().DictationActive);
  EXPECT_TRUE(w->commandOnIcon->isVisibleTo(w));
  EXPECT_TRUE(w->dictationOffIcon->isVisibleTo(w));
  EXPECT_FALSE(w->commandOffIcon->isVisibleTo(w));
  EXPECT_FALSE(w->dictationOnIcon->isVisibleTo(w));
  EXPECT_TRUE(w->keepAliveTimer->isActive());
  EXPECT_TRUE(core::appState().ContinuousListening);
}

TEST_F(RunningTest, DraggingFillsThePositionBoxesOnly) {
  run(false);
  // The whole file is compared byte for byte, so storing the position under some other key would
  // be noticed too.
  const QByteArray before = testing_support::readAll(ini());
  host->raiseDragComplete(QStringLiteral("character"), 40, 50);
  // A second drag replaces the first one's numbers: box 0 holds the horizontal position, box 1 the
  // vertical one.
  host->raiseDragComplete(QStringLiteral("character"), 321, 123);
  EXPECT_EQ(panel().characterPositionBoxes[0]->text(), "321");
  EXPECT_EQ(panel().characterPositionBoxes[1]->text(), "123");
  EXPECT_EQ(testing_support::readAll(ini()), before);
}

TEST_F(RunningTest, DoubleClickRestoresOrShowsTheWindow) {
  character::MainWindow* w = run(false);
  w->hide();
  host->raiseDblClick(QStringLiteral("character"));
  EXPECT_TRUE(w->isVisible());
}

TEST_F(RunningTest, CommandEventsGoToTheDispatcher) {
  run(false);
  QStringList got;
  // Replaces the dispatcher with one that only notes the name, so no real command runs.
  character::MainWindow::services().dispatch = [&](character::MainWindow&, const agent::UserInput& in) { got << in.name; };
  host->raiseCommand(QStringLiteral("character"), QStringLiteral("hello"));
  EXPECT_EQ(got, QStringList{"hello"});
}

TEST_F(RunningTest, StartDirectSRChoosesTheCharactersEngine) {
  character::MainWindow* w = run(false);
  character()->setSrModeId(QStringLiteral("{8f4b3a2c-6d1e-4c7b-9e5a-2b7c1d0e3f41}"));
  ASSERT_TRUE(w->StartDirectSR());
  // The character's mode id is set with braces and in lower case, and still finds the engine at
  // index 1.
  EXPECT_EQ(w->recognizerControl->selectedEngine(), 1) << "compared without braces and case";
  EXPECT_EQ(w->recognizerControl->initialized(), 0);
  EXPECT_FALSE(w->recognizerControl->speaker().isEmpty());
  // Ready: returns at once without touching the engine.
  w->recognizerControl->setInitialized(7);
  EXPECT_TRUE(w->StartDirectSR());
  EXPECT_EQ(w->recognizerControl->initialized(), 7);
}

// ---------------------------------------------------------------------------
// Speech options and ways out.

TEST_F(RunningTest, SayItSpeaksTheTextWithTheSlidersAndTone) {
  character::MainWindow* w = run(false);
  w->volumeSlider->setValue(30000);
  w->pitchSlider->setValue(200);
  w->speedSlider->setValue(120);
  w->toneBox->setCurrentText(QStringLiteral("Whisper"));
  w->sayTextBox->setPlainText(QStringLiteral("Good morning"));
  w->sayText();
  // The tags come in a fixed order, volume, speed, pitch and tone, each between backslashes, with
  // the text after the last one. The order in which the sliders were set does not matter.
  EXPECT_THAT(said(),
              ElementsAre("\\vol=30000\\\\spd=120\\\\pit=200\\\\chr=\"Whisper\"\\Good morning"));
  // The text stays in the box so it can be said again; testVoice() empties it instead.
  EXPECT_EQ(w->sayTextBox->toPlainText(), "Good morning");
  EXPECT_THAT(host->log().join(u'\n').toStdString(), HasSubstr("\tShow"));
}

TEST_F(RunningTest, SayItSaysNothingForAnEmptyTextOrAnUnknownTone) {
  character::MainWindow* w = run(false);
  w->sayText();
  w->sayTextBox->setPlainText(QStringLiteral("Hi"));
  // Tone names are compared with their case, so "normal" is not "Normal". The log stays wholly
  // empty: the character is not even shown.
  w->toneBox->setCurrentText(QStringLiteral("normal"));
  w->sayText();
  EXPECT_TRUE(host->log().isEmpty());
}

TEST_F(RunningTest, TestVoiceSpeaksTheSampleAndEmptiesTheBox) {
  character::MainWindow* w = run(false);
  w->sayTextBox->setPlainText(QStringLiteral("typed"));
  w->testVoice();
  // The sample is spoken, not the typed text, which is simply dropped.
  EXPECT_THAT(lines(said()), ElementsAre(HasSubstr("\\chr=\"Normal\"\\This is a sample voice.")));
  EXPECT_TRUE(w->sayTextBox->toPlainText().isEmpty());
  w->toneBox->setCurrentText(QStringLiteral("Loud"));
  w->testVoice();
  // An unknown tone adds nothing: the count is still the one from the first call.
  EXPECT_EQ(said().size(), 1);
  EXPECT_TRUE(w->sayTextBox->toPlainText().isEmpty());
}

TEST_F(RunningTest, LoadDefaultsAndQuitStoresTheSliders) {
  character::MainWindow* w = run(false);
  // All controls are moved off their defaults first, so that loadDefaults() has to change each of
  // them.
  w->volumeSlider->setValue(100);
  w->pitchSlider->setValue(60);
  w->speedSlider->setValue(60);
  w->toneBox->setCurrentText(QStringLiteral("Monotone"));
  w->sayTextBox->setPlainText(QStringLiteral("x"));
  w->loadDefaults();
  EXPECT_EQ(w->volumeSlider->value(), 65535);
  EXPECT_EQ(w->pitchSlider->value(), 180);
  EXPECT_EQ(w->speedSlider->value(), 156);
  EXPECT_EQ(w->toneBox->currentText(), "Normal");
  EXPECT_TRUE(w->sayTextBox->toPlainText().isEmpty());
  EXPECT_EQ(key("DVOLUME"), "65535") << "nothing stored by Load Defaults";

  // None of these is a default, so finding them in the settings file afterwards shows that
  // quitting stored them.
  w->volumeSlider->setValue(40000);
  w->pitchSlider->setValue(222);
  w->speedSlider->setValue(99);
  w->quitClicked();
  EXPECT_EQ(key("DVOLUME"), "40000");
  EXPECT_EQ(key("DPITCH"), "222");
  EXPECT_EQ(key("DSPEED"), "99");
  EXPECT_TRUE(core::appState().Quitting);
  EXPECT_EQ(host->character(QStringLiteral("character")), nullptr) << "the character is unloaded";
}

TEST_F(RunningTest, ExitWhileDictatingShowsTheCharacterThenQuits) {
  character::MainWindow* w = run(false);
  enterDictationMode(w);
  character()->hide();
  host->runQueue();
  // Clears the log after the hiding, so a Show found later can only come from EXIT.
  host->clearLog();
  w->speedSlider->setValue(101);
  w->taskItemClicked(QStringLiteral("EXIT"));
  EXPECT_THAT(host->log().join(u'\n').toStdString(), HasSubstr("\tShow"));
  EXPECT_EQ(key("DSPEED"), "101");
  EXPECT_TRUE(core::appState().Quitting);
}

TEST_F(RunningTest, AnyOtherUnloadEndsAtOnceWithoutStoring) {
  character::MainWindow* w = run(false);
  w->volumeSlider->setValue(12345);
  // Closing the window directly skips the storing that quitClicked() does: the slider stands at
  // 12345 while the file keeps 65535.
  w->close();
  EXPECT_TRUE(ended);
  EXPECT_EQ(key("DVOLUME"), "65535");
}

// ---------------------------------------------------------------------------
// Task pane.

TEST_F(RunningTest, TaskPaneLayout) {
  character::MainWindow* w = run(false);
  platform::TaskPane* p = w->taskPane;
  // The bars are checked in order, as that is how they appear. Items are fetched by key, the same
  // keys that taskItemClicked() takes.
  EXPECT_EQ(p->barKeys(), QStringList({"SPECIAL", "STASK", "WEB"}));
  EXPECT_EQ(p->itemCount(), 18);
  EXPECT_TRUE(p->bars()[0].special);
  EXPECT_FALSE(p->bars()[0].watermark.isNull());
  EXPECT_EQ(p->item("CONTROL")->icon, 13);
  EXPECT_TRUE(p->item("SENDTO")->emphasis);
  EXPECT_TRUE(p->item("ABOUT")->tooltip.isEmpty());
  EXPECT_EQ(p->item("MERGE")->tooltip, "Allow you to put many voice task into one command.");
}

TEST_F(RunningTest, TaskItemsOpenPagesAndPrograms) {
  character::MainWindow* w = run(false);
  // The first item is clicked through its real button, which also proves that the pane is
  // connected to the window. The others call the handler directly.
  qobject_cast<QToolButton*>(w->taskPane->itemWidget("HOMEPAGE"))->click();
  w->taskItemClicked(QStringLiteral("CHAR"));
  w->taskItemClicked(QStringLiteral("SENDTO"));
  w->taskItemClicked(QStringLiteral("HELP"));
  w->taskItemClicked(QStringLiteral("help"));  // lower case: nothing
  // Five requests give four calls, because keys are compared with their case. The launcher only
  // records, so no browser opens.
  ASSERT_EQ(launcher->calls.size(), 4u);
  EXPECT_EQ(launcher->calls[0].program, character::MainWindow::webSite() + "/");
  EXPECT_EQ(launcher->calls[1].program, character::MainWindow::webSite() + "/modules.php?name=Downloads&cid=2");
  EXPECT_EQ(launcher->calls[2].program, character::MainWindow::webSite() + "/modules.php?name=Recommend_Us");
  EXPECT_EQ(launcher->calls[3].program, folder.file("help/kelmori.html"));
}

TEST_F(RunningTest, StopActionsDropsQueuedSpeechAndAnimations) {
  character::MainWindow* w = run(false);
  character()->speak(QStringLiteral("one"));
  character()->play(QStringLiteral("Wave"));
  // The queue has not been run, so both requests are still waiting when the item is clicked and
  // none may be left after it.
  w->taskItemClicked(QStringLiteral("STOPACT"));
  EXPECT_EQ(host->pendingRequests(), 0);
  EXPECT_THAT(host->log().join(u'\n').toStdString(), HasSubstr("\tStopAll\tSpeak"));
}

TEST_F(RunningTest, ControlItemAsksForThePasswordOnlyWhenProtected) {
  character::MainWindow* w = run(false);
  w->taskItemClicked(QStringLiteral("CONTROL"));
  EXPECT_TRUE(panel().isVisible());
  EXPECT_TRUE(dialogs->asked.empty());
  // Hidden again so that the next click has to decide anew whether to open the panel.
  panel().hide();
  setKey("sysklpassenabled", "1");
  // The file holds the hash of the password, never the password itself, so the test has to store
  // it the same way.
  setKey("sysklpass", platform::hashPassword("pw"));
  // An empty answer does not match "pw", so the panel stays hidden.
  dialogs->type(QStringLiteral(""));
  w->taskItemClicked(QStringLiteral("CONTROL"));
  EXPECT_FALSE(panel().isVisible());
  EXPECT_EQ(panel().protectPanelBox->Value(), 1);
  ASSERT_EQ(dialogs->asked.size(), 1u);
  EXPECT_TRUE(dialogs->asked[0].password);
  // Minimised: only restored, no question.
  panel().show();
  panel().setWindowState(Qt::WindowMinimized);
  w->taskItemClicked(QStringLiteral("CONTROL"));
  // Still the one question from before: a minimised panel is already open, so the password is not
  // asked for again.
  EXPECT_EQ(dialogs->asked.size(), 1u);
  EXPECT_FALSE(panel().windowState() & Qt::WindowMinimized);
}

TEST_F(RunningTest, VoiceSecurityNeedsItsOption) {
  character::MainWindow* w = run(false);
  // The voice lock box in the panel is not ticked by this test, so the click must leave the
  // character visible and ask nothing of it.
  w->taskItemClicked(QStringLiteral("VOICESEC"));
  EXPECT_TRUE(character()->visible());
  EXPECT_TRUE(host->log().isEmpty());
}

TEST_F(RunningTest, CartoonsStopsListeningAndChatterAndStartsTheEditor) {
  character::MainWindow* w = run(true);
  // Started by hand so that its stopping can be seen; the keep-alive already runs because
  // listening is continuous.
  w->idleChatterTimer->start();
  w->taskItemClicked(QStringLiteral("CARTOONS"));
  EXPECT_FALSE(w->keepAliveTimer->isActive());
  EXPECT_FALSE(w->idleChatterTimer->isActive());
  EXPECT_FALSE(core::appState().ContinuousListening);
  ASSERT_EQ(launcher->calls.size(), 1u);
  EXPECT_TRUE(launcher->calls[0].program.endsWith("Zantor"));
  EXPECT_THAT(said().join(u'|').toStdString(),
              HasSubstr("then press the Scroll Lock key say Peedy and I will return to do your bidding."));
  // The cartoons' voices are no commands when listening is back.
  EXPECT_THAT(host->log().join(u'\n').toStdString(), HasSubstr("\tForgetHeard"));
}

TEST_F(RunningTest, UpdateStoresTheSlidersAndStartsTheUpdater) {
  character::MainWindow* w = run(false);
  w->pitchSlider->setValue(77);
  w->taskItemClicked(QStringLiteral("UPDATE"));
  // The sliders are stored as on a normal quit, since the program ends once the updater has
  // started.
  EXPECT_EQ(key("DPITCH"), "77");
  ASSERT_EQ(launcher->calls.size(), 1u);
  EXPECT_TRUE(launcher->calls[0].program.endsWith("update"));
  EXPECT_TRUE(core::appState().Quitting);
}

// ---------------------------------------------------------------------------
// Idle chatter and tips.

TEST_F(RunningTest, ChatterPlaysAScene) {
  character::MainWindow* w = run(false);
  w->chatWhenIdle();
  const QStringList log = host->log();
  ASSERT_FALSE(log.isEmpty());
  // Whatever is still queued is stopped before the scene begins, so the scene does not wait behind
  // older requests.
  EXPECT_THAT(log.front().toStdString(), HasSubstr("\tStopAll"));
  // Holds for whichever scene is picked, as scenes 1 to 27 each have exactly one Speak step.
  EXPECT_EQ(said().size(), 1);
}

TEST_F(RunningTest, ChatterNeverCutsIntoRunningSpeech) {
  character::MainWindow* w = run(false);
  // A speech that has started and not finished (a text read aloud).
  auto reading = std::make_shared<agent::Request>();
  reading->id = 9999;
  reading->characterId = QStringLiteral("character");
  reading->kind = agent::RequestKind::Speak;
  reading->status = agent::RequestStatus::InProgress;
  // The signal is emitted by hand, so the speech lasts until the test ends it. The window counts
  // the character as speaking from this event until the matching requestComplete.
  emit host->requestStart(reading);
  ASSERT_TRUE(w->characterSpeaking());
  host->clearLog();
  w->chatWhenIdle();
  EXPECT_TRUE(host->log().isEmpty()) << host->log().join(u'\n').toStdString();
  // The status is set before the signal, so handlers see a finished request.
  reading->status = agent::RequestStatus::Complete;
  emit host->requestComplete(reading);
  EXPECT_FALSE(w->characterSpeaking());
  w->chatWhenIdle();
  EXPECT_FALSE(host->log().isEmpty());
}

TEST_F(RunningTest, ChatterIsOffWhileTheLockWindowIsUpOrWhileDictating) {
  character::MainWindow* w = run(false);
  core::appState().DictationActive = true;
  w->chatWhenIdle();
  EXPECT_TRUE(host->log().isEmpty());
  // Cleared so that the second check can only pass because of the lock window.
  core::appState().DictationActive = false;
  // The lock window's place in the registry, held by a plain window here.
  core::provideForm(QStringLiteral("Form6"), [] { return new QWidget; });
  // Providing a form only registers how to make it; loading creates it. A loaded form under this
  // name is what keeps the chatter quiet.
  core::loadForm(QStringLiteral("Form6"));
  w->chatWhenIdle();
  EXPECT_TRUE(host->log().isEmpty());
}

TEST(IdleScenes, TableAndFallback) {
  // Scenes run from 1 to 27. 0, 28 and -1 lie outside and give a fallback that starts with the
  // Wave animation, so a bad index never fails.
  EXPECT_EQ(character::scene(0).front().text, "Wave");
  EXPECT_EQ(character::scene(28).front().text, "Wave");
  EXPECT_EQ(character::scene(-1).front().text, "Wave");
  EXPECT_EQ(character::scene(3)[5].text, "sad");
  EXPECT_EQ(character::scene(3)[2].kind, character::SceneStep::Kind::Yield);
  EXPECT_EQ(character::scene(6).back().text, "Writereturn");
  EXPECT_EQ(character::scene(27).back().text, "Today, we pray for another miracle.");
  for (int i = 1; i <= 27; ++i) {
    int speaks = 0;
    // The comparison adds 1 for a Speak step and 0 for any other, so the sum is the number of
    // spoken lines.
    for (const auto& s : character::scene(i)) speaks += s.kind == character::SceneStep::Kind::Speak;
    EXPECT_EQ(speaks, 1) << i;
  }
  EXPECT_EQ(character::tipText(1), character::tipText(6));
  EXPECT_EQ(character::tipText(0), "You can launch webpages by giving a voice command.");
  // An index past the last tip falls back to tip 0, as 10 does here.
  EXPECT_EQ(character::tipText(10), character::tipText(0));
}

TEST_F(RunningTest, RandomActionShowsAHiddenCharacterAndPlaysTheScene) {
  run(false);
  character()->hide();
  host->runQueue();
  host->clearLog();
  // A fixed index instead of a random one, so the exact steps can be checked.
  short index = 19;
  character::RandomAction(*character(), index);
  // The order matters: old requests are stopped, then the hidden character is shown, and only then
  // does the scene play and speak.
  EXPECT_THAT(lines(host->log()), ElementsAre(HasSubstr("\tStopAll"), HasSubstr("\tShow"), HasSubstr("\tPlay\tSad"),
                                       HasSubstr("I can't believe the time ! I missed my soap opera !")));
}

TEST_F(RunningTest, NextTipShowsATip) {
  character::MainWindow* w = run(false);
  // One call shows a single tip, so it is repeated to give the unwanted one a fair chance to turn
  // up. Tip 9 must not be shown.
  for (int i = 0; i < 20; ++i) {
    w->showNextTip();
    EXPECT_NE(w->tipLabel->text(), character::tipText(9));
  }
}

// ---------------------------------------------------------------------------
// Registration through the main window.

TEST_F(RunningTest, DuplicateNamesAreRepairedThroughTheStore) {
  // Both records are in the file before the window starts, because starting is what registers the
  // commands and finds the clash.
  addProgram(QStringLiteral("Twin"), QStringLiteral("first twin"));
  addProgram(QStringLiteral("Twin"), QStringLiteral("second twin"));
  character::MainWindow* w = run(false);
  ASSERT_FALSE(ended);
  ASSERT_FALSE(dialogs->asked.empty());
  EXPECT_EQ(dialogs->asked.front().title, "Auto Correcting Error");
  EXPECT_EQ(key("totalprograms", "Programs"), "1");
  EXPECT_EQ(key("voice(1)", "Programs"), "first twin") << "the later record is the one deleted";
  // The repair raises this mark while it deletes a record; left set, it would make a later
  // deletion look like a repair.
  EXPECT_FALSE(core::autoDeletePending());
  // The repair has to reach three places: the file, the window's tables and the character's own
  // commands. Each is left with the first twin only.
  EXPECT_EQ(w->commandTables()->count(commands::Section::Programs), 1);
  EXPECT_EQ(character()->commands().item(QStringLiteral("Twin"))->voice, "first twin");
}

TEST_F(RunningTest, DuplicateRepairGoesThroughTheOwningEditorWhenOneIsThere) {
  character::MainWindow* w = run(false);
  // Added after the start, so the first registration met no clash. The name "help" is already
  // taken by a built-in command, and the two Dup records clash with each other.
  addProgram(QStringLiteral("help"), QStringLiteral("my help"));
  addProgram(QStringLiteral("Dup"), QStringLiteral("one"));
  addProgram(QStringLiteral("Dup"), QStringLiteral("two"));
  QStringList calls;
  character::MainWindow::services().deleteRecord = [&](const QString& editor, const QString& procedure) {
    calls << editor + u'.' + procedure + u' ' + core::appState().AutoDeleteIndex.toString();
    commands::CommandStore(ini()).remove(commands::Section::Programs, core::appState().AutoDeleteIndex.toInt());
  };
  w->AddCommands();
  // Record 1, help, goes first, and the two Dup records move up to 1 and 2. The later one is then
  // deleted at 2, not at its old place 3, which leaves one program.
  EXPECT_EQ(calls, QStringList({"Form7.deletecommand 1", "Form7.deletecommand 2"}));
  EXPECT_EQ(key("totalprograms", "Programs"), "1");
  EXPECT_EQ(character()->commands().item(QStringLiteral("help"))->caption, "Kelmora Help");
  // After the repairs the whole list is in place again, with exit as the last command.
  EXPECT_EQ(character()->commands().all().back().name, "exit");
}

TEST_F(RunningTest, OneSetOfCaptionButtonsAndEscapeHides) {
  character::MainWindow* w = run(false);
  w->show();
  // The window manager's minimise and close; the window's own "_ h x" are
  // not drawn beside them.
  EXPECT_TRUE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(w->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
  // These labels still exist and can be used by code, but they are hidden so that no button
  // appears twice.
  for (QLabel* own : {w->minimizeButton, w->quitButton, w->hideButton}) EXPECT_FALSE(own->isVisibleTo(w)) << own->text().toStdString();
  QApplication::setActiveWindow(w);
  // Qt gives shortcuts to the active window only, so the test waits until the window is active
  // before it sends the key.
  ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  QTest::keyClick(w, Qt::Key_Escape);
  EXPECT_FALSE(w->isVisible()) << "Escape hides the window";
  EXPECT_TRUE(character()->visible()) << "the character stays";
  EXPECT_FALSE(ended);
}

TEST_F(RunningTest, CaptionButtonsAndLinkHover) {
  character::MainWindow* w = run(false);
  w->show();
  w->hideWindow();
  EXPECT_FALSE(w->isVisible()) << "h hides the window";
  EXPECT_TRUE(character()->visible()) << "the character stays";
  // Shown again first, as the step before has hidden it and minimising is checked on a visible
  // window.
  w->show();
  w->minimizeWindow();
  EXPECT_TRUE(w->windowState() & Qt::WindowMinimized);
  // The number picks the link to highlight: 12 turns commandTrainingLink blue and leaves the other
  // black.
  w->hoverLink(12);
  EXPECT_THAT(w->commandTrainingLink->styleSheet().toStdString(), HasSubstr("rgb(0,0,255)"));
  EXPECT_THAT(w->microphoneWizardLink->styleSheet().toStdString(), HasSubstr("rgb(0,0,0)"));
  // Moving to another link must take the colour off the one before, so commandTrainingLink is
  // black again. 0 stands for no link and leaves microphoneWizardLink black as well.
  w->hoverLink(11);
  EXPECT_THAT(w->commandTrainingLink->styleSheet().toStdString(), HasSubstr("rgb(0,0,0)"));
  w->hoverLink(0);
  EXPECT_THAT(w->microphoneWizardLink->styleSheet().toStdString(), HasSubstr("rgb(0,0,0)"));
}
