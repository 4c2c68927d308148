#pragma once
// What a registration gives the character, worked out from the store alone.
//
// buildRegistrationPlan() reads the whole store and returns, in order, every
// step the main window's AddCommands carries out: empty the character's
// command set, set the splash progress values, add each command (built-in
// commands, then the records of the eight sections, then "exit"), yield once
// between "Programs" and "SendKeys", and clear MainWindowLoaded after the two
// continuous-listening commands. With it come the complete new command
// tables. Nothing is handed to the character before the whole plan stands,
// so a store that cannot be read (a count key missing or holding no number)
// leaves the previous command set and tables in place.
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "agent/Host.h"
#include "commands/CommandStore.h"
#include "commands/CommandTables.h"

namespace commands {

// The Control Panel options the built-in set depends on.
struct RegistrationOptions {
  bool continuousListening = false;  // ControlPanel.continuousListeningBox "Enable continuous listening mode" ticked
  bool voicePasswordScreen = false;  // ControlPanel.voiceLockBox "Enable Voice Password Screen" ticked
};

// The menu flag as the character takes it: "True" (any case) or a non-zero
// number is true; "False", "0" and any other text are false.
bool menuFlag(const QString& text);

struct BuiltInCommand {
  enum class Condition { Always, ContinuousListening, VoicePasswordScreen };
  int row;  // 1..37, the order of registration
  QString name;
  QString caption;
  QString voice;
  bool menu;
  Condition condition;
};
// The 37 built-in commands in registration order ("exit" last, registered
// after the sections).
const std::vector<BuiltInCommand>& builtInCommands();

struct RegistrationStep {
  enum class Kind {
    RemoveAll,            // empty the character's command set
    Progress,             // set the splash window's progress value to `progress`
    Add,                  // add `command`
    Yield,                // let pending window events run once
    MainWindowLoadedOff,  // set MainWindowLoaded to false
  };
  Kind kind = Kind::Add;
  // Progress: the new value. Add: the value standing while the command is
  // added (the section marker for a record).
  int progress = 0;
  agent::AgentCommand command;  // Add: enabled always true; visible from menuText
  // Add: the menu flag as text: "True"/"False" for built-in commands, the
  // stored text unchanged for programs, keystroke commands and spoken replies.
  QString menuText;
  int builtInRow = 0;              // Add of a built-in command: its row; 0 for a record
  std::optional<Section> section;  // Add of a record: its section
  int record = 0;                  // Add of a record: its number
};

struct RegistrationPlan {
  std::vector<RegistrationStep> steps;
  std::shared_ptr<const CommandTables> tables;
  // The commands whose voice phrase the recogniser cannot listen for: name
  // -> why (far too long, brackets that do not close).
  QHash<QString, QString> unlistenable;
  // Just the commands, in the order they are added.
  std::vector<agent::AgentCommand> commands() const;
};

// The section markers (the progress value standing while a section's records
// are added): 55 Programs, 66 SendKeys, 80 WebSites, 81 DataBase, 82 Retorio,
// 83 Cartoon Scripts, 84 Mouse Scripts, 85 Macros.
int sectionMarker(Section section);
std::optional<Section> sectionOfMarker(int progress);

// The command names a record registers under, from the value of its
// section's name field: that value itself, or for a contact the three names
// "CL", "EM" and "SW" followed by it.
QStringList recordCommandNames(Section section, const QString& nameValue);

// Whether `name`, given to record `record` of `section` (0: a new record),
// would register under a name another command already has (a built-in
// command, or any other record): registration would then delete one of the
// two. Throws StoreError as buildRegistrationPlan does.
bool commandNameTaken(const CommandStore& store, Section section, int record, const QString& name);
// What the user is told when a name is taken.
QString nameTakenMessage(const QString& name);

// Throws StoreError when a count key is missing, holds no number, lies
// outside 16 bits or is negative.
RegistrationPlan buildRegistrationPlan(const CommandStore& store, const RegistrationOptions& options);

}  // namespace commands
