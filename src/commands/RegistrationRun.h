#pragma once
// The course of one registration (the main window's AddCommands), free of
// windows: the main window supplies a RegistrationTarget that reaches the
// character, the splash window, the Control Panel options and the editors.
//
// Each run reads the options, builds the whole plan from the store, hands the
// new command tables over complete, and only then empties the character's
// command set and adds the commands step by step. A target that says so
// (buildsAside) has the store read and the plan built on a worker thread
// while the window's events keep running; the steps, the warnings and the
// repairs stay on the window's thread. When the character refuses
// a name that a record carries, the target warns and has the owning editor
// delete that record, and the registration runs again from the start; when
// it refuses a built-in name, the registration ends quietly.
#include <QString>
#include <memory>

#include "agent/Host.h"
#include "commands/CommandStore.h"
#include "commands/CommandTables.h"
#include "commands/RegistrationPlan.h"
#include "commands/RegistrationRepair.h"

namespace commands {

class RegistrationTarget {
 public:
  virtual ~RegistrationTarget() = default;
  // ControlPanel.continuousListeningBox and voiceLockBox (reading them may load the panel hidden).
  virtual RegistrationOptions options() = 0;
  // True: the plan is built on a worker thread (buildPlanAside below).
  virtual bool buildsAside() const { return false; }
  // The new tables, complete; readers switch to them at once.
  virtual void installTables(std::shared_ptr<const CommandTables> tables) = 0;
  virtual void removeAllCommands() = 0;
  // Adds one command. False: the name is already in the command set. Any
  // other failure throws and ends the registration. (addToCommandSet below
  // does this with the character's command set.)
  virtual bool addCommand(const agent::AgentCommand& command) = 0;
  virtual void setProgress(int value) = 0;
  virtual void yieldEvents() = 0;
  virtual void clearMainWindowLoaded() = 0;
  // Shows the warning, sets AutoDeletePending and AutoDeleteIndex to the
  // record's number and calls the owning editor's delete procedure.
  virtual void repairDuplicate(const RepairDecision& decision) = 0;
};

struct RegistrationResult {
  int runs = 0;     // runs of registration (one more than the repairs)
  int repairs = 0;  // records deleted as duplicates
  // The registration ended at a refused built-in command (a record named
  // "exit"): the commands before it stay registered.
  bool endedAtBuiltIn = false;
  QString refusedBuiltIn;
};

// Throws StoreError when the store cannot be read (nothing handed over in
// that run), std::runtime_error when a repair did not remove its record, and
// passes on whatever the target throws.
RegistrationResult runRegistration(const CommandStore& store, RegistrationTarget& target);

// The plan of buildRegistrationPlan(), read and built on a worker thread
// from the store's file while this thread's events keep running (a nested
// event loop, as a modal box keeps them going); called off the window's
// thread or without an application it builds here and now. Throws what
// buildRegistrationPlan throws.
RegistrationPlan buildPlanAside(const CommandStore& store, const RegistrationOptions& options);

// Adds a command to the character's command set: false when the set refuses
// the name as taken (AgentError DuplicateCommand); every other AgentError
// (an empty name, say) is passed on.
bool addToCommandSet(agent::Commands& set, const agent::AgentCommand& command);

}  // namespace commands
