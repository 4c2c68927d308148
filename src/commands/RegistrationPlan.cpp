/*
 * Turns the command store and two options into an ordered list of registration steps, without
 * carrying out any of them. PlanBuilder takes the built-in commands by row number and the stored
 * ones section by section, loading each section into a new CommandTables before turning its
 * records into Add steps. The current progress value is shared state stamped on each step, so a
 * record's step carries its section's marker and sectionOfMarker() can lead back to the section.
 * Once the steps stand, their voice phrases are parsed and the failures listed. commandNameTaken()
 * builds the same plan to learn which names are in use.
 */
#include "commands/RegistrationPlan.h"

#include <QLocale>
#include <QSet>

#include "agent/VoicePhrase.h"

namespace commands {
namespace {

using C = BuiltInCommand::Condition;

// A command's row is its position in this table, counted from 1, and PlanBuilder::build() picks
// commands by fixed row ranges. Inserting, removing or moving an entry therefore means adjusting
// those ranges too. The same goes for the condition column: build() tests the options itself, so
// the two have to agree.
std::vector<BuiltInCommand> makeBuiltIns() {
  struct Row {
    const char* name;
    const char* caption;
    const char* voice;
    bool menu;
    C condition;
  };
  static const Row rows[] = {
      {"help", "Kelmora Help", "[kelmora] help", true, C::Always},
      {"Commander Options", "Kelmora Control Panel",
       "[kelmora Options] [options] [voice control panel] [kelmora control panel]", true, C::Always},
      {"read", "Read Selection", "read [selection]", false, C::Always},
      {"readwin", "Read Selection From Window", "read selection from window", true, C::Always},
      {"about", "About Kelmora", "about [kelmora]", true, C::Always},
      {"Tutor", "Kelmora Tutor", "[kelmora tutor]", true, C::Always},
      {"show", "Kelmora Main Menu", "[kelmora main menu] [main menu]", true, C::Always},
      {"stop", "Stop All Actions", "[stop] [stop all actions]", true, C::Always},
      {"homep", "Kelmora Homepage", "kelmora home page", true, C::Always},
      {"advmac", "Advanced Macro Designer", "Advanced Macro Design...", true, C::Always},
      {"leftdown", "Left Mouse Click", "[left mouse click] [left mouse button...]", false, C::Always},
      {"rightdown", "Right Mouse Click", "[right mouse click] [right mouse button...]", false, C::Always},
      {"doubleclick", "Double Click Mouse", "[double click] [double click mouse...]", false, C::Always},
      {"startlisten", "Start Listen Mode", "[start listening...] [start listen mode]", true, C::ContinuousListening},
      {"stoplisten", "Stop Listen Mode", "[stop listening...] [stop listen mode]", true, C::ContinuousListening},
      {"startmouse", "Start Mouse Recording", "[Start Mouse Recording] [Start Recording Mouse]", true, C::Always},
      {"vtrain", "Voice Training Wizard", "[Voice Training] [Voice Training Wizard]", true, C::Always},
      {"vcom", "View Voice Commands", "[View Voice Commands] [What Can I say]", true, C::Always},
      {"Print", "Print Voice Commands", "Print Voice Commands", true, C::Always},
      {"dictate", "Start Dictation", "[Dictate] [Dictate Letter] [Type letter] [Dictate Document] [Start Dictation]",
       true, C::Always},
      {"upd", "Check For Update", "Check for update...", true, C::Always},
      {"Explorer", "Windows Explorer", "windows explorer", true, C::Always},
      {"hello", "Hello", "hello", false, C::Always},
      {"date", "what date is it", "what date is it", false, C::Always},
      {"empty", "Empty Recycle Bin", "[Empty Recycle Bin] [empty the recycle bin]", false, C::Always},
      {"time", "what time is it", "what time is it", false, C::Always},
      {"Close", "[Close] [Close Program]", "[close] [close program]", false, C::Always},
      {"hang", "Hang up [phone]", "hang up [phone]", false, C::Always},
      {"backup", "Backup my setings", "[back up my settings] [backup settings]", false, C::Always},
      {"restore", "Restore my setings", "[restore my settings] [restore settings]", false, C::Always},
      {"importdic", "Import dictionary", "[import dictionary]", false, C::Always},
      {"shutdown", "Shutdown Windows", "[shutdown] [shutdown computer] [turn off my computer...] [shutdown windows]",
       false, C::Always},
      {"reboot", "Reboot Windows", "[reboot] [reboot computer...] [reset computer...] [reboot windows]", false,
       C::Always},
      {"fshutdown", "Force Windows Shutdown", "[shutdown with force] [force shutdown][force windows shutdown]", false,
       C::Always},
      {"logoff", "Logoff Computer", "[log off computer] [log off]", true, C::Always},
      {"lock", "Secure Computer", "secure computer", true, C::VoicePasswordScreen},
      {"exit", "Quit Kelmora", "[Quit Kelmora ] [end Kelmora] [Shut down Kelmora]", true, C::Always},
  };
  std::vector<BuiltInCommand> out;
  int row = 0;
  for (const Row& r : rows)
    out.push_back({++row, QString::fromUtf8(r.name), QString::fromUtf8(r.caption), QString::fromUtf8(r.voice), r.menu,
                   r.condition});
  return out;
}

const QString& trueText() {
  static const QString t = QStringLiteral("True");
  return t;
}
const QString& falseText() {
  static const QString f = QStringLiteral("False");
  return f;
}

class PlanBuilder {
 public:
  PlanBuilder(const CommandStore& store, const RegistrationOptions& options) : store_(store), options_(options) {}

  RegistrationPlan build() {
    auto tables = std::make_shared<CommandTables>();
    // The plan holds its tables as const, so they are filled through this pointer and handed over
    // only after the last section has been read.
    tables_ = tables.get();
    step(RegistrationStep::Kind::RemoveAll);
    progress(20);
    builtIns(1, 13);
    if (options_.continuousListening) {
      builtIns(14, 15);
      step(RegistrationStep::Kind::MainWindowLoadedOff);
    }
    builtIns(16, 31);
    progress(22);
    progress(35);
    builtIns(32, 35);
    // Row 36 is "lock". Without the option it is left out, and the rows after it keep their
    // numbers.
    if (options_.voicePasswordScreen) builtIns(36, 36);
    progress(45);
    for (Section s : allSections()) {
      section(s);
      if (s == Section::Programs) step(RegistrationStep::Kind::Yield);
    }
    // "exit" is added while the last progress value still stands. After Macros records that is 85,
    // a section marker, so the value alone does not show that a step belongs to a record.
    builtIns(37, 37);
    plan_.tables = std::move(tables);
    // A command with a phrase that cannot be parsed keeps its Add step and is only listed here. If
    // several steps share a name, the first failure supplies the reason.
    for (const RegistrationStep& st : plan_.steps) {
      if (st.kind != RegistrationStep::Kind::Add || plan_.unlistenable.contains(st.command.name)) continue;
      const agent::VoicePhrase phrase = agent::VoicePhrase::parse(st.command.voice);
      if (!phrase.ok()) plan_.unlistenable.insert(st.command.name, phrase.error());
    }
    // plan_ is a member, so without the move it would be copied. The move empties the builder,
    // which is why build() can be called only once per object.
    return std::move(plan_);
  }

 private:
  void step(RegistrationStep::Kind kind) {
    RegistrationStep st;
    st.kind = kind;
    st.progress = progress_;
    plan_.steps.push_back(std::move(st));
  }

  void progress(int value) {
    progress_ = value;
    step(RegistrationStep::Kind::Progress);
  }

  void add(const QString& name, const QString& caption, const QString& voice, const QString& menu, int builtInRow,
           std::optional<Section> section, int record) {
    RegistrationStep st;
    st.kind = RegistrationStep::Kind::Add;
    st.progress = progress_;
    st.command = agent::AgentCommand{name, caption, voice, true, menuFlag(menu)};
    st.menuText = menu;
    st.builtInRow = builtInRow;
    st.section = section;
    st.record = record;
    plan_.steps.push_back(std::move(st));
  }

  void builtIns(int first, int last) {
    const auto& rows = builtInCommands();
    for (int r = first; r <= last; ++r) {
      // Rows count from 1, the vector from 0: row 14, "startlisten", is at index 13.
      const BuiltInCommand& b = rows[r - 1];
      add(b.name, b.caption, b.voice, b.menu ? trueText() : falseText(), b.row, std::nullopt, 0);
    }
  }

  // Three sections set their marker even when they are empty; the others add no step at all then,
  // not even the closing progress value. Two SendKeys records give progress 66, two Adds and
  // progress 79, while none leave the earlier value standing.
  void section(Section s) {
    const bool markerFirst = s == Section::WebSites || s == Section::DataBase || s == Section::Retorio;
    if (markerFirst) progress(sectionMarker(s));
    tables_->readSection(store_, s);
    const qint16 n = tables_->count(s);
    if (n == 0) return;
    if (!markerFirst) progress(sectionMarker(s));
    // A contact needs three Adds, any other record one, and the 2 leaves room for progress steps:
    // 10 contacts reserve 32 more places.
    plan_.steps.reserve(plan_.steps.size() + static_cast<size_t>(n) * (s == Section::DataBase ? 3 : 1) + 2);
    // The counter is an int because n can be 32767, which a 16-bit counter could not step past.
    for (int i = 1; i <= n; ++i) records(s, i);
    if (s == Section::Programs) progress(65);
    if (s == Section::SendKeys) progress(79);
    // 84 is also the Mouse Scripts marker. This causes no mix-up, because the cartoon records were
    // already added under 83.
    if (s == Section::CartoonScripts) progress(84);
  }

  QString at(Section s, int field, int i) const { return tables_->text(s, field, i); }

  // Field numbers differ by section, so the voice phrase is field 2 for a program but field 1 for
  // a macro. Whatever the section, the step keeps s and i, which lead back to the stored record.
  void records(Section s, int i) {
    switch (s) {
      case Section::Programs:  // program name, program exe, voice, onmenu
      case Section::SendKeys:  // KeyName, KeySend, VoiceCommand, Seeonmenu
        add(at(s, 0, i), at(s, 0, i), at(s, 2, i), at(s, 3, i), 0, s, i);
        break;
      case Section::WebSites:  // Webname, Webaddress, VoiceCommand
        add(at(s, 0, i), at(s, 0, i), at(s, 2, i), falseText(), 0, s, i);
        break;
      case Section::DataBase: {  // phone, name, email, VoiceCommand
        // The order of the names must match the three phrases below. A contact "Ann" with the
        // voice text "ann" registers "CLAnn" for "(call|dail|phone) ann", then "EMAnn" and "SWAnn"
        // for the other two.
        const QStringList names = recordCommandNames(s, at(s, 1, i));
        const QString voice = at(s, 3, i);
        const QString call = QStringLiteral("(call|dail|phone) ") + voice;
        const QString mail = QStringLiteral("(mail|send mail to|e mail) ") + voice;
        const QString show = QStringLiteral("(show|open record|database) ") + voice;
        add(names[0], call, call, falseText(), 0, s, i);
        add(names[1], mail, mail, falseText(), 0, s, i);
        add(names[2], show, show, falseText(), 0, s, i);
        break;
      }
      case Section::Retorio:  // USAY, ISAY, VIS, ...
        // The first field serves as name, caption and voice phrase at once, so two replies to the
        // same words also collide by name.
        add(at(s, 0, i), at(s, 0, i), at(s, 0, i), at(s, 2, i), 0, s, i);
        break;
      case Section::CartoonScripts:  // name, voice, file
      case Section::MouseScripts:
      case Section::Macros:
        add(at(s, 0, i), at(s, 0, i), at(s, 1, i), falseText(), 0, s, i);
        break;
    }
  }

  const CommandStore& store_;
  RegistrationOptions options_;
  CommandTables* tables_ = nullptr;
  RegistrationPlan plan_;
  int progress_ = 0;
};

}  // namespace

QStringList recordCommandNames(Section section, const QString& nameValue) {
  if (section != Section::DataBase) return {nameValue};
  return {QStringLiteral("CL") + nameValue, QStringLiteral("EM") + nameValue, QStringLiteral("SW") + nameValue};
}

bool menuFlag(const QString& text) {
  const QString t = text.trimmed();
  if (t.compare(trueText(), Qt::CaseInsensitive) == 0) return true;
  bool ok = false;
  // The C locale keeps the result independent of the user's number format. "1" and "0.5" give
  // true; an empty text fails to convert and gives false.
  const double v = QLocale::c().toDouble(t, &ok);
  return ok && v != 0.0;
}

const std::vector<BuiltInCommand>& builtInCommands() {
  // Built on the first call and kept for the life of the program, so references to the rows stay
  // valid.
  static const auto rows = makeBuiltIns();
  return rows;
}

std::vector<agent::AgentCommand> RegistrationPlan::commands() const {
  std::vector<agent::AgentCommand> out;
  for (const RegistrationStep& s : steps)
    if (s.kind == RegistrationStep::Kind::Add) out.push_back(s.command);
  return out;
}

int sectionMarker(Section section) {
  // Indexed by the numeric value of Section, so the order here must follow the enum. The values
  // must also stay distinct, or sectionOfMarker() would return the first match.
  static const int markers[kSectionCount] = {55, 66, 80, 81, 82, 83, 84, 85};
  return markers[static_cast<int>(section)];
}

std::optional<Section> sectionOfMarker(int progress) {
  // Progress values that are no marker, such as 45, 65 or 79, match no section and give an empty
  // result.
  for (Section s : allSections())
    if (sectionMarker(s) == progress) return s;
  return std::nullopt;
}

RegistrationPlan buildRegistrationPlan(const CommandStore& store, const RegistrationOptions& options) {
  return PlanBuilder(store, options).build();
}

bool commandNameTaken(const CommandStore& store, Section section, int record, const QString& name) {
  // Every built-in command counts, whatever the options.
  const RegistrationPlan plan = buildRegistrationPlan(store, {true, true});
  QSet<QString> taken;
  // The record's own names are left out, so saving it under its present name is not a clash.
  // Records count from 1 and built-in commands have no section, so record 0 leaves nothing out.
  for (const RegistrationStep& s : plan.steps)
    if (s.kind == RegistrationStep::Kind::Add && !(s.section == section && s.record == record))
      taken.insert(s.command.name);
  // A contact is compared by its three prefixed names, so a contact "Ann" does not clash with a
  // program "Ann", but does with one called "CLAnn".
  for (const QString& n : recordCommandNames(section, name))
    if (taken.contains(n)) return true;
  return false;
}

QString nameTakenMessage(const QString& name) {
  return QStringLiteral("Another command is already named \"%1\". Please give this one another name.").arg(name);
}

}  // namespace commands
