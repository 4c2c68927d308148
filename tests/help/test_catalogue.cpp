// The command catalogue window and its printout: the lines from a settings
// file and a dictation key file, the printout read back from a PDF with
// pdftotext, and what a damaged file or a failing printer leaves.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>

#include "TestHelpers.h"
#include "commands/Dispatcher.h"
#include "core/AppState.h"
#include "core/FormRegistry.h"
#include "core/ErrorTrail.h"
#include "help/Catalogue.h"
#include "help/CatalogueWindow.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/Printer.h"
#include "platform/Service.h"
#include "platform/TaskPane.h"

using testing_support::readAll;
using testing_support::writeAll;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

namespace {

// Builds the expected catalogue from small pieces and compares it, line by line, with what the
// window lists, what buildCatalogue returns and what a printed PDF contains. The same two input
// files, the settings and the dictation keys, feed all three, and each damage case changes one of
// them before the catalogue is built. The order is fixed: built-in commands, dictation commands,
// then the eight sections, so a failure part way can be told by the last line that was reached.
// The window and the printout share the section lines but differ in the built-in part.
const QString kEq41(41, u'=');

// Lines as one text, so that a difference reads plainly in a failure.
std::string joined(const QStringList& lines) { return lines.join(u'\n').toStdString(); }

// Every section with two records (the database with its prefix).
QByteArray everySection() {
  // Each section has its own count key and phrase key, such as totalprograms with voice(n) but
  // Amountofentrys with USAY(n). The counts match the records here; tests that need a mismatch
  // change the count afterwards.
  return "[Programs]\r\ntotalprograms=2\r\nvoice(1)=open notes\r\nvoice(2)=open mail\r\n"
         "[WebSites]\r\nAmountofsites=2\r\nVoiceCommand(1)=news site\r\nVoiceCommand(2)=weather site\r\n"
         "[SendKeys]\r\nAmountofkeys=2\r\nVoiceCommand(1)=save it\r\nVoiceCommand(2)=undo that\r\n"
         "[DataBase]\r\nAmountofentrys=2\r\nVoiceCommand(1)=anna\r\nVoiceCommand(2)=bert\r\n"
         "[Retorio]\r\nAmountofentrys=2\r\nUSAY(1)=how are you\r\nUSAY(2)=tell a joke\r\n"
         "[Cartoon Scripts]\r\nAmountofentrys=2\r\nCARTOONVC(1)=play cartoon one\r\nCARTOONVC(2)=play cartoon two\r\n"
         "[Mouse Scripts]\r\nAmountofentrys=2\r\nMOUSEVC(1)=draw circle\r\nMOUSEVC(2)=draw square\r\n"
         "[Macros]\r\nAmountofentrys=2\r\nMACROVC(1)=morning routine\r\nMACROVC(2)=evening routine\r\n";
}

// Every section gives five lines, three of heading and two phrases, so the whole is 40 lines and
// mid(5) leaves out just the Programs block.
QStringList sectionLines() {
  QStringList out;
  auto block = [&](const char* heading, QStringList phrases) {
    // Streaming the list appends its phrases one by one, so an empty list would leave the heading
    // alone.
    out << kEq41 << QString::fromUtf8(heading) << kEq41 << phrases;
  };
  block("OPENING PROGRAMS - VOICE COMMANDS", {"open notes", "open mail"});
  block("OPENING WEBSITES - VOICE COMMANDS", {"news site", "weather site"});
  block("KEYBOARD MARCROS - VOICE COMMANDS", {"save it", "undo that"});
  block("DATABASE - VOICE COMMANDS", {"(call / e-mail / show) anna", "(call / e-mail / show) bert"});
  block("RETORIO - VOICE COMMANDS", {"how are you", "tell a joke"});
  block("CARTOON SCRIPTS - VOICE COMMANDS", {"play cartoon one", "play cartoon two"});
  block("MOUSE SCRIPTS - VOICE COMMANDS", {"draw circle", "draw square"});
  block("ADVANCED MACRO SCRIPTS - VOICE COMMANDS", {"morning routine", "evening routine"});
  return out;
}

// The printout, line by line.
QStringList expectedPrintout() {
  // Written out in full because the printout has its own order and wording for the built-in
  // commands; the window's lines cannot serve as the expected text.
  QStringList out = {kEq41, "KELMORA BUILT IN VOICE COMMANDS", kEq41,
                     "Kelmora Control Panel,Voice Control Panel,Options", "[Kelmora] Help",
                     "Voice Training, Voice Training Wizard", "Advanced Macro Designer", "About [Kelmora]",
                     "Kelmora Homepage", "View Voice Commands", "Print Voice Commands", "Stop, Stop All Actions",
                     "Start Mouse Recording, Start Recording Mouse", "Stop Mouse Recording, Stop Recording Mouse",
                     "Dictate, Start Dictation, Dictate Document",
                     "Stop Dictation, Control (While in dictation mode do not press scroll lock)",
                     "Shutdown computer, Shutdown, turn of my computer", "Kelmora Tutor",
                     "Reboot Computer, Reset Computer, Reboot", "Log Off Computer, Log Off", "Windows Explorer", "Hello",
                     "Read Selection, Read", "Left Mouse Click, Left Mouse Button",
                     "Right Mouse Click, Right Mouse Button", "Double Click, Double Click Mouse",
                     "Read selection from window (Char. right click function only)", "What Date Is It",
                     "What Time Is It", "Quit Kelmora, End Kelmora, Goodbye", "Close, Close Program", "hang up [phone]",
                     "Secure Computer", "Empty Recycle Bin", "Print File", "Backup My Settings, Restore My Settings",
                     "Backup Settings, Restore Settings", "Import dictionary"};
  const QString eq49(49, u'=');
  out << eq49 << "KELMORA DEFAULT DICTATION ONLY COMMANDS" << "Commands listed bellow only works after entering "
      << "dictation mode by saying start dictation.        " << eq49
      << "Stop Dictation, Control (While in dictation mode do not press scroll lock)"
      << "search Internet for <SEARCH KEYWORDS>" << "new line" << "select all";
  out << sectionLines();
  return out;
}

class CatalogueTest : public ::testing::Test {
 protected:
  // The process-wide state is reset before the form is provided, and cached settings are dropped
  // so that none from an earlier test are read. Both settings paths name the same file. When this
  // is done printit can be called without opening the window, as printToPdf does.
  CatalogueTest() {
    core::resetFormRegistryForTests();
    core::appState() = core::AppState{};
    core::appState().SettingsPath = settings();
    core::appState().SettingsPath2 = settings();
    platform::IniFile::clearCache();
    help::provideCatalogueForm();
    core::fillFormRegistry();
    writeAll(settings(), everySection());
    writeAll(folder.file("dictation.dat"), "new line\r\n~\r\nselect all\r\n^a\r\n");
  }
  ~CatalogueTest() override {
    core::resetFormRegistryForTests();
    // The hook and the state outlive the fixture, so they are cleared here, while the folder they
    // refer to still exists.
    commands::engineServices().printit = nullptr;
    core::appState() = core::AppState{};
  }
  QString settings() const { return folder.file("commands.ini"); }
  // The count is passed as text so that a test can store values that are negative, huge or not a
  // number.
  void setCount(const char* section, const char* key, const char* value) {
    platform::IniFile(settings()).write(QString::fromUtf8(section), QString::fromUtf8(key), QString::fromUtf8(value));
  }
  help::CatalogueWindow* open() {
    core::loadForm("Form3");
    return dynamic_cast<help::CatalogueWindow*>(core::loadedForm("Form3"));
  }
  static QStringList rows(const help::CatalogueWindow* f) {
    QStringList out;
    for (int i = 0; i < f->catalogueList->count(); ++i) out << f->catalogueList->item(i)->text();
    return out;
  }
  QString errorLog() const { return QString::fromUtf8(readAll(folder.file("Errors.txt"))); }
  // Prints through the catalogue's printit into a PDF; the text pdftotext
  // reads back, one string per page.
  QStringList printToPdf() {
    // The text is read while the printer is still installed, so printit must have completed the
    // file by the time it returns. EXPECT is used for the wait because ASSERT cannot be used in a
    // function that returns a value.
    const QString pdf = folder.file("out.pdf");
    platform::ScopedService<platform::Printer> printer(platform::Printer::createPdf(pdf));
    commands::engineServices().printit();
    QProcess p;
    p.start("pdftotext", {pdf, "-"});
    EXPECT_TRUE(p.waitForFinished(60000));
    // pdftotext ends each page with a form feed, so two pages split into three parts; the empty
    // last one is dropped to keep the page count right.
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    return pages;
  }

  testing_support::ProgramFolder folder{false};
  std::shared_ptr<platform::ScriptedDialogs> dialogs = std::make_shared<platform::ScriptedDialogs>();
  platform::ScopedService<platform::Dialogs> dialogsGuard{dialogs};
};

TEST_F(CatalogueTest, WindowListsTheBuiltInDictationAndEveryFilledSection) {
  help::CatalogueWindow* f = open();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->windowTitle(), "Viewing All Defined Voice Commands");
  EXPECT_TRUE(f->catalogueList->font().bold());
  const QStringList r = rows(f);
  // Three heading lines, 35 built-in commands, seven fixed dictation lines, two phrases from the
  // key file and eight sections of five lines make 87 rows. The sections therefore start at row
  // 47, the offset used below and in the count test.
  ASSERT_EQ(r.size(), 3 + 35 + 7 + 2 + 8 * 5);
  EXPECT_EQ(r.mid(0, 3), QStringList({kEq41, "KELMORA BUILT IN VOICE COMMANDS", kEq41}));
  // The window keeps the built-in lines in their own order and wording.
  EXPECT_EQ(r[3], "Kelmora Control Panel, Voice Control Panel, Options");
  EXPECT_EQ(r[14], "Left Mouse Click, Left Mouse Button");
  EXPECT_EQ(r[18], "Stop Dictation, Control (if in dictation mode do not press the listen key)");
  EXPECT_EQ(r[37], "Import dictionary");
  const QString eq56(56, u'=');
  // The key file holds phrase and keystroke lines in turn; only the phrases "new line" and "select
  // all" are listed, not "~" and "^a".
  EXPECT_EQ(r.mid(38, 9),
            QStringList({eq56, "KELMORA DEFAULT DICTATION ONLY COMMANDS",
                         "Commands listed bellow only works after entering ",
                         "dictation mode by saying <start dictation> or <dictate>.", eq56,
                         "Stop Dictation, Control (While in dictation mode do not press scroll lock)",
                         "search Internet for <SEARCH KEYWORDS>", "new line", "select all"}));
  EXPECT_EQ(joined(r.mid(47)), joined(sectionLines()));
  EXPECT_EQ(f->taskPane->barKeys(), QStringList{"VPCOMMAND"});
  ASSERT_NE(f->taskPane->item("PRINTV"), nullptr);
  EXPECT_EQ(f->taskPane->item("PRINTV")->text, "Print All Commands");
  EXPECT_EQ(f->taskPane->item("EXIT2MAINV")->text, "Close This Window");
}

// The count rules, not the records present. Zero leaves out the section with its heading, but a
// negative count still shows the heading with nothing below it. With 4 and two stored records,
// numbers 3 and 4 appear as "[NOT FOUND]".
TEST_F(CatalogueTest, CountsDecideWhatASectionShows) {
  struct Case {
    const char* count;
    QStringList programLines;  // the Programs block
  };
  const Case cases[] = {
      {"0", {}},
      {"-3", {kEq41, "OPENING PROGRAMS - VOICE COMMANDS", kEq41}},
      {"1", {kEq41, "OPENING PROGRAMS - VOICE COMMANDS", kEq41, "open notes"}},
      {"4",
       {kEq41, "OPENING PROGRAMS - VOICE COMMANDS", kEq41, "open notes", "open mail", "[NOT FOUND]", "[NOT FOUND]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    setCount("Programs", "totalprograms", c.count);
    std::vector<platform::PrintLine> lines;
    help::buildCatalogue(help::CatalogueFor::Window, settings(), folder.file("dictation.dat"), lines);
    QStringList texts;
    for (const auto& l : lines) texts << l.text;
    // The other seven sections must follow unchanged whatever the Programs count is.
    const QStringList rest = sectionLines().mid(5);
    EXPECT_EQ(joined(texts.mid(47)), joined(c.programLines + rest));
  }
}

// Listing must stop after kMissingRecordsListed absent records instead of running up to the count
// of two thousand million. Only that section is cut short: the Macros section after it is still
// complete, as the last line shows.
TEST_F(CatalogueTest, AHugeCountListsTheStoredRecordsWithoutHanging) {
  setCount("DataBase", "Amountofentrys", "2000000000");
  QElapsedTimer t;
  t.start();
  std::vector<platform::PrintLine> lines;
  help::buildCatalogue(help::CatalogueFor::Window, settings(), folder.file("dictation.dat"), lines);
  EXPECT_LT(t.elapsed(), 30000);
  QStringList texts;
  for (const auto& l : lines) texts << l.text;
  const qsizetype at = texts.indexOf("DATABASE - VOICE COMMANDS");
  ASSERT_GE(at, 0);
  // The heading is followed by its closing rule at at + 1, so the first record is two lines
  // further on.
  EXPECT_EQ(texts[at + 2], "(call / e-mail / show) anna");
  EXPECT_EQ(texts[at + 3], "(call / e-mail / show) bert");
  EXPECT_EQ(texts.count("(call / e-mail / show) [NOT FOUND]"), help::kMissingRecordsListed);
  EXPECT_EQ(texts.last(), "evening routine");
}

// The rows added before the failure stay. Without the key file the list has 38 built-in rows and
// the five-line dictation heading, 43 in all. With "hello" lacking its keystroke line, that phrase
// is still listed as row 47. Without the keystroke count, Programs and WebSites add ten rows to
// 47, and no SendKeys heading appears because the count is read before it.
TEST_F(CatalogueTest, ADamagedFileEndsTheListWhereItFailsAndIsLogged) {
  struct Case {
    const char* what;
    std::function<void()> damage;
    QString lastRow;
    int rowCount;
  };
  const QString eq56(56, u'=');
  const Case cases[] = {
      {"missing dictation key file", [this] { QFile::remove(folder.file("dictation.dat")); }, eq56, 43},
      {"odd dictation key file", [this] { writeAll(folder.file("dictation.dat"), "new line\r\n~\r\nhello\r\n"); },
       "hello", 47},
      {"missing keystroke count", [this] { platform::IniFile(settings()).removeKey("SendKeys", "Amountofkeys"); },
       "weather site", 57},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both files are restored and the log is removed before each damage, so one case cannot hide
    // or cause the result of the next.
    writeAll(settings(), everySection());
    writeAll(folder.file("dictation.dat"), "new line\r\n~\r\nselect all\r\n^a\r\n");
    QFile::remove(folder.file("Errors.txt"));
    c.damage();
    help::CatalogueWindow* f = open();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->isVisible());
    const QStringList r = rows(f);
    EXPECT_EQ(r.size(), c.rowCount);
    EXPECT_EQ(r.last(), c.lastRow);
    // The task pane is filled after the list, so a load that breaks off leaves it without bars,
    // though the window itself is shown.
    EXPECT_TRUE(f->taskPane->barKeys().isEmpty());
    EXPECT_THAT(errorLog().toStdString(), HasSubstr("Form3.Form_Load"));
    EXPECT_TRUE(dialogs->messages().empty());
    // The window must be gone before the next round, because opening a loaded form would only
    // bring back the old list.
    f->close();
    QCoreApplication::processEvents();
  }
}

// Pages are joined into one list, so the test does not depend on where a page breaks. Blank lines
// and outer spaces are dropped on both sides, since the expected dictation text ends in padding
// that the PDF text need not keep.
TEST_F(CatalogueTest, ThePrintoutHoldsEveryLineInPrintedOrderOverSeveralPages) {
  const QStringList pages = printToPdf();
  EXPECT_GE(pages.size(), 2);
  QStringList printed;
  for (const QString& page : pages)
    for (const QString& line : page.split(u'\n'))
      // The font may join letters ("ff"); the text stays the same.
      if (!line.trimmed().isEmpty()) printed << line.trimmed().normalized(QString::NormalizationForm_KC);
  QStringList expected;
  for (const QString& l : expectedPrintout()) expected << l.trimmed();
  EXPECT_EQ(joined(printed), joined(expected));
  // The headings are bold: the document uses a bold face besides the plain one.
  QProcess fonts;
  // pdffonts names the fonts used in the file that printToPdf left in the folder.
  fonts.start("pdffonts", {folder.file("out.pdf")});
  ASSERT_TRUE(fonts.waitForFinished(60000));
  EXPECT_THAT(QString::fromUtf8(fonts.readAllStandardOutput()).toStdString(), HasSubstr("Bold"));
  // Printing loaded the window hidden; it stays loaded and hidden.
  QWidget* f = core::loadedForm("Form3");
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(f->isVisible());
  EXPECT_TRUE(dialogs->messages().empty());
}

TEST_F(CatalogueTest, TheTaskPanePrintsAndCloses) {
  help::CatalogueWindow* f = open();
  ASSERT_NE(f, nullptr);
  const QString pdf = folder.file("pane.pdf");
  platform::ScopedService<platform::Printer> printer(platform::Printer::createPdf(pdf));
  f->taskPane->clickItem("PRINTV");
  EXPECT_GT(readAll(pdf).size(), 0);
  QPointer<QWidget> alive(f);
  f->taskPane->clickItem("EXIT2MAINV");
  QCoreApplication::processEvents();
  // processEvents() does not carry out deleteLater() requests here, so the deferred deletes are
  // sent explicitly. The check accepts a window that is deleted or just hidden, but the registry
  // must no longer know it.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(alive.isNull() || !alive->isVisible());
  EXPECT_EQ(core::loadedForm("Form3"), nullptr);
}

// printit does two things on failure: it shows one message and then throws, so its caller also
// learns of it. No PDF may be left behind. The second and third cases fail although the first has
// already printed from good files, so each call has to read the files again.
TEST_F(CatalogueTest, AFailedPrintIsToldToTheUserAndPassedOn) {
  struct Case {
    const char* what;
    std::function<void()> damage;
    QString pdf;
    std::string reason;
  };
  const Case cases[] = {
      {"printer cannot write", [] {}, "/nonexistent-folder/x/out.pdf", "Printer error"},
      {"missing dictation key file", [this] { QFile::remove(folder.file("dictation.dat")); }, folder.file("d.pdf"),
       "File not found"},
      {"count not a number", [this] { setCount("Macros", "Amountofentrys", "many"); }, folder.file("c.pdf"),
       "Type mismatch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dialogs->asked.clear();
    writeAll(settings(), everySection());
    writeAll(folder.file("dictation.dat"), "new line\r\n~\r\nselect all\r\n^a\r\n");
    c.damage();
    platform::ScopedService<platform::Printer> printer(platform::Printer::createPdf(c.pdf));
    // Another type of exception is not caught here and fails the test by itself; returning
    // normally is reported by ADD_FAILURE.
    try {
      commands::engineServices().printit();
      ADD_FAILURE() << "printing did not fail";
    } catch (const core::TrailError& e) {
      EXPECT_THAT(e.description.toStdString(), HasSubstr(c.reason));
    }
    ASSERT_EQ(dialogs->messages().size(), 1u);
    EXPECT_THAT(dialogs->messages().front().toStdString(), HasSubstr("could not be printed"));
    EXPECT_FALSE(QFile::exists(c.pdf));
  }
}

}  // namespace
