#pragma once
// Deleting one stored command, for every kind: the record goes, the later
// records of its section move one number down, and macros keep doing what
// they did. A macro step runs a program, web site, keystroke command or
// mouse script by its record number ("#p3"), so a step naming a later record
// of the section is renumbered and a step naming the deleted record is taken
// out; the store is changed in one atomic write, records and macros
// together. The stored macro format stays as it is.
#include <QChar>
#include <QString>
#include <optional>
#include <vector>

#include "commands/CommandStore.h"

namespace editors {

// The macro step letter that names records of a section: 'p' Programs,
// 'w' WebSites, 'k' SendKeys, 'm' Mouse Scripts; a null QChar for the
// sections no macro step names.
QChar macroStepLetter(commands::Section section);

struct RenumberedScript {
  QString script;
  bool stepRemoved = false;  // a step named the deleted record
};
// The macro script once record `deleted` of `section` is gone; nothing when
// the script does not change. Steps whose number is no number stay as they
// are (running them reports the error, as before).
std::optional<RenumberedScript> renumberMacroScript(const QString& script, commands::Section section, int deleted);

struct MacroChange {
  int record = 0;
  QString name;
  QString before;
  QString after;
  bool stepRemoved = false;
};

struct DeleteOutcome {
  bool deleted = false;  // false: the section was empty, nothing written
  std::vector<MacroChange> macros;
};

// Removes record `record` of `section` (1..count) and renumbers the macros,
// in one write. Throws commands::StoreError (count unreadable, no such
// record) or platform::IniError; nothing is written then.
DeleteOutcome deleteRecordKeepingMacros(commands::CommandStore& store, commands::Section section, int record);

// What the user is told about the macros a delete changed; empty when none.
QString macroChangeMessage(const std::vector<MacroChange>& changes);

}  // namespace editors
