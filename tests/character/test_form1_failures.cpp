// Failures met while kelmori runs never end it or leave it stranded: a
// handler that throws is reported with its name and the program goes on;
// quitting with a settings file that cannot be written still quits; an
// action that hid the character or stopped listening puts both back when its
// window or program does not open, and tells the user.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <functional>
#include <stdexcept>
#include <system_error>

#include "support/FakeDictation.h"
#include "support/MainWindowFixture.h"
#include "commands/BuiltinCommands.h"
#include "core/EventGuard.h"
#include "core/FormRegistry.h"
#include "core/ErrorTrail.h"
#include "platform/IniFile.h"

using form1test::MainWindowFixture;
using ::testing::HasSubstr;

class FailuresTest : public MainWindowFixture {
 protected:
  character::MainWindow* run(bool continuous) { return startQuiet(continuous); }
  // The settings file becomes a folder: every write to it fails (also for
  // a user who may write anywhere), reads find nothing.
  void makeSettingsUnwritable() {
    platform::IniFile::clearCache();
    ASSERT_TRUE(QFile::rename(ini(), ini() + QStringLiteral(".kept")));
    ASSERT_TRUE(QDir().mkdir(ini()));
  }
};

// ---------------------------------------------------------------------------
// The guard.

struct Thrown {
  const char* name;
  std::function<void()> body;
  const char* expected;  // in the record
};

TEST_F(FailuresTest, AnythingAHandlerThrowsIsRecordedWithTheHandlersNameAndGoesNoFurther) {
  const Thrown cases[] = {
      {"program error", [] { core::raise(5, QStringLiteral("Invalid procedure call or argument")); },
       "Invalid procedure call or argument"},
      {"settings error", [] { throw platform::IniError("Cannot replace kelmori.ini: Is a directory"); },
       "Cannot replace kelmori.ini: Is a directory"},
      {"standard exception", [] { throw std::runtime_error("worker gave up"); }, "worker gave up"},
      {"system error", [] { throw std::system_error(EACCES, std::generic_category(), "open"); }, "open"},
      {"anything", [] { throw 42; }, "Unknown error"},
  };
  for (const Thrown& c : cases) {
    QFile::remove(folder.file(QStringLiteral("Errors.txt")));
    const QString handler = QStringLiteral("Test.%1_Timer").arg(QString::fromLatin1(c.name).replace(u' ', u'_'));
    // Through a real timer in the event loop.
    QTimer timer;
    timer.setSingleShot(true);
    bool ran = false;
    QObject::connect(&timer, &QTimer::timeout, &timer, core::guardedSlot(handler, [&] {
                       ran = true;
                       c.body();
                     }));
    timer.start(0);
    ASSERT_TRUE(testing_support::pumpUntil([&] { return ran; }, 10000)) << c.name;
    const QString log = errorLog();
    EXPECT_THAT(log.toStdString(), HasSubstr(handler.toStdString())) << c.name;
    EXPECT_THAT(log.toStdString(), HasSubstr(c.expected)) << c.name;
  }
}

TEST_F(FailuresTest, AHandlerWithArgumentsGetsThemFromItsSignal) {
  QTimer timer;
  QString seen;
  auto slot = core::guardedSlot(QStringLiteral("Test.objectNameChanged"), [&](const QString& name) {
    seen = name;
    throw std::runtime_error("after the argument arrived");
  });
  QObject::connect(&timer, &QObject::objectNameChanged, &timer, slot);
  timer.setObjectName(QStringLiteral("Timer9"));
  EXPECT_EQ(seen, "Timer9");
  EXPECT_THAT(errorLog().toStdString(), HasSubstr("Test.objectNameChanged"));
}

// "x" on the main window with a settings file that cannot be written: the
// click goes through the window's own event routing, the sliders' failure is
// recorded, and kelmori still quits.
TEST_F(FailuresTest, QuitByTheCloseLabelWithAnUnwritableSettingsFileStillQuits) {
  character::MainWindow* w = run(false);
  w->show();
  w->pitchSlider->setValue(77);
  makeSettingsUnwritable();
  QTest::mouseClick(w->quitButton, Qt::LeftButton);
  EXPECT_TRUE(core::appState().Quitting);
  const QString log = errorLog();
  EXPECT_THAT(log.toStdString(), HasSubstr("Form1.saveSliders"));
  EXPECT_THAT(log.toStdString(), HasSubstr("kelmori.ini"));
}

// ---------------------------------------------------------------------------
// Actions that hide the character or stop listening.

// A built-in command run as the dispatcher runs it: inside an event handler.
void command(character::MainWindow& w, const char* name) {
  core::guardEvent(QStringLiteral("Form1.Agent1_Command(UserInput)"),
                   [&] { commands::runBuiltIn(w, QString::fromLatin1(name)); });
}

struct HidingCase {
  const char* name;
  std::function<void(FailuresTest&, character::MainWindow&)> act;
  const char* what;  // the message names what did not open
};

class HidingActionFails : public FailuresTest, public ::testing::WithParamInterface<HidingCase> {
 protected:
  // The dictation window opens, but its recogniser cannot start.
  dictationtest::FakeDictationGuard noRecogniser{false};
};

TEST_P(HidingActionFails, PutsTheCharacterAndListeningBackAndSaysWhat) {
  const HidingCase& c = GetParam();
  // The lock window is not part of this build, the dictation window finds
  // no recogniser, the updater and the cartoon editor fail to start.
  launcher->succeed = false;
  character::MainWindow* w = run(true);
  core::appState().ContinuousListening = true;
  w->keepAliveTimer->start();
  w->idleChatterTimer->start();
  panel().voiceLockBox->setValue(1);
  host->runQueue();
  host->clearLog();
  ASSERT_TRUE(character()->visible());

  c.act(*this, *w);
  host->runQueue();

  EXPECT_FALSE(ended) << c.name;
  EXPECT_TRUE(character()->visible()) << c.name << "\n" << host->log().join(u'\n').toStdString();
  EXPECT_FALSE(core::appState().DictationActive) << c.name;
  EXPECT_FALSE(core::appState().Quitting) << c.name;
  EXPECT_TRUE(core::appState().ContinuousListening) << c.name;
  EXPECT_TRUE(w->keepAliveTimer->isActive()) << c.name << ": the listening keep-alive";
  EXPECT_TRUE(w->idleChatterTimer->isActive()) << c.name << ": the idle chatter";
  EXPECT_FALSE(w->windowState() & Qt::WindowMinimized) << c.name;
  EXPECT_TRUE(w->commandOnIcon->isVisibleTo(w)) << c.name << ": command mode is shown";
  // Listening comes back hearing the sound since the last decision, as it
  // would have without the action.
  EXPECT_FALSE(host->log().join(u'\n').contains(QStringLiteral("\tForgetHeard"))) << c.name;
  // The keep-alive's next tick switches listening on again.
  host->clearLog();
  w->keepListeningAlive();
  EXPECT_EQ(count(host->log(), QStringLiteral("\tListen\ton\ttrue")), 1)
      << c.name << "\n" << host->log().join(u'\n').toStdString();
  // The user is told, once.
  ASSERT_EQ(messages().size(), 1) << c.name << ": " << messages().join(u'|').toStdString();
  EXPECT_THAT(messages()[0].toStdString(), HasSubstr(c.what)) << c.name;
  EXPECT_THAT(messages()[0].toStdString(), HasSubstr("could not be opened")) << c.name;
  // And the failure is in the error log.
  EXPECT_FALSE(errorLog().isEmpty()) << c.name;
  // Nothing was left hidden: the idle chatter runs again (it is off while
  // dictating or hidden behind the lock window).
  host->clearLog();
  w->chatWhenIdle();
  EXPECT_GE(count(host->log(), QStringLiteral("\tSpeak")), 1) << c.name;
}

const HidingCase kHidingCases[] = {
    {"VOICESEC", [](FailuresTest&, character::MainWindow& w) { w.taskItemClicked(QStringLiteral("VOICESEC")); },
     "voice security window"},
    {"secure computer", [](FailuresTest&, character::MainWindow& w) { command(w, "lock"); },
     "voice security window"},
    {"DICTATE", [](FailuresTest&, character::MainWindow& w) { w.taskItemClicked(QStringLiteral("DICTATE")); },
     "dictation window"},
    {"dictate", [](FailuresTest&, character::MainWindow& w) { command(w, "dictate"); },
     "dictation window"},
    {"CARTOONS", [](FailuresTest&, character::MainWindow& w) { w.taskItemClicked(QStringLiteral("CARTOONS")); },
     "cartoon editor"},
    {"UPDATE", [](FailuresTest&, character::MainWindow& w) { w.taskItemClicked(QStringLiteral("UPDATE")); },
     "updater"},
    {"check for update", [](FailuresTest&, character::MainWindow& w) { command(w, "upd"); },
     "updater"},
};

INSTANTIATE_TEST_SUITE_P(Table, HidingActionFails, ::testing::ValuesIn(kHidingCases),
                         [](const ::testing::TestParamInfo<HidingCase>& i) {
                           QString n = QString::fromLatin1(i.param.name);
                           n.replace(u' ', u'_');
                           return n.toStdString();
                         });

// The updater that does start: kelmori quits, and only then.
TEST_F(FailuresTest, UpdateQuitsOnlyOnceTheUpdaterStarted) {
  character::MainWindow* w = run(false);
  w->taskItemClicked(QStringLiteral("UPDATE"));
  ASSERT_EQ(launcher->calls.size(), 1u);
  EXPECT_TRUE(core::appState().Quitting);
  EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
}
