// The real host on the offscreen platform: real windows, real speech made by
// espeak-ng (no audio device: speech takes the time its samples last), a
// stand-in recogniser.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

#include "TestHelpers.h"
#include "agent/BalloonWindow.h"
#include "agent/CharacterWindow.h"
#include "agent/OwnVoice.h"
#include "agent/RealCharacter.h"
#include "agent/RealHost.h"
#include "agent/VoiceTable.h"

using namespace agent;

namespace {

// The tests append a file name straight to this, so the trailing slash must stay.
// KELMORI_SOURCE_DIR has to be a string literal, since it is joined to the path at compile time.
const QString kChars = QStringLiteral(KELMORI_SOURCE_DIR "/data/Chars/");

// Takes the place of speech recognition: it keeps what the host hands over or asks for, so tests
// can compare it, and hear() plays the part of the user speaking.
class StandInRecognizer : public Recognizer {
 public:
  std::vector<std::vector<GrammarCommand>> grammars;
  // Set to false, this makes startListening() fail before it changes the state or notes a call, as
  // if there were no microphone.
  bool audio = true;
  ListenState st = ListenState::Idle;
  bool setCommands(const std::vector<GrammarCommand>& c) override {
    grammars.push_back(c);
    return true;
  }
  bool startListening() override {
    if (!audio) return false;
    // Only a change of state is noted, so starting twice in a row gives one "start". The tests on
    // the order of sessions compare these words exactly.
    if (st != ListenState::Listening) calls << QStringLiteral("start");
    st = ListenState::Listening;
    return true;
  }
  void stopListening() override {
    if (st == ListenState::Listening) calls << QStringLiteral("stop");
    st = ListenState::Idle;
  }
  // Goes into the same list as "start" and "stop", because what matters is whether it comes before
  // or after them. The character's own sound is only counted.
  void forgetHeard() override { calls << QStringLiteral("forget"); }
  void tune(const RecognitionTuning& t) override { tuned.push_back(t); }
  std::vector<RecognitionTuning> tuned;  // every tuning handed over, in order
  void forgetOwnSound() override { ++ownSoundForgotten; }
  QStringList calls;  // sessions started and stopped, heard sound forgotten
  int ownSoundForgotten = 0;
  ListenState state() const override { return st; }
  bool hasAudioInput() const override { return audio; }
  QString errorText() const override { return {}; }
  // Emits at once and checks neither the state nor the grammar. A test can therefore "hear" a
  // disabled command and see whether the host drops it.
  void hear(const QString& name) {
    emit hearingStarted();
    emit recognized(name, name, 90);
  }
};

// One host signal written out as text, with the milliseconds since the fixture's clock was
// started.
struct Event {
  QString what;
  qint64 at;
};

// Turns the host's signals into lines of text that tests wait for and compare. A finished request
// reads "complete <id> <detail> <status>", where the status is 0 for done, 1 for failed and 3 for
// stopped. A request with an empty detail, such as show, leaves two spaces: "complete character
// 0".
class RealHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RealHost::Options o;
    o.soundOutput = false;
    // Short, so that a test waiting for idleStart gets it soon after the last request.
    o.idleDelayMs = 400;
    // A looping animation with nothing queued behind it ends at this limit. Waits for such an end
    // must be longer; the tests use 8000 ms.
    o.loopLimitMs = 3000;
    o.recognizerFactory = [this] {
      // The host gets ownership of the recogniser, and the fixture keeps only a plain pointer,
      // taken before the object is returned.
      auto r = std::make_unique<StandInRecognizer>();
      recognizer = r.get();
      return r;
    };
    host = std::make_unique<RealHost>(std::move(o));
    // Must run before any signal can arrive, because elapsed() means nothing on a timer that was
    // not started.
    clock.start();
    // The slots below outlive SetUp, so they copy this lambda with [=]. Captured by reference it
    // would dangle once SetUp returns.
    auto add = [this](const QString& s) { events.push_back({s, clock.elapsed()}); };
    QObject::connect(host.get(), &Host::requestStart, [=](const RequestPtr& r) { add(QStringLiteral("start %1 %2").arg(r->characterId, r->detail)); });
    QObject::connect(host.get(), &Host::requestComplete, [=](const RequestPtr& r) {
      add(QStringLiteral("complete %1 %2 %3").arg(r->characterId, r->detail).arg(int(r->status)));
    });
    QObject::connect(host.get(), &Host::shown, [=](const QString& id, VisibilityCause) { add("shown " + id); });
    QObject::connect(host.get(), &Host::hidden, [=](const QString& id, VisibilityCause) { add("hidden " + id); });
    QObject::connect(host.get(), &Host::bookmark, [=](const QString& id, int n) { add(QStringLiteral("bookmark %1 %2").arg(id).arg(n)); });
    QObject::connect(host.get(), &Host::balloonShow, [=](const QString& id) { add("balloonShow " + id); });
    QObject::connect(host.get(), &Host::balloonHide, [=](const QString& id) { add("balloonHide " + id); });
    QObject::connect(host.get(), &Host::idleStart, [=](const QString& id) { add("idleStart " + id); });
    QObject::connect(host.get(), &Host::command, [=](const UserInput& u) { add("command " + u.name); });
    QObject::connect(host.get(), &Host::dblClick, [=](const QString& id, int, int, int, int) { add("dblClick " + id); });
    QObject::connect(host.get(), &Host::dragComplete, [=](const QString& id, int, int, int x, int y) {
      add(QStringLiteral("drag %1 %2,%3").arg(id).arg(x).arg(y));
    });
  }
  // Built anew on each call, in the order of events, so an index found here is also an index into
  // events.
  QStringList names() const {
    QStringList out;
    for (const auto& e : events) out << e.what;
    return out;
  }
  // Gives the first occurrence, or -1 if the event was not seen. Events that happen twice need
  // events.clear() in between, or a count.
  int indexOf(const QString& what) const { return int(names().indexOf(what)); }
  // Runs the event loop until the event has been seen (or the time is up).
  bool waitFor(const QString& what, int ms = 20000) {
    // An event already in the list ends the wait at once, even if it came long ago. To wait for a
    // second one, clear events first or count the names.
    QElapsedTimer t;
    t.start();
    while (!names().contains(what)) {
      if (t.elapsed() > ms) return false;
      // Signals arrive from the event loop, so it must be run here; sleeping alone would never let
      // the event come. The short qWait keeps the loop from spinning at full load.
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      QTest::qWait(5);
    }
    return true;
  }
  // Time of the first such event, or -1 if there was none, so check that both events came before
  // subtracting.
  qint64 timeOf(const QString& what) const {
    for (const auto& e : events)
      if (e.what == what) return e.at;
    return -1;
  }

  std::unique_ptr<RealHost> host;
  // Null until the host calls the factory, and dangling once the host is destroyed. Tests that use
  // it first make the host need a recogniser, for example with listen(true).
  StandInRecognizer* recognizer = nullptr;
  std::vector<Event> events;
  QElapsedTimer clock;
};

}  // namespace

// The user's tuning reaches the recogniser: the one made later gets what was
// set before, and a change goes on to the one there.
TEST_F(RealHostTest, TheRecognizerGetsTheUsersTuning) {
  RecognitionTuning t;
  t.minConfidence = 70;
  t.endSilenceMs = 800;
  t.sessionTimeoutMs = 20000;
  // No recogniser has been made yet, so the host has to keep these values for later.
  host->setRecognitionTuning(t);
  EXPECT_EQ(host->recognitionTuning(), t);
  ASSERT_TRUE(host->recognizer());
  // back() on an empty vector is undefined, so this has to stop the test rather than only note a
  // failure.
  ASSERT_FALSE(recognizer->tuned.empty());
  EXPECT_EQ(recognizer->tuned.back(), t);
  t.minConfidence = 20;
  host->setRecognitionTuning(t);
  EXPECT_EQ(recognizer->tuned.back(), t);
}

TEST_F(RealHostTest, EventsComeInOrderAndNeverInsideTheCall) {
  auto c = host->load("character", kChars + "Peedy.acs");
  EXPECT_EQ(c->name(), QStringLiteral("Peedy"));
  c->show();
  c->speak("\\vol=65535\\\\spd=200\\\\pit=180\\\\chr=\"Normal\"\\Hi there \\Mrk=7\\");
  c->play("Wave");
  // The slots run directly when a signal is emitted, so a signal sent from inside show, speak or
  // play would already be in the list. Empty here means all of them wait for the event loop.
  EXPECT_TRUE(events.empty());
  ASSERT_TRUE(waitFor("complete character Wave 0"));
  // The speech request keeps its tags in the detail, word for word. The bookmark at the end of the
  // text still comes before the balloon hides, and the balloon hides before the request completes.
  const QStringList expected = {"start character ", "shown character", "complete character  0",
                                "start character \\vol=65535\\\\spd=200\\\\pit=180\\\\chr=\"Normal\"\\Hi there \\Mrk=7\\",
                                "balloonShow character", "bookmark character 7", "balloonHide character",
                                "complete character \\vol=65535\\\\spd=200\\\\pit=180\\\\chr=\"Normal\"\\Hi there \\Mrk=7\\ 0",
                                "start character Wave", "complete character Wave 0"};
  // Only the beginning is compared, because idle events may already have followed while the loop
  // was running.
  EXPECT_EQ(names().mid(0, expected.size()), expected);
  EXPECT_TRUE(c->visible());
  EXPECT_TRUE(waitFor("idleStart character"));
}

TEST_F(RealHostTest, SpeechTakesTheTimeOfItsSamples) {
  auto c = host->load("character", kChars + "Merlin.acs");
  c->show();
  const QString text = QStringLiteral("This sentence takes a while to say out loud.");
  c->speak(text);
  ASSERT_TRUE(waitFor("complete character " + text + " 0"));
  // Sound output is off, yet the balloon must stay up as long as the samples would last. A host
  // that skipped through silent speech would show a gap near zero.
  const qint64 took = timeOf("balloonHide character") - timeOf("balloonShow character");
  EXPECT_GE(took, 1500) << "nine words at the character's speed last well over a second";
}

TEST_F(RealHostTest, BookmarkComesAfterEveryEarlierRequest) {
  auto c = host->load("character", kChars + "Genie.acs");
  c->show();
  c->play("Congratulate");
  c->moveTo(100, 120, 300);
  // The text is nothing but a tag. It still takes its place in the queue, so its bookmark can mark
  // the point where everything before it is done.
  c->speak("\\Mrk=99\\");
  ASSERT_TRUE(waitFor("bookmark character 99"));
  const int mark = indexOf("bookmark character 99");
  EXPECT_GT(mark, indexOf("complete character Congratulate 0"));
  // A move's detail is its target, so this is the completion of the moveTo above.
  EXPECT_GT(mark, indexOf("complete character 100,120 0"));
  EXPECT_EQ(c->left(), 100);
  EXPECT_EQ(c->top(), 120);
  EXPECT_EQ(indexOf("balloonShow character"), -1);  // a bookmark alone says nothing
}

TEST_F(RealHostTest, StopAllStopsOnlyTheKindNamedAndStopDropsEverything) {
  auto c = host->load("character", kChars + "Peedy.acs");
  c->show();
  const QString longText = QStringLiteral("A long sentence that goes on and on for several seconds at least.");
  c->speak(longText);
  c->play("Wave");
  // Makes sure the speech is really running. Without this wait stopAll would only remove a request
  // that had not started.
  ASSERT_TRUE(waitFor("balloonShow character"));
  c->stopAll("Speak");
  ASSERT_TRUE(waitFor("complete character Wave 0"));
  EXPECT_GE(indexOf("complete character " + longText + " 3"), 0);
  // The order when a running request is stopped: its balloon goes, it completes with 3, and only
  // then does the next request start.
  EXPECT_LT(indexOf("balloonHide character"), indexOf("complete character " + longText + " 3"));
  EXPECT_LT(indexOf("complete character " + longText + " 3"), indexOf("start character Wave"));

  // The same text is spoken again below. With the old events still there, waitFor would return at
  // once on the first round's start.
  events.clear();
  c->speak(longText);
  c->play("Read");
  auto last = c->moveTo(5, 5);
  ASSERT_TRUE(waitFor("start character " + longText));
  // Ends the speech that is running and drops both requests queued behind it. The character itself
  // stays on the screen.
  c->stop();
  EXPECT_TRUE(c->visible());
  // The completions of the dropped requests are delivered by the event loop, so it has to run
  // before they can be checked.
  QTest::qWait(200);
  EXPECT_GE(indexOf("complete character " + longText + " 3"), 0);
  EXPECT_GE(indexOf("complete character Read 3"), 0);
  EXPECT_EQ(last->status, RequestStatus::Interrupted);
  // A request dropped from the queue completes with 3 without ever having started.
  EXPECT_EQ(indexOf("start character Read"), -1);
  EXPECT_THROW(c->stopAll("Dance"), AgentError);
}

TEST_F(RealHostTest, WaitHoldsOneCharacterUntilAnotherFinishes) {
  auto merlin = host->load("Merlin", kChars + "Merlin.acs");
  auto peedy = host->load("Peedy", kChars + "Peedy.acs");
  merlin->show();
  peedy->show();
  auto said = merlin->speak("Watch this, my feathered friend.");
  // Each character has its own queue, and this ties the two together: Peedy's next request is held
  // until Merlin's speech is over.
  peedy->wait(said);
  peedy->play("Surprised");
  ASSERT_TRUE(waitFor("complete Peedy Surprised 0"));
  EXPECT_GT(indexOf("start Peedy Surprised"), indexOf("complete Merlin Watch this, my feathered friend. 0"));
}

TEST_F(RealHostTest, ErrorsCarryTheProgramsNumbers) {
  // Checks the number and not just the type. If nothing is thrown, ADD_FAILURE marks the test as
  // failed; an exception of another type is not caught here and is left to gtest.
  auto expectError = [](int32_t number, auto&& f) {
    try {
      f();
      ADD_FAILURE() << "no error";
    } catch (const AgentError& e) {
      EXPECT_EQ(e.number(), number) << e.what();
    }
  };
  expectError(err::FileNotFound, [&] { host->load("x", kChars + "Nobody.acs"); });
  QTemporaryDir dir;
  // This file exists but holds no character, so the error must differ from the one for a missing
  // file.
  testing_support::writeAll(dir.filePath("Bad.acs"), "MZ\x90\x00 binary junk");
  expectError(err::InvalidCharacterFile, [&] { host->load("x", dir.filePath("Bad.acs")); });
  auto c = host->load("character", kChars + "Peedy.acs");
  // The id is what is taken: one id stands for one loaded character until it is unloaded.
  expectError(err::AlreadyLoaded, [&] { host->load("character", kChars + "Peedy.acs"); });
  expectError(err::UnknownAnimation, [&] { c->play("Juggle"); });
  c->play("restpose");  // any case
  c->play("LookUpLeftBlink");  // one of Peedy's own
  auto m = host->load("merlin", kChars + "Merlin.acs");
  // Names are checked when play is called, against the character's own animations. What Peedy has
  // just accepted is refused by Merlin.
  expectError(err::UnknownAnimation, [&] { m->play("LookUpLeftBlink"); });
  c->commands().add("hello", "Hello", "hello [there]");
  expectError(err::DuplicateCommand, [&] { c->commands().add("hello", "Again", "again"); });
  expectError(err::TtsNotInstalled, [&] { c->setTtsModeId("{00000000-0000-0000-0000-000000000000}"); });
  // Each voice in the table must be accepted and read back unchanged.
  for (const auto& row : voiceTable()) {
    SCOPED_TRACE(row.listText.toStdString());
    EXPECT_NO_THROW(c->setTtsModeId(row.modeId));
    EXPECT_EQ(c->ttsModeId(), row.modeId);
  }
  host->unload("character");
  // The pointer c still holds the object after the unload, but calls on it are refused with an
  // error.
  expectError(err::ObjectMissing, [&] { c->show(); });
  EXPECT_EQ(host->character("character"), nullptr);
}

TEST_F(RealHostTest, ListeningUsesTheEnabledCommandsAndRaisesCommand) {
  auto c = host->load("character", kChars + "Peedy.acs");
  c->commands().add("time", "Time", "what time is it");
  // The last two arguments are enabled and visible. "off" is disabled and "menuonly" has no phrase
  // to say, so of the three commands only "time" reaches the grammar.
  c->commands().add("off", "Off", "switch off", false, true);
  c->commands().add("menuonly", "Menu only", "", true, true);
  EXPECT_EQ(c->srStatus(), 0);
  ASSERT_TRUE(c->listen(true));
  ASSERT_EQ(recognizer->grammars.size(), 1u);
  ASSERT_EQ(recognizer->grammars[0].size(), 1u);
  EXPECT_EQ(recognizer->grammars[0][0].name, QStringLiteral("time"));
  // A batch of additions while listening is compiled once.
  for (int i = 0; i < 20; ++i) c->commands().add(QStringLiteral("c%1").arg(i), "", QStringLiteral("word %1").arg(i));
  QTest::qWait(50);
  // One grammar came from listen(true) and one from the whole batch. The second holds "time" and
  // the 20 new words, 21 in all.
  EXPECT_EQ(recognizer->grammars.size(), 2u);
  EXPECT_EQ(recognizer->grammars.back().size(), 21u);
  recognizer->hear("time");
  EXPECT_EQ(indexOf("command time"), -1);  // raised later, from the event loop
  ASSERT_TRUE(waitFor("command time"));
  recognizer->hear("off");  // disabled: nothing
  QTest::qWait(50);
  EXPECT_EQ(indexOf("command off"), -1);
  EXPECT_TRUE(c->listen(false));
  recognizer->audio = false;
  EXPECT_FALSE(c->listen(true));
  // The status tells the cases apart: 0 when listening is possible, 1 when there is no audio
  // input, and 4 (in a later test) when there is no recogniser.
  EXPECT_EQ(c->srStatus(), 1);
}

// A set of changes made in one go with a yield in the middle (as the
// registration does) is compiled once, after the last change; without the
// bracket, the yield compiles the half that is there.
TEST_F(RealHostTest, ChangesHeldTogetherAreCompiledOnceAfterTheirEnd) {
  auto c = host->load("character", kChars + "Peedy.acs");
  c->commands().add("time", "Time", "what time is it");
  ASSERT_TRUE(c->listen(true));
  ASSERT_EQ(recognizer->grammars.size(), 1u);
  auto addHalf = [&](int from) {
    for (int i = from; i < from + 10; ++i)
      c->commands().add(QStringLiteral("c%1").arg(i), "", QStringLiteral("word %1").arg(i));
  };
  {
    // Holds back compiling until this object goes out of scope, however often the event loop runs
    // meanwhile.
    agent::CommandChanges together(c->commands());
    c->commands().removeAll();
    addHalf(0);
    QCoreApplication::processEvents();  // the mid-way yield
    QTest::qWait(50);
    EXPECT_EQ(recognizer->grammars.size(), 1u) << "a grammar of half the commands was compiled";
    {
      // Brackets can be nested. The end of this inner one must not release the changes, since the
      // outer one is still open.
      agent::CommandChanges nested(c->commands());
      addHalf(10);
    }
    QTest::qWait(50);
    EXPECT_EQ(recognizer->grammars.size(), 1u) << "the inner end is not the last one";
  }
  QTest::qWait(50);
  ASSERT_EQ(recognizer->grammars.size(), 2u);
  // "time" went with removeAll, so the grammar holds just the two halves of 10.
  EXPECT_EQ(recognizer->grammars.back().size(), 20u);
  // The same changes without the bracket: the yield compiles twice.
  c->commands().removeAll();
  addHalf(0);
  QCoreApplication::processEvents();
  addHalf(10);
  QTest::qWait(50);
  // Two more than before: one compiled at the yield, with c0 to c9, and one after the second half,
  // with all 20.
  EXPECT_EQ(recognizer->grammars.size(), 4u);
  EXPECT_EQ(recognizer->grammars.back().size(), 20u);
}

TEST_F(RealHostTest, NoRecognizerMeansNoListening) {
  RealHost::Options o;
  o.soundOutput = false;
  // Made without a recogniser factory, unlike the fixture's host. Both listen calls then return
  // false, even the one that switches off.
  RealHost bare(o);
  auto c = bare.load("character", kChars + "Genie.acs");
  EXPECT_FALSE(c->listen(true));
  EXPECT_FALSE(c->listen(false));
  EXPECT_EQ(c->srStatus(), 4);
}

TEST_F(RealHostTest, MenuDoubleClickAndDrag) {
  auto c = host->load("character", kChars + "Peedy.acs");
  // The window and the menu are reached through the concrete class.
  auto* real = dynamic_cast<RealCharacter*>(c.get());
  ASSERT_NE(real, nullptr);
  c->commands().add("open", "Open the panel", "open panel");
  c->commands().add("hidden", "Not on the menu", "secret", true, false);
  c->commands().add("greyed", "Greyed", "greyed", false, true);
  c->moveTo(50, 60, 0);
  c->show();
  ASSERT_TRUE(waitFor("shown character"));
  real->showPopupMenu(QPoint(10, 10));
  QStringList captions;
  for (QAction* a : real->popupMenu()->actions()) captions << a->text();
  // "hidden" was added as not visible and is missing. "greyed" is visible but disabled, so it is
  // listed and cannot be chosen.
  EXPECT_EQ(captions, (QStringList{"Open the panel", "Greyed"}));
  EXPECT_FALSE(real->popupMenu()->actions()[1]->isEnabled());
  real->popupMenu()->actions()[0]->trigger();
  ASSERT_TRUE(waitFor("command open"));

  CharacterWindow* w = real->window();
  const QPointF in(40, 40);
  QMouseEvent dbl(QEvent::MouseButtonDblClick, in, w->mapToGlobal(in), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &dbl);
  ASSERT_TRUE(waitFor("dblClick character"));

  // Taken once, before the drag. The window may move with the mouse, so the later events are
  // counted from this fixed point and not from a fresh mapToGlobal.
  const QPointF g = w->mapToGlobal(in);
  QMouseEvent press(QEvent::MouseButtonPress, in, g, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  // Qt reports no button as the cause of a move and gives the held one separately. The mouse goes
  // 30 right and 20 down, so the window at 50,60 must end at 80,80.
  QMouseEvent move(QEvent::MouseMove, in + QPointF(30, 20), g + QPointF(30, 20), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &move);
  QMouseEvent release(QEvent::MouseButtonRelease, in + QPointF(30, 20), g + QPointF(30, 20), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &release);
  ASSERT_TRUE(waitFor("drag character 80,80"));
  EXPECT_EQ(c->left(), 80);
  EXPECT_EQ(c->top(), 80);
}

TEST_F(RealHostTest, LoopingAnimationEndsWhenSomethingElseIsAsked) {
  auto c = host->load("character", kChars + "Merlin.acs");
  c->show();
  c->play("Processing");
  ASSERT_TRUE(waitFor("start character Processing"));
  // Lets the animation loop for a while first, so that the next request has something to cut
  // short.
  QTest::qWait(300);
  c->play("RestPose");
  ASSERT_TRUE(waitFor("complete character RestPose 0", 8000));
  // Alone it still ends, at the host's limit.
  events.clear();
  c->play("Hearing_1");
  ASSERT_TRUE(waitFor("complete character Hearing_1 0", 8000));
}

TEST_F(RealHostTest, HideWaitsForEarlierSpeechAndBalloonStyleZeroHasNoBalloon) {
  auto c = host->load("character", kChars + "Genie.acs");
  // Style 0 takes away the balloon only: the text is still spoken and its request completes as
  // usual.
  c->setBalloonStyle(0);
  c->show();
  c->speak("No balloon for me.");
  c->hide();
  ASSERT_TRUE(waitFor("hidden character"));
  EXPECT_EQ(indexOf("balloonShow character"), -1);
  EXPECT_GT(indexOf("hidden character"), indexOf("complete character No balloon for me. 0"));
  EXPECT_FALSE(c->visible());
}

TEST_F(RealHostTest, RequestLogHasOneLinePerRequest) {
  QTemporaryDir dir;
  const QString log = dir.filePath("agent.log");
  // Set before load, because loading is the first line expected in the log.
  qputenv("KELMORI_AGENT_LOG", log.toLocal8Bit());
  auto c = host->load("character", kChars + "Peedy.acs");
  c->commands().add("secret", "Unlock", "open sesame");
  c->show();
  c->speak("\\vol=100\\\\spd=120\\\\pit=90\\\\chr=\"Monotone\"\\ Hello  Bob");
  c->play("Wave");
  c->moveTo(10, 20);
  c->listen(true);
  recognizer->hear("secret");
  ASSERT_TRUE(waitFor("command secret"));
  // The environment belongs to the whole process; left set, it would also apply to the tests that
  // run after this one.
  qunsetenv("KELMORI_AGENT_LOG");
  const QStringList lines = QString::fromUtf8(testing_support::readAll(log)).split('\n', Qt::SkipEmptyParts);
  // In the Speak line the tags are moved out of the text into a field of their own, and the text
  // keeps its spaces. The Listen line has both what was asked and the result.
  const QStringList expected = {
      "character\tPeedy\tLoad\t" + kChars + "Peedy.acs",
      "character\tPeedy\tShow",
      "character\tPeedy\tSpeak\t Hello  Bob\tvol=100 spd=120 pit=90 chr=Monotone",
      "character\tPeedy\tPlay\tWave",
      "character\tPeedy\tMoveTo\t10,20",
      "character\tPeedy\tListen\ton\ttrue",
      "character\tPeedy\tCommand\tsecret"};
  EXPECT_EQ(lines, expected);
  // A command is logged by its name only; the phrase that triggers it must not appear.
  EXPECT_FALSE(QString::fromUtf8(testing_support::readAll(log)).contains("sesame"));
}

TEST_F(RealHostTest, SpeaksAWaveFileAndFailsCleanlyOnABadOne) {
  QTemporaryDir dir;
  const QString wav = dir.filePath("song.wav");
  // Needs the espeak-ng program on the path; execute() returns a negative number if it cannot be
  // started.
  ASSERT_EQ(QProcess::execute("espeak-ng", {"-w", wav, "la la la la la la la la la la la la"}), 0);
  testing_support::writeAll(dir.filePath("bad.wav"), "RIFF....WAVEjunk");
  auto c = host->load("character", kChars + "Peedy.acs");
  c->show();
  auto good = c->speak("[Wave File]", wav);
  auto bad = c->speak("[Wave File]", dir.filePath("bad.wav"));
  // Both requests have the same text, and only the status tells them apart. The bad file is second
  // in the queue, so by the time its 1 is seen the good one has finished too.
  ASSERT_TRUE(waitFor("complete character [Wave File] 1"));
  EXPECT_EQ(good->status, RequestStatus::Complete);
  EXPECT_EQ(bad->status, RequestStatus::Failed);
  EXPECT_GE(timeOf("balloonHide character") - timeOf("balloonShow character"), 1500);
  // The failed file must not bring up a balloon even for a moment.
  EXPECT_EQ(names().count("balloonShow character"), 1);
}

// What the microphone heard while the character spoke is its own voice: the
// recogniser forgets it when the voice stops, whether the speech ended or
// was stopped.
TEST_F(RealHostTest, TheRecognizerForgetsTheSoundOfTheCharactersOwnVoice) {
  auto c = host->load("character", kChars + "Merlin.acs");
  ASSERT_TRUE(c->listen(true));
  ASSERT_NE(recognizer, nullptr);
  c->show();
  const QString text = QStringLiteral("One short sentence.");
  c->speak(text);
  ASSERT_TRUE(waitFor("complete character " + text + " 0"));
  EXPECT_EQ(recognizer->ownSoundForgotten, 1);
  const QString longer = QStringLiteral("A longer sentence that is stopped before its end, while it is heard.");
  c->speak(longer);
  // waitFor would be satisfied by the first speech's balloon, so the second one is counted. The
  // voice has to be playing when stop() comes.
  ASSERT_TRUE(QTest::qWaitFor([&] { return names().count("balloonShow character") == 2; }, 20000));
  c->stop();
  ASSERT_TRUE(waitFor("complete character " + longer + " 3"));
  EXPECT_EQ(recognizer->ownSoundForgotten, 2);
  // A speech of bookmarks only plays nothing and forgets nothing.
  c->speak(QStringLiteral("\\mrk=7\\"));
  ASSERT_TRUE(waitFor("bookmark character 7"));
  EXPECT_EQ(recognizer->ownSoundForgotten, 2);
}

// While any character's voice plays the microphone may be hearing it, and
// dictation hears nothing. Two characters speak at once: the voice is held
// until the last of them stops, whether its speech ends, its character is
// unloaded in mid-sentence, or the host goes with a character speaking.
TEST_F(RealHostTest, TheOwnVoiceIsHeldWhileAnyCharacterSpeaks) {
  // Held now, not only within the tail after a voice ended.
  const auto playing = [] { return OwnVoice::heard(OwnVoice::Clock::now() + std::chrono::hours(1)); };
  // OwnVoice is asked without any host, so its state is shared by the whole process. A voice left
  // held by an earlier test would show up here.
  ASSERT_FALSE(playing());
  auto merlin = host->load("Merlin", kChars + "Merlin.acs");
  auto genie = host->load("Genie", kChars + "Genie.acs");
  merlin->show();
  genie->show();
  const QString shortText = QStringLiteral("A short one.");
  const QString longText = QStringLiteral(
      "A long speech that goes on and on, about nothing much at all, for a good while longer than the short one "
      "beside it, however slowly the machine makes the other one, and that is cut off in the middle when its "
      "speaker is unloaded, long before it could come to its end on any machine at all.");
  genie->speak(longText);
  merlin->speak(shortText);
  ASSERT_TRUE(waitFor("balloonShow Genie"));
  ASSERT_TRUE(waitFor("complete Merlin " + shortText + " 0"));
  // Genie must still be speaking now, or the next check would say nothing about a voice that
  // outlasts another.
  ASSERT_FALSE(names().contains("complete Genie " + longText + " 0"));
  EXPECT_TRUE(playing());
  // Taken before the unload, so the voice ended no earlier than this, and one millisecond short of
  // the tail counted from here is surely inside it.
  const auto before = OwnVoice::Clock::now();
  host->unload("Genie");
  EXPECT_FALSE(playing());
  // What the room still carries of it is heard for a short tail, then nothing.
  EXPECT_TRUE(OwnVoice::heard(before + OwnVoice::kTail - std::chrono::milliseconds(1)));
  // This now() is later than the unload, so adding the whole tail gives a moment when it has run
  // out.
  EXPECT_FALSE(OwnVoice::heard(OwnVoice::Clock::now() + OwnVoice::kTail));

  merlin->speak(longText);
  ASSERT_TRUE(QTest::qWaitFor([&] { return names().count("balloonShow Merlin") == 2; }, 20000));
  EXPECT_TRUE(playing());
  // Merlin is in mid-sentence here. Destroying the host must let go of the voice, and the
  // recogniser pointer is not to be used after this.
  host.reset();
  EXPECT_FALSE(playing());
}

TEST_F(RealHostTest, PushToTalkListensWhileTheKeyIsHeld) {
  auto c = host->load("character", kChars + "Merlin.acs");
  c->commands().add("time", "Time", "what time is it");
  // Holding the key is enough to open a session; listen(true) was not called.
  host->setPushToTalk(true);
  ASSERT_NE(recognizer, nullptr);
  EXPECT_EQ(recognizer->state(), ListenState::Listening);
  recognizer->hear("time");
  ASSERT_TRUE(waitFor("command time"));
  host->setPushToTalk(false);
  EXPECT_EQ(recognizer->state(), ListenState::Idle);
}

// After the user switched listening off, the session that opens next hears
// only from when it opens: it forgets before it starts. Ending listening in
// one go (on, then off again) opens no session that counts, so the one after
// it forgets too; once listening is back, the program's own off and on
// (the keep-alive) keep the sound as before.
TEST_F(RealHostTest, AfterTheUserSwitchedListeningOffTheNextSessionForgetsWhatWasSaid) {
  auto c = host->load("character", kChars + "Merlin.acs");
  c->commands().add("time", "Time", "what time is it");
  ASSERT_TRUE(c->listen(true));
  ASSERT_NE(recognizer, nullptr);
  // Gives only the calls made by this one step. The event loop runs once before the result is
  // read, so a change made in one go can be told from a session that stays open.
  auto step = [&](const std::function<void()>& what) {
    recognizer->calls.clear();
    what();
    QCoreApplication::processEvents();
    return recognizer->calls.join(u' ').toStdString();
  };
  // Off and on again without the user's wish, so nothing heard in between may be lost: "stop
  // start" with no "forget".
  auto keepAlive = [&] {
    if (c->listen(false)) c->listen(true);
  };
  EXPECT_EQ(step(keepAlive), "stop start");
  // forgetHeard() after switching off does not reach the recogniser yet. It is remembered and
  // carried out just before the next start.
  EXPECT_EQ(step([&] {
              c->listen(false);
              c->forgetHeard();
            }),
            "stop");
  EXPECT_EQ(step([&] {
              if (c->listen(true)) c->listen(false);
            }),
            "forget start stop");
  // The session opened and closed in one step did not use up the request to forget, so it comes
  // again here. The keep-alive after it shows that it is then settled.
  EXPECT_EQ(step([&] { c->listen(true); }), "forget start");
  EXPECT_EQ(step(keepAlive), "stop start");
  // Switched off on purpose while a session is open (continuous listening
  // unticked): the session goes on; the next one forgets.
  EXPECT_EQ(step([&] { c->forgetHeard(); }), "");
  // Forgetting with a session open neither ends it nor calls the recogniser; the forget falls due
  // at the next start, and only once.
  EXPECT_EQ(recognizer->state(), ListenState::Listening);
  EXPECT_EQ(step(keepAlive), "stop forget start");
  EXPECT_EQ(step(keepAlive), "stop start");
}

TEST_F(RealHostTest, UnloadingACharacterReleasesThoseWaitingForIt) {
  auto merlin = host->load("Merlin", kChars + "Merlin.acs");
  auto genie = host->load("Genie", kChars + "Genie.acs");
  merlin->show();
  auto long1 = merlin->speak("A long speech that will never be finished because I am unloaded.");
  genie->wait(long1);
  genie->play("Wave");
  // Merlin must be in mid-speech, so that the unload breaks off a running request that Genie is
  // waiting for.
  ASSERT_TRUE(waitFor("start Merlin A long speech that will never be finished because I am unloaded."));
  host->unload("Merlin");
  // The status is already set when unload returns; the event loop has not run in between. Genie's
  // queue is then free to go on.
  EXPECT_EQ(long1->status, RequestStatus::Interrupted);
  ASSERT_TRUE(waitFor("complete Genie Wave 0", 8000));
}

TEST(RealHostLongSpeech, SpokenAndShownPartByPartWithOneBalloon) {
  RealHost::Options o;
  o.soundOutput = false;
  // The speech is cut into parts of at most this many characters, and each part is shown in the
  // balloon by itself.
  o.speechPartChars = 60;
  RealHost host(o);
  QStringList seen;
  QStringList balloonTexts;
  auto c = host.load("character", kChars + "Peedy.acs");
  auto* real = dynamic_cast<RealCharacter*>(c.get());
  QObject::connect(&host, &Host::balloonShow, [&](const QString&) { seen << "show"; });
  QObject::connect(&host, &Host::balloonHide, [&](const QString&) { seen << "hide"; });
  QObject::connect(&host, &Host::bookmark, [&](const QString&, int n) { seen << QString::number(n); });
  bool done = false;
  // Assigned anew at each completion, so the end of show leaves it false and only the end of the
  // speech sets it.
  QObject::connect(&host, &Host::requestComplete, [&](const RequestPtr& r) { done = r->kind == RequestKind::Speak; });
  c->show();
  c->speak("\\spd=250\\First part of a longer text. \\mrk=1\\Second part follows here now. "
           "Third part is this one. \\mrk=2\\Fourth and last part.\\mrk=3\\");
  QElapsedTimer t;
  t.start();
  while (!done && t.elapsed() < 30000) {
    QTest::qWait(20);
    // The balloon is sampled every 20 ms and a text is kept only when it differs from the last, so
    // each part is listed once however long it stays.
    const QString b = real->balloon()->isVisible() ? real->balloon()->text() : QString();
    if (!b.isEmpty() && (balloonTexts.isEmpty() || balloonTexts.back() != b)) balloonTexts << b;
  }
  ASSERT_TRUE(done);
  // The balloon opens and closes once for the whole speech, although its text changes, and the
  // bookmarks come in order across the parts.
  EXPECT_EQ(seen, (QStringList{"show", "1", "2", "3", "hide"}));
  ASSERT_GE(balloonTexts.size(), 2);
  for (const QString& b : balloonTexts) EXPECT_LE(b.size(), 60);
  EXPECT_TRUE(balloonTexts.front().startsWith("First part"));
  // The last bookmark tag follows these words in the request, so this also shows that tags do not
  // get into the balloon.
  EXPECT_TRUE(balloonTexts.back().endsWith("last part."));
}

TEST(RealHostFactory, TheProgramsHostNamesItsPushToTalkKey) {
  // Made with the program's own settings and none of the fixture's options.
  std::unique_ptr<Host> host = Host::createReal();
  EXPECT_EQ(host->hotKey(), QStringLiteral("Scroll Lock"));
  auto c = host->load("character", kChars + "Genie.acs");
  EXPECT_EQ(c->name(), QStringLiteral("Genie"));
  host->unload("character");
}
