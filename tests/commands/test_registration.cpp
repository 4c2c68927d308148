// Registration from a real settings file: the command set in order, the splash
// progress values, the tables handed over complete, and duplicate repair
// across the eight sections with a character that refuses taken names.
#include <gtest/gtest.h>

#include <QMap>
#include <functional>
#include <QSet>
#include <QTemporaryDir>
#include <map>

#include "TestHelpers.h"
#include "commands/CommandStore.h"
#include "commands/RegistrationPlan.h"
#include "commands/RegistrationRepair.h"
#include "commands/RegistrationRun.h"
#include "platform/IniFile.h"

// Readable failure output.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace commands;
using platform::IniFile;

namespace {

// ------------------------------------------------------------------ helpers

QByteArray emptyStore() {
  // All eight count keys must be present, even at 0, because a missing count makes building the
  // plan fail. The key differs by section (totalprograms, Amountofkeys, Amountofsites,
  // Amountofentrys), and later tests replace pieces of this text literally, so its spelling and
  // line ends matter to them.
  return "[Setup]\r\nName= Ann\r\n"
         "[Programs]\r\ntotalprograms=0\r\n[SendKeys]\r\nAmountofkeys=0\r\n[WebSites]\r\nAmountofsites=0\r\n"
         "[DataBase]\r\nAmountofentrys=0\r\n[Retorio]\r\nAmountofentrys=0\r\n"
         "[Cartoon Scripts]\r\nAmountofentrys=0\r\n[Mouse Scripts]\r\nAmountofentrys=0\r\n"
         "[Macros]\r\nAmountofentrys=0\r\n";
}

// Gives each test a settings file in its own temporary folder. setFile() may be called several
// times in one test to change the store between registrations.
class RegistrationTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString path() const { return dir.path() + QStringLiteral("/kelmori.ini"); }
  void setFile(const QByteArray& bytes) {
    testing_support::writeAll(path(), bytes);
    // IniFile keeps a cache, and the tests rewrite the same path, so it is dropped after each
    // write to keep a later read from seeing the earlier content.
    IniFile::clearCache();
  }
  CommandStore store() const { return CommandStore(path()); }
};

QStringList names(const std::vector<agent::AgentCommand>& cmds) {
  QStringList out;
  for (const agent::AgentCommand& c : cmds) out.append(c.name);
  return out;
}

// Add steps carry a progress value too, the marker standing when they were made, so the kind has
// to be checked or each command would repeat its section's marker.
QList<int> progressValues(const RegistrationPlan& plan) {
  QList<int> out;
  for (const RegistrationStep& s : plan.steps)
    if (s.kind == RegistrationStep::Kind::Progress) out.append(s.progress);
  return out;
}

// The 33 built-ins that do not depend on an option, in registration order. "exit" is left out
// because it follows the stored records: the tests append it or look for it at the end.
const QStringList kAlwaysBuiltIns{"help",     "Commander Options", "read",     "readwin",   "about",  "Tutor",
                                  "show",     "stop",              "homep",    "advmac",    "leftdown", "rightdown",
                                  "doubleclick", "startmouse",     "vtrain",   "vcom",      "Print",  "dictate",
                                  "upd",      "Explorer",          "hello",    "date",      "empty",  "time",
                                  "Close",    "hang",              "backup",   "restore",   "importdic", "shutdown",
                                  "reboot",   "fshutdown",         "logoff"};

// ------------------------------------------------------------------ the built-in set

TEST_F(RegistrationTest, EmptyStoreGivesTheBuiltInCommands) {
  // With both options off and no records, the plan is the 33 fixed built-ins plus "exit", which
  // makes 34 commands.
  setFile(emptyStore());
  const RegistrationPlan plan = buildRegistrationPlan(store(), {});
  QStringList expected = kAlwaysBuiltIns;
  expected.append(QStringLiteral("exit"));
  EXPECT_EQ(names(plan.commands()), expected);
  EXPECT_EQ(plan.commands().size(), 34u);
  // Clearing comes first so that a repeated registration does not collide with the names left by
  // the one before.
  EXPECT_EQ(plan.steps.front().kind, RegistrationStep::Kind::RemoveAll);
  // The three sections that set their marker before reading the count show
  // it even when empty.
  EXPECT_EQ(progressValues(plan), (QList<int>{20, 22, 35, 45, 80, 81, 82}));
  // This step belongs to the two listening commands, so it must be absent when that option is off.
  for (const RegistrationStep& s : plan.steps)
    EXPECT_NE(s.kind, RegistrationStep::Kind::MainWindowLoadedOff);
  for (Section s : allSections()) EXPECT_EQ(plan.tables->count(s), 0);
}

TEST_F(RegistrationTest, BothOptionsAddTheListeningCommandsAndLock) {
  setFile(emptyStore());
  const RegistrationPlan plan = buildRegistrationPlan(store(), {true, true});
  const QStringList got = names(plan.commands());
  ASSERT_EQ(got.size(), 37);
  // "doubleclick" has index 12 in the fixed list. The two listening commands go in right behind it
  // and move "startmouse" from 13 to 15; for the same reason "logoff" moves from 32 to 34, with
  // "lock" after it.
  EXPECT_EQ(got.mid(12, 4), (QStringList{"doubleclick", "startlisten", "stoplisten", "startmouse"}));
  EXPECT_EQ(got.mid(34, 2), (QStringList{"logoff", "lock"}));
  EXPECT_EQ(got.last(), QStringLiteral("exit"));
  // MainWindowLoaded is cleared right after the two listening commands.
  for (size_t i = 0; i < plan.steps.size(); ++i) {
    if (plan.steps[i].kind != RegistrationStep::Kind::MainWindowLoadedOff) continue;
    // The index is unsigned, so this guard must hold before i - 1 is used below.
    ASSERT_GT(i, 0u);
    EXPECT_EQ(plan.steps[i - 1].command.name, QStringLiteral("stoplisten"));
  }
  // Every built-in matches its row: caption, voice, menu flag, enabled.
  const auto cmds = plan.commands();
  for (const agent::AgentCommand& c : cmds) {
    EXPECT_TRUE(c.enabled);
    const auto& rows = builtInCommands();
    // Rows are found by name instead of position, so the check also holds if commands are
    // reordered. The store is empty, so each command must have a row, and the assertion below
    // stops the test before the end iterator could be dereferenced.
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const BuiltInCommand& b) { return b.name == c.name; });
    ASSERT_NE(row, rows.end());
    EXPECT_EQ(c.caption, row->caption);
    EXPECT_EQ(c.voice, row->voice);
    EXPECT_EQ(c.visible, row->menu);
  }
}

TEST(BuiltInCommands, TextsAreKeptExactly) {
  const auto& rows = builtInCommands();
  // The table holds the full 37 rows, including the three that depend on options. Indexes here
  // start at 0, while builtInRow in a plan step starts at 1, so rows[36] is the "exit" command
  // that a step calls row 37.
  ASSERT_EQ(rows.size(), 37u);
  EXPECT_EQ(rows[36].voice, QStringLiteral("[Quit Kelmora ] [end Kelmora] [Shut down Kelmora]"));
  EXPECT_EQ(rows[33].voice, QStringLiteral("[shutdown with force] [force shutdown][force windows shutdown]"));
  EXPECT_EQ(rows[26].caption, QStringLiteral("[Close] [Close Program]"));
  // The spelling is part of the expected text. The captions and voice patterns are compared letter
  // for letter, so tidying one in the table fails this test.
  EXPECT_EQ(rows[28].caption, QStringLiteral("Backup my setings"));
  EXPECT_FALSE(rows[2].menu);  // "read"
  EXPECT_TRUE(rows[3].menu);   // "readwin"
}

// ------------------------------------------------------------------ records of every kind

TEST_F(RegistrationTest, RecordsOfEveryKindBecomeCommandsInStoreOrder) {
  // Holds at least one record for each section. The web sites claim three records but only two are
  // written, and the contact has no address, so absent keys are covered as well.
  setFile("[Programs]\r\ntotalprograms=2\r\n"
          "program name(1)=Notepad\r\nprogram exe(1)=C:\\WINDOWS\\NOTEPAD.EXE\r\nvoice(1)=[open] notepad\r\nonmenu(1)=True\r\n"
          "program name(2)=Calc\r\nprogram exe(2)=calc.exe\r\nvoice(2)=calculator\r\nonmenu(2)=False\r\n"
          "[SendKeys]\r\nAmountofkeys=1\r\n"
          "KeyName(1)=Save\r\nKeySend(1)=^s\r\nVoiceCommand(1)=save [file]\r\nSeeonmenu(1)=True\r\n"
          "[WebSites]\r\nAmountofsites=3\r\n"
          "Webname(1)=News\r\nWebaddress(1)=http://news.example\r\nVoiceCommand(1)=[read] news\r\n"
          "Webname(2)=Mail\r\nWebaddress(2)=http://mail.example\r\nVoiceCommand(2)=web mail\r\n"
          "[DataBase]\r\nAmountofentrys=1\r\n"
          "phone(1)=555 1234\r\nname(1)=John\r\nVoiceCommand(1)=John Smith\r\nemail(1)=j@example.org\r\n"
          "[Retorio]\r\nAmountofentrys=1\r\n"
          "USAY(1)=good morning\r\nISAY(1)=Morning!\r\nVIS(1)=True\r\nANIMATION(1)=Wave\r\n"
          "VOLUME(1)=100\r\nPITCH(1)=200\r\nSPEED(1)=150\r\n"
          "[Cartoon Scripts]\r\nAmountofentrys=1\r\n"
          "CNAME(1)=Show time\r\nCARTOONVC(1)=play the show\r\nCARTOONSCRIPT(1)=C:\\SCRIPTS\\SHOW.ZTK\r\n"
          "[Mouse Scripts]\r\nAmountofentrys=1\r\n"
          "MNAME(1)=Click it\r\nMOUSEVC(1)=click [it]\r\nMOUSESCRIPT(1)=C:\\SCRIPTS\\CLICK.MRF\r\n"
          "[Macros]\r\nAmountofentrys=1\r\n"
          "MACRONAME(1)=Morning\r\nMACROVC(1)=start my day\r\nMACROSCRIPT(1)=#p1#h2#k1\r\n");
  const RegistrationPlan plan = buildRegistrationPlan(store(), {});

  // One expected command from a stored record. visible is kept as text because a step carries both
  // the stored menu text and the flag worked out from it, and both are compared.
  struct Expected {
    const char* name;
    const char* caption;
    const char* voice;
    const char* visible;
    int progress;  // the section marker standing while it is added
    Section section;
    int record;
  };
  // Ten records and one missing one give 13 commands, since a contact makes three: its name is
  // prefixed with CL, EM and SW to call, mail and show it. The prefixes keep the three names apart
  // within one command set.
  const Expected expected[] = {
      {"Notepad", "Notepad", "[open] notepad", "True", 55, Section::Programs, 1},
      {"Calc", "Calc", "calculator", "False", 55, Section::Programs, 2},
      {"Save", "Save", "save [file]", "True", 66, Section::SendKeys, 1},
      {"News", "News", "[read] news", "False", 80, Section::WebSites, 1},
      {"Mail", "Mail", "web mail", "False", 80, Section::WebSites, 2},
      // A count above the records present registers the missing one as read.
      {"[NOT FOUND]", "[NOT FOUND]", "[NOT FOUND]", "False", 80, Section::WebSites, 3},
      {"CLJohn", "(call|dail|phone) John Smith", "(call|dail|phone) John Smith", "False", 81, Section::DataBase, 1},
      {"EMJohn", "(mail|send mail to|e mail) John Smith", "(mail|send mail to|e mail) John Smith", "False", 81,
       Section::DataBase, 1},
      {"SWJohn", "(show|open record|database) John Smith", "(show|open record|database) John Smith", "False", 81,
       Section::DataBase, 1},
      {"good morning", "good morning", "good morning", "True", 82, Section::Retorio, 1},
      {"Show time", "Show time", "play the show", "False", 83, Section::CartoonScripts, 1},
      {"Click it", "Click it", "click [it]", "False", 84, Section::MouseScripts, 1},
      {"Morning", "Morning", "start my day", "False", 85, Section::Macros, 1},
  };

  // These pointers refer into plan.steps, which is const and outlives them, so they stay valid to
  // the end of the test.
  std::vector<const RegistrationStep*> adds;
  for (const RegistrationStep& s : plan.steps)
    if (s.kind == RegistrationStep::Kind::Add) adds.push_back(&s);
  // 34 built-ins and 13 record commands give 47 adds: indexes 0 to 32 are the fixed built-ins, 33
  // to 45 the records, and 46 is "exit".
  ASSERT_EQ(adds.size(), 34u + std::size(expected));
  for (size_t i = 0; i < 33; ++i) EXPECT_EQ(adds[i]->command.name, kAlwaysBuiltIns[static_cast<int>(i)]);
  for (size_t i = 0; i < std::size(expected); ++i) {
    const Expected& e = expected[i];
    const RegistrationStep& s = *adds[33 + i];
    SCOPED_TRACE(e.name);
    EXPECT_EQ(s.command.name, QString::fromUtf8(e.name));
    EXPECT_EQ(s.command.caption, QString::fromUtf8(e.caption));
    EXPECT_EQ(s.command.voice, QString::fromUtf8(e.voice));
    EXPECT_EQ(s.menuText, QString::fromUtf8(e.visible));
    EXPECT_EQ(s.command.visible, std::string(e.visible) == "True");
    EXPECT_TRUE(s.command.enabled);
    EXPECT_EQ(s.progress, e.progress);
    EXPECT_EQ(s.section, e.section);
    EXPECT_EQ(s.record, e.record);
    // Zero marks a command that comes from a record, since built-in rows are numbered from 1.
    EXPECT_EQ(s.builtInRow, 0);
  }
  EXPECT_EQ(adds.back()->command.name, QStringLiteral("exit"));
  // The row number is the place in the full table, so it stays 37 although just 34 built-ins were
  // registered with the options off.
  EXPECT_EQ(adds.back()->builtInRow, 37);
  // Compared with the empty store, 55, 65, 66, 79, 83, 84 twice and 85 are added. Those markers
  // therefore appear when their sections have records, while 80, 81 and 82 appear either way.
  EXPECT_EQ(progressValues(plan), (QList<int>{20, 22, 35, 45, 55, 65, 66, 79, 80, 81, 82, 83, 84, 84, 85}));

  // One yield, between the programs and the keystroke commands.
  int yields = 0;
  for (size_t i = 0; i < plan.steps.size(); ++i) {
    if (plan.steps[i].kind != RegistrationStep::Kind::Yield) continue;
    ++yields;
    // The yield takes its place from its neighbours, so this also fails if a step is put between
    // it and either marker.
    EXPECT_EQ(plan.steps[i - 1].progress, 65);
    EXPECT_EQ(plan.steps[i + 1].progress, 66);
  }
  EXPECT_EQ(yields, 1);

  // The tables: the kept fields, index 0 empty, texts as read.
  const CommandTables& t = *plan.tables;
  EXPECT_EQ(t.count(Section::WebSites), 3);
  EXPECT_EQ(t.text(Section::Programs, QStringLiteral("program exe"), 1), QStringLiteral("C:\\WINDOWS\\NOTEPAD.EXE"));
  // Records are numbered from 1, so slot 0 of each column is a blank filler. Code that walks the
  // columns must start at 1.
  EXPECT_EQ(t.text(Section::Programs, QStringLiteral("program exe"), 0), QString());
  EXPECT_EQ(t.table(Section::Programs).columns[0][0], QString());
  // Web site 3 is counted but not written, and the table keeps the placeholder the store returned
  // for it instead of turning it into an empty text.
  EXPECT_EQ(t.text(Section::WebSites, QStringLiteral("Webaddress"), 3), QStringLiteral("[NOT FOUND]"));
  EXPECT_EQ(t.text(Section::Retorio, QStringLiteral("SPEED"), 1), QStringLiteral("150"));
  EXPECT_EQ(t.text(Section::DataBase, QStringLiteral("email"), 1), QStringLiteral("j@example.org"));
  EXPECT_EQ(t.text(Section::DataBase, QStringLiteral("address"), 1), QString());  // not kept
  // These are the contact fields the tables keep. Asking for another field, such as the address
  // above, gives an empty text and no error.
  EXPECT_EQ(CommandTables::tableFields(Section::DataBase), (QStringList{"phone", "name", "email", "VoiceCommand"}));
  EXPECT_EQ(t.text(Section::Macros, QStringLiteral("MACROSCRIPT"), 1), QStringLiteral("#p1#h2#k1"));
}

// "True" counts in any of the tested letter cases and -1 counts as true, while 0, an empty text
// and the placeholder for a missing key give false without an error.
TEST(MenuFlag, StoredTextAsATruthValue) {
  struct Case {
    const char* text;
    bool visible;
  } cases[] = {{"True", true}, {"true", true}, {"False", false}, {"-1", true}, {"0", false}, {"[NOT FOUND]", false},
               {"", false}};
  for (const Case& c : cases) EXPECT_EQ(menuFlag(QString::fromUtf8(c.text)), c.visible) << c.text;
}

// The character's command set as far as registration uses it.
class CommandSetDouble : public agent::Commands {
 public:
  // Behaves like a character's command set in the one respect that matters here: both refusals are
  // AgentErrors and differ by code, so the caller has to look at the code to tell a taken name
  // from a bad one.
  void add(const QString& name, const QString& caption, const QString& voice, bool enabled, bool visible) override {
    if (name.isEmpty()) throw agent::AgentError(agent::err::InvalidArgument, QStringLiteral("empty name"));
    for (const auto& c : items)
      if (c.name == name) throw agent::AgentError(agent::err::DuplicateCommand, QStringLiteral("taken"));
    items.push_back({name, caption, voice, enabled, visible});
  }
  bool remove(const QString&) override { return false; }
  void removeAll() override { items.clear(); }
  int count() const override { return static_cast<int>(items.size()); }
  std::optional<agent::AgentCommand> item(const QString&) const override { return std::nullopt; }
  bool update(const agent::AgentCommand&) override { return false; }
  std::vector<agent::AgentCommand> all() const override { return items; }
  // Public so that a test can check the flags that were stored, not just the number of commands.
  std::vector<agent::AgentCommand> items;
};

// addToCommandSet() turns the duplicate-name error into false, which is what starts a repair. Any
// other AgentError must reach the caller, or a broken record would be mistaken for a duplicate and
// deleted.
TEST(AddToCommandSet, TakenNameIsARefusalOtherErrorsPassOn) {
  CommandSetDouble set;
  const agent::AgentCommand notepad{QStringLiteral("Notepad"), QStringLiteral("Notepad"), QStringLiteral("notepad"),
                                    true, false};
  EXPECT_TRUE(addToCommandSet(set, notepad));
  EXPECT_FALSE(addToCommandSet(set, notepad));
  EXPECT_EQ(set.count(), 1);
  // The command was made enabled but not visible, so this would catch the two neighbouring bool
  // arguments being passed in the wrong order.
  EXPECT_FALSE(set.items[0].visible);
  // A default command has an empty name, which the double refuses with InvalidArgument instead of
  // the duplicate code.
  EXPECT_THROW(addToCommandSet(set, agent::AgentCommand{}), agent::AgentError);
}

struct CountCase {
  const char* count;
  int records;
};

// googletest finds this by the argument's namespace, so it has to stay in the same namespace as
// CountCase. It shows the count in quotes, which makes the blanks in " 2 " visible.
void PrintTo(const CountCase& c, std::ostream* os) { *os << '"' << c.count << '"'; }

class CountForms : public RegistrationTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(CountForms, AreTakenAsTheirRoundedNumber) {
  QByteArray file = emptyStore();
  file.replace("[Macros]\r\nAmountofentrys=0\r\n", QByteArray("[Macros]\r\nAmountofentrys=") + GetParam().count + "\r\n");
  setFile(file);
  const RegistrationPlan plan = buildRegistrationPlan(store(), {});
  EXPECT_EQ(plan.tables->count(Section::Macros), GetParam().records);
  // No macro records are written, so each counted one is planned under the placeholder name. "3.5"
  // gives 4 of them and 38 commands in all; the plan keeps the equal names, because duplicates
  // show up when commands are added to a character.
  EXPECT_EQ(plan.commands().size(), 34u + GetParam().records);
}

INSTANTIATE_TEST_SUITE_P(Cases, CountForms,
                         ::testing::Values(CountCase{" 2 ", 2}, CountCase{"2.5", 2}, CountCase{"3.5", 4},
                                           CountCase{"0", 0}));

// ------------------------------------------------------------------ a character that refuses taken names

class FakeCharacter : public RegistrationTarget {
 public:
  // The path must be that of the store being registered, so that the default repair deletes from
  // the file the next run reads.
  FakeCharacter(const QString& settingsPath) : path_(settingsPath) {}

  RegistrationOptions opts;
  bool panelAddsListening = false;  // reading the options adds the two listening commands
  std::shared_ptr<const CommandTables> tables;
  QStringList commandSet;           // in the order added
  QSet<QString> nameSet;
  QStringList messages;
  QList<int> progress;
  int installs = 0;
  int removeAlls = 0;
  std::function<void()> onYield;
  std::function<void(const RepairDecision&)> onRepair;  // the editor's delete

  RegistrationOptions options() override {
    // Imitates an options panel that adds commands as a side effect of being read. They land in
    // the set before the plan's own adds, so the set has to be cleared in between or the plan's
    // "startlisten" would be refused.
    if (panelAddsListening) {
      addCommand({QStringLiteral("startlisten"), {}, {}, true, {}});
      addCommand({QStringLiteral("stoplisten"), {}, {}, true, {}});
    }
    return opts;
  }
  void installTables(std::shared_ptr<const CommandTables> t) override {
    tables = std::move(t);
    ++installs;
  }
  void removeAllCommands() override {
    // The list keeps the order and the set answers the name check. Both must be emptied together,
    // or old names would go on being refused.
    commandSet.clear();
    nameSet.clear();
    ++removeAlls;
  }
  bool addCommand(const agent::AgentCommand& c) override {
    // A refusal changes nothing and is reported as false, the same contract as addToCommandSet().
    if (nameSet.contains(c.name)) return false;
    nameSet.insert(c.name);
    commandSet.append(c.name);
    return true;
  }
  void setProgress(int v) override { progress.append(v); }
  void yieldEvents() override {
    if (onYield) onYield();
  }
  void clearMainWindowLoaded() override {}
  void repairDuplicate(const RepairDecision& d) override {
    EXPECT_EQ(d.title, QStringLiteral("Auto Correcting Error"));
    // The message is recorded before the hook runs, because a hook may start a nested registration
    // that adds messages of its own, and the list must stay in the order of the clashes.
    messages.append(d.message);
    // A hook replaces the default delete completely, so one that does nothing leaves the duplicate
    // in the store.
    if (onRepair) onRepair(d);
    else CommandStore(path_).remove(d.section, d.record);
  }

 private:
  QString path_;
};

// A store whose sections hold records with the given names (other fields
// filled from the name).
QByteArray storeWith(const std::map<Section, QStringList>& recordNames) {
  // Builds the file from the layout tables instead of fixed text, so the key names follow the
  // store's own definition of each section.
  QByteArray out = "[Setup]\r\nName= Ann\r\n";
  for (Section s : allSections()) {
    const SectionLayout& l = layout(s);
    // Sections the caller does not name still get a count of 0, which the plan needs in order to
    // be built.
    const QStringList names = recordNames.count(s) ? recordNames.at(s) : QStringList{};
    out += "[" + l.name.toUtf8() + "]\r\n" + l.countKey.toUtf8() + "=" + QByteArray::number(names.size()) + "\r\n";
    for (int i = 0; i < names.size(); ++i)
      for (const QString& f : l.fields) {
        // The name field gets the given name and each other field a text made from it: the
        // VoiceCommand of a first record "News" is "VoiceCommand of News 1". The record number
        // keeps two records of the same name distinguishable.
        const QString v = f == l.nameField ? names[i] : QStringLiteral("%1 of %2 %3").arg(f, names[i]).arg(i + 1);
        out += recordKey(f, i + 1).toUtf8() + "=" + v.toUtf8() + "\r\n";
      }
  }
  return out;
}

// One store with clashes and what should be left of it. In this table runs equals the number of
// messages plus one, since each repair is followed by a fresh run.
struct RepairCase {
  const char* name;
  std::map<Section, QStringList> records;
  QStringList messages;                    // first lines, in order
  std::map<Section, QStringList> remaining;  // record names afterwards (sections not named: unchanged)
  int runs;
  bool endedAtBuiltIn;
};

// Prints the case name alone, so a failure does not show the whole struct as raw bytes.
void PrintTo(const RepairCase& c, std::ostream* os) { *os << c.name; }

class RepairTable : public RegistrationTest, public ::testing::WithParamInterface<RepairCase> {};

TEST_P(RepairTable, DeletesTheLaterRecordAndRunsAgain) {
  const RepairCase& c = GetParam();
  setFile(storeWith(c.records));
  FakeCharacter character(path());
  const CommandStore s = store();
  // The mouse-script editor's delete registers everything itself.
  character.onRepair = [&](const RepairDecision& d) {
    // Deletes and then, for mouse scripts, registers again from inside the repair. The interrupted
    // outer run must cope with a command set and tables that were replaced while it waited, and
    // its result still counts 2 runs, not the nested one.
    CommandStore(path()).remove(d.section, d.record);
    if (d.section == Section::MouseScripts) runRegistration(s, character);
  };
  const RegistrationResult r = runRegistration(s, character);

  QStringList firstLines;
  // The text before the first line break is the part that differs by section; the shared ending is
  // checked separately below.
  for (const QString& m : character.messages) firstLines.append(m.section(QStringLiteral("\r\n"), 0, 0));
  EXPECT_EQ(firstLines, c.messages);
  for (const QString& m : character.messages) EXPECT_TRUE(m.endsWith(QStringLiteral("] \r\nDeleting Now."))) << m.toStdString();
  EXPECT_EQ(r.runs, c.runs);
  EXPECT_EQ(r.repairs, static_cast<int>(c.messages.size()));
  EXPECT_EQ(r.endedAtBuiltIn, c.endedAtBuiltIn);

  for (Section sec : allSections()) {
    // Expected names come from remaining if the section is listed there, otherwise from the
    // original records, otherwise none. This way each case also proves that sections without a
    // clash were left alone.
    const QStringList want = c.remaining.count(sec) ? c.remaining.at(sec)
                             : c.records.count(sec) ? c.records.at(sec)
                                                    : QStringList{};
    QStringList got;
    const int n = s.count(sec);
    // Reading 1 to n shows that a delete closes the gap: taking number 2 out of Morning, Clicks,
    // Night leaves Night as number 2.
    for (int i = 1; i <= n; ++i) got.append(s.read(sec, layout(sec).nameField, i));
    EXPECT_EQ(got, want) << layout(sec).name.toStdString();
    // The tables handed over last are those of the repaired store.
    EXPECT_EQ(character.tables->count(sec), n);
  }
  // The final command set holds every record's command once.
  EXPECT_EQ(character.commandSet.size(), character.nameSet.size());
  // When a built-in was refused, the run ended before the quit command was added, so this check
  // does not apply.
  if (!c.endedAtBuiltIn) {
    EXPECT_EQ(character.commandSet.last(), QStringLiteral("exit"));
  }
}

const QString kN = QStringLiteral("Notepad");

// Names are claimed in the order built-ins, then the sections from programs to macros, and the
// later claimant loses. In ThreeClashesInThreeSections the program "stop" falls to a built-in in
// run 1, the web site in run 2 and the second "Night" in run 3, and run 4 completes. Case names
// become part of the test names, so they must be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(
    Cases, RepairTable,
    ::testing::Values(
        RepairCase{"TwoProgramsNamedNotepad",
                   {{Section::Programs, {kN, kN}}},
                   {"Duplicate entry found in PROGRAMS section [Number 2] "},
                   {{Section::Programs, {kN}}},
                   2,
                   false},
        RepairCase{"ProgramNamedHelp",
                   {{Section::Programs, {"Calc", "help"}}},
                   {"Duplicate entry found in PROGRAMS section [Number 2] "},
                   {{Section::Programs, {"Calc"}}},
                   2,
                   false},
        RepairCase{"KeystrokeNamedLikeAProgram",
                   {{Section::Programs, {kN}}, {Section::SendKeys, {"Save", kN}}},
                   {"Duplicate entry found in SENDKEYS section [Number 2] "},
                   {{Section::SendKeys, {"Save"}}},
                   2,
                   false},
        RepairCase{"WebSiteNamedLikeAKeystroke",
                   {{Section::SendKeys, {"News"}}, {Section::WebSites, {"News"}}},
                   {"Duplicate entry found in WEBSITES section [Number 1] "},
                   {{Section::WebSites, {}}},
                   2,
                   false},
        RepairCase{"TwoContactsSameName",
                   {{Section::DataBase, {"John", "Mary", "John"}}},
                   {"Duplicate entry found in DATABASE section [Number 3] "},
                   {{Section::DataBase, {"John", "Mary"}}},
                   2,
                   false},
        RepairCase{"ReplyNamedLikeAWebSite",
                   {{Section::WebSites, {"News"}}, {Section::Retorio, {"hi", "News"}}},
                   {"Duplicate entry found in Retorio section [Number 2] "},
                   {{Section::Retorio, {"hi"}}},
                   2,
                   false},
        RepairCase{"TwoCartoonsSameName",
                   {{Section::CartoonScripts, {"Show", "Show"}}},
                   {"Duplicate entry found in Cartoon Scripts section [Number 2] "},
                   {{Section::CartoonScripts, {"Show"}}},
                   2,
                   false},
        // The mouse-script editor's delete registers everything itself, then
        // the interrupted registration runs once more.
        RepairCase{"MouseScriptLikeACartoon",
                   {{Section::CartoonScripts, {"Show"}}, {Section::MouseScripts, {"Show", "Clicks"}}},
                   {"There is a duplicate entry under the Mouse Scripts section [Number 1] "},
                   {{Section::MouseScripts, {"Clicks"}}},
                   2,
                   false},
        RepairCase{"MacroNamedLikeAMouseScript",
                   {{Section::MouseScripts, {"Clicks"}}, {Section::Macros, {"Morning", "Clicks", "Night"}}},
                   {"There is a duplicate entry under the Macros section [Number 2] "},
                   {{Section::Macros, {"Morning", "Night"}}},
                   2,
                   false},
        RepairCase{"ThreeClashesInThreeSections",
                   {{Section::Programs, {kN, "stop"}}, {Section::WebSites, {kN}}, {Section::Macros, {"Night", "Night"}}},
                   {"Duplicate entry found in PROGRAMS section [Number 2] ",
                    "Duplicate entry found in WEBSITES section [Number 1] ",
                    "There is a duplicate entry under the Macros section [Number 2] "},
                   {{Section::Programs, {kN}}, {Section::WebSites, {}}, {Section::Macros, {"Night"}}},
                   4,
                   false},
        // A record named "exit": everything else registered, nothing deleted,
        // no quit command.
        RepairCase{"RecordNamedExit", {{Section::Macros, {"Night", "exit"}}}, {}, {}, 1, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The clash appears at the very last command, when all records are already in. The run ends there
// without a repair: the user's macro keeps the name, and the built-in is reported as refused.
TEST_F(RegistrationTest, RecordNamedExitKeepsEverythingButTheQuitCommand) {
  setFile(storeWith({{Section::Programs, {kN}}, {Section::Macros, {"exit"}}}));
  FakeCharacter character(path());
  const RegistrationResult r = runRegistration(store(), character);
  EXPECT_TRUE(r.endedAtBuiltIn);
  EXPECT_EQ(r.refusedBuiltIn, QStringLiteral("exit"));
  EXPECT_EQ(character.commandSet.count(QStringLiteral("exit")), 1);  // the macro's
  EXPECT_EQ(character.commandSet.last(), QStringLiteral("exit"));
  EXPECT_TRUE(character.commandSet.contains(kN));
  EXPECT_TRUE(character.messages.isEmpty());
}

// ------------------------------------------------------------------ the decision itself

TEST(DuplicateRepair, SectionFromTheProgressValue) {
  // The values are the markers standing while each section's records are added, the same ones the
  // plan puts in its steps. A changed marker therefore has to be changed in both places, or a
  // repair would delete from the wrong section.
  struct Case {
    int progress;
    Section section;
    const char* text;
    const char* window;
    const char* procedure;
  } cases[] = {
      {55, Section::Programs, "Duplicate entry found in PROGRAMS section [Number ", "Form7", "deletecommand"},
      {66, Section::SendKeys, "Duplicate entry found in SENDKEYS section [Number ", "Form8", "deleteit"},
      {80, Section::WebSites, "Duplicate entry found in WEBSITES section [Number ", "Form9", "deleteweb"},
      {81, Section::DataBase, "Duplicate entry found in DATABASE section [Number ", "Form10", "deletedata"},
      {82, Section::Retorio, "Duplicate entry found in Retorio section [Number ", "Form11", "deletespeak"},
      {83, Section::CartoonScripts, "Duplicate entry found in Cartoon Scripts section [Number ", "Form12",
       "deletecommand"},
      {84, Section::MouseScripts, "There is a duplicate entry under the Mouse Scripts section [Number ", "Form16",
       "deletecommand"},
      {85, Section::Macros, "There is a duplicate entry under the Macros section [Number ", "Form20", "deletecommand"},
  };
  for (const Case& c : cases) {
    // The record number goes into both the decision and the message, so the 12 must come back in
    // each.
    const RepairDecision d = duplicateRepair(c.progress, 12);
    EXPECT_TRUE(d.deleteRecord);
    EXPECT_EQ(d.section, c.section);
    EXPECT_EQ(d.record, 12);
    EXPECT_EQ(d.message, QString::fromUtf8(c.text) + QStringLiteral("12] \r\nDeleting Now."));
    EXPECT_EQ(d.editorWindow, QString::fromUtf8(c.window));
    EXPECT_EQ(d.deleteProcedure, QString::fromUtf8(c.procedure));
  }
  // Built-in commands: nothing deleted.
  for (int p : {0, 20, 22, 35, 45, 65, 79}) EXPECT_FALSE(duplicateRepair(p, 1).deleteRecord) << p;
  // "exit" is added after the macros, while their marker 85 still stands. Without the flag its
  // refusal would look like a clash in the macros section and cost the user a record.
  EXPECT_FALSE(duplicateRepair(85, 0, /*quitCommand=*/true).deleteRecord);
}

// ------------------------------------------------------------------ the safe hand-over

TEST_F(RegistrationTest, TablesAreCompleteWheneverEventsRun) {
  setFile(storeWith({{Section::Programs, {kN}}, {Section::Macros, {"Night", "Morning"}}, {Section::DataBase, {"John"}}}));
  FakeCharacter character(path());
  int yields = 0;
  // Events handled during the yield may look up any command, although only the programs have been
  // added by then. Contacts and macros come later in the plan, so finding them here shows that the
  // tables were handed over whole beforehand.
  character.onYield = [&] {
    ++yields;
    // A fatal assertion in a lambda leaves the lambda alone, which is enough to protect the
    // lookups below from a null pointer.
    ASSERT_TRUE(character.tables);
    EXPECT_EQ(character.tables->count(Section::Macros), 2);
    EXPECT_EQ(character.tables->count(Section::DataBase), 1);
    EXPECT_EQ(character.tables->text(Section::Macros, QStringLiteral("MACRONAME"), 2), QStringLiteral("Morning"));
  };
  runRegistration(store(), character);
  EXPECT_EQ(yields, 1);
  EXPECT_EQ(character.installs, 1);
}

TEST_F(RegistrationTest, UnreadableStoreLeavesThePreviousSetWorking) {
  setFile(storeWith({{Section::Programs, {kN}}}));
  FakeCharacter character(path());
  runRegistration(store(), character);
  // Holding the shared pointer keeps the old tables alive, so the comparison at the end is about
  // the same object and not just equal content.
  const auto previous = character.tables;
  const QStringList previousSet = character.commandSet;

  // The new file also has a second program, so a registration that had changed anything before
  // failing would show it in the command set.
  QByteArray broken = storeWith({{Section::Programs, {kN, "Calc"}}});
  broken.replace("Amountofkeys=0\r\n", "");  // the keystroke count goes missing
  setFile(broken);
  try {
    runRegistration(store(), character);
    // Reached if no error was thrown, which would mean the missing count was taken for zero.
    FAIL() << "registered";
  } catch (const StoreError& e) {
    EXPECT_EQ(e.section(), Section::SendKeys);
    EXPECT_EQ(e.kind(), StoreError::Kind::NotANumber);
  }
  EXPECT_EQ(character.tables, previous);
  EXPECT_EQ(character.commandSet, previousSet);
  // The one clearing belongs to the first registration. The second failed while reading the store,
  // before it touched the character.
  EXPECT_EQ(character.removeAlls, 1);
}

TEST_F(RegistrationTest, NegativeCountIsAnError) {
  QByteArray file = emptyStore();
  // A negative count is refused while the plan is being built, unlike 0, which is a valid empty
  // section.
  file.replace("Amountofsites=0", "Amountofsites=-1");
  setFile(file);
  EXPECT_THROW(buildRegistrationPlan(store(), {}), StoreError);
}

TEST_F(RegistrationTest, ListeningCommandsAddedByThePanelDoNotEndRegistration) {
  setFile(storeWith({{Section::Programs, {kN}}}));
  FakeCharacter character(path());
  character.opts.continuousListening = true;
  // The fake adds both listening names when its options are read, and the option asks the plan to
  // add them too. Registration must still reach "exit", with "startlisten" in the set once.
  character.panelAddsListening = true;
  const RegistrationResult r = runRegistration(store(), character);
  EXPECT_FALSE(r.endedAtBuiltIn);
  EXPECT_EQ(character.commandSet.last(), QStringLiteral("exit"));
  EXPECT_EQ(character.commandSet.count(QStringLiteral("startlisten")), 1);
  EXPECT_TRUE(character.commandSet.contains(kN));
}

TEST_F(RegistrationTest, ARepairThatDeletesNothingStopsTheRuns) {
  setFile(storeWith({{Section::Programs, {kN, kN}}}));
  FakeCharacter character(path());
  // The duplicate stays in the file, so each further run would meet the same clash. The expected
  // error ends what would otherwise be an endless loop, and the single message shows that the
  // repair was not tried again.
  character.onRepair = [](const RepairDecision&) {};  // an editor that fails to delete
  EXPECT_THROW(runRegistration(store(), character), std::runtime_error);
  EXPECT_EQ(character.messages.size(), 1);
}

// Two contacts named Ann, the first without an address: the repair deletes
// the second and leaves the first exactly as it was, its absent keys absent.
TEST_F(RegistrationTest, ARepairWritesNoKeyThatWasAbsent) {
  // Starts from a store with all counts at 0 and swaps in a contacts section written by hand,
  // because storeWith() fills in every field and could not leave keys out.
  QByteArray file = storeWith({});
  file.replace("[DataBase]\r\nAmountofentrys=0\r\n",
               "[DataBase]\r\nAmountofentrys=2\r\n"
               "name(1)=Ann\r\nVoiceCommand(1)=ann\r\nphone(1)=555\r\n"
               "name(2)=Ann\r\nVoiceCommand(2)=ann two\r\naddress(2)=1 Main Street\r\nphone(2)=777\r\n");
  setFile(file);
  FakeCharacter character(path());
  const RegistrationResult r = runRegistration(store(), character);
  EXPECT_EQ(r.repairs, 1);
  const QByteArray after = testing_support::readAll(path());
  // Reading an absent key gives this placeholder, so a delete that read records and wrote them
  // back would leave it in the file.
  EXPECT_FALSE(after.contains("NOT FOUND")) << after.toStdString();
  EXPECT_EQ(store().countText(Section::DataBase), QStringLiteral("1"));
  // The snapshot tells an absent key from an empty one, which the store's own read cannot show
  // because it returns a placeholder. The list below also covers the second record, whose keys
  // must be removed and not just blanked.
  const IniFile::Snapshot stored = IniFile(path()).snapshot();
  EXPECT_EQ(stored.value(QStringLiteral("DataBase"), QStringLiteral("phone(1)")), QStringLiteral("555"));
  for (const char* absent : {"address(1)", "address2(1)", "city(1)", "email(1)", "name(2)", "address(2)"})
    EXPECT_FALSE(stored.value(QStringLiteral("DataBase"), QString::fromLatin1(absent))) << absent;
}

}  // namespace
