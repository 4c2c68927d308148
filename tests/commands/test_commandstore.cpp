// The command store over a real settings file: reading, counts, appending,
// changing, the compacting delete and the entry-list rows.
#include <gtest/gtest.h>

#include <QMap>
#include <QTemporaryDir>

#include "TestHelpers.h"
#include "commands/CommandStore.h"
#include "commands/VoicePhraseText.h"
#include "platform/IniFile.h"

// Readable failure output.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using commands::CommandStore;
using commands::Section;
using commands::StoreError;
using platform::IniError;
using platform::IniFile;
using testing_support::readAll;
using testing_support::writeAll;

namespace {

using KeyMap = QMap<QString, QString>;  // key -> value of one section

// Gives each test its own temporary directory, so no settings file carries over from one test to
// the next. A test calls setFile first, builds a CommandStore on path(), and then checks the
// outcome in one of three ways: through the store's own readers, through sectionKeys, or by
// comparing the raw bytes of the file.
class StoreTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString path() const { return dir.path() + QStringLiteral("/kelmori.ini"); }
  // The bytes are written around IniFile, so its cache is cleared afterwards. Without that, a
  // later read of the same path could be answered from content held before the write.
  void setFile(const QByteArray& bytes) {
    writeAll(path(), bytes);
    IniFile::clearCache();
  }
  // Reads through IniFile instead of the store, and lists only keys that are present. A missing
  // key is therefore absent from the map, where the store would give the text "[NOT FOUND]" for
  // it. The map does not keep the order of the keys in the file.
  KeyMap sectionKeys(const QString& section) const {
    IniFile ini(path());
    KeyMap m;
    for (const QString& k : ini.keys(section)) m.insert(k, ini.read(section, k));
    return m;
  }
};

// ---------------------------------------------------------------- reading

TEST_F(StoreTest, ReadsFieldsExactlyAndMissingKeysAsNotFound) {
  // Record 1 has blanks at both ends of its name, and record 2 has a name key with nothing after
  // the equals sign and no voice key at all. There is no [SendKeys] section, which the last check
  // relies on.
  setFile("[Setup]\r\nName= Ann\r\n[Programs]\r\ntotalprograms=2\r\nprogram name(1)= Note pad \r\n"
          "program exe(1)=C:\\PROGRA~1\\np.exe /a\r\nvoice(1)=[open] notepad\r\nonmenu(1)=True\r\n"
          "program name(2)=\r\n");
  CommandStore store(path());
  EXPECT_EQ(store.read(Section::Programs, QStringLiteral("program name"), 1), QStringLiteral(" Note pad "));
  EXPECT_EQ(store.read(Section::Programs, QStringLiteral("program exe"), 1), QStringLiteral("C:\\PROGRA~1\\np.exe /a"));
  // A key that is present but empty reads as empty text. Only a key that is absent, as in the next
  // check, gives "[NOT FOUND]".
  EXPECT_EQ(store.read(Section::Programs, QStringLiteral("program name"), 2), QString(""));
  EXPECT_EQ(store.read(Section::Programs, QStringLiteral("voice"), 2), QStringLiteral("[NOT FOUND]"));
  // The values come back in field order, not by key, so this also fixes the order name, exe,
  // voice, onmenu.
  EXPECT_EQ(store.readRecord(Section::Programs, 1),
            (QStringList{" Note pad ", "C:\\PROGRA~1\\np.exe /a", "[open] notepad", "True"}));
  // countText hands back the text of the count key without converting it, so a missing section
  // gives a text here where count would throw.
  EXPECT_EQ(store.countText(Section::Programs), QStringLiteral("2"));
  EXPECT_EQ(store.countText(Section::SendKeys), QStringLiteral("[NOT FOUND]"));
}

// One row of the count table. Rows without an error leave kind at its default and it is not looked
// at; rows with an error do the same with expected.
struct CountCase {
  const char* text;  // nullptr: no count key
  int expected;      // when no error
  bool error;
  StoreError::Kind kind;
};

// googletest finds this by argument type and uses it to name the failing row. The null check
// matters because a null char pointer must not be streamed.
void PrintTo(const CountCase& c, std::ostream* os) { *os << (c.text ? c.text : "(no count key)"); }

class CountTable : public StoreTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(CountTable, ConvertsLikeTheRestOfTheProgram) {
  const CountCase& c = GetParam();
  QByteArray file = "[WebSites]\r\n";
  // Keeps two cases apart: the text "" writes "Amountofsites=" with an empty value, while nullptr
  // writes no count line under the section header.
  if (c.text) file += QByteArray("Amountofsites=") + c.text + "\r\n";
  setFile(file);
  CommandStore store(path());
  if (!c.error) {
    EXPECT_EQ(store.count(Section::WebSites), c.expected);
    return;
  }
  try {
    store.count(Section::WebSites);
    // FAIL records the failure and returns from the test, so the handler below runs only for an
    // error the store threw.
    FAIL() << "no error for " << (c.text ? c.text : "(missing)");
  } catch (const StoreError& e) {
    EXPECT_EQ(e.kind(), c.kind);
    // The two kinds in this table map to fixed numbers: NotANumber gives 13 and OutOfRange gives
    // 6.
    EXPECT_EQ(e.errorNumber(), c.kind == StoreError::Kind::NotANumber ? 13 : 6);
    EXPECT_EQ(e.section(), Section::WebSites);
    EXPECT_NE(std::string(e.what()).find("WebSites"), std::string::npos) << e.what();
  }
}

// Halves round to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Rounding comes before the range
// check, so 32767.5 becomes 32768 and is refused although 32767 passes. Blanks around the number
// and exponents are accepted, but trailing text such as "2 x" is not. A count of -1 converts
// without error here; operations that cannot work with a negative count have to refuse it
// themselves.
INSTANTIATE_TEST_SUITE_P(
    Cases, CountTable,
    ::testing::Values(CountCase{"0", 0, false, {}}, CountCase{"12", 12, false, {}}, CountCase{" 2 ", 2, false, {}},
                      CountCase{"2.5", 2, false, {}}, CountCase{"3.5", 4, false, {}}, CountCase{"-1", -1, false, {}},
                      CountCase{"32767", 32767, false, {}}, CountCase{"1e2", 100, false, {}},
                      CountCase{nullptr, 0, true, StoreError::Kind::NotANumber},
                      CountCase{"", 0, true, StoreError::Kind::NotANumber},
                      CountCase{"[NOT FOUND]", 0, true, StoreError::Kind::NotANumber},
                      CountCase{"two", 0, true, StoreError::Kind::NotANumber},
                      CountCase{"2 x", 0, true, StoreError::Kind::NotANumber},
                      CountCase{"32768", 0, true, StoreError::Kind::OutOfRange},
                      CountCase{"32767.5", 0, true, StoreError::Kind::OutOfRange},
                      CountCase{"-32769", 0, true, StoreError::Kind::OutOfRange},
                      CountCase{"99999999999999999999999", 0, true, StoreError::Kind::OutOfRange}));

// ---------------------------------------------------------------- appending

TEST_F(StoreTest, AppendWritesCountAndEveryFieldOfTheNewRecord) {
  setFile("[Setup]\r\nName= Ann\r\n[DataBase]\r\nAmountofentrys=0\r\n");
  CommandStore store(path());
  const QStringList john{"555 1234", "John", "John Smith", "1 Road", "", "Town", "ST", "12345", "j@example.org"};
  // append returns the number of the new record, which is the old count plus one.
  EXPECT_EQ(store.append(Section::DataBase, john), 1);
  // A single blank and empty texts must come back exactly as given, not trimmed and not as "[NOT
  // FOUND]".
  const QStringList mary{" ", "Mary", "(mary|marie)", "", "", "", "", "", ""};
  EXPECT_EQ(store.append(Section::DataBase, mary), 2);

  EXPECT_EQ(store.countText(Section::DataBase), QStringLiteral("2"));
  EXPECT_EQ(store.readRecord(Section::DataBase, 1), john);
  EXPECT_EQ(store.readRecord(Section::DataBase, 2), mary);
  const KeyMap keys = sectionKeys(QStringLiteral("DataBase"));
  EXPECT_EQ(keys.value(QStringLiteral("name(2)")), QStringLiteral("Mary"));
  EXPECT_EQ(keys.value(QStringLiteral("email(1)")), QStringLiteral("j@example.org"));
  // One count key and nine fields for each of two records make 19 keys. Mary's empty fields are
  // included, so an append that skipped empty values would fail here.
  EXPECT_EQ(keys.size(), 1 + 2 * 9);
  // Other sections untouched.
  EXPECT_EQ(IniFile(path()).read(QStringLiteral("Setup"), QStringLiteral("Name")), QStringLiteral(" Ann"));
  // Looks at the raw bytes, which pins the spelling of the key, the absence of blanks around the
  // equals sign and the CRLF line ends.
  EXPECT_TRUE(readAll(path()).contains("\r\nphone(1)=555 1234\r\n"));
}

// One append that must fail. When iniError is set, kind is not looked at.
struct AppendRefusal {
  const char* name;
  const char* countLine;  // the count key's line, or "" for none
  QStringList values;
  bool iniError;          // platform::IniError instead of StoreError
  StoreError::Kind kind;
};

void PrintTo(const AppendRefusal& c, std::ostream* os) { *os << c.name; }

class AppendRefusals : public StoreTest, public ::testing::WithParamInterface<AppendRefusal> {};

TEST_P(AppendRefusals, WriteNothing) {
  const AppendRefusal& c = GetParam();
  // countLine brings its own line end, so "" leaves the section with a record but no count key.
  setFile(QByteArray("[Retorio]\r\n") + c.countLine + "USAY(1)=hi\r\n");
  const QByteArray before = readAll(path());
  CommandStore store(path());
  if (c.iniError) {
    EXPECT_THROW(store.append(Section::Retorio, c.values), IniError);
  } else {
    try {
      store.append(Section::Retorio, c.values);
      FAIL() << "appended";
    } catch (const StoreError& e) {
      EXPECT_EQ(e.kind(), c.kind);
    }
  }
  // The bytes must be identical whichever error was thrown, so a refusal may not leave a raised
  // count or some of the fields behind.
  EXPECT_EQ(readAll(path()), before);
}

// A full set of values for the rows in which the count alone is the reason for the refusal.
const QStringList kReply{"good morning", "Morning!", "True", "Wave", "65535", "50", "156"};

// A line break inside a value would start a new line in the file: the first row would otherwise
// plant a USAY(9) key of its own. With a count of 32767 the next record would be 32768, past the
// largest count that can be read back. A count of -2 is a valid number but gives no usable record
// number, so it has its own kind. The last row passes two values where the others pass seven.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppendRefusals,
    ::testing::Values(
        AppendRefusal{"LineBreakInReply", "Amountofentrys=1\r\n",
                      {"good morning", "Line one\r\nUSAY(9)=injected", "True", "Wave", "65535", "50", "156"}, true, {}},
        AppendRefusal{"BareLineFeed", "Amountofentrys=1\r\n",
                      {"good\nmorning", "x", "True", "Wave", "65535", "50", "156"}, true, {}},
        AppendRefusal{"MissingCount", "", kReply, false, StoreError::Kind::NotANumber},
        AppendRefusal{"CountNoNumber", "Amountofentrys=lots\r\n", kReply, false, StoreError::Kind::NotANumber},
        AppendRefusal{"SectionFull", "Amountofentrys=32767\r\n", kReply, false, StoreError::Kind::OutOfRange},
        AppendRefusal{"NegativeCount", "Amountofentrys=-2\r\n", kReply, false, StoreError::Kind::NegativeCount},
        AppendRefusal{"TooFewValues", "Amountofentrys=1\r\n", {"good morning", "Morning!"}, false,
                      StoreError::Kind::UnknownField}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- changing

TEST_F(StoreTest, ChangeWritesOnlyTheGivenFieldsOfAnExistingRecord) {
  setFile("[Retorio]\r\nAmountofentrys=2\r\nUSAY(1)=hi\r\nISAY(1)=Hello\r\nVIS(1)=True\r\n"
          "USAY(2)=bye\r\nISAY(2)=Bye\r\nVIS(2)=False\r\n");
  CommandStore store(path());
  // Only the two named fields of record 2 may change. VIS(2), record 1 and the count are checked
  // below to have stayed as they were.
  store.change(Section::Retorio, 2, {{QStringLiteral("USAY"), QStringLiteral("good bye")},
                                     {QStringLiteral("ISAY"), QStringLiteral("See you")}});
  const KeyMap keys = sectionKeys(QStringLiteral("Retorio"));
  EXPECT_EQ(keys.value(QStringLiteral("USAY(2)")), QStringLiteral("good bye"));
  EXPECT_EQ(keys.value(QStringLiteral("ISAY(2)")), QStringLiteral("See you"));
  EXPECT_EQ(keys.value(QStringLiteral("VIS(2)")), QStringLiteral("False"));
  EXPECT_EQ(keys.value(QStringLiteral("USAY(1)")), QStringLiteral("hi"));
  EXPECT_EQ(keys.value(QStringLiteral("Amountofentrys")), QStringLiteral("2"));

  const QByteArray before = readAll(path());
  // Valid record numbers run from 1 to the count, here 2, so 3 and 0 are both refused. The third
  // call names a field this section does not have.
  EXPECT_THROW(store.change(Section::Retorio, 3, {{QStringLiteral("USAY"), QStringLiteral("x")}}), StoreError);
  EXPECT_THROW(store.change(Section::Retorio, 0, {{QStringLiteral("USAY"), QStringLiteral("x")}}), StoreError);
  EXPECT_THROW(store.change(Section::Retorio, 1, {{QStringLiteral("Webname"), QStringLiteral("x")}}), StoreError);
  // The first field is acceptable and the second is not. USAY(1) must not become "ok", so a change
  // is written either as a whole or not at all.
  EXPECT_THROW(store.change(Section::Retorio, 1, {{QStringLiteral("USAY"), QStringLiteral("ok")},
                                                  {QStringLiteral("ISAY"), QStringLiteral("two\r\nlines")}}),
               IniError);
  // One comparison covers all four refused calls above.
  EXPECT_EQ(readAll(path()), before);
}

// ---------------------------------------------------------------- the delete

// A section as (key, value) lines; "P(n,tag)" expands to the four Programs
// fields of record n with values "<tag> <field>".
QByteArray programs(const QString& count, const QStringList& recordTags, const QByteArray& extra = {}) {
  // The section under test stands between two others, so that a delete reaching past its borders
  // would show.
  QByteArray out = "[Setup]\r\nmainmin=0\r\n[Programs]\r\n";
  // A count of "-" leaves the count key out. Any other text goes in as it is, which allows " 2 "
  // and "x".
  if (count != QStringLiteral("-")) out += "totalprograms=" + count.toUtf8() + "\r\n";
  out += extra;
  for (int i = 0; i < recordTags.size(); ++i) {
    // An empty tag writes no keys but still uses up its number: {"a", "", "c"} gives keys for
    // records 1 and 3.
    if (recordTags[i].isEmpty()) continue;
    // The first arg call replaces both %1 markers with the field, the next two fill in the record
    // number and the tag. Tag "a" in first place gives "voice(1)=a voice".
    for (const QString& f : commands::layout(Section::Programs).fields)
      out += QStringLiteral("%1(%2)=%3 %1\r\n").arg(f).arg(i + 1).arg(recordTags[i]).toUtf8();
  }
  out += "[SendKeys]\r\nAmountofkeys=0\r\n";
  return out;
}

// Builds the expected keys with the same numbering and value texts as programs(), so a file and
// its result can be written as two lists of tags. For example, programKeys(2, {"", "c"}) holds
// totalprograms=2 and the four keys of record 2.
KeyMap programKeys(int count, const QStringList& recordTags, const KeyMap& extra = {}) {
  KeyMap m = extra;
  m.insert(QStringLiteral("totalprograms"), QString::number(count));
  for (int i = 0; i < recordTags.size(); ++i) {
    if (recordTags[i].isEmpty()) continue;  // a record without keys
    for (const QString& f : commands::layout(Section::Programs).fields)
      m.insert(QStringLiteral("%1(%2)").arg(f).arg(i + 1), recordTags[i] + u' ' + f);
  }
  return m;
}

// One call of remove on the Programs section. after is compared only for Deleted, and kind only
// for Refused.
struct DeleteCase {
  const char* name;
  QByteArray file;
  int record;
  // Expected: deleted (true), nothing to delete (false), or an error kind.
  enum Outcome { Deleted, NothingToDelete, Refused } outcome;
  StoreError::Kind kind;
  KeyMap after;  // the [Programs] keys after a delete
};

void PrintTo(const DeleteCase& c, std::ostream* os) { *os << c.name; }

class DeleteTable : public StoreTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteTable, CompactsTheSectionInOneWrite) {
  const DeleteCase& c = GetParam();
  setFile(c.file);
  const QByteArray before = readAll(path());
  CommandStore store(path());
  switch (c.outcome) {
    case DeleteCase::Deleted:
      EXPECT_TRUE(store.remove(Section::Programs, c.record));
      // Compares the whole section, so leftover keys fail as well as wrong values. After deleting
      // one of three records, no key numbered (3) may remain.
      EXPECT_EQ(sectionKeys(QStringLiteral("Programs")), c.after);
      EXPECT_EQ(IniFile(path()).read(QStringLiteral("Setup"), QStringLiteral("mainmin")), QStringLiteral("0"));
      EXPECT_EQ(IniFile(path()).read(QStringLiteral("SendKeys"), QStringLiteral("Amountofkeys")), QStringLiteral("0"));
      // Skips the byte comparison below, which holds only for the outcomes that leave the file
      // alone.
      return;
    case DeleteCase::NothingToDelete:
      // With a count of 0 there is nothing to delete, which is reported as false and not as an
      // error, even though record 1 does not exist.
      EXPECT_FALSE(store.remove(Section::Programs, c.record));
      break;
    case DeleteCase::Refused:
      try {
        store.remove(Section::Programs, c.record);
        FAIL() << "deleted";
      } catch (const StoreError& e) {
        EXPECT_EQ(e.kind(), c.kind) << e.what();
      }
      break;
  }
  EXPECT_EQ(readAll(path()), before);
}

// In FirstOfThree, b moves to place 1, c to place 2, and the count drops to 2. In CountWithBlanks
// the count " 2 " is read as 2 and written back as plain "1". In OtherKeysUntouched, "program
// name(7)" survives because 7 is above the count of 2. The first member of each row becomes part
// of the test name, so it must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeleteTable,
    ::testing::Values(
        DeleteCase{"FirstOfThree", programs("3", {"a", "b", "c"}), 1, DeleteCase::Deleted, {}, programKeys(2, {"b", "c"})},
        DeleteCase{"MiddleOfThree", programs("3", {"a", "b", "c"}), 2, DeleteCase::Deleted, {},
                   programKeys(2, {"a", "c"})},
        DeleteCase{"LastOfThree", programs("3", {"a", "b", "c"}), 3, DeleteCase::Deleted, {},
                   programKeys(2, {"a", "b"})},
        DeleteCase{"OnlyRecord", programs("1", {"a"}), 1, DeleteCase::Deleted, {}, programKeys(0, {})},
        DeleteCase{"CountWithBlanks", programs(" 2 ", {"a", "b"}), 1, DeleteCase::Deleted, {}, programKeys(1, {"b"})},
        // A key that is missing stays missing where its record moves to: it
        // is never written as the text a reader gets for it ("[NOT FOUND]").
        DeleteCase{"MovedRecordMissingKeys", programs("3", {"a", "", "c"}), 1, DeleteCase::Deleted, {},
                   programKeys(2, {"", "c"})},
        // ... and a record that stays where it is keeps its keys missing.
        DeleteCase{"KeptRecordMissingKeys", programs("3", {"", "b", "c"}), 3, DeleteCase::Deleted, {},
                   programKeys(2, {"", "b"})},
        // A record without keys moving onto one with keys leaves that place
        // without keys.
        DeleteCase{"MissingKeysMoveOntoPresentOnes", programs("3", {"a", "b", ""}), 2, DeleteCase::Deleted, {},
                   programKeys(2, {"a", ""})},
        // Keys that are no record key of 1..count are left alone.
        DeleteCase{"OtherKeysUntouched",
                   programs("2", {"a", "b"}, "note=keep me\r\nprogram name(7)=stray\r\n"), 1, DeleteCase::Deleted, {},
                   programKeys(1, {"b"}, KeyMap{{"note", "keep me"}, {"program name(7)", "stray"}})},
        DeleteCase{"CountZero", programs("0", {}), 1, DeleteCase::NothingToDelete, {}, {}},
        DeleteCase{"CountMissing", programs("-", {"a"}), 1, DeleteCase::Refused, StoreError::Kind::NotANumber, {}},
        DeleteCase{"CountNoNumber", programs("x", {"a"}), 1, DeleteCase::Refused, StoreError::Kind::NotANumber, {}},
        DeleteCase{"CountNegative", programs("-1", {"a"}), 1, DeleteCase::Refused, StoreError::Kind::NegativeCount,
                   {}},
        DeleteCase{"RecordAboveCount", programs("2", {"a", "b"}), 3, DeleteCase::Refused,
                   StoreError::Kind::NoSuchRecord, {}},
        DeleteCase{"RecordZero", programs("2", {"a", "b"}), 0, DeleteCase::Refused, StoreError::Kind::NoSuchRecord,
                   {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreTest, DeleteCarriesEveryFieldOfTheSection) {
  setFile("[DataBase]\r\nAmountofentrys=0\r\n");
  CommandStore store(path());
  // Each value names its record and its field, such as "a phone", so a field that is lost or lands
  // under another key is noticed.
  auto contact = [](const QString& t) {
    QStringList v;
    for (const QString& f : commands::layout(Section::DataBase).fields) v.append(t + u' ' + f);
    return v;
  };
  for (const char* t : {"a", "b", "c"}) store.append(Section::DataBase, contact(QString::fromLatin1(t)));
  ASSERT_TRUE(store.remove(Section::DataBase, 1));
  EXPECT_EQ(store.countText(Section::DataBase), QStringLiteral("2"));
  EXPECT_EQ(store.readRecord(Section::DataBase, 1), contact(QStringLiteral("b")));
  EXPECT_EQ(store.readRecord(Section::DataBase, 2), contact(QStringLiteral("c")));
  // Again 19 keys: the nine keys of the former third record must be gone.
  EXPECT_EQ(sectionKeys(QStringLiteral("DataBase")).size(), 1 + 2 * 9);
}

// ---------------------------------------------------------------- entry lists

TEST_F(StoreTest, EntryListRowsNumberAndName) {
  // Record 2 has no USAY key although the count is 3. The other two sections hold a negative count
  // and one that is no number.
  setFile("[Retorio]\r\nAmountofentrys=3\r\nUSAY(1)=good morning\r\nUSAY(3)= hi \r\n"
          "[Cartoon Scripts]\r\nAmountofentrys=-2\r\n[Mouse Scripts]\r\nAmountofentrys=junk\r\n");
  CommandStore store(path());
  // Each row is the number, a full stop, a blank and the first field as stored. The blank in front
  // of "hi" is kept, which gives two blanks in row 3, and the gap at record 2 still gets a row so
  // that the numbers stay in step with the records.
  EXPECT_EQ(store.entryList(Section::Retorio), (QStringList{"1. good morning", "2. [NOT FOUND]", "3.  hi "}));
  // A negative count gives an empty list here, while append and remove refuse it with
  // NegativeCount.
  EXPECT_TRUE(store.entryList(Section::CartoonScripts).isEmpty());
  EXPECT_THROW(store.entryList(Section::MouseScripts), StoreError);
}

TEST_F(StoreTest, EntryListWritesZeroForAMissingCountKey) {
  setFile("[Setup]\r\nName= Ann\r\n");
  CommandStore store(path());
  for (Section s : commands::allSections()) {
    // Asking for the list is what writes the count key, so this call must come before countText,
    // which would otherwise give "[NOT FOUND]".
    EXPECT_TRUE(store.entryList(s).isEmpty());
    EXPECT_EQ(store.countText(s), QStringLiteral("0")) << commands::layout(s).name.toStdString();
  }
  const QByteArray after = readAll(path());
  // Shows that a missing section is created, with its count key directly under the header.
  EXPECT_TRUE(after.contains("[Cartoon Scripts]\r\nAmountofentrys=0\r\n"));
  EXPECT_TRUE(after.contains("[Programs]\r\ntotalprograms=0\r\n"));
  // Returns false when it had nothing to write; the loop above has already added the key for this
  // section.
  EXPECT_FALSE(store.ensureCountKey(Section::Macros));  // already there
}

// ---------------------------------------------------------------- voice phrases

TEST(VoicePhraseText, MendsTheFirstJunctionOfEachKindOnly) {
  // The two kinds are "][" and ")(", and each gets one blank at its first occurrence. In the fifth
  // row "[a][b]" and "(c)(d)" are split, while "[e][f]" and "(g)(h)" stay joined. A "] (" that
  // already has its blank does not count as a junction.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"[open][notepad]", "[open] [notepad]"},
      {"[a][b][c]", "[a] [b][c]"},
      {"(call|ring)(john|jon)", "(call|ring) (john|jon)"},
      {"(a)(b)(c)", "(a) (b)(c)"},
      {"[a][b] (c)(d) [e][f] (g)(h)", "[a] [b] (c) (d) [e][f] (g)(h)"},
      {"plain words", "plain words"},
      {"[already] [fine]", "[already] [fine]"},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(commands::normaliseVoicePhrase(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

}  // namespace
