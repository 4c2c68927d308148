#pragma once
// The main window on a FakeHost: a program folder with the shipped settings,
// scripted dialogs, a recording launcher, a private registry, the real
// Control Panel and splash window in the form registry, and an ended-process
// hook instead of the end of the test program.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "../../common/TestHelpers.h"
#include "agent/FakeHost.h"
#include "character/Form1.h"
#include "core/AppState.h"
#include "panel/MailSecret.h"
#include "panel/frmOptions.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/Launcher.h"
#include "platform/Registry.h"
#include "platform/Service.h"

namespace form1test {

class MainWindowFixture : public ::testing::Test {
 protected:
  MainWindowFixture();
  ~MainWindowFixture() override;

  QString ini() const { return folder.file(QStringLiteral("kelmori.ini")); }
  void setKey(const QString& key, const QString& value, const QString& section = QStringLiteral("Setup"));
  void removeKey(const QString& key, const QString& section = QStringLiteral("Setup"));
  QString key(const QString& key, const QString& section = QStringLiteral("Setup")) const;
  // Appends a program record to the store.
  void addProgram(const QString& name, const QString& voice);

  // Loads the main window through the form registry (its load runs) and
  // returns it.
  character::Form1* start();
  // Forgets every window (and the character), as a new start of the program.
  void restart();
  character::Form1* window() const { return character::mainWindow(); }
  panel::frmOptions& panel() { return panel::panelForm(); }
  agent::CharacterPtr character() const { return host->character(QStringLiteral("character")); }
  QStringList messages() const;
  QString errorLog() const;

  QTemporaryDir xdg;
  std::unique_ptr<testing_support::EnvGuard> configEnv;
  std::unique_ptr<testing_support::EnvGuard> dataEnv;
  testing_support::ProgramFolder folder;
  std::shared_ptr<agent::FakeHost> host = std::make_shared<agent::FakeHost>();
  std::shared_ptr<platform::ScriptedDialogs> dialogs = std::make_shared<platform::ScriptedDialogs>();
  std::shared_ptr<platform::RecordingLauncher> launcher = std::make_shared<platform::RecordingLauncher>();
  std::shared_ptr<panel::MemoryMailSecret> secret = std::make_shared<panel::MemoryMailSecret>(false);
  platform::ScopedService<platform::Dialogs> dialogsGuard{dialogs};
  platform::ScopedService<platform::Launcher> launcherGuard{launcher};
  platform::ScopedService<panel::MailSecret> secretGuard{secret};
  std::unique_ptr<platform::ScopedService<platform::Registry>> registryGuard;
  std::vector<int> progress;
  bool ended = false;
};

}  // namespace form1test
