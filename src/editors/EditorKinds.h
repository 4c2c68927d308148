#pragma once
// The record editors side by side: for each kind of stored command, the
// window that changes or deletes one record, its section, its boxes with
// their labels and checks, its task-pane group and items, how its Apply
// orders the refresh, the re-registration and the spoken " Changes Saved",
// and the name of its delete procedure. One editor base (RecordEditor) reads
// this table; the windows add only what really differs between them.
#include <QString>
#include <QStringList>
#include <vector>

#include "commands/CommandStore.h"

namespace panel {
class EntryList;
class ControlPanel;
}  // namespace panel

namespace editors {

// One box of an editor: the record field it shows and how Apply treats it.
struct FieldSpec {
  enum class Box {
    Line,    // a single-line text box
    Lines,   // a multi-line text box; line breaks are stored as blanks
    Option,  // an option button: not filled by Load, stored "True" / "False"
  };
  enum class Form {
    AsTyped,      // stored exactly as typed
    VoicePhrase,  // the first "][" and then the first ")(" get a blank
    ProgramPath,  // a file path holding blanks is quoted (panel::quotedProgramPath)
    ScriptFile,   // must name an existing file; stored as chosen
  };
  QString field;  // the record field ("program name")
  QString box;    // the control's name ("Text1")
  QString label;  // the label beside it ("Program Name:")
  Box kind = Box::Line;
  Form form = Form::AsTyped;
  bool required = false;  // Apply refuses an empty box (the kind's message)
};

struct TaskItemSpec {
  enum class Role { Apply, Delete, Design, Test, Close };
  Role role;
  QString key;   // compared exactly
  QString text;
  int icon = 0;  // index into the main window's item icons
};

struct EditorKind {
  commands::Section section;
  QString window;           // "Form7"
  QString caption;          // the window's caption
  QString deleteProcedure;  // "deletecommand": registration names it in a duplicate repair
  // The Control Panel list the editor is opened from (null: not the panel's).
  panel::EntryList* panel::ControlPanel::*list = nullptr;
  // For an editor opened from another window's list: that list's selected
  // row (-1: none), and the refill of that list after a change or a delete
  // (in place of the Control Panel's lists).
  int (*openingRow)() = nullptr;
  void (*refreshList)() = nullptr;
  QString pane;  // the task pane's name ("vbalExplorerBarCtl9")
  QString groupKey;
  QString groupTitle;
  QString groupDescription;
  std::vector<TaskItemSpec> items;
  // The boxes in the window's order (top to bottom).
  std::vector<FieldSpec> fields;
  // Shown when a required box is empty.
  QString requiredMessage;
  // Shown when a script location names no file (empty: the cartoon
  // script's message).
  QString scriptFileMessage;
  // The bold note under the boxes.
  QString note;
  // Apply: the spoken " Changes Saved" before the re-registration (true) or
  // after it (false); whether the Control Panel's lists are refilled.
  bool speakBeforeRegistering = false;
  bool refreshesList = true;
  bool hasWindow = false;  // false: the window comes with a later part
};

// Every kind, in the store's section order.
const std::vector<EditorKind>& editorKinds();
const EditorKind& editorKind(commands::Section section);
// The kind of an editor window name ("Form7", any case); null for none.
const EditorKind* editorKindOfWindow(const QString& window);
// The item of a role; null when the kind has none.
const TaskItemSpec* taskItem(const EditorKind& kind, TaskItemSpec::Role role);

// The spoken confirmation of every editor's Apply (no speech-tag prefix).
inline const QString kChangesSaved = QStringLiteral(" Changes Saved");

}  // namespace editors
