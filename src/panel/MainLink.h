#pragma once
// What the Control Panel does to the main window: its character, its two
// timers, its listening icons, its command registration and a few of its
// procedures. The real link acts on the loaded MainWindow (and does nothing while
// no main window is loaded); tests install RecordingMainLink with a
// platform::ScopedService<panel::MainLink>.
#include <QString>
#include <QStringList>
#include <memory>

#include "agent/Host.h"

class QWidget;

namespace panel {

class MainLink {
 public:
  virtual ~MainLink() = default;

  // The character "character" of the main window's host; null when none.
  virtual agent::CharacterPtr character() = 0;
  // MainWindow::keepAliveTimer: the continuous-listening keep-alive.
  virtual void setListenTimer(bool on) = 0;
  virtual void setListenInterval(int milliseconds) = 0;
  // MainWindow::idleChatterTimer: idle chatter.
  virtual void setChatterTimer(bool on) = 0;
  // MainWindow::listeningOffIcon / listeningOnIcon.
  virtual void showListeningIcons(bool on) = 0;
  // MainWindow.AddCommands: every voice command registered again from the store.
  virtual void AddCommands() = 0;
  virtual void helpme() = 0;
  virtual void agentselect() = 0;
  virtual void Refresh() = 0;
  // MainWindow.StartDirectSR.
  virtual bool StartDirectSR() = 0;
  // The name of the key held down to make the character listen
  // (MainWindow::characterHost's hot key); empty without a main window.
  virtual QString hotKey() { return {}; }

  static std::shared_ptr<MainLink> createReal();
};

MainLink& mainLink();

// The real link reaches the main window (MainWindow) through the link that
// installMainWindowLink() puts in place; start-up calls it once, before the first
// window loads. Without it the panel acts on no main window at all.
void installMainWindowLink();
// Other ways to provide the real link (the factory createReal() uses).
void setRealMainLinkFactory(std::shared_ptr<MainLink> (*factory)());

// A main window for tests: a character on a FakeHost (or any host), plain
// flags for the timers and icons, and a registration that runs the real
// registration course against the character.
class RecordingMainLink : public MainLink {
 public:
  explicit RecordingMainLink(std::shared_ptr<agent::Host> host);

  agent::CharacterPtr character() override;
  void setListenTimer(bool on) override { listenTimer = on; }
  void setListenInterval(int ms) override { listenInterval = ms; }
  void setChatterTimer(bool on) override { chatterTimer = on; }
  void showListeningIcons(bool on) override { listeningIconOn = on; }
  void AddCommands() override;
  void helpme() override { calls << QStringLiteral("helpme"); }
  void agentselect() override { calls << QStringLiteral("agentselect"); }
  void Refresh() override { calls << QStringLiteral("Refresh"); }
  bool StartDirectSR() override {
    calls << QStringLiteral("StartDirectSR");
    return true;
  }
  QString hotKey() override { return host ? host->hotKey() : QString(); }

  std::shared_ptr<agent::Host> host;
  bool listenTimer = false;
  int listenInterval = 7000;
  bool chatterTimer = false;
  bool listeningIconOn = false;
  int registrations = 0;
  // Set: AddCommands throws this error number before touching the character.
  int failRegistration = 0;
  // 0 or more: AddCommands throws after adding this many commands.
  int failAfterAdds = -1;
  // True: the plan is built on a worker thread while events run, as the
  // main window's registration does; false: here and now, no event runs.
  bool buildAside = false;
  QStringList calls;
};

}  // namespace panel
