// The set-up window's load: the settings file in use, the set-up passes, the
// per-user files, and the failure path.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "TestHelpers.h"
#include "core/AppState.h"
#include "core/FormRegistry.h"
#include "core/ErrorTrail.h"
#include "core/Main.h"
#include "core/Utilities.h"
#include "core/SetupWindow.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/InstanceChannel.h"
#include "platform/Launcher.h"
#include "platform/Registry.h"
#include "platform/Service.h"

namespace {

using testing_support::readAll;
using testing_support::writeAll;

// Exercises the load of the set-up window and its effect on files, registry and other programs, in
// a program folder made for each test. writeSettings lays down the settings file, load() starts
// the set-up by hiding frmsetup, and the tests then look at the files, Form1, the recorded
// launches and messages, and Errors.txt. Application state, form registry and end hook belong to
// the whole process, so SetUp first puts them into a known state. Tests of a second start clear
// the registry and call SetUp again on the same folder. Tables supply the passes, the failures and
// the launcher's answers.
unsigned modeOf(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
  return st.st_mode & 0777;
}

class SetupTest : public ::testing::Test {
 protected:
  // Some tests call this by hand to imitate the next start. It resets the application state and
  // the forms but keeps the folder, the counters and what the fakes have recorded.
  void SetUp() override {
    core::resetFormRegistryForTests();
    core::appState() = core::AppState{};
    core::appState().SettingsPath = folder_.file(QStringLiteral("kelmori.ini"));
    core::appState().SettingsPath2 = core::appState().SettingsPath;
    core::provideForm(QStringLiteral("frmsetup"), [] { return new core::SetupWindow; });
    // A plain QWidget takes the place of the main window, so a test can count its loads and check
    // whether it is shown.
    core::provideForm(QStringLiteral("Form1"), [this] {
      ++form1Loads_;
      auto* w = new QWidget;
      w->setObjectName(QStringLiteral("Form1"));
      return w;
    });
    core::fillFormRegistry();
    core::setEndProcessHook([this] { ++ended_; });
    platform::IniFile::clearCache();
  }
  void TearDown() override {
    // The hook captures this, so it must be gone before the fixture is destroyed.
    core::setEndProcessHook(nullptr);
    core::resetFormRegistryForTests();
    platform::IniFile::clearCache();
  }

  // The shared settings file: [Setup] values, then extra lines.
  void writeSettings(const QString& setup, const QByteArray& extra = {}) {
    // Replaces the whole file, so a key left out of setup is truly missing; the rows of kFailures
    // depend on that.
    writeAll(folder_.file(QStringLiteral("kelmori.ini")), ("[Setup]\r\n" + setup.toUtf8() + "\r\n" + extra));
    platform::IniFile::clearCache();
  }
  QString setupValue(const QString& key) {
    platform::IniFile::clearCache();
    return platform::IniFile(core::appState().SettingsPath).read(QStringLiteral("Setup"), key);
  }
  // Runs the set-up window's load as runme does; true when it went through.
  bool load() {
    // Hiding a form that is not loaded yet loads it first, which runs the set-up. Failure shows in
    // two ways: a TrailError comes out, or the end hook has counted. SetUp leaves ended_ alone, so
    // after one counted end load() stays false for the rest of the test.
    try {
      core::hideForm(QStringLiteral("frmsetup"));
    } catch (const core::TrailError&) {
      return false;
    }
    return ended_ == 0;
  }
  QWidget* form1() { return core::loadedForm(QStringLiteral("Form1")); }
  QString errorLog() { return QString::fromUtf8(readAll(folder_.file(QStringLiteral("Errors.txt")))); }

  testing_support::ProgramFolder folder_;
  QTemporaryDir regDir_;
  std::shared_ptr<platform::RecordingLauncher> launcher_ = std::make_shared<platform::RecordingLauncher>();
  std::shared_ptr<platform::ScriptedDialogs> dialogs_ = std::make_shared<platform::ScriptedDialogs>();
  std::shared_ptr<platform::Registry> registry_ =
      platform::makeFileRegistry(regDir_.path() + QStringLiteral("/registry.ini"));
  std::shared_ptr<platform::FakeInstanceChannel> channel_ = std::make_shared<platform::FakeInstanceChannel>();
  platform::ScopedService<platform::Launcher> g1_{launcher_};
  platform::ScopedService<platform::Dialogs> g2_{dialogs_};
  platform::ScopedService<platform::Registry> g3_{registry_};
  platform::ScopedService<platform::InstanceChannel> g4_{channel_};
  int form1Loads_ = 0;
  int ended_ = 0;
};

struct PassCase {
  int pass;
  const char* lines;     // the [Test] section before
  const char* expected;  // and after ("%F" stands for the program folder)
  bool version;          // Version, RunSetup "1" and AppLocation written
  bool zantor;           // "Zantor /setup" run
  bool lexicon;          // the lexicon marker written
};

// A rewriting pass changes the first match on each line and minds the case. Pass 0 turns
// "c:\windows\x c:\windows\y" into "%F\x c:\windows\y" and leaves "C:\WINDOWS\z"; pass 2 does the
// reverse for capitals. Pass 3 parts the first "][" and pass 4 the first ")(" with a space. Pass 5
// has text that the others would change and must leave it alone.
const PassCase kPasses[] = {
    {0, "a=c:\\windows\\x c:\\windows\\y\r\nb=C:\\WINDOWS\\z\r\n", "a=%F\\x c:\\windows\\y\r\nb=C:\\WINDOWS\\z\r\n", true,
     true, true},
    {2, "a=C:\\WINDOWS\\x C:\\WINDOWS\\y\r\nb=c:\\windows\\z\r\n", "a=%F\\x C:\\WINDOWS\\y\r\nb=c:\\windows\\z\r\n", true,
     true, false},
    {3, "a=say ][b][c\r\n][x=1\r\n", "a=say ] [b][c\r\n] [x=1\r\n", false, false, false},
    {4, "a=(x)(y)(z)\r\n", "a=(x) (y)(z)\r\n", false, false, false},
    {5, "a=c:\\windows ][ )(\r\n", "a=c:\\windows ][ )(\r\n", false, false, false},
};

class SetupPasses : public SetupTest, public ::testing::WithParamInterface<PassCase> {};

TEST_P(SetupPasses, RewriteAndKeys) {
  const PassCase& c = GetParam();
  writeSettings(QStringLiteral("multiuser=0\r\nmainmin=0\r\nRunSetup=%1").arg(c.pass),
                QByteArray("[Test]\r\n") + c.lines);
  ASSERT_TRUE(load());
  const QByteArray after = readAll(folder_.file(QStringLiteral("kelmori.ini")));
  // The section header is part of the wanted text, so the match covers the section from its first
  // line, including lines that must stay unchanged.
  QByteArray want = QByteArray("[Test]\r\n") + c.expected;
  want.replace("%F", core::Utilities::GetWindowsDir().toUtf8());
  EXPECT_TRUE(after.contains(want)) << after.toStdString();
  EXPECT_FALSE(QFile::exists(folder_.file(QStringLiteral("kelmori.tmp"))));
  if (c.version) {
    EXPECT_EQ(setupValue(QStringLiteral("RunSetup")), QStringLiteral("1"));
    EXPECT_EQ(setupValue(QStringLiteral("Version")), QStringLiteral("1,4,9"));
    EXPECT_EQ(setupValue(QStringLiteral("AppLocation")), folder_.path());
  } else {
    // Passes that write no version leave RunSetup as it was, so the same repair runs again at the
    // next start.
    EXPECT_EQ(setupValue(QStringLiteral("RunSetup")), QString::number(c.pass));
    EXPECT_EQ(setupValue(QStringLiteral("Version")), platform::IniFile::NotFound);
  }
  if (c.zantor) {
    ASSERT_EQ(launcher_->calls.size(), 1u);
    EXPECT_EQ(launcher_->calls[0].kind, QStringLiteral("wait"));
    EXPECT_EQ(launcher_->calls[0].program, folder_.file(QStringLiteral("Zantor")));
    EXPECT_EQ(launcher_->calls[0].arguments, QStringList{QStringLiteral("/setup")});
  } else {
    EXPECT_TRUE(launcher_->calls.empty());
  }
  EXPECT_EQ(registry_->get(platform::HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Tarnkel\\prog1"),
                           QStringLiteral("LexiconAddon"))
                .value_or(QString()),
            c.lexicon ? QStringLiteral("Yes") : QString());
  ASSERT_NE(form1(), nullptr);
  EXPECT_TRUE(form1()->isVisible());
  EXPECT_TRUE(errorLog().isEmpty()) << errorLog().toStdString();
}

// Without a name function the tests are numbered by row, not by pass: "/1" is the row for pass 2.
INSTANTIATE_TEST_SUITE_P(Table, SetupPasses, ::testing::ValuesIn(kPasses));

// One start parts one pair per line: "a][b][c" becomes "a] [b][c", and the second start gives "a]
// [b] [c". This works because pass 3 leaves RunSetup at 3.
TEST_F(SetupTest, BracketRepairMendsOneMorePerStart) {
  writeSettings(QStringLiteral("multiuser=0\r\nmainmin=1\r\nRunSetup=3"), "[T]\r\nv=a][b][c\r\n");
  ASSERT_TRUE(load());
  core::resetFormRegistryForTests();
  SetUp();
  ASSERT_TRUE(load());
  EXPECT_TRUE(readAll(folder_.file(QStringLiteral("kelmori.ini"))).contains("v=a] [b] [c\r\n"));
}

TEST_F(SetupTest, LineEndsOfEveryKindBecomeCrLf) {
  const QString f = folder_.file(QStringLiteral("lines.txt"));
  writeAll(f, "one c:\\windows\rtwo\ntwo-b\r\nlast c:\\windows");
  // Source and target are the same path, so the rewrite must work in place. A lone CR, a lone LF
  // and CRLF each end a line, and the last line gains the end it lacked.
  core::setup::rewriteFile(f, f, QStringLiteral("c:\\windows"), QStringLiteral("/W"));
  EXPECT_EQ(readAll(f), QByteArray("one /W\r\ntwo\r\ntwo-b\r\nlast /W\r\n"));
  writeAll(f, "");
  // An empty file has no last line to finish, so no CRLF may be added.
  core::setup::rewriteFile(f, f, QStringLiteral("x"), QStringLiteral("y"));
  EXPECT_EQ(readAll(f), QByteArray());
}

// Hidden still means loaded: Form1 must exist after exactly one load, just not be visible.
TEST_F(SetupTest, MainWindowHiddenUnlessMainminIsZero) {
  writeSettings(QStringLiteral("multiuser=0\r\nmainmin=1\r\nRunSetup=1"));
  ASSERT_TRUE(load());
  ASSERT_NE(form1(), nullptr);
  EXPECT_FALSE(form1()->isVisible());
  EXPECT_FALSE(core::appState().MainWindowLoaded);
  EXPECT_EQ(form1Loads_, 1);
}

// The shipped program folder has no "users" folder: the first start in
// multi-user mode makes it.
TEST_F(SetupTest, PerUserFilesMadeOnFirstStartOnlyAndPrivate) {
  writeSettings(QStringLiteral("multiuser=1\r\nmainmin=0\r\nRunSetup=1"));
  ASSERT_FALSE(QFileInfo::exists(folder_.file(QStringLiteral("users"))));
  const QString user = core::Utilities::UserName();
  // The user's name is a file name prefix, not a folder: a user "ann" gets "users/ann" and
  // "users/anndictation.dat".
  const QString own = folder_.file(QStringLiteral("users/") + user);
  const QString ownDictation = own + QStringLiteral("dictation.dat");
  ASSERT_TRUE(load());
  EXPECT_EQ(core::appState().SettingsPath, own);
  EXPECT_EQ(core::appState().SettingsPath2, own);
  EXPECT_EQ(readAll(own), readAll(folder_.file(QStringLiteral("kelmori.ini"))));
  EXPECT_EQ(readAll(ownDictation), readAll(folder_.file(QStringLiteral("dictation.dat"))));
  EXPECT_EQ(modeOf(own), 0600u);
  EXPECT_EQ(modeOf(ownDictation), 0600u);

  // Next start: the user's own files stay as they are.
  writeAll(folder_.file(QStringLiteral("dictation.dat")), "changed\r\n");
  // Both changes would betray a second copy: "changed" would turn up in the user's dictation file,
  // and [Mine] would vanish from the user's settings.
  writeAll(own, readAll(own) + "[Mine]\r\nx=1\r\n");
  core::resetFormRegistryForTests();
  SetUp();
  ASSERT_TRUE(load());
  EXPECT_EQ(core::appState().SettingsPath, own);
  EXPECT_NE(readAll(ownDictation), QByteArray("changed\r\n"));
  EXPECT_TRUE(readAll(own).contains("[Mine]"));
}

struct Failure {
  const char* name;
  const char* setup;
  bool usersFolder;  // false: a file named "users" stands in its place
  bool dictation;
};

class SetupFailures : public SetupTest, public ::testing::WithParamInterface<Failure> {};

TEST_P(SetupFailures, MessageThenTheProgramEnds) {
  const Failure& c = GetParam();
  writeSettings(QString::fromLatin1(c.setup));
  if (c.usersFolder) QDir().mkpath(folder_.file(QStringLiteral("users")));
  else writeAll(folder_.file(QStringLiteral("users")), "not a folder\r\n");
  if (!c.dictation) QFile::remove(folder_.file(QStringLiteral("dictation.dat")));
  // Taken beforehand, so that the check further down can show that the failure path lets go of the
  // lock.
  ASSERT_TRUE(channel_->acquire(core::kMutexName));
  EXPECT_FALSE(load());
  EXPECT_EQ(ended_, 1);
  ASSERT_EQ(dialogs_->asked.size(), 1u);
  EXPECT_EQ(dialogs_->asked[0].text, QStringLiteral("Setup Has Falied!: Setup File may not be Complete."));
  EXPECT_EQ(dialogs_->asked[0].title, QStringLiteral("Setup Failed!"));
  EXPECT_EQ(dialogs_->asked[0].icon, platform::Icon::Critical);
  EXPECT_EQ(form1(), nullptr);
  EXPECT_FALSE(channel_->holds()) << "the single-instance lock stays taken";
  EXPECT_TRUE(errorLog().contains(QStringLiteral("frmsetup.Form_Load"))) << errorLog().toStdString();
  // Never half of the user's files.
  const QString own = folder_.file(QStringLiteral("users/") + core::Utilities::UserName());
  // Both files or neither, and here neither. This matters most where the shared dictation file is
  // missing, since the settings file alone could still have been copied.
  EXPECT_EQ(QFile::exists(own), QFile::exists(own + QStringLiteral("dictation.dat")));
  EXPECT_FALSE(QFile::exists(own));
}

const Failure kFailures[] = {
    {"multiuser missing", "mainmin=0\r\nRunSetup=1", true, true},
    {"multiuser not a number", "multiuser=yes\r\nmainmin=0\r\nRunSetup=1", true, true},
    {"RunSetup missing", "multiuser=0\r\nmainmin=0", true, true},
    {"mainmin missing", "multiuser=0\r\nRunSetup=1", true, true},
    {"users is a file", "multiuser=1\r\nmainmin=0\r\nRunSetup=1", false, true},
    {"no shared dictation file", "multiuser=1\r\nmainmin=0\r\nRunSetup=1", true, false},
};

INSTANTIATE_TEST_SUITE_P(Table, SetupFailures, ::testing::ValuesIn(kFailures),
                         [](const auto& info) {
                           // Test names may not hold spaces: "users is a file" becomes
                           // "users_is_a_file".
                           QString n = QString::fromLatin1(info.param.name);
                           n.replace(u' ', u'_');
                           return n.toStdString();
                         });

struct ZantorCase {
  const char* name;
  platform::WaitResult answer;
  const char* logged;  // empty: nothing logged
};

class ZantorAnswers : public SetupTest, public ::testing::WithParamInterface<ZantorCase> {};

TEST_P(ZantorAnswers, AFailingCartoonProgramIsLoggedAndSetupGoesOn) {
  const ZantorCase& c = GetParam();
  launcher_->waitAnswer = c.answer;
  writeSettings(QStringLiteral("multiuser=0\r\nmainmin=0\r\nRunSetup=0"));
  ASSERT_TRUE(load());
  // RunSetup moves on to 1 whatever the program answered, so a failure does not hold up the
  // set-up.
  EXPECT_EQ(setupValue(QStringLiteral("RunSetup")), QStringLiteral("1"));
  ASSERT_NE(form1(), nullptr);
  EXPECT_TRUE(dialogs_->asked.empty());
  const QString log = errorLog();
  if (*c.logged) {
    EXPECT_TRUE(log.contains(QStringLiteral("frmsetup.ExecCmd"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QString::fromLatin1(c.logged))) << log.toStdString();
  } else {
    EXPECT_TRUE(log.isEmpty()) << log.toStdString();
  }
}

// The log wording need not be the launcher's: for "hangs" the answer says "did not finish", while
// the log must say "did not end within".
const ZantorCase kZantor[] = {
    {"ok", {true, true, 0, {}}, ""},
    {"missing", {false, false, -1, QStringLiteral("File not found")}, "File not found"},
    {"fails", {true, true, 3, {}}, "exit code 3"},
    {"hangs", {true, false, -1, QStringLiteral("did not finish")}, "did not end within"},
};

INSTANTIATE_TEST_SUITE_P(Table, ZantorAnswers, ::testing::ValuesIn(kZantor),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SetupTest, RealCartoonProgramRunsWithSetupArgument) {
  platform::ScopedService<platform::Launcher> real(platform::Launcher::createReal());
  const QString zantor = folder_.file(QStringLiteral("Zantor"));
  // The script writes its arguments to a file beside itself, which proves both that it ran and
  // what it was given. printf adds no line end, so the content can be compared exactly.
  writeAll(zantor, "#!/bin/sh\nprintf '%s' \"$*\" > \"$(dirname \"$0\")/zantor.args\"\n");
  QFile::setPermissions(zantor, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  writeSettings(QStringLiteral("multiuser=0\r\nmainmin=0\r\nRunSetup=2"));
  ASSERT_TRUE(load());
  EXPECT_EQ(readAll(folder_.file(QStringLiteral("zantor.args"))), QByteArray("/setup"));
  EXPECT_TRUE(errorLog().isEmpty());
  // Missing: recorded, not silent.
  QFile::remove(zantor);
  core::resetFormRegistryForTests();
  SetUp();
  // The first load has set RunSetup to 1, so 2 is written again to make the program due once more.
  writeSettings(QStringLiteral("multiuser=0\r\nmainmin=0\r\nRunSetup=2"));
  ASSERT_TRUE(load());
  EXPECT_TRUE(errorLog().contains(QStringLiteral("File not found"))) << errorLog().toStdString();
}

}  // namespace
