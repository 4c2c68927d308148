// Start-up in one process: Main's two roads, the hand-over receiver, the
// Control Panel password, runme's post-installer and updater steps.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QFile>
#include <QLineEdit>

#include "HeldPrompt.h"
#include "TestHelpers.h"
#include "core/AppState.h"
#include "core/FormRegistry.h"
#include "core/ErrorTrail.h"
#include "core/Main.h"
#include "core/HandOverMonitor.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/InstanceChannel.h"
#include "platform/Launcher.h"
#include "platform/PasswordHash.h"
#include "platform/Service.h"

namespace {

using testing_support::readAll;
using testing_support::writeAll;

// Object names of the panel's ten pages. PanelStandIn makes one child widget for each, and the
// tests walk the same list to check which page is showing, so both sides stay in step.
const char* const kFrames[] = {"FramePrograms", "FrameAdvanced", "FrameCartoon", "FrameDatabase", "FrameDictation",
                               "FrameKey",      "FrameSpeak",    "FrameWeb",     "FrameSetup",    "FrameMouse"};

// Stands in for the Control Panel: its ten pages and the path box.
class PanelStandIn : public QWidget {
 public:
  // Qt shows a child together with its parent unless it was hidden explicitly, so without further
  // work every page would appear when the panel is shown. A test that finds only one page visible
  // therefore proves that the code under test hid the others.
  PanelStandIn() {
    setObjectName(QStringLiteral("frmOptions"));
    for (const char* f : kFrames) {
      auto* w = new QWidget(this);
      w->setObjectName(QString::fromLatin1(f));
    }
    // The code under test can reach the box only by its object name, while the tests use the typed
    // pointer. The panel is the parent and deletes it.
    programPathBox = new QLineEdit(this);
    programPathBox->setObjectName(QStringLiteral("Text3"));
    // Leaves a page other than the programs page explicitly shown, so a hand-over has to switch
    // pages and cannot pass by luck.
    findChild<QWidget*>(QStringLiteral("FrameSetup"))->show();
  }
  QLineEdit* programPathBox;
};

// Runs Main inside the test process with fakes for launching, dialogs and the instance channel. A
// test sets up the fakes and files, calls Main or startFirst, feeds texts through handOver, and
// then reads the application state, the loaded forms and what the fakes recorded. The form
// registry, the application state and the settings cache are shared by the whole process, so SetUp
// resets them before each test.
class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::resetFormRegistryForTests();
    core::appState() = core::AppState{};
    platform::IniFile::clearCache();
    // Only the main window is provided here. A test that needs the Control Panel must call
    // providePanel itself, which leaves its absence testable too.
    core::provideForm(QStringLiteral("Form1"), [] {
      auto* w = new QWidget;
      w->setObjectName(QStringLiteral("Form1"));
      return w;
    });
    // The hook captures this fixture, so TearDown has to take it out again before the fixture is
    // destroyed.
    core::setEndProcessHook([this] { ++ended_; });
    // With RunSetup already 1 the first-run set-up pass does not start its program, so a launcher
    // call seen in a test comes from the step that test is about.
    platform::IniFile(folder_.file(QStringLiteral("kelmori.ini")))
        .write(QStringLiteral("Setup"), QStringLiteral("RunSetup"), QStringLiteral("1"));
  }
  void TearDown() override {
    core::setEndProcessHook(nullptr);
    core::resetFormRegistryForTests();
  }

  // Registers only a factory. No panel exists until something loads the form, so panel() stays
  // null until then.
  void providePanel() {
    core::provideForm(QStringLiteral("frmOptions"), [] { return new PanelStandIn; });
  }
  // Null while the form is not loaded, so tests assert on it before using it. Ask again after a
  // close instead of keeping the pointer, because a reload makes a new object.
  PanelStandIn* panel() { return dynamic_cast<PanelStandIn*>(core::loadedForm(QStringLiteral("frmOptions"))); }
  core::HandOverMonitor* receiver() {
    return dynamic_cast<core::HandOverMonitor*>(core::loadedForm(QStringLiteral("frmCallList")));
  }
  // Starts as the first instance; the hand-over handler is then installed.
  void startFirst(const QStringList& args = {}) {
    // An empty result from Main means the program goes on into its event loop; a value is the exit
    // code of a start that ends. A failed ASSERT here leaves only this helper, not the calling
    // test.
    ASSERT_FALSE(core::Main(args).has_value());
    ASSERT_TRUE(channel_->handler);
  }
  // A hand-over arrives; the Control Panel step it queues runs from the
  // event loop.
  // The first instance with the panel behind the password "Open Sesame"
  // (stored in its old plain form).
  void startProtected() {
    platform::IniFile ini(folder_.file(QStringLiteral("kelmori.ini")));
    ini.write(QStringLiteral("Setup"), QStringLiteral("sysklpassenabled"), QStringLiteral("1"));
    ini.write(QStringLiteral("Setup"), QStringLiteral("sysklpass"), QStringLiteral("Open Sesame"));
    providePanel();
    startFirst();
  }
  // Needs startFirst beforehand, since Main installs the handler called here. Processing events
  // afterwards lets the queued panel step run before the caller checks anything.
  void handOver(const QByteArray& text) {
    channel_->handler(text);
    QCoreApplication::processEvents();
  }

  testing_support::ProgramFolder folder_;
  std::shared_ptr<platform::RecordingLauncher> launcher_ = std::make_shared<platform::RecordingLauncher>();
  std::shared_ptr<platform::ScriptedDialogs> dialogs_ = std::make_shared<platform::ScriptedDialogs>();
  std::shared_ptr<platform::FakeInstanceChannel> channel_ = std::make_shared<platform::FakeInstanceChannel>();
  // The guards are declared after the fakes and the folder, so they are destroyed first and the
  // registrations end while those objects still exist.
  platform::ScopedService<platform::Launcher> g1_{launcher_};
  platform::ScopedService<platform::Dialogs> g2_{dialogs_};
  platform::ScopedService<platform::InstanceChannel> g3_{channel_};
  int ended_ = 0;
};

// Holds a space, a tab and a double space, so splitting at every tab, or tidying white space,
// would visibly damage it.
const QString kPath = QStringLiteral("/home/u/My Files/a\tb  c.txt");

TEST_F(StartupTest, HandOverTextFieldsAndThePathAfterTheSecondTab) {
  const QString text = core::buildHandOverText({kPath});
  // The tab inside kPath gives four parts here: process id, second field, "/home/u/My Files/a" and
  // "b  c.txt". Hence the check for at least three, and the path must be taken as everything after
  // the second tab rather than as f[2].
  const QStringList f = text.split(u'\t');
  ASSERT_GE(f.size(), 3);
  EXPECT_EQ(f[0], QString::number(QCoreApplication::applicationPid()));
  EXPECT_FALSE(f[1].isEmpty());
  EXPECT_EQ(core::handOverPath(text), kPath);
  // 401 characters with the slash, to show that a long path is not cut.
  const QString longPath = u'/' + QString(400, u'x');
  EXPECT_EQ(core::handOverPath(core::buildHandOverText({longPath})), longPath);
  // Fewer than two tabs, or nothing after the second, yields an empty path instead of an error.
  EXPECT_EQ(core::handOverPath(QStringLiteral("1\t2")), QString());
  EXPECT_EQ(core::handOverPath(QStringLiteral("1\t2\t")), QString());
  EXPECT_EQ(core::handOverPath(QStringLiteral("1")), QString());
}

TEST_F(StartupTest, LaterStartHandsOverAndEnds) {
  auto running = std::make_shared<platform::FakeInstanceChannel>();
  QByteArray got;
  running->handler = [&](const QByteArray& b) { got = b; };
  // Makes this start find the instance lock taken, which sends Main down the hand-over road. The
  // separate channel set as receiver plays the instance already running.
  channel_->othersHold = true;
  channel_->receiver = running;
  EXPECT_EQ(core::Main({kPath}), std::optional<int>(0));
  EXPECT_EQ(core::handOverPath(QString::fromUtf8(got)), kPath);
  EXPECT_TRUE(dialogs_->asked.empty());
  EXPECT_EQ(core::loadedForm(QStringLiteral("frmCallList")), nullptr);
  EXPECT_TRUE(launcher_->calls.empty());
}

// No receiver is set, so the hand-over reaches nobody. The start tells the user once and still
// ends with code 0, without becoming the first instance.
TEST_F(StartupTest, LaterStartWithNobodyAnsweringShowsNoWindow) {
  channel_->othersHold = true;
  EXPECT_EQ(core::Main({kPath}), std::optional<int>(0));
  ASSERT_EQ(dialogs_->asked.size(), 1u);
  EXPECT_EQ(dialogs_->asked[0].text, QStringLiteral("No Window"));
  EXPECT_EQ(dialogs_->asked[0].title, QStringLiteral("Kelmora\u00AE"));
  EXPECT_EQ(dialogs_->asked[0].buttons, platform::Buttons::Ok);
}

TEST_F(StartupTest, FirstStartKeepsItsOwnPathAndGoesOnToTheMainWindow) {
  startFirst({kPath});
  EXPECT_EQ(core::appState().FileToAdd, kPath);
  EXPECT_TRUE(core::appState().FileToAddPending);
  ASSERT_NE(receiver(), nullptr);
  EXPECT_FALSE(receiver()->isVisible());
  EXPECT_EQ(receiver()->windowTitle(), QStringLiteral("Call Monitor"));
  // The list of calls begins with this start's own text, so it has one entry before any hand-over
  // arrives. Counts in other tests are therefore taken relative to its current size.
  EXPECT_EQ(receiver()->activeCalls, QStringList{core::HandOverText()});
  EXPECT_NE(core::loadedForm(QStringLiteral("frmsetup")), nullptr);
  ASSERT_NE(core::loadedForm(QStringLiteral("Form1")), nullptr);
  EXPECT_EQ(core::appState().SettingsPath, folder_.file(QStringLiteral("kelmori.ini")));
  EXPECT_EQ(core::appState().SettingsPath2, core::appState().SettingsPath);
  EXPECT_TRUE(channel_->holds());
}

TEST_F(StartupTest, HandOverOpensTheProgramsPageWithThePathWhole) {
  providePanel();
  startFirst();
  handOver(("42\tnow\t" + kPath).toUtf8());
  EXPECT_EQ(core::appState().FileToAdd, kPath);
  ASSERT_NE(panel(), nullptr);
  EXPECT_TRUE(panel()->isVisible());
  EXPECT_EQ(panel()->programPathBox->text(), kPath);
  for (const char* f : kFrames)
    EXPECT_EQ(panel()->findChild<QWidget*>(QString::fromLatin1(f))->isVisibleTo(panel()),
              qstrcmp(f, "FramePrograms") == 0)
        << f;
  EXPECT_TRUE(dialogs_->asked.empty());
}

// One received text and its expected effect. When setsPath is false, FileToAdd must keep its
// earlier value and path is not used.
struct Received {
  const char* name;
  QByteArray text;
  bool setsPath;
  const char* path;
};

TEST_F(StartupTest, MalformedOrRepeatedHandOvers) {
  providePanel();
  startFirst();
  // The explicit length 13 keeps the bytes after the zero in the array: eight for "1\t2\t/p q",
  // one zero and four for "junk". Built from the bare literal, the array would end at the zero and
  // the case would test nothing.
  const Received cases[] = {
      {"no third field", QByteArray("1\t2"), false, ""},
      {"empty third field", QByteArray("1\t2\t"), false, ""},
      {"no tab at all", QByteArray("just text"), false, ""},
      {"cut at a zero", QByteArray("1\t2\t/p q\0junk", 13), true, "/p q"},
      {"outside ASCII", QString::fromUtf8("1\t2\t/t\u00e9st \u00fc.txt").toUtf8(), true, "/t\xc3\xa9st \xc3\xbc.txt"},
  };
  for (const Received& c : cases) {
    // A known value before each case tells "left alone" apart from "overwritten with an empty
    // path".
    core::appState().FileToAdd = QStringLiteral("before");
    handOver(c.text);
    EXPECT_EQ(core::appState().FileToAdd, c.setsPath ? QString::fromUtf8(c.path) : QStringLiteral("before")) << c.name;
    // The last received text is recorded even when it carries no path, and it too ends at the
    // first zero character.
    EXPECT_EQ(core::HandOverText(), QString::fromUtf8(c.text).section(QChar(0), 0, 0)) << c.name;
  }
  // The same text twice: listed once, acted on twice.
  const int listed = receiver()->activeCalls.size();
  handOver("7\t8\t/twice");
  // Cleared between the two identical texts, so finding "/twice" again proves the second one was
  // acted on even though the list did not grow.
  core::appState().FileToAdd.clear();
  handOver("7\t8\t/twice");
  EXPECT_EQ(receiver()->activeCalls.size(), listed + 1);
  EXPECT_EQ(core::appState().FileToAdd, QStringLiteral("/twice"));
}

TEST_F(StartupTest, WithoutTheControlPanelThePathWaits) {
  startFirst();
  handOver(("1\t2\t" + kPath).toUtf8());
  EXPECT_EQ(core::appState().FileToAdd, kPath);
  EXPECT_TRUE(core::appState().FileToAddPending);
  EXPECT_EQ(core::loadedForm(QStringLiteral("frmOptions")), nullptr);
  EXPECT_TRUE(dialogs_->asked.empty());
  // A panel that cannot be provided is an expected state: no message box and no entry in the error
  // file.
  EXPECT_FALSE(QFile::exists(folder_.file(QStringLiteral("Errors.txt"))));
}

TEST_F(StartupTest, ProtectedPanelAsksForThePasswordFirst) {
  startProtected();

  // Answers are scripted before the hand-over that triggers the prompt, because the prompt is
  // answered while handOver runs.
  dialogs_->cancel();
  handOver("1\t2\t/a");
  dialogs_->type(QStringLiteral("open sesame"));  // letter case counts
  handOver("1\t2\t/b");
  EXPECT_EQ(core::loadedForm(QStringLiteral("frmOptions")), nullptr);
  // A refused prompt does not drop the path. Each hand-over replaces the waiting one, so after two
  // refusals "/b" is waiting and "/a" is gone.
  EXPECT_EQ(core::appState().FileToAdd, QStringLiteral("/b"));
  EXPECT_TRUE(core::appState().FileToAddPending);

  dialogs_->type(QStringLiteral("Open Sesame"));
  handOver("1\t2\t/c");
  ASSERT_NE(panel(), nullptr);
  EXPECT_EQ(panel()->programPathBox->text(), QStringLiteral("/c"));
  ASSERT_EQ(dialogs_->asked.size(), 3u);
  for (const auto& a : dialogs_->asked) {
    EXPECT_EQ(a.kind, QStringLiteral("input"));
    EXPECT_EQ(a.title, QStringLiteral("Password Protected"));
    EXPECT_EQ(a.text, QStringLiteral("Enter Control Panel Password"));
    EXPECT_TRUE(a.password);
  }
  // The plain stored value has become a hash that still matches.
  platform::IniFile::clearCache();
  // The cache was emptied just before, so this reads what is really on disk.
  const QString stored =
      platform::IniFile(folder_.file(QStringLiteral("kelmori.ini"))).read(QStringLiteral("Setup"), QStringLiteral("sysklpass"));
  EXPECT_TRUE(platform::isPasswordHash(stored));
  EXPECT_TRUE(platform::verifyPassword(stored, QStringLiteral("Open Sesame")));
  // Looks at the raw bytes of the whole file, so a plain copy left under another key would be
  // found as well.
  EXPECT_FALSE(readAll(folder_.file(QStringLiteral("kelmori.ini"))).contains("Open Sesame"));

  // The panel is visible: no question.
  handOver("1\t2\t/d");
  EXPECT_EQ(dialogs_->asked.size(), 3u);
  EXPECT_EQ(panel()->programPathBox->text(), QStringLiteral("/d"));
  // Closed again: asked, and the hash is checked.
  panel()->close();
  // processEvents does not carry out deferred deletions when called outside a running event loop.
  // Sending them by type removes the closed panel now; otherwise the next hand-over could still
  // meet the old object.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  dialogs_->type(QStringLiteral("Open Sesame"));
  handOver("1\t2\t/e");
  ASSERT_NE(panel(), nullptr);
  EXPECT_EQ(panel()->programPathBox->text(), QStringLiteral("/e"));
}

TEST_F(StartupTest, AMinimisedPanelIsBroughtBackWithoutAPrompt) {
  startProtected();
  dialogs_->type(QStringLiteral("Open Sesame"));
  handOver("1\t2\t/a");
  ASSERT_NE(panel(), nullptr);
  // Puts another page in front, so the last check shows that bringing the panel back also switches
  // to the programs page.
  panel()->findChild<QWidget*>(QStringLiteral("FrameSetup"))->show();
  panel()->showMinimized();
  ASSERT_TRUE(panel()->isMinimized());
  handOver("1\t2\t/b");
  EXPECT_FALSE(panel()->isMinimized());
  EXPECT_TRUE(panel()->isVisible());
  EXPECT_EQ(panel()->programPathBox->text(), QStringLiteral("/b"));
  EXPECT_FALSE(panel()->findChild<QWidget*>(QStringLiteral("FrameSetup"))->isVisibleTo(panel()));
  EXPECT_EQ(dialogs_->asked.size(), 1u);
}

// A prompt opened by something else (the task pane, a voice command): one
// more request gets no second prompt, and a hand-over meanwhile waits for
// the answer and then shows its path only if the panel opened.
TEST_F(StartupTest, HandOversDuringAnotherPromptWaitForItsAnswer) {
  startProtected();
  auto prompt = std::make_shared<testing_support::HeldPrompt>();
  // Covers the fixture's scripted dialogs for the rest of this test, so the prompts are counted by
  // HeldPrompt and not in dialogs_->asked.
  platform::ScopedService<platform::Dialogs> held(prompt);
  struct Case {
    const char* name;
    std::optional<QString> answer;
    bool opens;
  };
  // The right password has to come last: it leaves the panel open, and an open panel asks no
  // question, so a case after it would get no prompt from a hand-over.
  const Case cases[] = {{"wrong password", QStringLiteral("open sesame"), false},
                        {"cancelled", std::nullopt, false},
                        {"right password", QStringLiteral("Open Sesame"), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int askedBefore = prompt->asked;
    // Runs while the prompt is open, and what it returns becomes the user's answer. The hand-overs
    // inside it process events, so a queued panel step has its chance to open a second prompt or
    // the panel too early.
    prompt->whileOpen = [&]() -> std::optional<QString> {
      EXPECT_FALSE(core::askControlPanelPassword());  // no second prompt
      handOver("1\t2\t/w1");
      handOver("1\t2\t/w2");
      EXPECT_EQ(core::loadedForm(QStringLiteral("frmOptions")), nullptr);
      return c.answer;
    };
    // As the task pane opens the panel.
    if (core::askControlPanelPassword()) core::loadForm(QStringLiteral("frmOptions"));
    // The callback refers to this round's variables, so it must not outlive the round.
    prompt->whileOpen = nullptr;
    // Several passes let the waiting hand-overs finish, including a step that queues another one.
    // A late extra prompt would then show in the count below.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(prompt->asked, askedBefore + 1);
    EXPECT_EQ(prompt->mostOpen, 1);
    EXPECT_EQ(core::appState().FileToAdd, QStringLiteral("/w2"));
    EXPECT_TRUE(core::appState().FileToAddPending);
    ASSERT_EQ(panel() != nullptr, c.opens);
    if (c.opens) EXPECT_EQ(panel()->programPathBox->text(), QStringLiteral("/w2"));
  }
}

TEST_F(StartupTest, AFloodOfHandOversKeepsTheListBounded) {
  startFirst();
  // Fifty more than the list may hold, so the oldest fifty entries have to be dropped.
  const int n = core::HandOverMonitor::kMaxCalls + 50;
  // Both %1 marks take the same number, so call 7 reads "7\t2\t/f7" and every text is different;
  // equal texts would be listed only once.
  for (int i = 0; i < n; ++i) handOver(QStringLiteral("%1\t2\t/f%1").arg(i).toUtf8());
  QStringList want;
  for (int i = n - core::HandOverMonitor::kMaxCalls; i < n; ++i) want << QStringLiteral("%1\t2\t/f%1").arg(i);
  // The newest ones (the one being retired just now, if any, stays first).
  ASSERT_EQ(receiver()->activeCalls.size(), core::HandOverMonitor::kMaxCalls);
  // The first entry is left out of the comparison because it may be one that is just being
  // retired. From the second on, the order must be exactly that of arrival.
  EXPECT_EQ(receiver()->activeCalls.mid(1), want.mid(1));
  EXPECT_EQ(receiver()->callList->count(), core::HandOverMonitor::kMaxCalls);
  EXPECT_EQ(core::appState().FileToAdd, QStringLiteral("/f%1").arg(n - 1));
}

TEST_F(StartupTest, MissingInstallMarkerRunsThePostInstallerThenTheStartGoesOn) {
  // The missing marker file is what makes Main run the post-installer before the rest of the
  // start.
  QFile::remove(folder_.file(QStringLiteral("install.dat")));
  writeAll(folder_.file(QStringLiteral("klinstall")), "#!/bin/sh\n");
  QFile::setPermissions(folder_.file(QStringLiteral("klinstall")), QFile::ReadOwner | QFile::ExeOwner);
  // The program goes on into its event loop while the post-installer runs.
  EXPECT_EQ(core::Main({}), std::nullopt);
  ASSERT_EQ(launcher_->calls.size(), 1u);
  EXPECT_EQ(launcher_->calls[0].kind, QStringLiteral("then"));
  EXPECT_EQ(launcher_->calls[0].program, folder_.file(QStringLiteral("klinstall")));
  EXPECT_TRUE(launcher_->calls[0].arguments.isEmpty());
  // Neither the set-up form nor the main window may load while the post-installer is still
  // running.
  EXPECT_EQ(core::loadedForm(QStringLiteral("frmsetup")), nullptr);
  EXPECT_EQ(core::loadedForm(QStringLiteral("Form1")), nullptr);
  // Once it has ended the start goes on to the main window, even when it
  // recorded nothing (it runs again at the next start).
  launcher_->endPending(0);
  ASSERT_TRUE(testing_support::pumpUntil([] { return core::loadedForm(QStringLiteral("Form1")) != nullptr; }, 10000));
  EXPECT_NE(core::loadedForm(QStringLiteral("frmsetup")), nullptr);
  EXPECT_EQ(launcher_->calls.size(), 1u) << "the post-installer ran once";
}

TEST_F(StartupTest, PostInstallerThatCannotStartEndsWithTheErrorText) {
  QFile::remove(folder_.file(QStringLiteral("install.dat")));
  // The launcher reports failure, so there is nothing to wait for: Main ends with code 1. The
  // message names both runme and Main, the step that failed and its caller.
  launcher_->succeed = false;
  EXPECT_EQ(core::Main({}), std::optional<int>(1));
  ASSERT_EQ(dialogs_->asked.size(), 1u);
  EXPECT_TRUE(dialogs_->asked[0].text.contains(QStringLiteral("Module1.runme"))) << dialogs_->asked[0].text.toStdString();
  EXPECT_TRUE(dialogs_->asked[0].text.contains(QStringLiteral("Module1.Main")));
}

TEST_F(StartupTest, NewUpdaterReplacesTheOldOneWhole) {
  writeAll(folder_.file(QStringLiteral("update")), "old updater");
  writeAll(folder_.file(QStringLiteral("update.new")), "#!/bin/sh\necho new\n");
  QElapsedTimer t;
  t.start();
  startFirst();
  // The start waits at least three seconds before it puts the new updater in place, so this test
  // is slow by design.
  EXPECT_GE(t.elapsed(), 3000);
  EXPECT_FALSE(QFile::exists(folder_.file(QStringLiteral("update.new"))));
  // Comparing the full content shows that nothing of the old file is left and that the new one was
  // not cut short.
  EXPECT_EQ(readAll(folder_.file(QStringLiteral("update"))), QByteArray("#!/bin/sh\necho new\n"));
  // The test gives neither file execute permission itself; the installed updater must be runnable
  // all the same.
  EXPECT_TRUE(QFileInfo(folder_.file(QStringLiteral("update"))).isExecutable());
}

// A writer killed in the middle of a settings write leaves its temporary
// file, which may hold a secret; the next start removes it, however young,
// and leaves the user's own files of similar names alone.
TEST_F(StartupTest, StartRemovesTemporarySettingsFilesOfAKilledWriter) {
  const QString leftover = folder_.file(QStringLiteral("kelmori.ini.tmp.Ab12Cd"));
  writeAll(leftover, "[Setup]\r\npoppassword=scrambled\r\n");
  // The names probe how exact the match is. "notes1" has six characters like "Ab12Cd", but ".txt"
  // follows it, so a match on the beginning of the name alone would delete a user's file.
  const QStringList kept = {folder_.file(QStringLiteral("kelmori.ini.backup")),
                            folder_.file(QStringLiteral("kelmori.ini.tmp.notes1.txt")),
                            folder_.file(QStringLiteral("kelmori.ini.old"))};
  for (const QString& f : kept) writeAll(f, "[Setup]\r\n");
  startFirst();
  EXPECT_FALSE(QFile::exists(leftover));
  for (const QString& f : kept) EXPECT_TRUE(QFile::exists(f)) << f.toStdString();
}

TEST_F(StartupTest, UnusableRuntimeFolderEndsStartUpWithAMessage) {
  QTemporaryDir runtime;
  testing_support::EnvGuard runtimeEnv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
  // A plain file takes the name of the folder the channel needs, so that folder cannot be created.
  writeAll(runtime.path() + QStringLiteral("/kelmori"), "a file where the folder belongs");
  // Replaces the fake channel for this test. The environment variable is set first, so the real
  // channel meets the prepared runtime folder and not the user's own.
  platform::ScopedService<platform::InstanceChannel> real(platform::InstanceChannel::createReal());
  EXPECT_EQ(core::Main({}), std::optional<int>(1));
  ASSERT_EQ(dialogs_->asked.size(), 1u);
  EXPECT_TRUE(dialogs_->asked[0].text.contains(QStringLiteral("WeAreAlone"))) << dialogs_->asked[0].text.toStdString();
}

}  // namespace
