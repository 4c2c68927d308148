// The real klinstall and kelmori: a first start without "install.dat" runs
// the post-installer, which checks the components in order and records the
// installing user, and then goes on; an installed product is left alone,
// and "/reinstall" installs again.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "TestHelpers.h"
#include "core/Utilities.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/Launcher.h"
#include "platform/Registry.h"
#include "platform/RegistryDesktop.h"
#include "platform/Service.h"
#include "setup/UninstallWindow.h"
#include "support/Klinstall.h"

namespace {

using namespace klinstall_test;
using testing_support::pumpUntil;
using testing_support::readAll;

// KELMORI_PROGRAM_DIR has to be defined as a string literal by the build, since it is joined with
// the literal after it at compile time.
const QString kKelmori = QStringLiteral(KELMORI_PROGRAM_DIR "/kelmori");
const QString kKlinstall = QStringLiteral(KELMORI_PROGRAM_DIR "/klinstall");
const QString kZantor = QStringLiteral(KELMORI_PROGRAM_DIR "/Zantor");

// Starts the built programs as child processes whose environment is made from the three temporary
// folders. The tests then judge them from outside, by exit codes, the marker, the logs and the
// files they leave. procs_ is declared last, so the processes are destroyed before the folders
// they work in.
class KlinstallE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so a program that was not built
    // is reported once, here.
    ASSERT_TRUE(QFileInfo(kKlinstall).isExecutable());
    ::chmod(QFile::encodeName(runtime_.path()).constData(), 0700);
    QFile::remove(folder_.file("install.dat"));
    QDir(folder_.file("install")).removeRecursively();
    // Every component is given a stub that passes, so that no check fails and no message box about
    // a missing component holds up a program nobody is watching.
    for (const QString& n : kInstallerNames) writeStubInstaller(folder_.path(), n);
    platform::IniFile(folder_.file("kelmori.ini")).write("Setup", "RunSetup", "1");
  }
  void TearDown() override {
    // Some tests end with kelmori still running and rely on this. The wait after the kill makes
    // sure the process is gone before its folders are deleted.
    for (auto& p : procs_)
      if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(5000);
      }
  }

  QProcess* start(const QString& program, const QStringList& args = {}) {
    // procs_ keeps the ownership and the caller gets a plain pointer. That pointer stays valid
    // when later starts make the vector grow, because only the unique_ptr moves and not the
    // QProcess.
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(programEnvironment(folder_.path(), xdg_.path(), runtime_.path()));
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->setStandardOutputFile(QProcess::nullDevice());
    p->start(program, args);
    EXPECT_TRUE(p->waitForStarted(10000));
    procs_.push_back(std::move(p));
    return procs_.back().get();
  }
  // Runs klinstall to its end.
  void runKlinstall(const QStringList& args = {}) {
    QProcess* p = start(kKlinstall, args);
    // A fatal failure leaves only this helper; the test that called it carries on with its next
    // line.
    ASSERT_TRUE(p->waitForFinished(60000)) << "klinstall did not end";
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 0);
  }
  QByteArray marker() const { return readAll(folder_.file("install.dat")); }
  QByteArray me() const { return core::Utilities::UserName().toLocal8Bit() + "\r\n"; }
  // The tests take the appearance of this socket as the sign that kelmori has got past its start.
  QString socketPath() const { return runtime_.path() + "/kelmori/kelmori_APPLICATION_MUTEX.sock"; }

  testing_support::ProgramFolder folder_;
  QTemporaryDir xdg_;
  QTemporaryDir runtime_;
  std::vector<std::unique_ptr<QProcess>> procs_;
};

TEST_F(KlinstallE2E, FirstStartInstallsAndTheNextStartGoesOn) {
  // kelmori finds no "install.dat": the post-installer checks the
  // components and records the user, then the same start goes on.
  // (The start's step after the post-installer puts a waiting updater in
  // place.)
  testing_support::writeAll(folder_.file("update.new"), "#!/bin/sh\nexit 0\n");
  QProcess* first = start(kKelmori);
  // Waits for either outcome, so a program that dies early is noticed at once and not after the
  // full minute. The next line tells the two apart.
  ASSERT_TRUE(pumpUntil([&] { return !QFile::exists(folder_.file("update.new")) || first->state() == QProcess::NotRunning; }, 60000));
  EXPECT_EQ(first->state(), QProcess::Running) << "the first start ended instead of going on";
  EXPECT_EQ(installerRuns(folder_.path()), expectedRuns());
  EXPECT_EQ(marker(), me());
  EXPECT_TRUE(QString::fromUtf8(readAll(folder_.file("launch.log"))).contains("klinstall"));
  first->kill();
  first->waitForFinished(10000);
  // A killed process cannot tidy up after itself. A socket file left from the first start would
  // satisfy the next wait immediately and prove nothing about the second start.
  QFile::remove(socketPath());

  // The next start goes on to the main window without the post-installer.
  QProcess* next = start(kKelmori);
  ASSERT_TRUE(pumpUntil([&] { return QFile::exists(socketPath()) || next->state() == QProcess::NotRunning; }, 60000));
  EXPECT_EQ(next->state(), QProcess::Running) << "the second start ended instead of going on";
  // The record covers both starts, so a second round of checks would push it beyond the nine of
  // the first.
  EXPECT_EQ(installerRuns(folder_.path()).size(), 9) << "nothing was checked twice";
}

TEST_F(KlinstallE2E, InstalledProductIsLeftAloneAndReinstallRunsAgain) {
  // Names somebody other than the current user, so that the change to me() at the end shows that
  // the marker was really written anew.
  testing_support::writeAll(folder_.file("install.dat"), "someone\r\n");
  // The argument must match exactly: a capital letter or a leading space makes it no switch, and
  // the installed product is left as it is, just as with no argument. The empty string stands for
  // an empty argument list.
  const QString others[] = {"", "/Homepage", " /reinstall"};
  for (const QString& arg : others) {
    runKlinstall(arg.isEmpty() ? QStringList{} : QStringList{arg});
    EXPECT_TRUE(installerRuns(folder_.path()).isEmpty()) << arg.toStdString();
    EXPECT_EQ(marker(), QByteArray("someone\r\n")) << arg.toStdString();
  }

  runKlinstall({"/reinstall"});
  EXPECT_EQ(installerRuns(folder_.path()), expectedRuns());
  EXPECT_EQ(marker(), me());
}

TEST_F(KlinstallE2E, HomePageOpensTheAddressFromTheSettingAndTouchesNothing) {
  platform::IniFile(folder_.file("config.ini")).write("Main", "HomePage", "https://kelmora.test/home");
  runKlinstall({"/homepage"});
  EXPECT_TRUE(QString::fromUtf8(readAll(folder_.file("launch.log"))).contains("open\thttps://kelmora.test/home"))
      << readAll(folder_.file("launch.log")).constData();
  EXPECT_TRUE(installerRuns(folder_.path()).isEmpty());
  // The marker is missing from the start, yet the home page switch neither runs the checks nor
  // records an installation.
  EXPECT_FALSE(QFile::exists(folder_.file("install.dat")));
}

TEST_F(KlinstallE2E, UninstallAfterZantorSetupAndAKelmoriStartRemovesTheRegistrationsOnly) {
  // Does two jobs: kelmori finds itself installed and starts without the post-installer, and the
  // uninstaller later finds the current user's name.
  testing_support::writeAll(folder_.file("install.dat"), me());
  testing_support::writeAll(folder_.file("scripts/wave.mrf"), "mouse");
  testing_support::writeAll(folder_.file("scripts/play.ztk"), "Peedy\r\nSpeak\r\nHi\r\n");
  const QString data = xdg_.path() + "/data";
  const QString config = xdg_.path() + "/config";
  // The cartoon program registers its script type.
  QProcess* zantor = start(kZantor, {"/setup"});
  ASSERT_TRUE(zantor->waitForFinished(60000));
  ASSERT_EQ(zantor->exitCode(), 0);
  const QStringList registered = {data + "/mime/packages/kelmori-zantora.xml", data + "/applications/kelmori-zantor.desktop"};
  for (const QString& f : registered) ASSERT_TRUE(QFile::exists(f)) << f.toStdString();
  ASSERT_TRUE(readAll(config + "/mimeapps.list").contains("kelmori-zantor.desktop"));
  // kelmori's start registers the file manager's action.
  QProcess* kelmori = start(kKelmori);
  const QString action = data + "/applications/kelmori-contextmenu.desktop";
  const QString thunar = config + "/Thunar/uca.xml";
  const QByteArray item = platform::kAddToMenuItem.toUtf8();
  // The menu entry and Thunar's item are two separate files, so the wait asks for both and not
  // just for the first to appear.
  ASSERT_TRUE(pumpUntil([&] {
    return (QFile::exists(action) && readAll(thunar).contains(item)) || kelmori->state() == QProcess::NotRunning;
  }, 60000));
  ASSERT_TRUE(QFile::exists(action));
  ASSERT_TRUE(readAll(thunar).contains(item)) << readAll(thunar).constData();
  // Stopped before the uninstall, so that no running kelmori is left to register anything again.
  kelmori->kill();
  kelmori->waitForFinished(10000);
  const QString registry = config + "/kelmori/registry.ini";
  ASSERT_TRUE(readAll(registry).contains("GenericContextMenu")) << readAll(registry).constData();
  ASSERT_TRUE(readAll(registry).contains("ztkfile"));

  // "Yes - Uninstall" as this user, with the same folders.
  testing_support::EnvGuard configEnv("XDG_CONFIG_HOME", config);
  testing_support::EnvGuard dataEnv("XDG_DATA_HOME", data);
  auto dialogs = std::make_shared<platform::ScriptedDialogs>();
  platform::ScopedService<platform::Dialogs> d(dialogs);
  platform::ScopedService<platform::Launcher> l(platform::Launcher::createReal());
  platform::ScopedService<platform::Registry> r(platform::Registry::createReal());
  {
    setup::UninstallWindow form;
    // A complete uninstall does not ask the program to end, so any call here is a failure,
    // whatever the code.
    form.endNow = [](int code) { ADD_FAILURE() << "ended with " << code; };
    form.uninstallButton->click();
  }
  for (const QString& f : registered) EXPECT_FALSE(QFile::exists(f)) << f.toStdString();
  EXPECT_FALSE(QFile::exists(action));
  const platform::FileManagerActionPaths actions = platform::fileManagerActionPaths();
  for (const QString& f : {actions.desktopEntry, actions.nautilusScript, actions.dolphinKf5, actions.dolphinKf6, actions.nemoAction})
    EXPECT_FALSE(QFile::exists(f)) << f.toStdString();
  EXPECT_FALSE(readAll(thunar).contains(item)) << "Thunar's custom action stays: " << readAll(thunar).constData();
  EXPECT_FALSE(QFile::exists(folder_.file("install.dat")));
  platform::IniFile::clearCache();
  const QByteArray left = readAll(registry);
  // Searches the raw text of the file, so an empty section heading left behind is found as well as
  // a value.
  for (const char* key : {"GenericContextMenu", "ztk", "Tarnkel", "Zantora", "Components"})
    EXPECT_FALSE(left.contains(key)) << key << " still in " << left.constData();
  EXPECT_FALSE(readAll(config + "/mimeapps.list").contains("kelmori-zantor.desktop")) << readAll(config + "/mimeapps.list").constData();
  // The user's own files stay.
  EXPECT_EQ(readAll(folder_.file("scripts/wave.mrf")), QByteArray("mouse"));
  EXPECT_TRUE(QFile::exists(folder_.file("scripts/play.ztk")));
  EXPECT_TRUE(QFile::exists(folder_.file("kelmori.ini")));
}

}  // namespace
