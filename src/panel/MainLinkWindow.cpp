// The real link to the main window. Kept in a unit of its own: only the
// program (which links the main window) pulls it in, through
// installMainWindowLink().
#include <QLabel>
#include <QTimer>

#include "character/MainWindow.h"
#include "panel/MainLink.h"

namespace panel {

namespace {

// Every method asks character::mainWindow() again and keeps no pointer, so a call made while there
// is no window does nothing or returns an empty result.
class MainWindowLink final : public MainLink {
 public:
  agent::CharacterPtr character() override {
    auto* f = character::mainWindow();
    return f ? f->AgentCharacter : nullptr;
  }
  void setListenTimer(bool on) override {
    auto* f = character::mainWindow();
    // Window and timer are tested separately, since either pointer may be null.
    if (!f || !f->keepAliveTimer) return;
    // Starting a timer that already runs begins its interval anew, so repeated calls with true put
    // off the next timeout.
    if (on) f->keepAliveTimer->start();
    else f->keepAliveTimer->stop();
  }
  void setListenInterval(int ms) override {
    auto* f = character::mainWindow();
    // Changes the interval only; a stopped timer stays stopped until setListenTimer(true).
    if (f && f->keepAliveTimer) f->keepAliveTimer->setInterval(ms);
  }
  void setChatterTimer(bool on) override {
    auto* f = character::mainWindow();
    if (!f || !f->idleChatterTimer) return;
    if (on) f->idleChatterTimer->start();
    else f->idleChatterTimer->stop();
  }
  void showListeningIcons(bool on) override {
    auto* f = character::mainWindow();
    if (!f) return;
    // The icons are set as opposites: with on true the off icon hides and the on icon shows.
    if (f->listeningOffIcon) f->listeningOffIcon->setVisible(!on);
    if (f->listeningOnIcon) f->listeningOnIcon->setVisible(on);
  }
  void AddCommands() override {
    if (auto* f = character::mainWindow()) f->AddCommands();
  }
  void helpme() override {
    if (auto* f = character::mainWindow()) f->helpme();
  }
  void agentselect() override {
    if (auto* f = character::mainWindow()) f->agentselect();
  }
  void Refresh() override {
    if (auto* f = character::mainWindow()) f->Refresh();
  }
  bool StartDirectSR() override {
    auto* f = character::mainWindow();
    // A caller cannot tell a missing window from a start that returned false.
    return f ? f->StartDirectSR() : false;
  }
  QString hotKey() override {
    auto* f = character::mainWindow();
    return f && f->characterHost ? f->characterHost->hotKey() : QString();
  }
};

}  // namespace

void installMainWindowLink() {
  setRealMainLinkFactory([]() -> std::shared_ptr<MainLink> { return std::make_shared<MainWindowLink>(); });
}

}  // namespace panel
