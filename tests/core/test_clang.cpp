// Language files applied to a small window by control names.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QWidget>
#include <array>

#include "core/Language.h"
#include "platform/Dialogs.h"
#include "platform/Service.h"
#include "TestHelpers.h"

using namespace core::Language;
using testing_support::writeAll;

namespace {

// A please-wait window with a control array and one control of each kind.
struct SmallWindow : QWidget {
  // The index is part of each label's object name, so a record line "lblUnloading(2)" addresses
  // the element at position 2.
  std::array<QLabel*, 3> lblUnloading{};
  // Each control gets the window as its Qt parent, which deletes it, so these pointers own
  // nothing. The initialisers run before the constructor body, which can therefore name the
  // controls straight away.
  QPushButton* Command1 = new QPushButton(QStringLiteral("OK"), this);
  QLineEdit* Text1 = new QLineEdit(QStringLiteral("one line"), this);
  QPlainTextEdit* Text2 = new QPlainTextEdit(QStringLiteral("many lines"), this);
  QListWidget* List1 = new QListWidget(this);
  QComboBox* Combo1 = new QComboBox(this);
  // A control whose text the loader cannot set. One of the broken records names it to provoke the
  // "doesn't support" message.
  QSlider* Slider1 = new QSlider(this);

  // The object names set here are the keys by which records find their controls. They must match
  // the names in kBlock and in the expected messages.
  SmallWindow() {
    setObjectName(QStringLiteral("frmUnloading"));
    setWindowTitle(QStringLiteral("Please Wait"));
    for (int i = 0; i < 3; ++i) {
      // Each label starts with a different text, so a test can tell an untouched element from one
      // that received its neighbour's value.
      lblUnloading[static_cast<std::size_t>(i)] = new QLabel(QStringLiteral("label %1").arg(i), this);
      lblUnloading[static_cast<std::size_t>(i)]->setObjectName(QStringLiteral("lblUnloading(%1)").arg(i));
    }
    Command1->setObjectName(QStringLiteral("Command1"));
    Text1->setObjectName(QStringLiteral("Text1"));
    Text2->setObjectName(QStringLiteral("Text2"));
    List1->setObjectName(QStringLiteral("List1"));
    // Three items here and two in Combo1 are chosen against kBlock, which gives four lines for the
    // list and one for the combo box, so both a surplus and a shortage of lines occur.
    List1->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->addItems({QStringLiteral("x"), QStringLiteral("y")});
    Slider1->setObjectName(QStringLiteral("Slider1"));
  }
};

// Every test gets a new fixture object with its own folder, dialog recorder and window. A test
// writes the data files first, then calls start(), then applies the language to w.
class LangTest : public ::testing::Test {
 protected:
  // Takes raw bytes, so each test decides the line ends and the encoding of the file.
  void writeLang(const QByteArray& text) { writeAll(folder.file(QStringLiteral("_lang.dat")), text); }
  void writeMsg(const QByteArray& text) { writeAll(folder.file(QStringLiteral("_msg.dat")), text); }
  // Has to run after writeLang and writeMsg, since it is the step that loads the files.
  void start() { LOAD_LANGUAGE_FILE(); }

  testing_support::ProgramFolder folder{false};
  // Declared before guard, which is built from it. The test keeps this shared pointer so that it
  // can look at the recorded questions afterwards.
  std::shared_ptr<platform::ScriptedDialogs> dialogs = std::make_shared<platform::ScriptedDialogs>();
  platform::ScopedService<platform::Dialogs> guard{dialogs};
  SmallWindow w;
};

// A record is a control name, a line starting with "--", value lines up to [END PROPERTY], another
// "--" line, and tooltip lines up to [END TOOLTIP]. The separators differ in wording on purpose,
// and the window's name has blanks around it. The wanted block stands between one for another
// window and a second one for the same window.
const QByteArray kBlock =
    "[---START FORM---] >>>\r\n"
    "Form1\r\n"
    "[START FORM CAPTION] >>>\r\n"
    "Not this window\r\n"
    "--\r\n"
    "[---END FORM---]\r\n"
    "[---START FORM---] >>>\r\n"
    "  frmUnloading  \r\n"
    "[START FORM CAPTION] >>>\r\n"
    "Bitte warten\r\n"
    "-- caption end --\r\n"
    "lblUnloading(2)\r\n"
    "-- value --\r\n"
    "Dritte Zeile\r\n"
    "[END PROPERTY]\r\n"
    "-- tooltip --\r\n"
    "Ein Hinweis\r\n"
    "[END TOOLTIP]\r\n"
    "Command1\r\n"
    "--\r\n"
    "[END PROPERTY]\r\n"
    "--\r\n"
    "[END TOOLTIP]\r\n"
    "Text1\r\n"
    "--\r\n"
    " eine Zeile \r\n"
    "[END PROPERTY]\r\n"
    "--\r\n"
    "[END TOOLTIP]\r\n"
    "Text2\r\n"
    "--\r\n"
    "erste\r\n"
    "zweite\r\n"
    "[END PROPERTY]\r\n"
    "--\r\n"
    "[END TOOLTIP]\r\n"
    "List1\r\n"
    "--\r\n"
    "A\r\n"
    "B\r\n"
    "C\r\n"
    "D beyond the last item\r\n"
    "[END PROPERTY]\r\n"
    "--\r\n"
    "[END TOOLTIP]\r\n"
    "Combo1\r\n"
    "--\r\n"
    "X\r\n"
    "[END PROPERTY]\r\n"
    "--\r\n"
    "Liste\r\n"
    "[END TOOLTIP]\r\n"
    "[---END FORM---]\r\n"
    "[---START FORM---] >>>\r\n"
    "frmUnloading\r\n"
    "[START FORM CAPTION] >>>\r\n"
    "Second block: never applied\r\n"
    "--\r\n"
    "[---END FORM---]\r\n";

TEST_F(LangTest, BlockAppliedByControlNamesIncludingArrays) {
  writeLang(kBlock);
  start();
  EXPECT_TRUE(languageFilePresent());
  // The result is false although the block was applied, so it cannot be read as "nothing was
  // done".
  EXPECT_FALSE(Load_from_Lang_File(&w));
  // The streamed text is evaluated only when the check fails, and then asked has a first element.
  EXPECT_TRUE(dialogs->asked.empty()) << dialogs->asked[0].text.toStdString();
  // Shows that the blanks around the window's name were ignored and that the first matching block
  // won over the later one.
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Bitte warten"));
  // The block names only element 2, so elements 0 and 1 keep the texts from the constructor.
  EXPECT_EQ(w.lblUnloading[0]->text(), QStringLiteral("label 0"));
  EXPECT_EQ(w.lblUnloading[1]->text(), QStringLiteral("label 1"));
  EXPECT_EQ(w.lblUnloading[2]->text(), QStringLiteral("Dritte Zeile"));
  EXPECT_EQ(w.lblUnloading[2]->toolTip(), QStringLiteral("Ein Hinweis"));
  // Empty value and empty tooltip: unchanged.
  EXPECT_EQ(w.Command1->text(), QStringLiteral("OK"));
  EXPECT_TRUE(w.Command1->toolTip().isEmpty());
  // Blanks in a value are part of the text, unlike those around the window's name.
  EXPECT_EQ(w.Text1->text(), QStringLiteral(" eine Zeile "));
  // The value spans two lines of the file, which arrive as two lines in the box.
  EXPECT_EQ(w.Text2->toPlainText(), QStringLiteral("erste\nzweite"));
  // The value has four lines for three items. The surplus line is dropped and does not add an
  // item.
  EXPECT_EQ(w.List1->count(), 3);
  EXPECT_EQ(w.List1->item(0)->text(), QStringLiteral("A"));
  EXPECT_EQ(w.List1->item(2)->text(), QStringLiteral("C"));
  EXPECT_EQ(w.Combo1->itemText(0), QStringLiteral("X"));
  // The value has one line for two items, so the second item keeps its own text.
  EXPECT_EQ(w.Combo1->itemText(1), QStringLiteral("y"));
  EXPECT_EQ(w.Combo1->toolTip(), QStringLiteral("Liste"));
}

TEST_F(LangTest, NoLanguageFileChangesNothing) {
  // The message file exists on its own here, so the empty list below shows that it is skipped
  // without a language file, not that it was missing.
  writeMsg("one\r\ntwo\r\n");
  start();
  EXPECT_FALSE(languageFilePresent());
  EXPECT_FALSE(Load_from_Lang_File(&w));
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Please Wait"));
  EXPECT_TRUE(baseMessages().isEmpty());  // "_msg.dat" is not read
  EXPECT_TRUE(dialogs->asked.empty());
}

// A file whose only block belongs to another window is no error: the title stays and no message
// appears.
TEST_F(LangTest, WindowWithoutABlockIsLeftAlone) {
  writeLang("[---START FORM---] >>>\r\nForm1\r\n[---END FORM---]\r\n");
  start();
  Load_from_Lang_File(&w);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Please Wait"));
  EXPECT_TRUE(dialogs->asked.empty());
}

// One faulty record and the message it must cause. The test puts the record between two good ones.
struct BrokenCase {
  const char* records;  // the records after the caption part
  // The full dialog text, compared exactly, including the window's name after the colon.
  const char* message;
};

// Joins the fixture with the parameter, so the test body can use both the window and GetParam().
class BrokenRecords : public LangTest, public ::testing::WithParamInterface<BrokenCase> {};

// A record that cannot be applied is reported; the records before and
// after it apply.
TEST_P(BrokenRecords, MessageAndTheOtherRecordsStay) {
  const BrokenCase& c = GetParam();
  // The leading QByteArray makes each + join byte strings; two plain literals could not be added.
  // The good record before the bad one sets label 0, the one after it sets Text1.
  writeLang(QByteArray("[---START FORM---] >>>\r\nfrmUnloading\r\n"
                       "lblUnloading(0)\r\n--\r\nErste\r\n[END PROPERTY]\r\n--\r\n[END TOOLTIP]\r\n") +
            c.records + "Text1\r\n--\r\nafter\r\n[END PROPERTY]\r\n--\r\nHinweis\r\n[END TOOLTIP]\r\n"
                        "[---END FORM---]\r\n");
  start();
  EXPECT_FALSE(Load_from_Lang_File(&w));
  // Stops the test unless there is exactly one message, because the next lines read element 0.
  ASSERT_EQ(dialogs->asked.size(), 1u);
  EXPECT_EQ(dialogs->asked[0].text, QString::fromUtf8(c.message));
  EXPECT_EQ(dialogs->asked[0].title, platform::kAppTitle);
  EXPECT_EQ(dialogs->asked[0].icon, platform::Icon::None);
  EXPECT_EQ(w.lblUnloading[0]->text(), QStringLiteral("Erste"));
  // This holds only if all lines of the bad record were skipped. Otherwise a leftover value line
  // such as "two" would be taken for the next control name.
  EXPECT_EQ(w.Text1->text(), QStringLiteral("after"));
  EXPECT_EQ(w.Text1->toolTip(), QStringLiteral("Hinweis"));
}

// The cases are an unknown name, index 5 in an array that has 0 to 2, a control without a settable
// text, and an unknown name with an index. In the last one the message gives the name without
// "(2)".
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenRecords,
    ::testing::Values(
        BrokenCase{"Nope\r\n--\r\nx\r\n[END PROPERTY]\r\n--\r\n[END TOOLTIP]\r\n",
                   "Load_from_Lang_File:frmUnloading - Control 'Nope' not found"},
        BrokenCase{"lblUnloading(5)\r\n--\r\nx\r\n[END PROPERTY]\r\n--\r\n[END TOOLTIP]\r\n",
                   "Load_from_Lang_File:frmUnloading - Control array element '5' doesn't exist"},
        BrokenCase{"Slider1\r\n--\r\nx\r\n[END PROPERTY]\r\n--\r\n[END TOOLTIP]\r\n",
                   "Load_from_Lang_File:frmUnloading - Object doesn't support this property or method (Slider1)"},
        // A bad record with a value of several lines and a tooltip.
        BrokenCase{"Nope(2)\r\n--\r\none\r\ntwo\r\n[END PROPERTY]\r\n--\r\ntip\r\n[END TOOLTIP]\r\n",
                   "Load_from_Lang_File:frmUnloading - Control 'Nope' not found"}));

TEST_F(LangTest, TruncatedBlockReportsReadingPastTheEnd) {
  // The file stops inside the value, before [END PROPERTY], so the search for that line runs into
  // the end of the file.
  writeLang("[---START FORM---] >>>\r\nfrmUnloading\r\nlblUnloading(1)\r\n--\r\nZweite\r\n");
  start();
  Load_from_Lang_File(&w);
  ASSERT_EQ(dialogs->messages().size(), 1u);
  EXPECT_EQ(dialogs->messages()[0], QStringLiteral("Load_from_Lang_File:frmUnloading - Input past end of file"));
  // The value line read before the end is still applied, although the record was never closed.
  EXPECT_EQ(w.lblUnloading[1]->text(), QStringLiteral("Zweite"));
}

TEST_F(LangTest, Latin1FileIsReadToo) {
  // The byte EA followed by "t" is not valid UTF-8, so the title comes out right only if the file
  // is taken as Latin-1. The lines end in a plain line feed here, which must work as well.
  writeLang("[---START FORM---] >>>\nfrmUnloading\n[START FORM CAPTION] >>>\nFen\xeatre\n--\n[---END FORM---]\n");
  start();
  Load_from_Lang_File(&w);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Fen\u00eatre"));
}

TEST_F(LangTest, MessagesCountedAndUnequalCountsWarnOnce) {
  // Two message blocks in one file: their lines are joined in file order, giving three
  // translations against two base messages.
  writeLang("[---START MESSAGES---] >>>\r\nEins\r\nZwei\r\n[---END MESSAGES---]\r\n"
            "[---START MESSAGES---] >>>\r\nDrei\r\n[---END MESSAGES---]\r\n");
  writeMsg("One\r\nTwo\r\n");  // no "[START MESSAGES]": every line counts
  start();
  EXPECT_EQ(baseMessages(), (QStringList{QStringLiteral("One"), QStringLiteral("Two")}));
  EXPECT_EQ(translatedMessages(), (QStringList{QStringLiteral("Eins"), QStringLiteral("Zwei"), QStringLiteral("Drei")}));
  // One warning for the whole load, not one for each message without a partner.
  ASSERT_EQ(dialogs->messages().size(), 1u);
  EXPECT_EQ(dialogs->messages()[0], QStringLiteral("_msg.dat or _lang.dat have unequal number of messages!"));
}

TEST_F(LangTest, EqualCountsAfterTheStartLine) {
  writeLang("[---START MESSAGES---] >>>\r\nEins\r\nZwei\r\n[---END MESSAGES---]\r\n");
  // The header, the indented marker and the exact marker must all stay out of the list, which
  // begins with the line after the exact marker.
  writeMsg("header\r\n [START MESSAGES]\r\n[START MESSAGES]\r\nOne\r\nTwo\r\n");
  start();
  EXPECT_EQ(baseMessages(), (QStringList{QStringLiteral("One"), QStringLiteral("Two")}));
  // Two messages on each side, so there is nothing to warn about.
  EXPECT_TRUE(dialogs->asked.empty());
}

// Without "_msg.dat" the translated list stays empty too, although the language file holds a
// message, and one against none does not count as unequal.
TEST_F(LangTest, NoMessageFileNoListsNoWarning) {
  writeLang("[---START MESSAGES---] >>>\r\nEins\r\n[---END MESSAGES---]\r\n");
  start();
  EXPECT_TRUE(baseMessages().isEmpty());
  EXPECT_TRUE(translatedMessages().isEmpty());
  EXPECT_TRUE(dialogs->asked.empty());
}

TEST(LangHelpers, AddBackslashAndEndsWith) {
  // An empty path stays empty. A backslash added to it would turn "no folder" into the root
  // folder.
  EXPECT_EQ(AddBackslash(QString()), QString());
  EXPECT_EQ(AddBackslash(QStringLiteral("c:\\k")), QStringLiteral("c:\\k\\"));
  EXPECT_EQ(AddBackslash(QStringLiteral("c:\\k\\")), QStringLiteral("c:\\k\\"));
  EXPECT_TRUE(EndsWith(QStringLiteral("lblUnloading(2)"), QStringLiteral(")")));
  // The comparison ignores case.
  EXPECT_TRUE(EndsWith(QStringLiteral("Form.DAT"), QStringLiteral(".dat")));
  EXPECT_TRUE(EndsWith(QStringLiteral("x"), QString()));
  // A suffix longer than the text is simply no match.
  EXPECT_FALSE(EndsWith(QStringLiteral("x"), QStringLiteral("xx")));
  EXPECT_FALSE(EndsWith(QStringLiteral("Text1"), QStringLiteral(")")));
}

}  // namespace
