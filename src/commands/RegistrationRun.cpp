#include "commands/RegistrationRun.h"

#include <QSet>
#include <stdexcept>

#include "agent/VoicePhrase.h"
#include "core/ErrorReport.h"

namespace commands {
namespace {

// A stored phrase the recogniser cannot listen for (far too long, brackets
// that do not close) is left out of its grammar while every other command
// is still heard; the command stays on the menu. One line in "Errors.txt"
// per registration says which, and why.
void noteUnlistenablePhrase(const agent::AgentCommand& command, QSet<QString>& noted) {
  if (noted.contains(command.name)) return;
  const agent::VoicePhrase phrase = agent::VoicePhrase::parse(command.voice);
  if (phrase.ok()) return;
  noted.insert(command.name);
  core::appendErrorRecord(QStringLiteral("Registration: the voice command of \"%1\" is not listened for: %2")
                              .arg(command.name, phrase.error()));
}

}  // namespace

bool addToCommandSet(agent::Commands& set, const agent::AgentCommand& command) {
  try {
    set.add(command.name, command.caption, command.voice, command.enabled, command.visible);
    return true;
  } catch (const agent::AgentError& e) {
    if (e.number() == agent::err::DuplicateCommand) return false;
    throw;
  }
}

RegistrationResult runRegistration(const CommandStore& store, RegistrationTarget& target) {
  RegistrationResult result;
  QSet<QString> noted;
  for (;;) {
    ++result.runs;
    // The options are read before the command set is emptied: reading them
    // can load the Control Panel, whose own handler may add the listening
    // commands; the emptying below then removes them again.
    const RegistrationOptions options = target.options();
    RegistrationPlan plan = buildRegistrationPlan(store, options);
    target.installTables(plan.tables);
    const RegistrationStep* refused = nullptr;
    for (const RegistrationStep& step : plan.steps) {
      switch (step.kind) {
        case RegistrationStep::Kind::RemoveAll: target.removeAllCommands(); break;
        case RegistrationStep::Kind::Progress: target.setProgress(step.progress); break;
        case RegistrationStep::Kind::Yield: target.yieldEvents(); break;
        case RegistrationStep::Kind::MainWindowLoadedOff: target.clearMainWindowLoaded(); break;
        case RegistrationStep::Kind::Add:
          noteUnlistenablePhrase(step.command, noted);
          if (!target.addCommand(step.command)) refused = &step;
          break;
      }
      if (refused) break;
    }
    if (!refused) return result;

    const RepairDecision decision = duplicateRepair(*refused);
    if (!decision.deleteRecord) {
      result.endedAtBuiltIn = true;
      result.refusedBuiltIn = refused->command.name;
      return result;
    }
    const qint16 before = plan.tables->count(decision.section);
    target.repairDuplicate(decision);
    ++result.repairs;
    // Each repair must shrink its section, or the runs would never end.
    if (store.count(decision.section) >= before)
      throw std::runtime_error(QStringLiteral("The duplicate record %1 of [%2] was not deleted")
                                   .arg(decision.record)
                                   .arg(layout(decision.section).name)
                                   .toStdString());
  }
}

}  // namespace commands
