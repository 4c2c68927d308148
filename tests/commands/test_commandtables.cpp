// The command tables read from a real settings file, and the dispatcher's
// lookup order over them.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "TestHelpers.h"
#include "commands/CommandStore.h"
#include "commands/CommandTables.h"
#include "platform/IniFile.h"

// Readable failure output.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace commands;
using platform::IniFile;

namespace {

// Every kind holds records; some names repeat across kinds on purpose (a file
// that registration has not repaired yet), to show which kind wins.
const char* kStore =
    "[Programs]\r\ntotalprograms=2\r\n"
    "program name(1)=Notepad\r\nprogram exe(1)=notepad.exe\r\nvoice(1)=notepad\r\nonmenu(1)=True\r\n"
    "program name(2)=Both\r\nprogram exe(2)=both.exe\r\nvoice(2)=both\r\nonmenu(2)=False\r\n"
    "[SendKeys]\r\nAmountofkeys=2\r\n"
    "KeyName(1)=Both\r\nKeySend(1)=^b\r\nVoiceCommand(1)=both\r\nSeeonmenu(1)=False\r\n"
    "KeyName(2)=Save\r\nKeySend(2)=^s\r\nVoiceCommand(2)=save\r\nSeeonmenu(2)=False\r\n"
    "[WebSites]\r\nAmountofsites=0\r\n"
    "[DataBase]\r\nAmountofentrys=2\r\n"
    "phone(1)=\r\nname(1)=Mary\r\nemail(1)=m@example.org\r\nVoiceCommand(1)=Mary\r\n"
    "phone(2)=555\r\nname(2)=John\r\nemail(2)=\r\nVoiceCommand(2)=John Smith\r\n"
    "[Retorio]\r\nAmountofentrys=1\r\n"
    "USAY(1)=good morning\r\nISAY(1)=Morning!\r\nVIS(1)=True\r\nANIMATION(1)=Wave\r\n"
    "VOLUME(1)=100\r\nPITCH(1)=200\r\nSPEED(1)=150\r\n"
    "[Cartoon Scripts]\r\nAmountofentrys=0\r\n"
    "[Mouse Scripts]\r\nAmountofentrys=1\r\nMNAME(1)=Clicks\r\nMOUSEVC(1)=clicks\r\nMOUSESCRIPT(1)=c.mrf\r\n"
    "[Macros]\r\nAmountofentrys=3\r\n"
    "MACRONAME(1)=Morning\r\nMACROVC(1)=my day\r\nMACROSCRIPT(1)=#p1\r\n"
    "MACRONAME(2)=help\r\nMACROVC(2)=help me\r\nMACROSCRIPT(2)=#k2\r\n"
    "MACRONAME(3)=CLJohn\r\nMACROVC(3)=call\r\nMACROSCRIPT(3)=#s hi\r\n";

// Every test gets its own folder with a fresh copy of kStore and tables loaded from it, so a test
// may overwrite the file without disturbing the next one.
class TablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::writeAll(path(), kStore);
    // Cleared between the write and the load, so the tables come from the text just written and
    // not from content cached earlier.
    IniFile::clearCache();
    tables = CommandTables::fromStore(CommandStore(path()));
  }
  QString path() const { return dir.path() + QStringLiteral("/kelmori.ini"); }
  QTemporaryDir dir;
  CommandTables tables;
};

// Looks at one value of several kinds, then at the shape every table must have. WebSites has no
// records and still has to keep that shape.
TEST_F(TablesTest, HoldTheKeptFieldsByRecordNumber) {
  EXPECT_EQ(tables.count(Section::Programs), 2);
  EXPECT_EQ(tables.count(Section::WebSites), 0);
  EXPECT_EQ(tables.text(Section::SendKeys, QStringLiteral("KeySend"), 2), QStringLiteral("^s"));
  // A null and an empty QString compare equal, so this check, like the two at the end of the test,
  // accepts either.
  EXPECT_EQ(tables.text(Section::DataBase, QStringLiteral("phone"), 1), QString(""));
  EXPECT_EQ(tables.text(Section::Retorio, QStringLiteral("ANIMATION"), 1), QStringLiteral("Wave"));
  EXPECT_EQ(tables.text(Section::Macros, QStringLiteral("MACROSCRIPT"), 3), QStringLiteral("#s hi"));
  // Index 0 exists and is empty; beyond the count there is nothing.
  for (Section s : allSections()) {
    const auto& t = tables.table(s);
    // One column for each field the tables keep, which need not be every key a record has in the
    // file.
    ASSERT_EQ(t.columns.size(), static_cast<size_t>(CommandTables::tableFields(s).size()));
    for (const QStringList& c : t.columns) {
      // A record number is used directly as the index, so a column is one longer than the count:
      // two programs give entries 0, 1 and 2. It must be an ASSERT, because c[0] is read next.
      ASSERT_EQ(c.size(), t.count + 1);
      EXPECT_TRUE(c[0].isEmpty());
    }
  }
  // With two programs, 3 is the first number past the end. It and a negative number must give an
  // empty text instead of reaching outside the column.
  EXPECT_EQ(tables.text(Section::Programs, QStringLiteral("program exe"), 3), QString());
  EXPECT_EQ(tables.text(Section::Programs, QStringLiteral("program exe"), -1), QString());
}

// One name and the answer expected for it. The section and record are compared only for stored
// records and contacts, builtIn only for built-ins and contact only for contacts; elsewhere they
// are fillers.
struct LookupCase {
  const char* name;
  CommandLookup::Kind kind;
  Section section;
  int record;
  const char* builtIn;
  CommandLookup::ContactAction contact;
  // Non-empty kinds searched in vain before the search ended, compared in every case. "Save"
  // misses Programs and gives 1; "good morning" misses Programs and SendKeys and gives 2. Macros
  // adds no pass of its own, so built-ins, contacts and unknown names stay at 4.
  int passes;
};

// The quotes make a trailing blank visible, as in "Notepad ".
void PrintTo(const LookupCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

class LookupOrder : public TablesTest, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(LookupOrder, FirstMatchWins) {
  const LookupCase& c = GetParam();
  const CommandLookup r = lookupCommand(tables, QString::fromUtf8(c.name));
  EXPECT_EQ(r.kind, c.kind);
  if (c.kind == CommandLookup::Kind::Record || c.kind == CommandLookup::Kind::Contact) {
    EXPECT_EQ(r.section, c.section);
    EXPECT_EQ(r.record, c.record);
  }
  if (c.kind == CommandLookup::Kind::BuiltIn) {
    EXPECT_EQ(r.builtIn, QString::fromUtf8(c.builtIn));
  }
  // The first two letters choose the action and the rest is compared with the name field, not the
  // voice command: "SWJohn" is Show on record 2, while "CLJohn Smith" finds nothing. "CLMary" is
  // found although Mary's phone is empty, so the lookup does not judge whether the call is
  // possible.
  if (c.kind == CommandLookup::Kind::Contact) {
    EXPECT_EQ(r.contact, c.contact);
  }
  EXPECT_EQ(r.eventPassesBefore, c.passes);
}

using K = CommandLookup::Kind;
using A = CommandLookup::ContactAction;

// Non-empty kinds before Macros: Programs, SendKeys, Retorio, Mouse Scripts
// (WebSites and Cartoon Scripts are empty and cost no pass).
INSTANTIATE_TEST_SUITE_P(
    Cases, LookupOrder,
    ::testing::Values(
        LookupCase{"Notepad", K::Record, Section::Programs, 1, "", A::Call, 0},
        LookupCase{"Both", K::Record, Section::Programs, 2, "", A::Call, 0},  // programs before keystrokes
        LookupCase{"Save", K::Record, Section::SendKeys, 2, "", A::Call, 1},
        LookupCase{"good morning", K::Record, Section::Retorio, 1, "", A::Call, 2},
        LookupCase{"Clicks", K::Record, Section::MouseScripts, 1, "", A::Call, 3},
        LookupCase{"Morning", K::Record, Section::Macros, 1, "", A::Call, 4},
        LookupCase{"help", K::Record, Section::Macros, 2, "", A::Call, 4},    // stored kinds before built-ins
        LookupCase{"CLJohn", K::Record, Section::Macros, 3, "", A::Call, 4},  // ... and before contacts
        LookupCase{"about", K::BuiltIn, Section::Programs, 0, "about", A::Call, 4},
        LookupCase{"stopmouse", K::BuiltIn, Section::Programs, 0, "stopmouse", A::Call, 4},
        LookupCase{"Commander Options", K::BuiltIn, Section::Programs, 0, "Commander Options", A::Call, 4},
        LookupCase{"EMMary", K::Contact, Section::DataBase, 1, "", A::Mail, 4},
        LookupCase{"SWJohn", K::Contact, Section::DataBase, 2, "", A::Show, 4},
        LookupCase{"CLMary", K::Contact, Section::DataBase, 1, "", A::Call, 4},
        // Exact comparison: case and blanks count.
        LookupCase{"notepad", K::None, Section::Programs, 0, "", A::Call, 4},
        LookupCase{"Notepad ", K::None, Section::Programs, 0, "", A::Call, 4},
        LookupCase{"commander options", K::None, Section::Programs, 0, "", A::Call, 4},
        LookupCase{"clJohn", K::None, Section::Programs, 0, "", A::Call, 4},
        LookupCase{"CLJohn Smith", K::None, Section::Programs, 0, "", A::Call, 4},
        LookupCase{"", K::None, Section::Programs, 0, "", A::Call, 4}));

// Tables made without a store have no records, so no kind costs a pass. Built-in names need no
// file, but a contact name needs a record.
TEST(Lookup, EmptyTablesFindOnlyBuiltIns) {
  const CommandTables empty;
  EXPECT_EQ(lookupCommand(empty, QStringLiteral("exit")).kind, CommandLookup::Kind::BuiltIn);
  EXPECT_EQ(lookupCommand(empty, QStringLiteral("exit")).eventPassesBefore, 0);
  EXPECT_EQ(lookupCommand(empty, QStringLiteral("CLJohn")).kind, CommandLookup::Kind::None);
  // The size and both ends pin the list down: adding or dropping a name, or moving the first or
  // last one, has to be followed here.
  EXPECT_EQ(dispatchBuiltInNames().size(), 38);
  EXPECT_EQ(dispatchBuiltInNames().first(), QStringLiteral("hello"));
  EXPECT_EQ(dispatchBuiltInNames().last(), QStringLiteral("exit"));
}

// A count that is not a number must throw. Taking it as zero would make a damaged file look like
// one without programs.
TEST_F(TablesTest, UnreadableCountIsAnError) {
  testing_support::writeAll(path(), "[Programs]\r\ntotalprograms=many\r\n");
  // SetUp has already read the good file at this path, so the cache has to go before the damaged
  // text is loaded.
  IniFile::clearCache();
  EXPECT_THROW(CommandTables::fromStore(CommandStore(path())), StoreError);
}

}  // namespace
