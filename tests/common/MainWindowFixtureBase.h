#pragma once
// The main window on a FakeHost, the part its tests and the dispatcher's
// tests share: private XDG folders and registry, a program folder with the
// shipped settings, scripted dialogs, a recording launcher, an in-memory mail
// secret, the real Control Panel and splash window in the form registry, and
// an ended-process hook instead of the end of the test program.
//
// Only for test programs linked with the character and panel libraries.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "TestHelpers.h"
#include "agent/FakeHost.h"
#include "character/MainWindow.h"
#include "core/AppState.h"
#include "core/SplashWindow.h"
#include "core/FormRegistry.h"
#include "panel/MailSecret.h"
#include "panel/ControlPanel.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/Launcher.h"
#include "platform/Registry.h"
#include "platform/Service.h"

namespace testing_support {

class MainWindowFixtureBase : public ::testing::Test {
 protected:
  MainWindowFixtureBase() {
    configEnv = std::make_unique<EnvGuard>("XDG_CONFIG_HOME", (xdg.path() + QStringLiteral("/config")).toLocal8Bit());
    dataEnv = std::make_unique<EnvGuard>("XDG_DATA_HOME", (xdg.path() + QStringLiteral("/data")).toLocal8Bit());
    registryGuard = std::make_unique<platform::ScopedService<platform::Registry>>(platform::Registry::createReal());
    core::resetFormRegistryForTests();
    core::appState() = core::AppState{};
    core::appState().SettingsPath = ini();
    core::appState().SettingsPath2 = ini();
    platform::IniFile::clearCache();
    core::setEndProcessHook([this] { ended = true; });
    core::provideForm(QStringLiteral("Form2"), [] { return new core::SplashWindow; });
    character::MainWindow::setHostFactory([this] { return host; });
    character::MainWindow::services() = {};
  }
  ~MainWindowFixtureBase() override {
    core::resetFormRegistryForTests();
    core::setEndProcessHook(nullptr);
    character::MainWindow::services() = {};
    character::MainWindow::setHostFactory(nullptr);
    core::appState() = core::AppState{};
  }
  // Puts the character's and the Control Panel's windows in the form
  // registry; fixtures call it once their own services are set.
  static void provideWindows() {
    character::provideCharacterForms();
    core::fillFormRegistry();
  }

  QString ini() const { return folder.file(QStringLiteral("kelmori.ini")); }
  void setKey(const QString& k, const QString& value, const QString& section = QStringLiteral("Setup")) {
    platform::IniFile(ini()).write(section, k, value);
  }
  character::MainWindow* window() const { return character::mainWindow(); }
  panel::ControlPanel& panel() { return panel::panelForm(); }
  agent::CharacterPtr character() const { return host->character(QStringLiteral("character")); }
  QString errorLog() const { return QString::fromUtf8(readAll(folder.file(QStringLiteral("Errors.txt")))); }

  QTemporaryDir xdg;
  std::unique_ptr<EnvGuard> configEnv;
  std::unique_ptr<EnvGuard> dataEnv;
  ProgramFolder folder;
  std::shared_ptr<agent::FakeHost> host = std::make_shared<agent::FakeHost>();
  std::shared_ptr<platform::ScriptedDialogs> dialogs = std::make_shared<platform::ScriptedDialogs>();
  std::shared_ptr<platform::RecordingLauncher> launcher = std::make_shared<platform::RecordingLauncher>();
  std::shared_ptr<panel::MemoryMailSecret> secret = std::make_shared<panel::MemoryMailSecret>(false);
  platform::ScopedService<platform::Dialogs> dialogsGuard{dialogs};
  platform::ScopedService<platform::Launcher> launcherGuard{launcher};
  platform::ScopedService<panel::MailSecret> secretGuard{secret};
  std::unique_ptr<platform::ScopedService<platform::Registry>> registryGuard;
  bool ended = false;
};

}  // namespace testing_support
