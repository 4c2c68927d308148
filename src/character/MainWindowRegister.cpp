// AddCommands: the registration run with the main window as its target
// (the character's command set, the splash progress, the Control Panel's
// options, the duplicate repair through the owning editor or the store).
#include <QCoreApplication>
#include <optional>

#include "character/AgentErrors.h"
#include "character/MainWindow.h"
#include "commands/RegistrationRun.h"
#include "core/AppState.h"
#include "core/ErrorTrail.h"
#include "panel/ControlPanel.h"
#include "platform/Dialogs.h"
#include "platform/Service.h"

namespace character {

class AddCommandsTarget final : public commands::RegistrationTarget {
 public:
  explicit AddCommandsTarget(MainWindow& w) : w_(&w) {}

  commands::RegistrationOptions options() override {
    panel::ControlPanel& p = panel::panelForm();
    commands::RegistrationOptions o;
    o.continuousListening = p.continuousListeningBox->Value() == 1;
    o.voicePasswordScreen = panel::panelForm().voiceLockBox->Value() == 1;
    return o;
  }
  bool buildsAside() const override { return true; }
  void installTables(std::shared_ptr<const commands::CommandTables> tables) override {
    window().tables_ = std::move(tables);
  }
  void removeAllCommands() override { character().commands().removeAll(); }
  bool addCommand(const agent::AgentCommand& c) override {
    return commands::addToCommandSet(character().commands(), c);
  }
  void setProgress(int value) override { MainWindow::setProgress(value); }
  void yieldEvents() override { QCoreApplication::processEvents(); }
  void clearMainWindowLoaded() override { core::appState().MainWindowLoaded = false; }
  void repairDuplicate(const commands::RepairDecision& d) override {
    platform::service<platform::Dialogs>().message(d.message, d.title, platform::Buttons::Ok,
                                                   platform::Icon::Exclamation);
    core::AppState& s = core::appState();
    s.AutoDeletePending = d.record;
    s.AutoDeleteIndex = d.record;
    if (auto& del = MainWindow::services().deleteRecord) {
      del(d.editorWindow, d.deleteProcedure);
    } else {
      commands::CommandStore(s.SettingsPath).remove(d.section, d.record);
    }
    s.AutoDeletePending = QString();
  }

 private:
  MainWindow& window() {
    if (!w_) core::raise(91, QStringLiteral("Object variable or With block variable not set"));
    return *w_;
  }
  agent::Character& character() {
    MainWindow& w = window();
    if (!w.AgentCharacter) core::raise(91, QStringLiteral("Object variable or With block variable not set"));
    return *w.AgentCharacter;
  }
  QPointer<MainWindow> w_;
};

void MainWindow::AddCommands() {
  try {
    AddCommandsTarget target(*this);
    // The whole set reaches the recogniser at once: the registration's
    // yield in the middle compiles no grammar of half the commands. The
    // character is held until the end even if the window drops it.
    const agent::CharacterPtr held = AgentCharacter;
    std::optional<agent::CommandChanges> together;
    if (held) together.emplace(held->commands());
    commands::runRegistration(commands::CommandStore(core::appState().SettingsPath2), target);
  } catch (const commands::StoreError& e) {
    try {
      core::raise(e.errorNumber(), QString::fromStdString(e.what()));
    } catch (...) {
      core::passOn(QStringLiteral("Form1.AddCommands"));
    }
  } catch (...) {
    passOnKeepingAgentErrors(QStringLiteral("Form1.AddCommands"));
  }
}

}  // namespace character
