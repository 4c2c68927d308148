// Dictation mode on the running main window (FakeHost, recorded keys and
// launcher, the recogniser's phrases injected): entering through DICTATE and
// "dictate", what each recognised phrase does, the ways back to command mode
// and the loads that cannot finish.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QTimer>
#include <sys/resource.h>

#include "support/FakeDictation.h"
#include "support/MainWindowFixture.h"
#include "character/EventPause.h"
#include "character/DictationWindow.h"
#include "core/FormRegistry.h"
#include "platform/KeyInjector.h"

using dictationtest::FakeDictation;
using dictationtest::FakeDictationGuard;
using form1test::MainWindowFixture;
using ::testing::HasSubstr;

// Checks dictation mode by driving the main window into it and reading what comes out at the
// recorded ends. A test calls run(), clicks DICTATE, then feeds phrases to the fake recogniser;
// the results are read back through typed(), the launcher's calls, the host's log and the
// messages. The FakeDictationGuard has to exist before the DICTATE click, since the dictation
// window starts its recogniser while loading. expectCommandMode() is the shared check for the
// exits and for loads that fail. One test at the end stands apart and measures the event pause
// alone.
class DictationTest : public MainWindowFixture {
 public:
  // messages() is protected in the fixture, and the lambdas in kExits are not members of it, so
  // they read the messages through this public way.
  QStringList messagesForTest() const { return messages(); }

 protected:
  // The file holds pairs of lines, a phrase and then its keys, so these six lines make three rows.
  // It is written in the constructor so that a test body can still replace or remove it before the
  // click on DICTATE reads it.
  DictationTest() {
    // The shipped key list, as the user keeps it.
    testing_support::writeAll(folder.file(QStringLiteral("dictation.dat")),
                              "New Line\r\n~\r\ncontrol\r\n^c\r\nselect all\r\n^a\r\n");
  }

  // The settings are stored before start(), because the window's load runs inside it. The queue is
  // run and the log cleared last, so that what a test later finds in the log comes from its own
  // steps. The prompts box works the other way round: 1 turns the prompts off.
  character::MainWindow* run(bool continuous, bool prompts = false) {
    setKey("listenalways", continuous ? "1" : "0");
    setKey("personality", "0");
    character::MainWindow* w = start();
    panel().disableHelpPromptsBox->setValue(prompts ? 0 : 1);
    host->runQueue();
    host->clearLog();
    return w;
  }

  // Gives null when no form is loaded under that name, and also when the loaded form is of another
  // type. The tests use a null result as the sign that dictation has ended.
  character::DictationWindow* dictation() const {
    return dynamic_cast<character::DictationWindow*>(core::loadedForm(QStringLiteral("frmMain")));
  }

  // What the keys typed: characters as text, Enter as "\n", other events
  // in angle brackets.
  QString typed() const {
    // Both text prefixes are five characters long, hence mid(5). Select all, for example, arrives
    // as three events and reads "<down Ctrl>a<up Ctrl>", so a missing or misplaced release shows
    // up in the comparison.
    QString out;
    for (const QString& e : keys->events) {
      if (e.startsWith(QStringLiteral("type ")) || e.startsWith(QStringLiteral("char ")))
        out += e.mid(5);
      else if (e == u"key 13")
        out += u'\n';
      else
        out += u'<' + e + u'>';
    }
    return out;
  }

  // Command mode whole: no dictation window, the flag clear, the status
  // icons, the character shown and listening on, continuous listening and
  // its keep-alive as the Control Panel's box says, the idle chatter on.
  void expectCommandMode(character::MainWindow* w, bool continuous, const char* when) {
    host->runQueue();
    // The dictation window may go only after further events have run, so the check pumps them for
    // up to 5 s instead of looking once.
    EXPECT_TRUE(testing_support::pumpUntil([&] { return dictation() == nullptr; }, 5000)) << when;
    EXPECT_FALSE(core::appState().DictationActive) << when;
    // isVisibleTo(w) tells whether the icon would show if the main window were shown, so these
    // checks do not depend on the main window itself being on the screen.
    EXPECT_TRUE(w->commandOnIcon->isVisibleTo(w)) << when;
    EXPECT_TRUE(w->dictationOffIcon->isVisibleTo(w)) << when;
    EXPECT_FALSE(w->commandOffIcon->isVisibleTo(w)) << when;
    EXPECT_FALSE(w->dictationOnIcon->isVisibleTo(w)) << when;
    EXPECT_TRUE(character()->visible()) << when;
    EXPECT_EQ(core::appState().ContinuousListening, continuous) << when;
    EXPECT_EQ(w->keepAliveTimer->isActive(), continuous) << when;
    if (continuous) {
      // Cleared first so that the single Listen line counted below can come only from this
      // keep-alive call, and not from the listening already switched on by the return to command
      // mode.
      host->clearLog();
      w->keepListeningAlive();
      EXPECT_EQ(host->log().filter(QStringLiteral("\tListen\ton\ttrue")).size(), 1)
          << when << "\n" << host->log().join(u'\n').toStdString();
    }
  }

  // Declared before the guard that installs it: members are built in this order and destroyed in
  // reverse, so the guard is gone before this pointer to the recorder is.
  std::shared_ptr<platform::RecordingKeyInjector> keys = std::make_shared<platform::RecordingKeyInjector>();
  platform::ScopedService<platform::KeyInjector> keysGuard{keys};
};

TEST_F(DictationTest, DictateOpensTheHiddenWindowAndAnnouncesIt) {
  FakeDictationGuard recogniser;
  // Continuous listening starts switched on, so finding it and its keep-alive timer off further
  // down shows that entering dictation did that. Prompts are on because the spoken announcement is
  // checked too.
  character::MainWindow* w = run(true, /*prompts=*/true);
  w->taskItemClicked(QStringLiteral("DICTATE"));
  host->runQueue();

  character::DictationWindow* d = dictation();
  ASSERT_NE(d, nullptr) << messages().join(u'|').toStdString();
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(d->windowTitle(), "Dictation Control Window");
  EXPECT_TRUE(d->enableSpacingBox->isChecked());
  EXPECT_TRUE(d->TypingEnabled);
  ASSERT_NE(recogniser.current(), nullptr);
  EXPECT_TRUE(recogniser.current()->running());
  EXPECT_TRUE(core::appState().DictationActive);
  EXPECT_FALSE(core::appState().ContinuousListening);
  EXPECT_FALSE(w->keepAliveTimer->isActive());
  EXPECT_TRUE(w->commandOffIcon->isVisibleTo(w));
  EXPECT_TRUE(w->dictationOnIcon->isVisibleTo(w));
  EXPECT_FALSE(character()->visible());
  const QString log = host->log().join(u'\n');
  EXPECT_THAT(log.toStdString(),
              HasSubstr("Dictation mode is going active. Say (stop dictation) or (control) to return to command mode."));
  // The key list, row for row, and the per-user file name.
  ASSERT_EQ(d->phraseList->count(), 3);
  // The two lists run in parallel: row 1 of one holds the phrase and row 1 of the other holds its
  // keys.
  EXPECT_EQ(d->phraseList->item(1)->text(), "control");
  EXPECT_EQ(d->keyStringList->item(1)->text(), "^c");
  EXPECT_TRUE(d->keyFileBox->text().endsWith(QStringLiteral("dictation.dat")));
  // The idle chatter stays quiet while dictating.
  host->clearLog();
  // Called directly, so the test need not wait for the chatter's timer.
  w->chatWhenIdle();
  EXPECT_EQ(host->log().filter(QStringLiteral("\tSpeak")).size(), 0);
  EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
}

struct PhraseCase {
  const char* name;
  const char* heard;
  bool spacing;        // enableSpacingBox
  const char* typed;   // what reaches the focused window ("\n" Enter, <...> other key events)
  const char* search;  // the address opened, or ""
};

// What the user says → what happens.
const PhraseCase kPhrases[] = {
    {"text", "hello world", true, "hello world ", ""},
    {"key_command", "new line", true, "\n", ""},
    {"key_command_case", "SELECT ALL", true, "<down Ctrl>a<up Ctrl>", ""},
    {"key_command_over_mode_phrase", "control", true, "<down Ctrl>c<up Ctrl>", ""},
    {"blanks_count", " new line", true, " new line ", ""},
    {"key_notation_typed_literally", "a+b^c%d~e{f}(g)", true, "a+b^c%d~e{f}(g) ", ""},
    {"unbalanced_braces_typed", "{ not closed (", true, "{ not closed ( ", ""},
    {"search_lower_case_is_typed", "search internet for cats", true, "search internet for cats ", ""},
    {"search", "search Internet for cats & dogs", true, "search Internet for cats & dogs ",
     "https://www.google.com/search?q=cats%20%26%20dogs"},
    {"search_capital", "Search Internet for a/b?c=d#e", true, "Search Internet for a/b?c=d#e ",
     "https://www.google.com/search?q=a%2Fb%3Fc%3Dd%23e"},
    {"no_spacing_no_search", "search Internet for cats", false, "search Internet for cats", ""},
    {"no_spacing", "hello", false, "hello", ""},
};

// One dictation session serves all rows. Key phrases match in any case but must match whole: " new
// line" with its leading blank is typed as text. A search phrase is typed and also opens an
// address, with the words percent-encoded, so "cats & dogs" becomes "cats%20%26%20dogs". It does
// so for "search Internet" and "Search Internet", not for "search internet", and not with spacing
// off.
TEST_F(DictationTest, EachPhraseTypesSendsKeysOrSearches) {
  FakeDictationGuard recogniser;
  character::MainWindow* w = run(false);
  w->taskItemClicked(QStringLiteral("DICTATE"));
  character::DictationWindow* d = dictation();
  ASSERT_NE(d, nullptr) << messages().join(u'|').toStdString();
  for (const PhraseCase& c : kPhrases) {
    // Both records are emptied in each round, otherwise the keys and addresses of earlier rows
    // would be counted for this one.
    keys->events.clear();
    launcher->calls.clear();
    d->enableSpacingBox->setChecked(c.spacing);
    recogniser.current()->hear(QString::fromUtf8(c.heard));
    EXPECT_EQ(typed().toStdString(), c.typed) << c.name;
    // A modifier left down, such as Ctrl after "^a", would turn the text typed next into
    // shortcuts.
    EXPECT_FALSE(keys->anyHeld()) << c.name;
    if (*c.search) {
      // Must stop the test on failure, since the next lines read the first call.
      ASSERT_EQ(launcher->calls.size(), 1u) << c.name;
      EXPECT_EQ(launcher->calls[0].kind, "document");
      EXPECT_EQ(launcher->calls[0].program.toStdString(), c.search) << c.name;
    } else {
      EXPECT_TRUE(launcher->calls.empty()) << c.name;
    }
    // Matters most for "control": the key list gives it keys, and these win over its meaning as
    // the phrase that ends dictation.
    ASSERT_NE(dictation(), nullptr) << c.name << ": still dictating";
  }
  EXPECT_TRUE(errorLog().isEmpty()) << errorLog().toStdString();
}

TEST_F(DictationTest, DictationPhraseSpeaksItsNoticeAndTypingGoesOn) {
  FakeDictationGuard recogniser;
  character::MainWindow* w = run(false);
  w->taskItemClicked(QStringLiteral("DICTATE"));
  character::DictationWindow* d = dictation();
  ASSERT_NE(d, nullptr);
  // Typing off: only key commands and mode phrases count.
  d->TypingEnabled = false;
  recogniser.current()->hear(QStringLiteral("dropped words"));
  recogniser.current()->hear(QStringLiteral("new line"));
  EXPECT_EQ(typed().toStdString(), "\n");
  host->clearLog();
  // The notice is expected although run() switched the help prompts off, and the phrase also turns
  // typing back on.
  recogniser.current()->hear(QStringLiteral("Dictation"));
  host->runQueue();
  EXPECT_TRUE(d->TypingEnabled);
  EXPECT_THAT(host->log().join(u'\n').toStdString(),
              HasSubstr("Dictation mode is now active. To stop dictation and return to command mode say control."));
  EXPECT_FALSE(character()->visible());
  EXPECT_TRUE(core::appState().DictationActive);
  keys->events.clear();
  recogniser.current()->hear(QStringLiteral("more"));
  EXPECT_EQ(typed().toStdString(), "more ");
}

// Every way out of dictation mode brings command mode back whole.
struct ExitCase {
  const char* name;
  bool continuous;
  // Carries out one way of leaving. It gets the test, the window and the recogniser, though most
  // rows need just one of them.
  std::function<void(DictationTest&, character::MainWindow&, FakeDictation&)> leave;
};

class DictationExit : public DictationTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(DictationExit, CommandModeComesBackWhole) {
  const ExitCase& c = GetParam();
  FakeDictationGuard recogniser;
  character::MainWindow* w = run(c.continuous);
  // Started by hand before dictation, so that the check after the exit can tell whether the
  // chatter's timer runs once command mode is back.
  w->idleChatterTimer->start();
  w->taskItemClicked(QStringLiteral("DICTATE"));
  ASSERT_NE(dictation(), nullptr) << messages().join(u'|').toStdString();
  // A QPointer turns null when its object is deleted. Leaving dictation may destroy the
  // recogniser, and the checks below accept that as well as one that lives on but has stopped.
  QPointer<FakeDictation> r = recogniser.current();
  ASSERT_TRUE(r);
  c.leave(*this, *w, *r);
  expectCommandMode(w, c.continuous, c.name);
  EXPECT_TRUE(!r || !r->running()) << c.name << ": recognition stopped";
  EXPECT_TRUE(w->idleChatterTimer->isActive()) << c.name << ": the idle chatter";
  // A later phrase changes nothing.
  keys->events.clear();
  if (r) r->hear(QStringLiteral("late words"));
  EXPECT_TRUE(keys->events.empty()) << c.name;
}

// The spoken rows say "stop dictation", in two spellings, because the constructor's key list turns
// "control" into Ctrl+C and that would not end dictation.
const ExitCase kExits[] = {
    {"control_continuous", true, [](DictationTest&, character::MainWindow&, FakeDictation& r) { r.hear(QStringLiteral("Stop Dictation")); }},
    {"stop_dictation", false, [](DictationTest&, character::MainWindow&, FakeDictation& r) { r.hear(QStringLiteral("stop dictation")); }},
    {"character_shown", true,
     [](DictationTest&, character::MainWindow& w, FakeDictation&) { w.taskItemClicked(QStringLiteral("LISTEN")); }},
    {"sound_input_lost", true,
     [](DictationTest& t, character::MainWindow&, FakeDictation& r) {
       r.loseInput(QStringLiteral("the sound input failed"));
       EXPECT_THAT(t.messagesForTest().join(u'|').toStdString(), HasSubstr("the sound input failed"));
     }},
};

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(Table, DictationExit, ::testing::ValuesIn(kExits),
                         [](const ::testing::TestParamInfo<ExitCase>& i) { return std::string(i.param.name); });

// A load that cannot finish undoes itself: the user is told, command mode is
// back, the failure is recorded.
struct FailedLoadCase {
  const char* name;
  const char* keyFile;  // nullptr: the shipped one
  // Handed to the FakeDictationGuard; false makes the recogniser refuse to start.
  bool recogniserStarts;
  // A part of the message that names the cause, so the user learns more than that the window did
  // not open.
  const char* told;
};

class DictationLoadFails : public DictationTest, public ::testing::WithParamInterface<FailedLoadCase> {};

TEST_P(DictationLoadFails, BackToCommandModeWithAMessage) {
  const FailedLoadCase& c = GetParam();
  // Replaces the constructor's list, and has to do so before the click that loads it.
  if (c.keyFile) testing_support::writeAll(folder.file(QStringLiteral("dictation.dat")), c.keyFile);
  FakeDictationGuard recogniser(c.recogniserStarts);
  character::MainWindow* w = run(true);
  w->taskItemClicked(QStringLiteral("DICTATE"));
  expectCommandMode(w, true, c.name);
  // Exactly one message: a failed load must not report twice. It also protects the reads of
  // messages()[0].
  ASSERT_EQ(messages().size(), 1) << c.name << ": " << messages().join(u'|').toStdString();
  EXPECT_THAT(messages()[0].toStdString(), HasSubstr("dictation window could not be opened")) << c.name;
  EXPECT_THAT(messages()[0].toStdString(), HasSubstr(c.told)) << c.name;
  EXPECT_THAT(errorLog().toStdString(), HasSubstr("frmMain.Form_Load")) << c.name;
  // The key file is not held open: it can be replaced at once.
  EXPECT_TRUE(QFile::remove(folder.file(QStringLiteral("dictation.dat"))));
}

// The first file has three lines, so "lonely phrase" is left without a line of keys, and the
// message must name it.
const FailedLoadCase kFailedLoads[] = {
    {"phrase_without_keys", "new line\r\n~\r\nlonely phrase\r\n", true, "lonely phrase"},
    {"no_recogniser", nullptr, false, "no speech model"},
};

INSTANTIATE_TEST_SUITE_P(Table, DictationLoadFails, ::testing::ValuesIn(kFailedLoads),
                         [](const ::testing::TestParamInfo<FailedLoadCase>& i) { return std::string(i.param.name); });

// Without key rows "new line" is ordinary text, and "control" falls back to its meaning as a mode
// phrase and ends dictation.
TEST_F(DictationTest, WithoutAKeyFileModePhrasesAndTextStillWork) {
  QFile::remove(folder.file(QStringLiteral("dictation.dat")));
  FakeDictationGuard recogniser;
  character::MainWindow* w = run(false);
  w->taskItemClicked(QStringLiteral("DICTATE"));
  ASSERT_NE(dictation(), nullptr) << messages().join(u'|').toStdString();
  recogniser.current()->hear(QStringLiteral("new line"));
  EXPECT_EQ(typed().toStdString(), "new line ");
  recogniser.current()->hear(QStringLiteral("control"));
  expectCommandMode(w, false, "control");
}

// The pause lets events run and keeps no processor busy.
TEST(EventPauseTest, UnitsAndAnIdleWait) {
  struct {
    float number;
    // As the table shows, 3 counts milliseconds, 1 minutes, 2 hours, and both 0 and 7 seconds:
    // half of unit 1 is 30000 ms. A negative number gives no wait.
    int unit;
    long long ms;
  } const cases[] = {{500, 3, 500}, {0.5f, 1, 30000}, {2, 7, 2000}, {2, 0, 2000}, {1, 2, 3600000}, {-3, 0, 0}};
  for (const auto& c : cases) EXPECT_EQ(character::EventPause::milliseconds(c.number, c.unit), c.ms) << c.number << "/" << c.unit;

  bool ran = false;
  // Can fire only if the pause lets events run, as nothing else here turns the event loop.
  QTimer::singleShot(50, [&] { ran = true; });
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  QElapsedTimer t;
  t.start();
  character::EventPause().pause(700, 3);
  const qint64 wall = t.elapsed();
  getrusage(RUSAGE_SELF, &after);
  // User and system time together, in seconds, with the microseconds scaled by 1e6.
  const double cpu = (after.ru_utime.tv_sec - before.ru_utime.tv_sec) + (after.ru_utime.tv_usec - before.ru_utime.tv_usec) / 1e6 +
                     (after.ru_stime.tv_sec - before.ru_stime.tv_sec) + (after.ru_stime.tv_usec - before.ru_stime.tv_usec) / 1e6;
  EXPECT_TRUE(ran) << "window events ran during the pause";
  // Allows 10 ms less than the 700 asked for, for the rounding of timers.
  EXPECT_GE(wall, 690);
  // Half of the 0.7 s that a loop spinning for the whole pause would use.
  EXPECT_LT(cpu, 0.35) << "the pause kept a processor busy";
}
