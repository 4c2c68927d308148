/*
 * Runs platform::IniFile against real files in a temporary folder and compares the bytes left on
 * disk and the values read back. Two tables cover reading and mixed encodings: each row gives the
 * raw bytes of a file, and the test checks the value read or the whole file after a change. The
 * later tests cover layout, refused input, batches, snapshots and writes made behind by a thread.
 * IniFile objects in one process share a cache and a queue of pending writes, so a test that wants
 * the state on disk first waits for writes, if it made some behind, and then calls clearCache().
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cctype>
#include <functional>

#include "TestHelpers.h"
#include "platform/IniFile.h"

using platform::IniError;
using platform::IniFile;
using testing_support::readAll;
using testing_support::writeAll;

namespace {

// GoogleTest builds a new fixture object for each test and each table row, so every one has its
// own folder and the name k.ini can be used again without one test seeing another's file.
class IniFileTest : public ::testing::Test {
 protected:
  // Deletes the folder and what is in it when the fixture is destroyed.
  QTemporaryDir dir;
  // Only builds the name and creates nothing: a test that does not write first starts with a
  // missing file.
  QString path(const QString& name = QStringLiteral("k.ini")) const { return dir.path() + u'/' + name; }
};

// The file is given as raw bytes, while section, key and expected are UTF-8 text that the test
// decodes before comparing.
struct ReadCase {
  const char* file;     // file contents; nullptr: no file
  const char* section;
  const char* key;
  // "[NOT FOUND]" is what read() gives for a missing file, section or key; an empty string means
  // that the key is there with nothing after its "=".
  const char* expected;
};

class IniReadTable : public IniFileTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(IniReadTable, ReadsAsTheProgramExpects) {
  const ReadCase& c = GetParam();
  // With a null file nothing is created, so the row checks that a missing file reads as "not
  // found" and does not throw.
  if (c.file) writeAll(path(), c.file);
  IniFile ini(path());
  EXPECT_EQ(ini.read(QString::fromUtf8(c.section), QString::fromUtf8(c.key)), QString::fromUtf8(c.expected));
}

// In the mixed-encoding rows, byte E9 alone is not valid UTF-8, so "Ol\xe9" must read as the same
// text as UTF-8 "Ol\xc3\xa9", while C3 A9 on its neighbour line stays one letter. The last row
// also needs the byte order mark kept out of the first line's text, or [Setup] would not be found.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniReadTable,
    ::testing::Values(
        ReadCase{nullptr, "Setup", "Name", "[NOT FOUND]"},                              // missing file
        ReadCase{"[Other]\r\nName=x\r\n", "Setup", "Name", "[NOT FOUND]"},              // missing section
        ReadCase{"[Setup]\r\nGreeting=x\r\n", "Setup", "Name", "[NOT FOUND]"},          // missing key
        ReadCase{"[setup]\r\nNAME=Bob\r\n", "SETUP", "name", "Bob"},                    // names ignore case
        ReadCase{"[Setup]\r\nName= \r\n", "Setup", "Name", " "},                        // a single blank is kept
        ReadCase{"[Setup]\r\nName= Bob \r\n", "Setup", "Name", " Bob "},                // value verbatim
        ReadCase{"[Setup]\r\nName=a=b\r\n", "Setup", "Name", "a=b"},                    // after the first "="
        ReadCase{"[Setup]\r\nName=\r\n", "Setup", "Name", ""},                          // empty value
        ReadCase{"[Programs]\r\nprogram name(3)=Editor\r\n", "Programs", "program name(3)", "Editor"},
        ReadCase{"[Programs]\nprogram name(3)=Unix ends\n", "Programs", "Program Name(3)", "Unix ends"},
        ReadCase{"[Setup]\r\nName=first\r\nName=second\r\n", "Setup", "Name", "first"},  // first one wins
        ReadCase{" [ Setup ] \r\n  Name  =x\r\n", "Setup", "Name", "x"},               // blanks around names
        ReadCase{"[Setup]\r\n;Name=comment\r\n", "Setup", "Name", "[NOT FOUND]"},
        ReadCase{"[Setup]\r\nDefaultAgent=c:\\windows\\Chars\\Peedy.acs\r\n", "Setup", "DefaultAgent",
                 "c:\\windows\\Chars\\Peedy.acs"},
        ReadCase{"[Setup]\r\nName=J\xc3\xbcrgen\r\n", "Setup", "Name", "J\xc3\xbcrgen"},
        // One line in a single-byte code page among UTF-8 lines: each line
        // reads in its own encoding.
        ReadCase{"[Setup]\r\nA=Caf\xc3\xa9\r\nB=Ol\xe9\r\n", "Setup", "A", "Caf\xc3\xa9"},
        ReadCase{"[Setup]\r\nA=Caf\xc3\xa9\r\nB=Ol\xe9\r\n", "Setup", "B", "Ol\xc3\xa9"},
        ReadCase{"\xef\xbb\xbf[Setup]\r\nA=\xe9t\xe9\r\n", "Setup", "A", "\xc3\xa9t\xc3\xa9"}));

// A file that is UTF-8 but for one line in a single-byte code page keeps its
// text: after a change, every line that was not changed has the same bytes
// as before, and a changed line is written in UTF-8.
struct EncodingCase {
  // Also becomes the name of the test, once the characters GoogleTest does not take are replaced.
  const char* name;
  const char* before;
  // Makes its change through the IniFile it is given, so a row can use write(), apply() or
  // removeSection().
  std::function<void(IniFile&)> change;
  // The complete file expected afterwards, so a moved line, a changed line end or a re-encoded
  // byte fails the row.
  const char* after;
};

class IniEncodingTable : public IniFileTest, public ::testing::WithParamInterface<EncodingCase> {};

TEST_P(IniEncodingTable, UntouchedLinesKeepTheirBytes) {
  const EncodingCase& c = GetParam();
  writeAll(path(), c.before);
  IniFile ini(path());
  c.change(ini);
  EXPECT_EQ(readAll(path()), QByteArray(c.after));
  // And again from a fresh parse: nothing drifts on a second write.
  IniFile::clearCache();
  // This key is in none of the rows, so the write really alters the file. After the row that
  // removes [Setup], it has to create that section again.
  IniFile(path()).write(QStringLiteral("Setup"), QStringLiteral("Again"), QStringLiteral("1"));
  const QByteArray again = readAll(path());
  // Splitting at "\n" leaves the "\r" on each piece, so adding "\n" gives back the full line with
  // its ending. The piece after the last line end is empty and is skipped. Lines are looked up
  // singly because the file now holds the added key as well.
  for (const QByteArray& line : QByteArray(c.after).split('\n'))
    if (!line.isEmpty()) {
      EXPECT_TRUE(again.contains(line + '\n')) << line.toStdString();
    }
}

// The literal is split after \xc9 because a hex escape takes in every hex digit that follows:
// "\xc9diteur" would read the "d" as part of the number.
const char kMixed[] =
    "[Setup]\r\n"
    "Name=Caf\xc3\xa9 na\xc3\xafve\r\n"   // UTF-8
    "Greeting=Ol\xe9 se\xf1or\r\n"          // Latin-1
    "; r\xc3\xa9sum\xc3\xa9\r\n"           // UTF-8 comment
    "[Programs]\r\n"
    "program name(1)=\xc9" "diteur\r\n"        // Latin-1
    "totalprograms=1\r\n";

// In the second row Greeting changes from byte E9 to C3 A9, while the untouched "\xc9" "diteur"
// line keeps its single byte. Removing a section takes its comment line along with its keys.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniEncodingTable,
    ::testing::Values(
        EncodingCase{"another key changes",
                     kMixed,
                     [](IniFile& i) { i.write(QStringLiteral("Programs"), QStringLiteral("totalprograms"), QStringLiteral("2")); },
                     "[Setup]\r\nName=Caf\xc3\xa9 na\xc3\xafve\r\nGreeting=Ol\xe9 se\xf1or\r\n; r\xc3\xa9sum\xc3\xa9\r\n"
                     "[Programs]\r\nprogram name(1)=\xc9" "diteur\r\ntotalprograms=2\r\n"},
        EncodingCase{"the single-byte line itself changes",
                     kMixed,
                     [](IniFile& i) { i.write(QStringLiteral("Setup"), QStringLiteral("Greeting"), QString::fromUtf8("Ol\xc3\xa9!")); },
                     "[Setup]\r\nName=Caf\xc3\xa9 na\xc3\xafve\r\nGreeting=Ol\xc3\xa9!\r\n; r\xc3\xa9sum\xc3\xa9\r\n"
                     "[Programs]\r\nprogram name(1)=\xc9" "diteur\r\ntotalprograms=1\r\n"},
        EncodingCase{"a key is added and one removed",
                     kMixed,
                     [](IniFile& i) {
                       // A change whose value is std::nullopt removes the key. The new key goes to
                       // the end of its section, here below the comment and above [Programs].
                       i.apply({{QStringLiteral("Setup"), QStringLiteral("New"), QString::fromUtf8("\xc3\xbc")},
                                {QStringLiteral("Setup"), QStringLiteral("Name"), std::nullopt}});
                     },
                     "[Setup]\r\nGreeting=Ol\xe9 se\xf1or\r\n; r\xc3\xa9sum\xc3\xa9\r\nNew=\xc3\xbc\r\n"
                     "[Programs]\r\nprogram name(1)=\xc9" "diteur\r\ntotalprograms=1\r\n"},
        EncodingCase{"a section is removed",
                     kMixed,
                     [](IniFile& i) { i.removeSection(QStringLiteral("Setup")); },
                     "[Programs]\r\nprogram name(1)=\xc9" "diteur\r\ntotalprograms=1\r\n"},
        EncodingCase{"a byte order mark stays",
                     "\xef\xbb\xbf[Setup]\r\nA=\xe9\r\n",
                     [](IniFile& i) { i.write(QStringLiteral("Setup"), QStringLiteral("B"), QStringLiteral("2")); },
                     "\xef\xbb\xbf[Setup]\r\nA=\xe9\r\nB=2\r\n"}),
    [](const auto& info) {
      // GoogleTest accepts only ASCII letters, digits and underscores in these names: "a section
      // is removed" becomes "a_section_is_removed".
      std::string n = info.param.name;
      // The cast matters because std::isalnum is undefined for negative values, which a plain char
      // can hold.
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST_F(IniFileTest, WriteCreatesFileSectionAndKeyWithCrLf) {
  IniFile ini(path());
  ini.write(QStringLiteral("Setup"), QStringLiteral("Name"), QStringLiteral(" Bob"));
  ini.write(QStringLiteral("Programs"), QStringLiteral("totalprograms"), QStringLiteral("0"));
  // A blank line is put before the second section but not before the first, and the blank that
  // starts " Bob" stays after the "=".
  EXPECT_EQ(readAll(path()), QByteArray("[Setup]\r\nName= Bob\r\n\r\n[Programs]\r\ntotalprograms=0\r\n"));
}

TEST_F(IniFileTest, WriteKeepsUnrelatedLinesAndTheirOrder) {
  writeAll(path(), "; settings\r\n[Setup]\r\nA=1\r\n\r\nB=2\r\nnoise line\r\n\r\n[Programs]\r\nC=3\r\n");
  IniFile ini(path());
  // Section and key are found whatever their case, and the line keeps the file's own spelling:
  // writing "b" gives "B=20".
  ini.write(QStringLiteral("setup"), QStringLiteral("b"), QStringLiteral("20"));   // replaced in place
  // The new key lands after "noise line" and above the blank line, so that blank line still
  // separates the section from [Programs].
  ini.write(QStringLiteral("Setup"), QStringLiteral("New"), QStringLiteral("n"));  // appended to its section
  ini.removeKey(QStringLiteral("Setup"), QStringLiteral("A"));
  EXPECT_EQ(readAll(path()),
            QByteArray("; settings\r\n[Setup]\r\n\r\nB=20\r\nnoise line\r\nNew=n\r\n\r\n[Programs]\r\nC=3\r\n"));
  // Keys come in file order and as spelled in the file; "noise line" has no "=" and is not counted
  // as one.
  EXPECT_EQ(ini.keys(QStringLiteral("SETUP")), (QStringList{QStringLiteral("B"), QStringLiteral("New")}));
}

TEST_F(IniFileTest, ValueWrittenIsReadBackAfterRestart) {
  // Leading and trailing blanks, quotes, ";", "=" and brackets each mean something in some INI
  // dialects; here they must come back unchanged.
  const QString tricky = QStringLiteral("  \"quoted\" ; not a comment = [x] ");
  IniFile(path()).write(QStringLiteral("Retorio"), QStringLiteral("ISAY(1)"), tricky);
  // Stands for the restart: without it the read could be answered from memory and would prove
  // nothing about the file.
  IniFile::clearCache();
  EXPECT_EQ(IniFile(path()).read(QStringLiteral("Retorio"), QStringLiteral("ISAY(1)")), tricky);
}

TEST_F(IniFileTest, LineBreaksAreRefusedAndNothingIsLost) {
  IniFile ini(path());
  ini.write(QStringLiteral("Setup"), QStringLiteral("Name"), QStringLiteral("Bob"));
  const QByteArray before = readAll(path());
  // Each text is tried as value, key and section. Written as it is, the first would end its line
  // and begin a section of its own, [Evil], holding x=1.
  for (const QString& bad : {QStringLiteral("a\r\n[Evil]\r\nx=1"), QStringLiteral("a\nb"), QStringLiteral("a\rb")}) {
    EXPECT_THROW(ini.write(QStringLiteral("Setup"), QStringLiteral("Greeting"), bad), IniError);
    EXPECT_THROW(ini.write(QStringLiteral("Setup"), bad, QStringLiteral("x")), IniError);
    EXPECT_THROW(ini.write(bad, QStringLiteral("k"), QStringLiteral("x")), IniError);
  }
  // A "]" inside the name would end the header early when it is read back.
  EXPECT_THROW(ini.write(QStringLiteral("Se]tup"), QStringLiteral("k"), QStringLiteral("x")), IniError);
  // A value starts after the first "=", so the line "k=v=x" would read back as key "k" with value
  // "v=x".
  EXPECT_THROW(ini.write(QStringLiteral("Setup"), QStringLiteral("k=v"), QStringLiteral("x")), IniError);
  // A refused write must leave the file byte for byte as it was, with no half-made key or section.
  EXPECT_EQ(readAll(path()), before);
}

TEST_F(IniFileTest, SeesAChangeMadeByAnotherWriter) {
  writeAll(path(), "[Setup]\r\nName=one\r\n");
  IniFile ini(path());
  EXPECT_EQ(ini.read(QStringLiteral("Setup"), QStringLiteral("Name")), QStringLiteral("one"));
  // Both texts have the same length, so the size of the file cannot show that it changed; the open
  // IniFile must still notice.
  writeAll(path(), "[Setup]\r\nName=two\r\n");  // same size, written in place
  EXPECT_EQ(ini.read(QStringLiteral("Setup"), QStringLiteral("Name")), QStringLiteral("two"));
  QFile::remove(path());
  // A deleted file reads as missing; the value seen before must not be served from memory.
  EXPECT_EQ(ini.read(QStringLiteral("Setup"), QStringLiteral("Name")), IniFile::NotFound);
}

TEST_F(IniFileTest, NewFilesArePrivateAndExistingModesKept) {
  IniFile(path()).write(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v"));
  // The bits that would let anyone but the owner read or write the file.
  const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
  EXPECT_EQ(QFile(path()).permissions() & others, QFileDevice::Permissions());
  // Amounts to mode 0644, which differs from the private mode of a new file, so the next write
  // shows which of the two is applied.
  QFile(path()).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                               QFileDevice::WriteUser | QFileDevice::ReadOther | QFileDevice::ReadGroup);
  IniFile(path()).write(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("w"));
  EXPECT_TRUE(QFile(path()).permissions() & QFileDevice::ReadOther);
}

TEST_F(IniFileTest, ApplyWritesSeveralChangesAtOnceAndRemoveSection) {
  IniFile ini(path());
  ini.apply({{QStringLiteral("Programs"), QStringLiteral("totalprograms"), QStringLiteral("1")},
             {QStringLiteral("Programs"), QStringLiteral("program name(1)"), QStringLiteral("Editor")},
             {QStringLiteral("Setup"), QStringLiteral("x"), QStringLiteral("1")}});
  // Removing a key in a later batch leaves the other key of [Programs], so removeSection() below
  // still has a section to take out.
  ini.apply({{QStringLiteral("Programs"), QStringLiteral("program name(1)"), std::nullopt}});
  EXPECT_EQ(ini.read(QStringLiteral("Programs"), QStringLiteral("program name(1)")), IniFile::NotFound);
  ini.removeSection(QStringLiteral("programs"));
  // The blank line that separated the two sections goes with the removed one, so the file does not
  // start with an empty line.
  EXPECT_EQ(readAll(path()), QByteArray("[Setup]\r\nx=1\r\n"));
}

TEST_F(IniFileTest, UnwritableFolderGivesAClearError) {
  // /proc takes no new folders, not even from root, so the write fails whichever user runs the
  // test. Creating the object is outside the try block and must not throw.
  IniFile ini(QStringLiteral("/proc/kelmori-no-such-dir/k.ini"));
  try {
    ini.write(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v"));
    // FAIL() records the failure and returns from the test; it throws nothing, so the handler
    // below cannot swallow it.
    FAIL() << "no error";
  } catch (const IniError& e) {
    EXPECT_NE(std::string(e.what()).find("k.ini"), std::string::npos);
  }
}

}  // namespace

namespace {

// Many changes in one apply, mixing inserts, removals and new sections, give
// the same file as the same changes one at a time, and a fresh parse of the
// result reads every value back.
TEST_F(IniFileTest, BatchedChangesMatchSingleChanges) {
  // x stands twice in [B], so that removing it shows what becomes of the second line.
  const QByteArray start = "[A]\r\nk1=1\r\nk2=2\r\n\r\n[B]\r\nx=1\r\nx=dup\r\n";
  writeAll(path(QStringLiteral("one.ini")), start);
  writeAll(path(QStringLiteral("batch.ini")), start);
  // Later changes depend on earlier ones: k3 is added and then removed, and "d" goes into [C],
  // which exists only because of "c". Applied in another order, the result would differ.
  std::vector<IniFile::Change> changes = {
      {QStringLiteral("A"), QStringLiteral("k3"), QStringLiteral("3")},
      {QStringLiteral("B"), QStringLiteral("x"), std::nullopt},  // the duplicate below takes over
      {QStringLiteral("A"), QStringLiteral("k1"), std::nullopt},
      {QStringLiteral("C"), QStringLiteral("c"), QStringLiteral("new")},
      {QStringLiteral("B"), QStringLiteral("y"), QStringLiteral("yy")},
      {QStringLiteral("A"), QStringLiteral("k2"), QStringLiteral("two")},
      {QStringLiteral("A"), QStringLiteral("k3"), std::nullopt},
      {QStringLiteral("A"), QStringLiteral("k4"), QStringLiteral("4")},
      {QStringLiteral("C"), QStringLiteral("d"), QStringLiteral("dd")},
  };
  IniFile one(path(QStringLiteral("one.ini")));
  // The reference: every change is its own apply(), so each starts from the complete result of the
  // one before.
  for (const auto& c : changes) one.apply({c});
  IniFile batch(path(QStringLiteral("batch.ini")));
  batch.apply(changes);
  EXPECT_EQ(readAll(path(QStringLiteral("batch.ini"))), readAll(path(QStringLiteral("one.ini"))));
  // Only the first x line was removed; since the first of two equal keys is the one read, "dup"
  // now shows.
  EXPECT_EQ(batch.read(QStringLiteral("B"), QStringLiteral("x")), QStringLiteral("dup"));
  EXPECT_EQ(batch.read(QStringLiteral("A"), QStringLiteral("k4")), QStringLiteral("4"));
  IniFile::clearCache();
  for (const QString& sec : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})
    for (const QString& key : batch.keys(sec))
      EXPECT_EQ(IniFile(path(QStringLiteral("one.ini"))).read(sec, key), batch.read(sec, key)) << sec.toStdString();
  // k4 stands below k2 and above the blank line, where k3 had been, and the new section [C] gets a
  // blank line before it.
  EXPECT_EQ(readAll(path(QStringLiteral("batch.ini"))),
            QByteArray("[A]\r\nk2=two\r\nk4=4\r\n\r\n[B]\r\nx=dup\r\ny=yy\r\n\r\n[C]\r\nc=new\r\nd=dd\r\n"));
}

// A long batch (a store of many records written at once) against the same
// changes one by one, with keys removed from the middle and the end of
// sections, a section emptied down to its header, and new keys after the
// removals. The index kept after the batch must read as a fresh parse of the
// file does, and a later change must land where it lands in a fresh parse.
TEST_F(IniFileTest, LongBatchMatchesSingleChangesAndAFreshParse) {
  // [E] and [F] both have a key "e" with different values, so an index that slips into the next
  // section once [E] is emptied would return "F" instead of nothing.
  const QByteArray start = "[A]\r\na0=x\r\n[B]\r\nb0=y\r\n; note\r\n\r\n[E]\r\ne=1\r\n[F]\r\ne=F\r\n";
  writeAll(path(QStringLiteral("one.ini")), start);
  writeAll(path(QStringLiteral("batch.ini")), start);
  std::vector<IniFile::Change> changes;
  for (int i = 1; i <= 300; ++i) {
    changes.push_back({QStringLiteral("A"), QStringLiteral("a%1").arg(i), QStringLiteral("A%1").arg(i)});
    changes.push_back({QStringLiteral("B"), QStringLiteral("b%1").arg(i), QStringLiteral("B%1").arg(i)});
    // Removes a key added earlier, from the middle of the section: i = 7 removes a3, i = 14
    // removes a7, i = 21 removes a10.
    if (i % 7 == 0) changes.push_back({QStringLiteral("A"), QStringLiteral("a%1").arg(i / 2), std::nullopt});
    // Removes the key just appended, so the end of the section moves back before the next insert:
    // b50 goes, and b51 must follow b49.
    if (i % 50 == 0) changes.push_back({QStringLiteral("B"), QStringLiteral("b%1").arg(i), std::nullopt});
    // Adds D100, D200 and D300 while [A] and [B], above them, are still growing.
    if (i % 100 == 0) changes.push_back({QStringLiteral("D%1").arg(i), QStringLiteral("k"), QStringLiteral("v")});
  }
  changes.push_back({QStringLiteral("E"), QStringLiteral("e"), std::nullopt});  // [E] left with its header only
  // a0 is the first line of [A], changed after all the inserts and removals below it.
  changes.push_back({QStringLiteral("A"), QStringLiteral("a0"), QStringLiteral("changed")});
  IniFile one(path(QStringLiteral("one.ini")));
  for (const auto& c : changes) one.apply({c});
  IniFile batch(path(QStringLiteral("batch.ini")));
  batch.apply(changes);
  EXPECT_EQ(readAll(path(QStringLiteral("batch.ini"))), readAll(path(QStringLiteral("one.ini"))));

  // Lists every value as section/key=value in file order, so one comparison covers sections, keys,
  // order and values. A section without keys adds nothing.
  auto everything = [&](const IniFile& f) {
    QStringList out;
    for (const QString& sec : f.sections())
      for (const QString& key : f.keys(sec)) out << sec + u'/' + key + u'=' + f.read(sec, key);
    return out;
  };
  // Taken before clearCache(), so that it shows the index the batch left and not a new parse.
  const QStringList kept = everything(batch);
  EXPECT_EQ(batch.read(QStringLiteral("E"), QStringLiteral("e")), IniFile::NotFound);
  EXPECT_EQ(batch.read(QStringLiteral("F"), QStringLiteral("e")), QStringLiteral("F"));
  // a150 survives because it would go only at i = 300 or 301: 300 is not a multiple of 7, and the
  // loop ends before 301.
  EXPECT_EQ(batch.read(QStringLiteral("A"), QStringLiteral("a150")), QStringLiteral("A150"));
  EXPECT_EQ(batch.read(QStringLiteral("A"), QStringLiteral("a7")), IniFile::NotFound);  // removed at i = 14
  batch.apply({{QStringLiteral("E"), QStringLiteral("e2"), QStringLiteral("2")},
               {QStringLiteral("B"), QStringLiteral("late"), QStringLiteral("l")}});
  // The result of a change placed by means of the kept index, to be compared with the same change
  // made after a fresh parse.
  const QByteArray afterKept = readAll(path(QStringLiteral("batch.ini")));
  IniFile::clearCache();
  EXPECT_EQ(everything(IniFile(path(QStringLiteral("one.ini")))), kept);
  // Puts batch.ini back to its state before the two late changes: one.ini never received them and
  // was equal to it until then.
  writeAll(path(QStringLiteral("batch.ini")), readAll(path(QStringLiteral("one.ini"))));
  IniFile::clearCache();
  batch.apply({{QStringLiteral("E"), QStringLiteral("e2"), QStringLiteral("2")},
               {QStringLiteral("B"), QStringLiteral("late"), QStringLiteral("l")}});
  EXPECT_EQ(readAll(path(QStringLiteral("batch.ini"))), afterKept);
  // The key goes directly below the bare header and not into [F].
  EXPECT_TRUE(afterKept.contains("[E]\r\ne2=2\r\n[F]"));
}

TEST_F(IniFileTest, SnapshotKeepsTheStateItWasTakenIn) {
  IniFile ini(path());
  ini.apply({{QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("old")}});
  // Taken between two changes to the same key: it must keep "old" and must not gain the key "n".
  const IniFile::Snapshot before = ini.snapshot();
  ini.apply({{QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("new")},
             {QStringLiteral("S"), QStringLiteral("n"), QStringLiteral("1")}});
  // A snapshot ignores case and the blanks around names, as IniFile does.
  EXPECT_EQ(before.read(QStringLiteral("s"), QStringLiteral(" K ")), QStringLiteral("old"));
  // value() tells a missing key by std::nullopt, where read() gives the NotFound text.
  EXPECT_EQ(before.value(QStringLiteral("S"), QStringLiteral("n")), std::nullopt);
  EXPECT_EQ(before.read(QStringLiteral("T"), QStringLiteral("k")), IniFile::NotFound);
  EXPECT_EQ(ini.snapshot().read(QStringLiteral("S"), QStringLiteral("k")), QStringLiteral("new"));
  // A missing file gives an empty snapshot and no error.
  EXPECT_EQ(IniFile(path(QStringLiteral("none.ini"))).snapshot().read(QStringLiteral("S"), QStringLiteral("k")),
            IniFile::NotFound);
}

}  // namespace

namespace {

// Writes made behind (the Control Panel's save): each returns at once and is
// read back at once by any reader of the process; a writer thread replaces
// the file on disk, every write in it (none lost to a later one), in whole
// states only.
TEST_F(IniFileTest, WritesMadeBehindAreReadAtOnceAndAllReachTheDisk) {
  writeAll(path(), "[Setup]\r\nName= friend\r\n");
  {
    // Writes are made behind while this object lives; the block ends its life before the wait
    // below.
    IniFile::WriteBehind behind;
    for (int i = 0; i < 200; ++i) {
      IniFile(path()).write(QStringLiteral("Programs"), QStringLiteral("name(%1)").arg(i), QString::number(i));
      // Reads through a new IniFile object, so the pending value must be held where the whole
      // process can see it and not in the object that wrote it.
      ASSERT_EQ(IniFile(path()).read(QStringLiteral("Programs"), QStringLiteral("name(%1)").arg(i)), QString::number(i));
    }
    IniFile(path()).write(QStringLiteral("Setup"), QStringLiteral("Name"), QStringLiteral(" you"));
  }
  IniFile::waitForWrites();
  EXPECT_FALSE(IniFile::writesPending());
  // Drops what is in memory, so the reads below show what the writer thread put on disk.
  IniFile::clearCache();
  const QByteArray disk = readAll(path());
  // Name was changed last, after 200 keys had gone into another section, and still has its place
  // below [Setup].
  EXPECT_TRUE(disk.startsWith("[Setup]\r\nName= you\r\n")) << disk.left(60).toStdString();
  for (int i = 0; i < 200; ++i)
    EXPECT_EQ(IniFile(path()).read(QStringLiteral("Programs"), QStringLiteral("name(%1)").arg(i)), QString::number(i));
  // A plain write after them lands after them.
  IniFile(path()).write(QStringLiteral("Setup"), QStringLiteral("x"), QStringLiteral("1"));
  // name(199) must still be there: a plain write that started from an older state of the file
  // would have lost it.
  IniFile::clearCache();
  EXPECT_EQ(IniFile(path()).read(QStringLiteral("Programs"), QStringLiteral("name(199)")), QStringLiteral("199"));
  EXPECT_EQ(IniFile(path()).read(QStringLiteral("Setup"), QStringLiteral("x")), QStringLiteral("1"));
}

// A write behind that cannot reach the disk (its folder is gone) is reported
// by waitForWrites(), once; reads then see the file as it is on disk.
TEST_F(IniFileTest, AWriteBehindThatFailsIsReported) {
  const QString folder = dir.path() + QStringLiteral("/gone");
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString file = folder + QStringLiteral("/k.ini");
  writeAll(file, "[S]\r\nk=old\r\n");
  // Brings the old value into memory before the folder goes, so the last check can show that it is
  // not served from there.
  ASSERT_EQ(IniFile(file).read(QStringLiteral("S"), QStringLiteral("k")), QStringLiteral("old"));
  ASSERT_TRUE(QDir(folder).removeRecursively());
  {
    IniFile::WriteBehind behind;
    // The call itself must not throw; the failure is kept until waitForWrites() is called.
    IniFile(file).write(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("new"));
  }
  try {
    IniFile::waitForWrites();
    FAIL() << "no error";
  } catch (const IniError& e) {
    EXPECT_NE(std::string(e.what()).find("k.ini"), std::string::npos) << e.what();
  }
  // The error was handed over by the first call, so a second one has nothing to report.
  EXPECT_NO_THROW(IniFile::waitForWrites());
  // Neither the value that failed to reach the disk nor the one read earlier may remain: the file
  // is gone, so the key is not found.
  EXPECT_EQ(IniFile(file).read(QStringLiteral("S"), QStringLiteral("k")), IniFile::NotFound);
}

// The program ends while writes made behind wait for the disk (quitting
// during a save): it ends only once they are on disk.
TEST_F(IniFileTest, EndingTheProgramWaitsForWritesMadeBehind) {
  // The program is a child that runs this test again up to here: it takes
  // the file named by the first run.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // In the "threadsafe" style the child runs the program anew and builds its own fixture with
  // another folder, so its path() differs. It inherits the variable, finds it set and uses the
  // first run's file.
  if (!qEnvironmentVariableIsSet("KELMORI_TEST_INI_AT_EXIT")) qputenv("KELMORI_TEST_INI_AT_EXIT", path().toUtf8());
  const QString file = qEnvironmentVariable("KELMORI_TEST_INI_AT_EXIT");
  // std::exit() does not unwind the stack, so "behind" is never destroyed in the child: the wait
  // for the disk has to come from what runs at process exit. An empty pattern accepts any output
  // on stderr.
  EXPECT_EXIT(
      {
        IniFile::WriteBehind behind;
        for (int i = 0; i < 300; ++i)
          IniFile(file).write(QStringLiteral("Programs"), QStringLiteral("name(%1)").arg(i), QString::number(i));
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  // Back in the first process, which made none of these writes, so every value must come from the
  // file the child left.
  IniFile::clearCache();
  for (int i = 0; i < 300; ++i)
    ASSERT_EQ(IniFile(file).read(QStringLiteral("Programs"), QStringLiteral("name(%1)").arg(i)), QString::number(i));
}

}  // namespace
