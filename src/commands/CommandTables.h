#pragma once
// The command tables: the main window's in-memory copy of the command store,
// rebuilt by every registration and read by the dispatcher, the contact
// commands and the macro interpreter (never written back).
//
// For each section: the count (signed 16 bits) and one list of texts per
// field that registration reads, indexed by record number 1..count; index 0
// exists and stays empty. Texts are kept exactly as read, "[NOT FOUND]" for a
// missing key.
//
// A registration builds a complete new set aside and hands it over in one
// step; holders keep it as std::shared_ptr<const CommandTables>, so a reader
// that took the pointer keeps a consistent set even when a registration runs
// while it waits.
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

#include "commands/CommandStore.h"

namespace commands {

class CommandTables {
 public:
  struct Table {
    qint16 count = 0;
    // columns[f][i]: field f (in tableFields order) of record i, i = 0..count.
    std::vector<QStringList> columns;
  };

  // The fields registration keeps for a section, in its reading order
  // ("DataBase" keeps phone, name, email and VoiceCommand only).
  static const QStringList& tableFields(Section section);

  // Reads every section from the store. Throws StoreError when a count key
  // is missing, holds no number, lies outside 16 bits or is negative.
  static CommandTables fromStore(const CommandStore& store);

  // Fills one section (registration's per-section step): reads the count and
  // the kept fields of records 1..count. Throws as fromStore.
  void readSection(const CommandStore& store, Section section);

  qint16 count(Section section) const { return tables_[static_cast<int>(section)].count; }
  // The text of a kept field of a record; empty outside 0..count or for a
  // field the table does not keep.
  QString text(Section section, const QString& field, int record) const;
  QString text(Section section, int fieldIndex, int record) const;

  const Table& table(Section section) const { return tables_[static_cast<int>(section)]; }
  Table& table(Section section) { return tables_[static_cast<int>(section)]; }

 private:
  std::array<Table, kSectionCount> tables_;
};

// What the dispatcher runs for a command name: the first match in the user's
// kinds (Programs, SendKeys, WebSites, Retorio, Cartoon Scripts, Mouse
// Scripts, Macros; each record from 1 up), then the built-in commands, then
// the contacts ("CL", "EM", "SW" followed by a contact's name). Names compare
// exactly, case and blanks included.
struct CommandLookup {
  enum class Kind { None, Record, BuiltIn, Contact };
  enum class ContactAction { Call, Mail, Show };

  Kind kind = Kind::None;
  Section section = Section::Programs;  // Record: the matching kind; Contact: DataBase
  int record = 0;                       // Record, Contact: the record number
  QString builtIn;                      // BuiltIn: the name matched
  ContactAction contact = ContactAction::Call;
  // How many times the dispatcher lets pending events run before it acts:
  // once for every one of the first six kinds that holds records and did not
  // match before the one that did (all six non-empty ones when none did).
  int eventPassesBefore = 0;
};

// The built-in names in the dispatcher's order ("hello" first, "exit" last;
// includes "stopmouse", which registration never adds itself).
const QStringList& dispatchBuiltInNames();

CommandLookup lookupCommand(const CommandTables& tables, const QString& name);

}  // namespace commands
