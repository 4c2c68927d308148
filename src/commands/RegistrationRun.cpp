#include "commands/RegistrationRun.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSet>
#include <QThread>
#include <exception>
#include <optional>
#include <stdexcept>
#include <thread>

#include "agent/VoicePhrase.h"
#include "core/ErrorReport.h"

namespace commands {
namespace {

// A stored phrase the recogniser cannot listen for (far too long, brackets
// that do not close) is left out of its grammar while every other command
// is still heard; the command stays on the menu. One line in "Errors.txt"
// per registration says which, and why.
void noteUnlistenablePhrase(const RegistrationPlan& plan, const agent::AgentCommand& command, QSet<QString>& noted) {
  const auto why = plan.unlistenable.constFind(command.name);
  if (why == plan.unlistenable.constEnd() || noted.contains(command.name)) return;
  noted.insert(command.name);
  core::appendErrorRecord(
      QStringLiteral("Registration: the voice command of \"%1\" is not listened for: %2").arg(command.name, *why));
}

}  // namespace

RegistrationPlan buildPlanAside(const CommandStore& store, const RegistrationOptions& options) {
  auto* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() != app->thread()) return buildRegistrationPlan(store, options);
  struct Outcome {
    std::optional<RegistrationPlan> plan;
    std::exception_ptr error;
  };
  Outcome outcome;
  QEventLoop loop;
  // The worker reads the file through a store of its own (the settings
  // file's parse cache is shared under a lock).
  std::thread worker([&outcome, &loop, path = store.path(), options] {
    try {
      outcome.plan = buildRegistrationPlan(CommandStore(path), options);
    } catch (...) {
      outcome.error = std::current_exception();
    }
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  // Timers, painting and the window system's other events run meanwhile;
  // what the user types or clicks waits in the queue until the registration
  // is through (its own steps come first, as before).
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  worker.join();
  if (outcome.error) std::rethrow_exception(outcome.error);
  return std::move(*outcome.plan);
}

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
    RegistrationPlan plan =
        target.buildsAside() ? buildPlanAside(store, options) : buildRegistrationPlan(store, options);
    target.installTables(plan.tables);
    const RegistrationStep* refused = nullptr;
    for (const RegistrationStep& step : plan.steps) {
      switch (step.kind) {
        case RegistrationStep::Kind::RemoveAll: target.removeAllCommands(); break;
        case RegistrationStep::Kind::Progress: target.setProgress(step.progress); break;
        case RegistrationStep::Kind::Yield: target.yieldEvents(); break;
        case RegistrationStep::Kind::MainWindowLoadedOff: target.clearMainWindowLoaded(); break;
        case RegistrationStep::Kind::Add:
          noteUnlistenablePhrase(plan, step.command, noted);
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
