// The real klinstall and kelmori: a first start without "install.dat" runs
// the post-installer, which runs the component installers in order and
// records the installing user, so the next start goes on; an installed
// product is left alone, and "/reinstall" installs again.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "TestHelpers.h"
#include "core/Module1.h"
#include "platform/IniFile.h"
#include "support/Klinstall.h"

namespace {

using namespace klinstall_test;
using testing_support::pumpUntil;
using testing_support::readAll;

const QString kKelmori = QStringLiteral(KELMORI_PROGRAM_DIR "/kelmori");
const QString kKlinstall = QStringLiteral(KELMORI_PROGRAM_DIR "/klinstall");

class KlinstallE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QFileInfo(kKlinstall).isExecutable());
    ::chmod(QFile::encodeName(runtime_.path()).constData(), 0700);
    QFile::remove(folder_.file("install.dat"));
    QDir(folder_.file("install")).removeRecursively();
    for (const QString& n : kInstallerNames) writeStubInstaller(folder_.path(), n);
    platform::IniFile(folder_.file("kelmori.ini")).write("Setup", "RunSetup", "1");
  }
  void TearDown() override {
    for (auto& p : procs_)
      if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(5000);
      }
  }

  QProcess* start(const QString& program, const QStringList& args = {}) {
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
    ASSERT_TRUE(p->waitForFinished(60000)) << "klinstall did not end";
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 0);
  }
  QByteArray marker() const { return readAll(folder_.file("install.dat")); }
  QByteArray me() const { return core::Module1::UserName().toLocal8Bit() + "\r\n"; }
  QString socketPath() const { return runtime_.path() + "/kelmori/kelmori_APPLICATION_MUTEX.sock"; }

  testing_support::ProgramFolder folder_;
  QTemporaryDir xdg_;
  QTemporaryDir runtime_;
  std::vector<std::unique_ptr<QProcess>> procs_;
};

TEST_F(KlinstallE2E, FirstStartInstallsAndTheNextStartGoesOn) {
  // kelmori finds no "install.dat": it starts the post-installer and ends.
  QProcess* first = start(kKelmori);
  ASSERT_TRUE(first->waitForFinished(60000));
  EXPECT_EQ(first->exitCode(), 0);
  ASSERT_TRUE(pumpUntil([&] { return !marker().isEmpty(); }, 60000)) << "the post-installer recorded nothing";
  EXPECT_EQ(installerRuns(folder_.path()), expectedRuns());
  EXPECT_EQ(marker(), me());
  EXPECT_TRUE(QString::fromUtf8(readAll(folder_.file("launch.log"))).contains("klinstall"));

  // The next start goes on to the main window.
  QProcess* next = start(kKelmori);
  ASSERT_TRUE(pumpUntil([&] { return QFile::exists(socketPath()) || next->state() == QProcess::NotRunning; }, 60000));
  EXPECT_EQ(next->state(), QProcess::Running) << "the second start ended instead of going on";
  EXPECT_EQ(installerRuns(folder_.path()).size(), 9) << "nothing was installed twice";
}

TEST_F(KlinstallE2E, InstalledProductIsLeftAloneAndReinstallRunsAgain) {
  testing_support::writeAll(folder_.file("install.dat"), "someone\r\n");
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
  EXPECT_FALSE(QFile::exists(folder_.file("install.dat")));
}

}  // namespace
