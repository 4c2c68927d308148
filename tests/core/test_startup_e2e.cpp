// The real kelmori started more than once, each with its own program folder
// and runtime folder.
#include <gtest/gtest.h>
#include <optional>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "TestHelpers.h"
#include "core/AppState.h"
#include "core/FormRegistry.h"
#include "core/Main.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/InstanceChannel.h"
#include "platform/Service.h"

namespace {

using testing_support::pumpUntil;
using testing_support::readAll;
using testing_support::writeAll;

const QString kProgram = QStringLiteral(KELMORI_PROGRAM_DIR "/kelmori");
const QString kPath = QStringLiteral("/tmp/My Documents/notes\tfor  you.txt");


void writeScript(const QString& path, const QByteArray& body) {
  writeAll(path, "#!/bin/sh\n" + body);
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

class KelmoriE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QFileInfo(kProgram).isExecutable()) << kProgram.toStdString();
    ::chmod(QFile::encodeName(runtime_.path()).constData(), 0700);
    platform::IniFile(folder_.file(QStringLiteral("kelmori.ini")))
        .write(QStringLiteral("Setup"), QStringLiteral("RunSetup"), QStringLiteral("1"));
    // Stand-ins for the other programs: each notes its arguments.
    for (const char* p : {"Zantor", "klinstall"})
      writeScript(folder_.file(QString::fromLatin1(p)),
                  QByteArray("printf '%s' \"$*\" > \"$(dirname \"$0\")/") + p + ".ran\"\n");
    runtimeEnv_.emplace("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
  }
  void TearDown() override {
    for (auto& p : procs_) {
      if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(5000);
      }
    }
    runtimeEnv_.reset();
  }

  QProcess* start(const QStringList& args = {}) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KELMORI_HOME"), folder_.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config_.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), config_.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("KELMORI_LAUNCH_LOG"), folder_.file(QStringLiteral("launch.log")));
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->setStandardOutputFile(QProcess::nullDevice());
    p->start(kProgram, args);
    EXPECT_TRUE(p->waitForStarted(10000));
    procs_.push_back(std::move(p));
    return procs_.back().get();
  }

  QString socketPath() const { return runtime_.path() + QStringLiteral("/kelmori/kelmori_APPLICATION_MUTEX.sock"); }

  // The first instance is ready once its hand-over socket is there.
  bool waitListening(QProcess* p, int ms = 30000) {
    return pumpUntil([&] { return QFile::exists(socketPath()) || p->state() == QProcess::NotRunning; }, ms) &&
           p->state() == QProcess::Running;
  }

  // A later start must end by itself, quickly, and without a message box
  // (which would keep it open).
  void expectEndsAtOnce(QProcess* p, int exitCode = 0) {
    ASSERT_TRUE(p->waitForFinished(30000)) << "the later start did not end";
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), exitCode);
  }

  testing_support::ProgramFolder folder_;
  QTemporaryDir runtime_;
  QTemporaryDir config_;
  std::optional<testing_support::EnvGuard> runtimeEnv_;
  std::vector<std::unique_ptr<QProcess>> procs_;
};

TEST_F(KelmoriE2E, OneInstanceAtATimeAndTheNextStartAfterItIsFirst) {
  platform::IniFile(folder_.file(QStringLiteral("kelmori.ini")))
      .write(QStringLiteral("Setup"), QStringLiteral("RunSetup"), QStringLiteral("0"));
  QProcess* first = start();
  ASSERT_TRUE(waitListening(first));
  // The first run's set-up pass ran the cartoon program's set-up.
  ASSERT_TRUE(pumpUntil([&] { return QFile::exists(folder_.file(QStringLiteral("Zantor.ran"))); }, 20000));
  EXPECT_EQ(readAll(folder_.file(QStringLiteral("Zantor.ran"))), QByteArray("/setup"));
  platform::IniFile::clearCache();
  EXPECT_EQ(platform::IniFile(folder_.file(QStringLiteral("kelmori.ini"))).read(QStringLiteral("Setup"), QStringLiteral("RunSetup")),
            QStringLiteral("1"));

  expectEndsAtOnce(start({kPath}));
  expectEndsAtOnce(start());
  EXPECT_EQ(first->state(), QProcess::Running);

  // The first instance goes away however it ends; the next start is first.
  first->kill();
  first->waitForFinished(10000);
  QProcess* next = start();
  ASSERT_TRUE(pumpUntil([&] { return next->state() == QProcess::NotRunning; }, 2000) == false)
      << "the next start ended instead of becoming the first instance";
  ASSERT_TRUE(waitListening(next));
  expectEndsAtOnce(start({kPath}));
  EXPECT_EQ(next->state(), QProcess::Running);
}

// Stands in for the Control Panel in this process.
class PanelStandIn : public QWidget {
 public:
  PanelStandIn() {
    setObjectName(QStringLiteral("frmOptions"));
    for (const char* f : {"FramePrograms", "FrameAdvanced", "FrameSetup"}) {
      auto* w = new QWidget(this);
      w->setObjectName(QString::fromLatin1(f));
    }
    Text3 = new QLineEdit(this);
    Text3->setObjectName(QStringLiteral("Text3"));
  }
  QLineEdit* Text3;
};

TEST_F(KelmoriE2E, ALaterRealStartHandsItsPathWholeToTheRunningInstance) {
  // This process is the running instance.
  core::resetFormRegistryForTests();
  core::appState() = core::AppState{};
  platform::ScopedService<platform::InstanceChannel> channel(platform::InstanceChannel::createReal());
  auto dialogs = std::make_shared<platform::ScriptedDialogs>();
  platform::ScopedService<platform::Dialogs> g(dialogs);
  core::provideForm(QStringLiteral("Form1"), [] { return new QWidget; });
  core::provideForm(QStringLiteral("frmOptions"), [] { return new PanelStandIn; });
  ASSERT_FALSE(core::Main({}).has_value());

  QProcess* later = start({kPath});
  ASSERT_TRUE(pumpUntil([&] { return later->state() == QProcess::NotRunning; }, 30000));
  EXPECT_EQ(later->exitCode(), 0);
  EXPECT_EQ(core::appState().FileToAdd, kPath);
  auto* panel = dynamic_cast<PanelStandIn*>(core::loadedForm(QStringLiteral("frmOptions")));
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->Text3->text(), kPath);
  EXPECT_TRUE(dialogs->asked.empty());

  // After this instance's way out a real start is first again.
  core::EndApp();
  QProcess* next = start();
  EXPECT_TRUE(waitListening(next));
  core::resetFormRegistryForTests();
}

TEST_F(KelmoriE2E, MissingInstallMarkerRunsThePostInstallerAndEnds) {
  QFile::remove(folder_.file(QStringLiteral("install.dat")));
  writeAll(folder_.file(QStringLiteral("update.new")), "new");
  QProcess* p = start();
  expectEndsAtOnce(p);
  ASSERT_TRUE(pumpUntil([&] { return QFile::exists(folder_.file(QStringLiteral("klinstall.ran"))); }, 10000));
  EXPECT_EQ(readAll(folder_.file(QStringLiteral("klinstall.ran"))), QByteArray());
  EXPECT_TRUE(QFile::exists(folder_.file(QStringLiteral("update.new"))));
  EXPECT_FALSE(QFile::exists(folder_.file(QStringLiteral("Zantor.ran"))));
}

TEST_F(KelmoriE2E, NewUpdaterIsInstalledAtStart) {
  writeAll(folder_.file(QStringLiteral("update")), "old");
  writeAll(folder_.file(QStringLiteral("update.new")), "#!/bin/sh\nexit 0\n");
  QProcess* p = start();
  ASSERT_TRUE(waitListening(p));
  ASSERT_TRUE(pumpUntil([&] { return !QFile::exists(folder_.file(QStringLiteral("update.new"))); }, 20000));
  EXPECT_EQ(readAll(folder_.file(QStringLiteral("update"))), QByteArray("#!/bin/sh\nexit 0\n"));
  EXPECT_TRUE(QFileInfo(folder_.file(QStringLiteral("update"))).isExecutable());
}

}  // namespace
