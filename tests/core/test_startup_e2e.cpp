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

#include "HeldPrompt.h"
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
  // The stand-in creates its note before it writes into it.
  ASSERT_TRUE(pumpUntil([&] { return !readAll(folder_.file(QStringLiteral("Zantor.ran"))).isEmpty(); }, 20000));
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
    programPathBox = new QLineEdit(this);
    programPathBox->setObjectName(QStringLiteral("Text3"));
  }
  QLineEdit* programPathBox;
};

// This process as the running instance: the real hand-over channel, the
// given dialogs, and stand-ins for the main window and the Control Panel.
class RunningHere {
 public:
  explicit RunningHere(std::shared_ptr<platform::Dialogs> dialogs) : dialogs_(std::move(dialogs)) {
    core::resetFormRegistryForTests();
    core::appState() = core::AppState{};
    core::provideForm(QStringLiteral("Form1"), [] { return new QWidget; });
    core::provideForm(QStringLiteral("frmOptions"), [] { return new PanelStandIn; });
  }
  ~RunningHere() { core::resetFormRegistryForTests(); }
  // Main as the first instance: true when it goes on in the event loop.
  bool start() { return !core::Main({}).has_value(); }
  static PanelStandIn* panel() { return dynamic_cast<PanelStandIn*>(core::loadedForm(QStringLiteral("frmOptions"))); }

 private:
  platform::ScopedService<platform::InstanceChannel> channel_{platform::InstanceChannel::createReal()};
  platform::ScopedService<platform::Dialogs> dialogs_;
};

TEST_F(KelmoriE2E, ALaterRealStartHandsItsPathWholeToTheRunningInstance) {
  auto dialogs = std::make_shared<platform::ScriptedDialogs>();
  RunningHere here(dialogs);
  ASSERT_TRUE(here.start());

  QProcess* later = start({kPath});
  ASSERT_TRUE(pumpUntil([&] { return later->state() == QProcess::NotRunning; }, 30000));
  EXPECT_EQ(later->exitCode(), 0);
  EXPECT_EQ(core::appState().FileToAdd, kPath);
  auto* panel = dynamic_cast<PanelStandIn*>(core::loadedForm(QStringLiteral("frmOptions")));
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->programPathBox->text(), kPath);
  EXPECT_TRUE(dialogs->asked.empty());

  // After this instance's way out a real start is first again.
  core::EndApp();
  QProcess* next = start();
  EXPECT_TRUE(waitListening(next));
  core::resetFormRegistryForTests();
}

TEST_F(KelmoriE2E, HandOversWhileThePasswordPromptIsOpenWaitForItsAnswer) {
  platform::IniFile ini(folder_.file(QStringLiteral("kelmori.ini")));
  ini.write(QStringLiteral("Setup"), QStringLiteral("sysklpassenabled"), QStringLiteral("1"));
  ini.write(QStringLiteral("Setup"), QStringLiteral("sysklpass"), QStringLiteral("Open Sesame"));
  // This process is the running instance; real later starts hand over.
  auto prompt = std::make_shared<testing_support::HeldPrompt>();
  RunningHere here(prompt);
  ASSERT_TRUE(here.start());
  auto panel = &RunningHere::panel;
  // A later start with this path; it must end by itself, prompt or not.
  auto handOverFrom = [&](const QString& path) {
    QProcess* p = start({path});
    return pumpUntil([&] { return p->state() == QProcess::NotRunning; }, 60000) &&
           p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0;
  };

  struct Round {
    const char* name;
    std::optional<QString> answer;
  };
  const Round rounds[] = {{"cancelled", std::nullopt}, {"answered", QStringLiteral("Open Sesame")}};
  for (const Round& r : rounds) {
    SCOPED_TRACE(r.name);
    const int askedBefore = prompt->asked;
    QString last;
    prompt->whileOpen = [&]() -> std::optional<QString> {
      for (int i = 0; i < 4; ++i) {
        last = QStringLiteral("/home/u/%1/later %2.txt").arg(QString::fromLatin1(r.name)).arg(i);
        EXPECT_TRUE(handOverFrom(last)) << "a later start waited for the prompt";
      }
      // Every one taken in, and still this one prompt.
      EXPECT_EQ(prompt->open, 1);
      EXPECT_EQ(prompt->asked, askedBefore + 1);
      EXPECT_EQ(core::appState().FileToAdd, last);
      return r.answer;
    };
    EXPECT_TRUE(handOverFrom(QStringLiteral("/home/u/%1/first.txt").arg(QString::fromLatin1(r.name))));
    ASSERT_TRUE(pumpUntil([&] { return prompt->asked > askedBefore && prompt->open == 0; }, 180000));
    prompt->whileOpen = nullptr;
    if (r.answer) {
      ASSERT_TRUE(pumpUntil([&] { return panel() && panel()->isVisible() && panel()->programPathBox->text() == last; }, 30000));
    } else {
      // The hand-overs that waited go with the answer: no further prompt.
      pumpUntil([] { return false; }, 1500);
      EXPECT_FALSE(panel() && panel()->isVisible());
      EXPECT_TRUE(core::appState().FileToAddPending);
    }
    EXPECT_EQ(prompt->asked, askedBefore + 1);
    EXPECT_EQ(prompt->mostOpen, 1);
    EXPECT_EQ(core::appState().FileToAdd, last);
  }

  // With the panel open no prompt; minimised, it is brought back.
  panel()->showMinimized();
  ASSERT_TRUE(panel()->isMinimized());
  const QString path = QStringLiteral("/home/u/minimised.txt");
  EXPECT_TRUE(handOverFrom(path));
  ASSERT_TRUE(pumpUntil([&] { return panel()->programPathBox->text() == path; }, 30000));
  EXPECT_FALSE(panel()->isMinimized());
  EXPECT_TRUE(panel()->isVisible());
  EXPECT_EQ(prompt->asked, 2);
  core::EndApp();
}

TEST_F(KelmoriE2E, MissingInstallMarkerRunsThePostInstallerThenGoesOn) {
  QFile::remove(folder_.file(QStringLiteral("install.dat")));
  // The start's next step after the post-installer puts a waiting updater
  // in place.
  writeAll(folder_.file(QStringLiteral("update.new")), "#!/bin/sh\nexit 0\n");
  QProcess* p = start();
  // One start: the post-installer, then the rest of the start.
  ASSERT_TRUE(pumpUntil([&] { return QFile::exists(folder_.file(QStringLiteral("klinstall.ran"))); }, 30000));
  EXPECT_EQ(readAll(folder_.file(QStringLiteral("klinstall.ran"))), QByteArray());
  ASSERT_TRUE(pumpUntil([&] { return !QFile::exists(folder_.file(QStringLiteral("update.new"))); }, 30000))
      << "the start did not go on after the post-installer";
  EXPECT_TRUE(waitListening(p)) << "the first start ended instead of going on";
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
