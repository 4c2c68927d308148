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

#include "../common/MainWindowFixtureBase.h"
#include "agent/FakeHost.h"
#include "character/MainWindow.h"
#include "commands/CommandStore.h"
#include "commands/Dispatcher.h"
#include "core/AppState.h"
#include "core/SplashWindow.h"
#include "core/FormRegistry.h"
#include "core/ErrorTrail.h"
#include "panel/MailSecret.h"
#include "panel/ControlPanel.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/KeyInjector.h"
#include "platform/Launcher.h"
#include "platform/MouseDevice.h"
#include "platform/Registry.h"
#include "platform/Service.h"

namespace dispatchtest {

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

class DispatchFixture : public testing_support::MainWindowFixtureBase {
 protected:
  DispatchFixture() {
    core::resetErrState();
    commands::engineServices() = {};
    provideWindows();
    commands::installDispatcher();
  }
  ~DispatchFixture() override {
    // The windows go while the keyboard and mouse doubles are still in place.
    core::resetFormRegistryForTests();
    commands::engineServices() = {};
  }

  int add(commands::Section s, const QStringList& values) { return commands::CommandStore(ini()).append(s, values); }

  // Loads the main window (its load runs), registers the stored commands
  // and clears what the load did from the records.
  character::MainWindow* start() {
    core::formObject(QStringLiteral("Form1"));
    character::MainWindow* w = character::mainWindow();
    EXPECT_NE(w, nullptr);
    if (!w) return nullptr;
    w->mailTimer->stop();
    w->keepAliveTimer->stop();
    w->idleChatterTimer->stop();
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

  // Raises the Command event as the character does (forced: also for names
  // not in the command set).
  void command(const QString& name) { host->raiseCommand(QStringLiteral("character"), name, {}, 100, true); }
  QStringList log() const { return requests(host->log()); }
  // The texts queued for speech since the last settle(), tags included.
  QStringList spoken() const { return host->spoken(QStringLiteral("character")).mid(spokenBefore); }
  std::vector<QString> messages() const { return dialogs->messages(); }
  QStringList launched() const {
    QStringList out;
    for (const auto& c : launcher->calls) out << (c.kind + u' ' + QStringList{c.program}.join(u' ') +
                                                 (c.arguments.isEmpty() ? QString() : u' ' + c.arguments.join(u' ')));
    return out;
  }

  std::shared_ptr<platform::RecordingKeyInjector> keys = std::make_shared<platform::RecordingKeyInjector>();
  std::shared_ptr<platform::RecordingMouseDevice> mouse = std::make_shared<platform::RecordingMouseDevice>();
  platform::ScopedService<platform::KeyInjector> keysGuard{keys};
  platform::ScopedService<platform::MouseDevice> mouseGuard{mouse};
  qsizetype spokenBefore = 0;
};

}  // namespace dispatchtest
