// The post-installer's installation steps and the uninstaller, in this
// process with scripted message boxes: only components whose check fails
// are told, in order, and the installation is still recorded; a marker that cannot be written is
// told; the uninstall removes kelmori's registrations only for the user who
// installed it and never touches the user's own files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

#include "TestHelpers.h"
#include "core/ComponentRegistration.h"
#include "core/Utilities.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/Launcher.h"
#include "platform/Registry.h"
#include "platform/RegistryDesktop.h"
#include "platform/Service.h"
#include "setup/InstallerWindow.h"
#include "setup/UninstallWindow.h"
#include "setup/InstallMarker.h"
#include "setup/UserRegistrations.h"
#include "support/Klinstall.h"

namespace {

using testing_support::EnvGuard;
using testing_support::readAll;
using testing_support::writeAll;

// Runs the installer and uninstaller windows inside the test process. The scoped guards put
// services in place for the length of one test: message boxes go to a scripted object whose record
// the tests read back, while the launcher and the registry are the ones their createReal functions
// return. The XDG variables point at a temporary folder, so what those services store by them
// stays out of the tester's own configuration.
class Klinstall : public ::testing::Test {
 protected:
  // Each test begins as not yet installed, with neither a marker nor any checks in the install
  // folder. The settings cache is reached through a static call and so is not tied to one fixture;
  // it is emptied to keep values read by an earlier test from being served here.
  void SetUp() override {
    QFile::remove(folder_.file("install.dat"));
    QDir(folder_.file("install")).removeRecursively();
    platform::IniFile::clearCache();
  }
  // The exact bytes a marker written for the current user must hold. For a user named bob that is
  // five bytes: the three letters, CR and LF.
  QByteArray me() const { return core::Utilities::UserName().toLocal8Bit() + "\r\n"; }

  testing_support::ProgramFolder folder_;
  QTemporaryDir xdg_;
  // The initialisers of both guards call xdg_.path(), so xdg_ has to stay declared above them.
  // Members are built in the order of declaration and destroyed in reverse, which also means the
  // variables are set before the services below are created.
  EnvGuard config_{"XDG_CONFIG_HOME", xdg_.path() + "/config"};
  EnvGuard data_{"XDG_DATA_HOME", xdg_.path() + "/data"};
  // Shared between the test and the guard below: the windows reach it as the Dialogs service, and
  // the test reads the same object's asked list and messages() afterwards.
  std::shared_ptr<platform::ScriptedDialogs> dialogs_ = std::make_shared<platform::ScriptedDialogs>();
  platform::ScopedService<platform::Dialogs> dialogsGuard_{dialogs_};
  platform::ScopedService<platform::Launcher> launcher_{platform::Launcher::createReal()};
  platform::ScopedService<platform::Registry> registry_{platform::Registry::createReal()};
};

// A check that fails: with its own words on stderr, or silently.
void writeFailingCheck(const QString& programFolder, const QString& name, const QByteArray& said) {
  // The words end up between single quotes in the script, so they must not contain a single quote
  // themselves. With empty words the script is only the shebang line and "exit 1".
  const QString path = programFolder + "/install/" + name;
  writeAll(path, "#!/bin/sh\n" + (said.isEmpty() ? QByteArray() : "echo '" + said + "' >&2\n") + "exit 1\n");
  // Without the execute permission the script could not be started at all, which is another kind
  // of failure than a check that runs and exits with 1.
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Every row expects install to return true and the marker to be written, the one with two failing
// checks included: a missing component is reported but does not stop the installation.
TEST_F(Klinstall, OnlyAReallyMissingComponentIsToldWithItsDebianPackage) {
  struct Case {
    const char* name;
    QStringList present;                      // checks that pass
    // Empty words make the check fail silently, and then the generic message with the check's name
    // is expected instead of the check's own text.
    std::vector<std::pair<QString, QByteArray>> failing;  // checks that fail, with their words
    std::vector<QString> told;
  };
  // Serves both as what the failing check prints and as the text expected in the box, so the words
  // must reach the user unchanged, without the newline that echo adds.
  const QByteArray synth = "kelmori cannot find the speech synthesiser. Install the Debian package espeak-ng-data";
  // A folder that ships no checks counts as nothing missing. In the last row seven checks pass and
  // two fail: spchapi brings its own words and Genie none, so told holds the synthesiser text
  // first and the generic Genie text second.
  const std::vector<Case> cases = {
      {"every component there", klinstall_test::kInstallerNames, {}, {}},
      {"no checks shipped", {}, {}, {}},
      {"two missing",
       {"speechprofile", "MSagent", "actcnc", "tv_enua", "spchcpl", "Merlin", "Peedy"},
       {{"spchapi", synth}, {"Genie", {}}},
       {QString::fromUtf8(synth),
        "A component kelmori needs is missing (Genie). Install the Debian package kelmori again."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All rows share one program folder and one dialogs object. Whatever the previous row left,
    // from the marker to the recorded boxes, would otherwise be counted in this one.
    QFile::remove(folder_.file("install.dat"));
    QFile::remove(folder_.file("installers.log"));
    QDir(folder_.file("install")).removeRecursively();
    dialogs_->asked.clear();
    for (const QString& n : c.present) klinstall_test::writeStubInstaller(folder_.path(), n);
    for (const auto& [n, said] : c.failing) writeFailingCheck(folder_.path(), n, said);
    {
      setup::InstallerWindow form;
      EXPECT_TRUE(form.install(false));
      EXPECT_TRUE(form.InstallRecorded);
      EXPECT_FALSE(form.isVisible()) << "the checks run without a window";
    }
    // Compares whole lists, so an extra box, a missing one or a changed order fails as well as a
    // wrong text.
    EXPECT_EQ(dialogs_->messages(), c.told);
    for (const auto& a : dialogs_->asked) {
      EXPECT_EQ(a.title, "Kelmora Speech Installer");
      EXPECT_EQ(a.icon, platform::Icon::Critical);
    }
    // The failing scripts leave no record of their run, so only the passing stubs are counted: 7
    // in the last row, not 9.
    EXPECT_EQ(klinstall_test::installerRuns(folder_.path()).size(), c.present.size());
    EXPECT_EQ(readAll(folder_.file("install.dat")), me());
    // Exactly the name and CR LF.
    EXPECT_EQ(readAll(folder_.file("install.dat")).size(), core::Utilities::UserName().toLocal8Bit().size() + 2);
  }
}

TEST_F(Klinstall, AMarkerThatCannotBeWrittenIsToldAndNotLeftBehind) {
  // Every check passes here, so the single box expected below can only be about the marker.
  for (const QString& n : klinstall_test::kInstallerNames) klinstall_test::writeStubInstaller(folder_.path(), n);
  // A folder in the marker's place: the installation cannot be recorded.
  QDir().mkpath(folder_.file("install.dat/inside"));
  {
    setup::InstallerWindow form;
    EXPECT_FALSE(form.install(false));
    EXPECT_FALSE(form.InstallRecorded);
  }
  // This has to be an assertion that ends the test, because the next line reads element 0 of the
  // list.
  ASSERT_EQ(dialogs_->messages().size(), 1u);
  EXPECT_TRUE(dialogs_->messages()[0].contains("could not be recorded")) << dialogs_->messages()[0].toStdString();
  EXPECT_TRUE(QFileInfo(folder_.file("install.dat")).isDir()) << "the folder in the way is not removed";
  EXPECT_TRUE(readAll(folder_.file("Errors.txt")).contains("Form1.Form_Load"));
  // All nine checks have run even though the result could not be recorded.
  EXPECT_EQ(klinstall_test::installerRuns(folder_.path()).size(), 9);
}

// What a kelmori start and the cartoon program register for the user.
class Uninstall : public Klinstall {
 protected:
  // Builds the state of a user who has already used the programs. No install.dat is written here:
  // each test arranges its own, because the name in it decides whether the uninstall may go ahead.
  void SetUp() override {
    Klinstall::SetUp();
    auto& reg = platform::service<platform::Registry>();
    reg.set(platform::HKEY_CURRENT_USER, "Software\\GenericContextMenu\\kl32", "Exepath", "/opt/kelmori/kelmori");
    reg.set(platform::HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", "kelmori",
            "\"/opt/kelmori/kelmori\"");
    // Sits in the same Run key as kelmori's own value. It must survive, so the uninstaller has to
    // delete single values there and not the whole key.
    reg.set(platform::HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", "other", "other-app");
    reg.set(platform::HKEY_CLASSES_ROOT, ".ztk", "", "ztkfile");
    reg.set(platform::HKEY_CLASSES_ROOT, "ztkfile\\Shell\\Open\\Command", "", "Zantor \"%1\"");
    reg.set(platform::HKEY_CLASSES_ROOT, "ztkfile\\DefaultIcon", "", "Zantor,0");
    reg.set(platform::HKEY_LOCAL_MACHINE, "Software\\Tarnkel\\prog1", "LexiconAddon", "Yes");
    reg.set(platform::HKEY_CURRENT_USER, "Software\\Someone Else", "keep", "1");
    // The user's own file-manager action, in the file kelmori's joins.
    writeAll(thunarFile(), kUserActions);
    // Runs after the user's action has been written, so that the registration has to join an
    // existing Thunar file. The other way round, writeAll would replace kelmori's item.
    core::ComponentRegistration().Register("kelmoritm.dll");
    // Checked before any uninstall: if these entries had never been made, a later check that they
    // are gone would pass without proving anything.
    ASSERT_TRUE(QFile::exists(core::contextMenuEntryPath()));
    ASSERT_TRUE(QFile::exists(platform::autostartEntryPath()));
    writeAll(xdg_.path() + "/config/mimeapps.list",
             "[Default Applications]\ntext/plain=editor.desktop;\n");
    // The user's own files.
    writeAll(folder_.file("scripts/wave.mrf"), "mouse");
    writeAll(folder_.file("users/alice"), "[Setup]\r\n");
    writeAll(folder_.file("scripts/hello.ztk"), "Peedy\r\nSpeak\r\nHi\r\n");
  }

  static QString thunarFile() { return platform::fileManagerActionPaths().thunarActions; }
  static constexpr const char* kUserActions =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n<action>\n\t<icon>utilities-terminal</icon>\n"
      "\t<name>Open Terminal Here</name>\n\t<unique-id>1234-1</unique-id>\n"
      "\t<command>exo-open --working-directory %f --launch TerminalEmulator</command>\n"
      "\t<patterns>*</patterns>\n\t<directories/>\n</action>\n</actions>\n";

  // Everything kelmori registered is there (false) or gone (true).
  void expectRegistrations(bool gone) {
    // The uninstall may have changed files that were read through the cache before, so the
    // registry is asked again with an empty one.
    platform::IniFile::clearCache();
    auto& reg = platform::service<platform::Registry>();
    // The negated lookup is true when the value is missing, so one comparison serves both
    // directions. With gone false, a value still present gives false on both sides and passes.
    EXPECT_EQ(!reg.get(platform::HKEY_CURRENT_USER, "Software\\GenericContextMenu\\kl32", "Exepath"), gone);
    EXPECT_EQ(!reg.get(platform::HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", "kelmori"), gone);
    EXPECT_EQ(!reg.get(platform::HKEY_CLASSES_ROOT, ".ztk", ""), gone);
    EXPECT_EQ(!reg.get(platform::HKEY_CLASSES_ROOT, "ztkfile\\Shell\\Open\\Command", ""), gone);
    EXPECT_EQ(!reg.get(platform::HKEY_LOCAL_MACHINE, "Software\\Tarnkel\\prog1", "LexiconAddon"), gone);
    EXPECT_EQ(!QFile::exists(core::contextMenuEntryPath()), gone);
    EXPECT_EQ(!QFile::exists(platform::autostartEntryPath()), gone);
    // Every file manager's item, by name: the files of their own, and the
    // action in Thunar's shared file.
    const platform::FileManagerActionPaths actions = platform::fileManagerActionPaths();
    for (const QString& f : {actions.desktopEntry, actions.nautilusScript, actions.dolphinKf5, actions.dolphinKf6,
                             actions.nemoAction})
      EXPECT_EQ(!QFile::exists(f), gone) << f.toStdString();
    const QByteArray uca = readAll(thunarFile());
    EXPECT_EQ(!uca.contains(platform::kAddToMenuItem.toUtf8()), gone) << uca.toStdString();
    // The comparison is byte for byte, so a removal that only re-indented the remaining XML or
    // changed its line ends would fail too.
    if (gone) EXPECT_EQ(uca, QByteArray(kUserActions)) << "the user's own actions stay exactly as they were";
    EXPECT_TRUE(uca.contains("<name>Open Terminal Here</name>"));
    // Never anyone else's, never the user's own files.
    EXPECT_TRUE(reg.get(platform::HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", "other"));
    EXPECT_TRUE(reg.get(platform::HKEY_CURRENT_USER, "Software\\Someone Else", "keep"));
    EXPECT_EQ(readAll(folder_.file("scripts/wave.mrf")), QByteArray("mouse"));
    EXPECT_EQ(readAll(folder_.file("scripts/hello.ztk")), QByteArray("Peedy\r\nSpeak\r\nHi\r\n"));
    EXPECT_TRUE(QFile::exists(folder_.file("users/alice")));
    EXPECT_TRUE(QFile::exists(folder_.file("kelmori.ini")));
    EXPECT_TRUE(QFile::exists(folder_.file("dictation.dat")));
    EXPECT_TRUE(readAll(xdg_.path() + "/config/mimeapps.list").contains("text/plain=editor.desktop;"));
  }

  // Clicks "Yes - Uninstall"; the exit code asked for, if any.
  std::optional<int> confirm() {
    // The handler must be set before the click. It takes the place of ending the program, so
    // control returns to the test and the code can be compared. An empty result means that the
    // window never asked to end.
    setup::UninstallWindow form;
    std::optional<int> ended;
    form.endNow = [&](int code) { ended = code; };
    form.uninstallButton->click();
    return ended;
  }
};

TEST_F(Uninstall, TheInstallingUserRemovesKelmorisRegistrationsAndKeepsTheirFiles) {
  writeAll(folder_.file("install.dat"), me());
  // An optional that holds 0 still counts as true, so this expects no request to end at all, not
  // an exit code of zero.
  EXPECT_FALSE(confirm());
  expectRegistrations(true);
  EXPECT_FALSE(QFile::exists(folder_.file("install.dat")));
  // One closing box is expected, and it leaves the removal of the program itself to the package
  // manager.
  ASSERT_EQ(dialogs_->messages().size(), 1u);
  EXPECT_TRUE(dialogs_->messages()[0].contains("apt remove kelmori")) << dialogs_->messages()[0].toStdString();
}

// A custom actions file kelmori cannot read as one is left alone and the
// user is told; everything else is removed all the same.
TEST_F(Uninstall, ASharedFileThatIsNotWellFormedIsLeftAndTold) {
  writeAll(folder_.file("install.dat"), me());
  // The valid document, with kelmori's item in it, stays in front and an unclosed action follows
  // its end tag, so the whole no longer parses as one XML document.
  const QByteArray broken = readAll(thunarFile()) + "<action><name>half";
  writeAll(thunarFile(), broken);
  // The unreadable file turns the result into code 1, with a single box that names it, although
  // the other registrations are removed.
  EXPECT_EQ(confirm(), 1);
  ASSERT_EQ(dialogs_->messages().size(), 1u);
  EXPECT_TRUE(dialogs_->messages()[0].contains(thunarFile())) << dialogs_->messages()[0].toStdString();
  EXPECT_EQ(readAll(thunarFile()), broken);
  EXPECT_FALSE(QFile::exists(core::contextMenuEntryPath()));
  EXPECT_FALSE(QFile::exists(platform::autostartEntryPath()));
}

TEST_F(Uninstall, RefusedCasesChangeNothing) {
  struct Case {
    const char* name;
    std::function<void(const QString& folder)> arrange;
    // Compared as a prefix, which lets the second row stop before the name, as that differs from
    // one machine to the next.
    const char* says;
    const char* title;
    // A denial does not ask the program to end, so those rows expect no value; a missing marker
    // gives 2 and a linked one gives 1.
    std::optional<int> ended;
  };
  // The second row upper-cases the name and appends an X, so for alice the marker reads ALICEX.
  // The X keeps the two names different even where upper-casing changes nothing.
  const Case cases[] = {
      {"someone else installed it", [](const QString& f) { writeAll(f + "/install.dat", "someone-else\r\n"); },
       "You Cannot Remove This Program To Remove Please Logon As someone-else", "Access Denied", std::nullopt},
      {"the name in another case",
       [](const QString& f) { writeAll(f + "/install.dat", core::Utilities::UserName().toUpper().toLocal8Bit() + "X\r\n"); },
       "You Cannot Remove This Program To Remove Please Logon As ", "Access Denied", std::nullopt},
      {"no install.dat", [](const QString&) {}, "file not found install.dat", "Kelmora Speech Installer", 2},
      {"install.dat is a link",
       [](const QString& f) {
         // The link's target names the right user, so the refusal has to come from the link itself
         // and not from what it leads to.
         writeAll(f + "/elsewhere.txt", core::Utilities::UserName().toLocal8Bit() + "\r\n");
         ::symlink(QFile::encodeName(f + "/elsewhere.txt").constData(), QFile::encodeName(f + "/install.dat").constData());
       },
       "File Access Error", "Kelmora Speech Installer", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(folder_.file("install.dat"));
    c.arrange(folder_.path());
    const QByteArray before = readAll(folder_.file("install.dat"));
    dialogs_->asked.clear();
    EXPECT_EQ(confirm(), c.ended);
    ASSERT_EQ(dialogs_->asked.size(), 1u);
    EXPECT_TRUE(dialogs_->asked[0].text.startsWith(c.says)) << dialogs_->asked[0].text.toStdString();
    EXPECT_EQ(dialogs_->asked[0].title, c.title);
    expectRegistrations(false);
    EXPECT_EQ(readAll(folder_.file("install.dat")), before);
  }
  // Refusing the link must not cost the user the file behind it.
  EXPECT_TRUE(QFile::exists(folder_.file("elsewhere.txt")));
}

TEST_F(Uninstall, OnlyAKelmoriProgramFolderIsTouched) {
  // The function returns the reason for refusing a folder, and an empty text when the folder is
  // accepted. The root and the home folder are refused whatever the marker says.
  EXPECT_FALSE(setup::programFolderRefusal("/").isEmpty());
  EXPECT_FALSE(setup::programFolderRefusal(QDir::homePath()).isEmpty());
  EXPECT_TRUE(setup::programFolderRefusal(folder_.path()).isEmpty());
  // A folder without kelmori.ini, though install.dat names this user.
  QTemporaryDir other;
  writeAll(other.path() + "/install.dat", me());
  // Points the uninstaller at the other folder for the rest of this test. The marker there would
  // allow the removal, so only the absent kelmori.ini can stop it.
  EnvGuard home("KELMORI_HOME", other.path());
  EXPECT_EQ(confirm(), 1);
  ASSERT_EQ(dialogs_->messages().size(), 1u);
  EXPECT_TRUE(dialogs_->messages()[0].contains("holds no kelmori.ini")) << dialogs_->messages()[0].toStdString();
  EXPECT_EQ(readAll(other.path() + "/install.dat"), me());
  // The refusal has to come before the first registration is removed, not after part of the work.
  expectRegistrations(false);
}

TEST_F(Uninstall, NoChangesNothing) {
  writeAll(folder_.file("install.dat"), me());
  {
    // Builds its own window because confirm() presses the other button.
    setup::UninstallWindow form;
    form.show();
    form.keepButton->click();
  }
  EXPECT_TRUE(dialogs_->asked.empty());
  expectRegistrations(false);
  EXPECT_EQ(readAll(folder_.file("install.dat")), me());
}

}  // namespace
