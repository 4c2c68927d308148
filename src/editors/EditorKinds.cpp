// The table of the record editors: one row per kind of stored command.
#include "editors/EditorKinds.h"

#include <stdexcept>

#include "automation/MacroListWindow.h"
#include "panel/ControlPanel.h"

namespace editors {

namespace {

using commands::Section;
using Box = FieldSpec::Box;
using Form = FieldSpec::Form;
using Role = TaskItemSpec::Role;

QString S(const char* text) { return QString::fromUtf8(text); }

// Builds one row of a kind's form. The defaults describe an optional single-line box whose text is
// kept as typed. The parameters run form, required, kind, while FieldSpec takes kind, form,
// required, so the order changes in the return.
FieldSpec field(const char* f, const char* box, const char* label, Form form = Form::AsTyped, bool required = false,
                Box kind = Box::Line) {
  return FieldSpec{S(f), S(box), S(label), kind, form, required};
}

// The usual three-item task list: apply, delete, close. Kinds that also offer Design or Test write
// their list out in full and repeat the numbers 9, 30 and 20 for these three roles.
std::vector<TaskItemSpec> items(const char* apply, const char* applyText, const char* del, const char* delText,
                                const char* close) {
  return {{Role::Apply, S(apply), S(applyText), 9},
          {Role::Delete, S(del), S(delText), 30},
          {Role::Close, S(close), S("Close This Window"), 20}};
}

// Shared by the program, keystroke and web site rows, where every text box is required.
const QString kCompleteAll = QStringLiteral("Please complete all fields before clicking apply.");

// Fills one local row per kind and copies it into the table. A member that a block does not set
// keeps the default from EditorKind, so a missing assignment is a choice too: the keystroke and
// macro rows, for instance, set no note.
std::vector<EditorKind> makeKinds() {
  std::vector<EditorKind> k;

  EditorKind programs;
  programs.section = Section::Programs;
  // The lookup key of editorKindOfWindow, and the name under which provideEditorForms registers
  // the window. Change both together.
  programs.window = S("Form7");
  programs.caption = S("Program / File Properties");
  // Not unique: the cartoon, mouse and macro rows use the same procedure name, so a kind can be
  // told by its section or window but not by this text.
  programs.deleteProcedure = S("deletecommand");
  programs.list = &panel::ControlPanel::programsList;
  programs.pane = S("vbalExplorerBarCtl9");
  programs.groupKey = S("FILE");
  programs.groupTitle = S("File Task");
  programs.groupDescription = S("These tasks apply to file and program changes.");
  programs.items = items("APPLYP", "Apply Changes", "DELETEP", "Delete Command", "EXIT2MAINP");
  // The object names in the second column are what an editor class passes to findChild, so they
  // are part of the contract with that class. The option box is not required, since leaving it off
  // is a valid answer.
  programs.fields = {field("program name", "Text1", "Program Name:", Form::AsTyped, true),
                     field("program exe", "Text2", "Command Line:", Form::ProgramPath, true),
                     field("voice", "Text3", "Voice Command:", Form::VoicePhrase, true),
                     field("onmenu", "Option1", "Listed on Agent Right Click Menu.", Form::AsTyped, false, Box::Option)};
  programs.requiredMessage = kCompleteAll;
  programs.note = S("This allows you to change or delete any defined programs or files added to the zedod ovudedudo. ");
  programs.speakBeforeRegistering = false;
  programs.hasWindow = true;
  k.push_back(programs);

  EditorKind keys;
  keys.section = Section::SendKeys;
  keys.window = S("Form8");
  keys.caption = S("Modify Command Mode - Key Stroke");
  keys.deleteProcedure = S("deleteit");
  keys.list = &panel::ControlPanel::keysList;
  // The contacts row uses the same pane name, so it identifies a pane within its own window only.
  keys.pane = S("vbalExplorerBarCtl8");
  keys.groupKey = S("KEYCHANGE");
  keys.groupTitle = S("Command Keystroke");
  keys.groupDescription = S("These tasks apply to command mode key macro scripts.");
  keys.items = items("APPLYKEY", "Apply Changes", "DELETEKEY", "Delete Keystroke", "EXIT2MAINKEY");
  // The order here is not the numbering of the boxes: "Text3" holds the keys to send and comes
  // before "Text2", the voice command. Go by the names, not by position.
  keys.fields = {field("KeyName", "Text1", "Key Name:", Form::AsTyped, true),
                 field("KeySend", "Text3", "Send Keys:", Form::AsTyped, true),
                 field("VoiceCommand", "Text2", "Voice Command:", Form::VoicePhrase, true),
                 field("Seeonmenu", "Option1", "Listed on Agent Right Click Menu.", Form::AsTyped, false, Box::Option)};
  keys.requiredMessage = kCompleteAll;
  keys.speakBeforeRegistering = false;
  keys.hasWindow = true;
  k.push_back(keys);

  EditorKind web;
  web.section = Section::WebSites;
  web.window = S("Form9");
  web.caption = S("Modify Web Site Command");
  web.deleteProcedure = S("deleteweb");
  web.list = &panel::ControlPanel::sitesList;
  web.pane = S("vbalExplorerBarCtl10");
  web.groupKey = S("WEBM");
  web.groupTitle = S("Webpage Task");
  web.groupDescription = S("These tasks apply to website changes.");
  web.items = items("APPLYW", "Apply Changes", "DELETEW", "Delete Webpage", "EXIT2MAINW");
  web.fields = {field("Webname", "Text1", "Site Name:", Form::AsTyped, true),
                field("Webaddress", "Text2", "Site URL:", Form::AsTyped, true),
                field("VoiceCommand", "Text3", "Voice Command:", Form::VoicePhrase, true)};
  web.requiredMessage = kCompleteAll;
  web.note = S("This allows you to change or delete any website entries. ");
  // Set to true for web sites and contacts only; the other rows set it to false.
  web.speakBeforeRegistering = true;
  web.hasWindow = true;
  k.push_back(web);

  EditorKind contacts;
  contacts.section = Section::DataBase;
  contacts.window = S("Form10");
  contacts.caption = S("Change DataBase Entry");
  contacts.deleteProcedure = S("deletedata");
  contacts.list = &panel::ControlPanel::contactsList;
  contacts.pane = S("vbalExplorerBarCtl8");
  contacts.groupKey = S("DATABASE");
  contacts.groupTitle = S("Member Task");
  contacts.groupDescription = S("These tasks apply to database members.");
  contacts.items = items("APPLYD", "Apply Changes", "DELETED", "Delete Member", "EXIT2MAIND");
  // Only the first and last boxes are required. The seven between them may stay empty, so a
  // contact with just a name and a voice command is complete.
  contacts.fields = {field("name", "text15", "*Name", Form::AsTyped, true),
                     field("address", "DBAdd1", "Address 1"),
                     field("address2", "DBAdd2", "Address 2"),
                     field("city", "DBCity", "City"),
                     field("state", "Text22", "ST"),
                     field("postcode", "DBPost", "Postal Code"),
                     field("phone", "text14", "Phone Number"),
                     field("email", "DBEMail", "E-Mail Address"),
                     field("VoiceCommand", "Text16", "Voice Command ", Form::VoicePhrase, true)};
  // Names the two required boxes, because the shared message would wrongly ask for all fields.
  contacts.requiredMessage = S("Please enter a name and a voice command before clicking apply.");
  contacts.note = S("This allows you to change or delete any database entries. ");
  contacts.speakBeforeRegistering = true;
  contacts.hasWindow = true;
  k.push_back(contacts);

  EditorKind replies;
  replies.section = Section::Retorio;
  replies.window = S("Form11");
  replies.caption = S("You Say Then I Say Command");
  replies.deleteProcedure = S("deletespeak");
  replies.list = &panel::ControlPanel::retoriosList;
  replies.pane = S("vbalExplorerBarCtl7");
  replies.groupKey = S("YOUSAY");
  replies.groupTitle = S("Retorio's");
  replies.groupDescription = S("These tasks apply to Retorio scripts.");
  replies.items = items("APPLYY", "Apply Changes", "DELETEY", "Delete Command", "EXIT2MAINY");
  // Here the first box is itself the voice phrase, which is why it has the VoicePhrase form and
  // there is no separate voice command box. The answer may span several lines and is not required.
  replies.fields = {field("USAY", "Text1", "If You Say :", Form::VoicePhrase, true),
                    field("ISAY", "Text2", "Then I Say:", Form::AsTyped, false, Box::Lines)};
  replies.requiredMessage = S("Please enter what you say (\"If You Say\") before clicking apply.");
  replies.note = S("This allows you to change or delete any retorio entries. ");
  replies.speakBeforeRegistering = false;
  // Only this row sets the flag; the others keep the default of EditorKind.
  replies.refreshesList = false;
  replies.hasWindow = true;
  k.push_back(replies);

  EditorKind cartoons;
  cartoons.section = Section::CartoonScripts;
  cartoons.window = S("Form12");
  cartoons.caption = S("Cartoon Script Properties");
  cartoons.deleteProcedure = S("deletecommand");
  cartoons.list = &panel::ControlPanel::cartoonScriptsList;
  cartoons.pane = S("vbalExplorerBarCtl4");
  cartoons.groupKey = S("Cartoon");
  cartoons.groupTitle = S("Cartoon Script Task");
  cartoons.groupDescription = S("These tasks apply to Cartoon scripts.");
  // Written out because items() makes three entries only and this kind has a fourth, Design,
  // placed before Close.
  cartoons.items = {{Role::Apply, S("APPLYC"), S("Apply Cartoon Script Changes"), 9},
                    {Role::Delete, S("DELETEC"), S("Delete Cartoon Script"), 30},
                    {Role::Design, S("RUNRECORDC"), S("Design New Cartoon Script"), 23},
                    {Role::Close, S("EXIT2MAINC"), S("Close This Window"), 20}};
  // The location is checked as a script file but not marked as required, unlike in the mouse row.
  // The message below therefore asks only for the name and the voice command.
  cartoons.fields = {field("CNAME", "Text1", "Edit Script Name:", Form::AsTyped, true),
                     field("CARTOONSCRIPT", "Text2", "Edit Script Location:", Form::ScriptFile),
                     field("CARTOONVC", "Text3", "Edit Voice Command:", Form::VoicePhrase, true)};
  cartoons.requiredMessage = S("Please enter a script name and a voice command before clicking apply.");
  cartoons.note = S("This window allows you to change or delete the corresponding cartoon script. ");
  cartoons.speakBeforeRegistering = false;
  cartoons.hasWindow = true;
  k.push_back(cartoons);

  EditorKind mouse;
  mouse.section = Section::MouseScripts;
  mouse.window = S("Form16");
  mouse.caption = S("Voice Mouse Script ");
  mouse.deleteProcedure = S("deletecommand");
  mouse.list = &panel::ControlPanel::mouseScriptsList;
  mouse.pane = S("vbalExplorerBarCtl3");
  mouse.groupKey = S("MOUSE");
  mouse.groupTitle = S("Mouse Script Task");
  mouse.groupDescription = S("These tasks apply to mouse scripts.");
  // "APPLYM" and "DELETEM" appear again in the macro row, so an item key has a meaning only
  // together with its window.
  mouse.items = {{Role::Apply, S("APPLYM"), S("Apply Mouse Script Changes"), 9},
                 {Role::Delete, S("DELETEM"), S("Delete Mouse Script"), 30},
                 {Role::Design, S("RUNRECORD"), S("Record New Mouse Script"), 28},
                 {Role::Close, S("EXIT2MAIN"), S("Close This Window"), 20}};
  // The voice phrase is stored as typed.
  mouse.fields = {field("MNAME", "Text1", "Edit Scrpit Name:", Form::AsTyped, true),
                  field("MOUSESCRIPT", "Text2", "Edit Script Location:", Form::ScriptFile, true),
                  field("MOUSEVC", "Text3", "Edit Voice Command:", Form::AsTyped, true)};
  mouse.requiredMessage = S("Please complete all fields before clicking apply");
  // A second message beside the one for empty boxes: it covers a location that is filled in but
  // does not name a recording. No other row sets it.
  mouse.scriptFileMessage =
      S("The script location must name a mouse recording file. Choose one with the \"...\" button.");
  mouse.note = S("This window allows you to change or delete the corresponding voice mouse script. ");
  mouse.speakBeforeRegistering = false;
  mouse.hasWindow = true;
  k.push_back(mouse);

  EditorKind macros;
  macros.section = Section::Macros;
  macros.window = S("Form20");
  macros.caption = S("Kelmora - Modify Existing Macro");
  macros.deleteProcedure = S("deletecommand");
  // Macros set no control panel list. These two functions of the macro list window stand in for
  // it, one giving the selected row and one refreshing the list.
  macros.openingRow = &automation::selectedMacroRow;
  macros.refreshList = &automation::refreshMacroList;
  macros.pane = S("vbalExplorerBarCtl20");
  macros.groupKey = S("MACROCHANGE");
  macros.groupTitle = S("Macro Changes");
  macros.groupDescription = S("These tasks apply to combined voice macros.");
  // The only row with a Test item, so taskItem with Role::Test gives null for every other kind.
  macros.items = {{Role::Apply, S("APPLYM"), S("Apply Changes"), 9},
                  {Role::Test, S("TESTM"), S("Test Run Macro"), 16},
                  {Role::Delete, S("DELETEM"), S("Delete Macro"), 30},
                  {Role::Close, S("EXIT2MAINM"), S("Close This Window"), 20}};
  macros.fields = {field("MACRONAME", "Text1", "Macro Name:", Form::AsTyped, true),
                   field("MACROSCRIPT", "Text2", "Script Command:", Form::AsTyped, true, Box::Lines),
                   field("MACROVC", "Text3", "Voice Command:", Form::VoicePhrase, true)};
  macros.requiredMessage = S("Please complete all fields before clicking apply");
  macros.speakBeforeRegistering = false;
  macros.hasWindow = true;
  k.push_back(macros);
  return k;
}

}  // namespace

// The table is built on the first call and then lives, unchanged, until the program ends.
// References and pointers to its rows can therefore be kept.
const std::vector<EditorKind>& editorKinds() {
  static const std::vector<EditorKind> kinds = makeKinds();
  return kinds;
}

const EditorKind& editorKind(commands::Section section) {
  for (const EditorKind& k : editorKinds())
    if (k.section == section) return k;
  throw std::logic_error("no editor for this section");
}

// Ignores case, so "form10" finds the contacts row as "Form10" does. Unlike editorKind it gives
// null when nothing matches, so the caller has to test the result.
const EditorKind* editorKindOfWindow(const QString& window) {
  for (const EditorKind& k : editorKinds())
    if (k.window.compare(window, Qt::CaseInsensitive) == 0) return &k;
  return nullptr;
}

// Null means the kind does not offer that task; Role::Design, for example, exists only for cartoon
// and mouse scripts. The result points into kind.items and is valid only while that kind exists,
// so do not pass a temporary copy.
const TaskItemSpec* taskItem(const EditorKind& kind, TaskItemSpec::Role role) {
  for (const TaskItemSpec& i : kind.items)
    if (i.role == role) return &i;
  return nullptr;
}

}  // namespace editors
