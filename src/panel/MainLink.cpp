/*
 * Gives the Control Panel its way to the main window, with a do-nothing link when no factory has
 * been set. mainLink() fetches the link from the service registry, and createReal() asks the
 * factory, which must therefore be set before the real link is made. The recording link runs the
 * real command registration: AddCommands() wraps its character in a registration target and hands
 * it to runRegistration() with the command store. That target can be told to fail part-way.
 */
#include "panel/MainLink.h"

#include "agent/AgentError.h"
#include "character/MainWindow.h"
#include "commands/CommandStore.h"
#include "commands/RegistrationRun.h"
#include "core/AppState.h"
#include "core/ErrorTrail.h"
#include "panel/PanelSettings.h"
#include "panel/ControlPanel.h"
#include "platform/Service.h"

namespace panel {

namespace {

// Null until setRealMainLinkFactory() is called; createReal() reads it at each call.
std::shared_ptr<MainLink> (*g_realFactory)() = nullptr;

// No main window: nothing to act on.
class NoMainWindow final : public MainLink {
 public:
  agent::CharacterPtr character() override { return nullptr; }
  void setListenTimer(bool) override {}
  void setListenInterval(int) override {}
  void setChatterTimer(bool) override {}
  void showListeningIcons(bool) override {}
  void AddCommands() override {}
  void helpme() override {}
  void agentselect() override {}
  void Refresh() override {}
  bool StartDirectSR() override { return false; }
};

// Registration into the test host's character.
class CharacterTarget final : public commands::RegistrationTarget {
 public:
  CharacterTarget(agent::CharacterPtr c, const QString& settings, int failAfter, bool aside)
      : c_(std::move(c)), settings_(settings), failAfter_(failAfter), aside_(aside) {}
  // Taken from the panel's check boxes as they stand when the run asks, not from saved settings.
  commands::RegistrationOptions options() override {
    commands::RegistrationOptions o;
    ControlPanel& p = panelForm();
    o.continuousListening = p.continuousListeningBox->Value() != 0;
    o.voicePasswordScreen = p.voiceLockBox->Value() == 1;
    return o;
  }
  bool buildsAside() const override { return aside_; }
  void installTables(std::shared_ptr<const commands::CommandTables>) override {}
  void removeAllCommands() override { c_->commands().removeAll(); }
  bool addCommand(const agent::AgentCommand& command) override {
    // With failAfter_ 2 the first two calls pass (added_ 0 and 1) and the third raises. Duplicates
    // count too, as the counter moves before the add; a negative limit never raises.
    if (failAfter_ >= 0 && added_++ >= failAfter_) core::raise(7, QStringLiteral("Out of memory"));
    try {
      c_->commands().add(command.name, command.caption, command.voice, command.enabled, command.visible);
      return true;
    } catch (const agent::AgentError& e) {
      // A duplicate is an answer for the registration run, not a failure; other agent errors go on
      // to the caller.
      if (e.number() == agent::err::DuplicateCommand) return false;
      throw;
    }
  }
  void setProgress(int) override {}
  void yieldEvents() override {}
  void clearMainWindowLoaded() override { core::appState().MainWindowLoaded = false; }
  // As the main window does: through the owning editor's delete procedure
  // when the editors are there, else straight in the store.
  void repairDuplicate(const commands::RepairDecision& decision) override {
    core::AppState& s = core::appState();
    // The record goes into the shared state before the delete procedure runs, because the call
    // itself passes only the window and the procedure. The pending mark is emptied afterwards.
    s.AutoDeletePending = decision.record;
    s.AutoDeleteIndex = decision.record;
    if (auto& del = character::MainWindow::services().deleteRecord) del(decision.editorWindow, decision.deleteProcedure);
    else commands::CommandStore(settings_).remove(decision.section, decision.record);
    s.AutoDeletePending = QString();
  }

 private:
  agent::CharacterPtr c_;
  QString settings_;
  int failAfter_ = -1;
  int added_ = 0;
  bool aside_ = false;
};

}  // namespace

std::shared_ptr<MainLink> MainLink::createReal() {
  if (g_realFactory) return g_realFactory();
  return std::make_shared<NoMainWindow>();
}

void setRealMainLinkFactory(std::shared_ptr<MainLink> (*factory)()) { g_realFactory = factory; }

MainLink& mainLink() { return platform::service<MainLink>(); }

RecordingMainLink::RecordingMainLink(std::shared_ptr<agent::Host> h) : host(std::move(h)) {}

agent::CharacterPtr RecordingMainLink::character() {
  return host ? host->character(QStringLiteral("character")) : nullptr;
}

void RecordingMainLink::AddCommands() {
  calls << QStringLiteral("AddCommands");
  // Raised after the call is logged but before it is counted, so calls grows and registrations
  // does not.
  if (failRegistration) core::raise(failRegistration, QStringLiteral("Registration failed"));
  ++registrations;
  auto c = character();
  // Without a host or character the registration is still counted, but nothing is run.
  if (!c) return;
  CharacterTarget target(c, settingsPath(), failAfterAdds, buildAside);
  commands::runRegistration(commands::CommandStore(settingsPath()), target);
}

}  // namespace panel
