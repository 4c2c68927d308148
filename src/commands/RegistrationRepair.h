#pragma once
// Duplicate repair: what registration does when the character refuses a
// command because its name is already in the command set.
//
// The built-in commands come first and the sections follow in store order, so
// the refused command is always the later of the two that clash. A refused
// record is deleted through its section's editor, and registration runs again
// from the start; a refused built-in command (only "exit" can be refused,
// since it comes after the sections) deletes nothing and ends the
// registration quietly.
#include <QString>

#include "commands/CommandStore.h"
#include "commands/RegistrationPlan.h"

namespace commands {

struct RepairDecision {
  bool deleteRecord = false;  // false: end the registration; no message, nothing deleted
  Section section = Section::Programs;
  int record = 0;
  // The warning: a message box with the exclamation icon and an OK button.
  QString title;    // "Auto Correcting Error"
  QString message;  // "Duplicate entry found in PROGRAMS section [Number 2] " CR LF "Deleting Now."
  // The editor window that owns the section and its delete procedure, which
  // removes record AutoDeleteIndex while AutoDeletePending is set.
  QString editorWindow;     // "Form7"
  QString deleteProcedure;  // "deletecommand"
};

// From the progress value standing when the refusal came and the record
// being registered. `quitCommand`: the refused command is the closing "exit".
RepairDecision duplicateRepair(int progressValue, int recordNumber, bool quitCommand = false);
// The same for a refused Add step of a registration plan.
RepairDecision duplicateRepair(const RegistrationStep& refused);

}  // namespace commands
