#pragma once
// The main window on a FakeHost with the command dispatcher installed: a
// program folder with the shipped settings, scripted dialogs, recording
// launcher, keyboard and mouse, a private registry and trash, the real
// Control Panel and splash window in the form registry, and an ended-process
// hook instead of the end of the test program.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <vector>

#include "../common/TestHelpers.h"
#include "agent/FakeHost.h"
#include "character/Form1.h"
#include "commands/CommandStore.h"
#include "commands/Dispatcher.h"
#include "core/AppState.h"
#include "core/Form2.h"
#include "core/FormRegistry.h"
#include "core/HuntERR31.h"
#include "panel/MailSecret.h"
#include "panel/frmOptions.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/KeyInjector.h"
#include "platform/Launcher.h"
#include "platform/MouseDevice.h"
#include "platform/Registry.h"
#include "platform/Service.h"

namespace dispatchtest {

using testing_support::EnvGuard;

// Lines of the host's log with one request ("Speak", "Listen", ...), the
// character fields cut off.
inline QStringList requests(const QStringList& log) {
  QStringList out;
  for (const QString& line : log) {
    const QStringList f = line.split(u'\t');
    if (f.size() >= 3) out << f.mid(2).join(u'\t');
  }
  return out;
}

class DispatchFixture : public ::testing::Test {
 protected:
  DispatchFixture() {
    configEnv = std::make_unique<EnvGuard>("XDG_CONFIG_HOME", (xdg.path() + QStringLiteral("/config")).toLocal8Bit());
    dataEnv = std::make_unique<EnvGuard>("XDG_DATA_HOME", (xdg.path() + QStringLiteral("/data")).toLocal8Bit());
    registryGuard = std::make_unique<platform::ScopedService<platform::Registry>>(platform::Registry::createReal());
    core::resetFormRegistryForTests();
    core::appState() = core::AppState{};
    core::appState().SettingsPath = ini();
    core::appState().SettingsPath2 = ini();
    core::resetErrState();
    platform::IniFile::clearCache();
    core::setEndProcessHook([this] { ended = true; });
    core::provideForm(QStringLiteral("Form2"), [] { return new core::Form2; });
    character::Form1::setHostFactory([this] { return host; });
    character::Form1::services() = {};
    commands::engineServices() = {};
    character::provideCharacterForms();
    core::fillFormRegistry();
    commands::installDispatcher();
  }
  ~DispatchFixture() override {
    core::resetFormRegistryForTests();
    core::setEndProcessHook(nullptr);
    character::Form1::services() = {};
    commands::engineServices() = {};
    character::Form1::setHostFactory(nullptr);
    core::appState() = core::AppState{};
  }

  QString ini() const { return folder.file(QStringLiteral("kelmori.ini")); }
  void setKey(const QString& k, const QString& value, const QString& section = QStringLiteral("Setup")) {
    platform::IniFile(ini()).write(section, k, value);
  }
  int add(commands::Section s, const QStringList& values) { return commands::CommandStore(ini()).append(s, values); }

  // Loads the main window (its load runs), registers the stored commands
  // and clears what the load did from the records.
  character::Form1* start() {
    core::formObject(QStringLiteral("Form1"));
    character::Form1* w = character::mainWindow();
    EXPECT_NE(w, nullptr);
    if (!w) return nullptr;
    w->Timer1->stop();
    w->Timer2->stop();
    w->Timer3->stop();
    w->AddCommands();
    host->runQueue();
    settle();
    return w;
  }
  // Forgets what has been recorded so far.
  void settle() {
    QCoreApplication::processEvents();
    host->runQueue();
    host->clearLog();
    spokenBefore = host->spoken(QStringLiteral("character")).size();
    launcher->calls.clear();
    keys->events.clear();
    mouse->events.clear();
    dialogs->asked.clear();
  }
  character::Form1* window() const { return character::mainWindow(); }
  panel::frmOptions& panel() { return panel::panelForm(); }
  agent::CharacterPtr character() const { return host->character(QStringLiteral("character")); }

  // Raises the Command event as the character does (forced: also for names
  // not in the command set).
  void command(const QString& name) { host->raiseCommand(QStringLiteral("character"), name, {}, 100, true); }
  QStringList log() const { return requests(host->log()); }
  // The texts queued for speech since the last settle(), tags included.
  QStringList spoken() const { return host->spoken(QStringLiteral("character")).mid(spokenBefore); }
  QString errorLog() const {
    return QString::fromUtf8(testing_support::readAll(folder.file(QStringLiteral("Errors.txt"))));
  }
  std::vector<QString> messages() const { return dialogs->messages(); }
  QStringList launched() const {
    QStringList out;
    for (const auto& c : launcher->calls) out << (c.kind + u' ' + QStringList{c.program}.join(u' ') +
                                                 (c.arguments.isEmpty() ? QString() : u' ' + c.arguments.join(u' ')));
    return out;
  }

  QTemporaryDir xdg;
  std::unique_ptr<EnvGuard> configEnv;
  std::unique_ptr<EnvGuard> dataEnv;
  testing_support::ProgramFolder folder;
  std::shared_ptr<agent::FakeHost> host = std::make_shared<agent::FakeHost>();
  std::shared_ptr<platform::ScriptedDialogs> dialogs = std::make_shared<platform::ScriptedDialogs>();
  std::shared_ptr<platform::RecordingLauncher> launcher = std::make_shared<platform::RecordingLauncher>();
  std::shared_ptr<platform::RecordingKeyInjector> keys = std::make_shared<platform::RecordingKeyInjector>();
  std::shared_ptr<platform::RecordingMouseDevice> mouse = std::make_shared<platform::RecordingMouseDevice>();
  std::shared_ptr<panel::MemoryMailSecret> secret = std::make_shared<panel::MemoryMailSecret>(false);
  platform::ScopedService<platform::Dialogs> dialogsGuard{dialogs};
  platform::ScopedService<platform::Launcher> launcherGuard{launcher};
  platform::ScopedService<platform::KeyInjector> keysGuard{keys};
  platform::ScopedService<platform::MouseDevice> mouseGuard{mouse};
  platform::ScopedService<panel::MailSecret> secretGuard{secret};
  std::unique_ptr<platform::ScopedService<platform::Registry>> registryGuard;
  bool ended = false;
  qsizetype spokenBefore = 0;
};

}  // namespace dispatchtest
