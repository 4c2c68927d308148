// The macro interpreter: every step letter, record numbers in and out of
// range with their warnings, arguments that are no numbers, the reading step,
// and the writers' refusal of a "#" inside a step.
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPlainTextEdit>

#include "commands/MacroScript.h"
#include "core/TextNumbers.h"
#include "test_dispatch_fixture.h"

namespace {

using commands::Section;
using dispatchtest::DispatchFixture;

// Runs macro scripts through commands::testmacro on a window whose launcher, keys, mouse and
// dialogs are recorders, then compares the records with expected text. SetUp stores the numbered
// records and start() loads the window and empties the recorders, so what a test reads comes from
// its own script. run() turns a thrown error into a number, and the helpers join each recorder's
// entries with "|" to match the table strings. Two tables cover the step letters and the reading
// step, single tests cover details, and the last two check parsing and composing without a window.
class Macro : public DispatchFixture {
 protected:
  void SetUp() override {
    // Scripts address records by their place in the section, counted from 1, so the order of these
    // add() calls matters: "#p1" starts "/bin/true one" and "#p2" starts "/bin/true two".
    add(Section::Programs, {QStringLiteral("One"), QStringLiteral("/bin/true one"), QStringLiteral("one"),
                            QStringLiteral("True")});
    add(Section::Programs, {QStringLiteral("Two"), QStringLiteral("/bin/true two"), QStringLiteral("two"),
                            QStringLiteral("True")});
    add(Section::WebSites, {QStringLiteral("Site"), QStringLiteral("https://example.com/"), QStringLiteral("site")});
    add(Section::SendKeys, {QStringLiteral("Keys"), QStringLiteral("xy"), QStringLiteral("keys"),
                            QStringLiteral("True")});
    mrf = folder.file(QStringLiteral("scripts/moves.mrf"));
    // Record 1 of the mouse scripts points to a file that is not created here, so "#m1" exercises
    // the skipped case, while "#m2" finds the file written below.
    add(Section::MouseScripts, {QStringLiteral("Gone"), QStringLiteral("gone"),
                                folder.file(QStringLiteral("scripts/gone.mrf"))});
    add(Section::MouseScripts, {QStringLiteral("Moves"), QStringLiteral("moves"), mrf});
    testing_support::writeAll(mrf, QByteArray(32, '\0'));
    core::provideForm(QStringLiteral("Form15"), [] { return new QWidget; });
    // The hook notes the path and replays nothing, so the zero bytes in the file are never played
    // as mouse movements.
    commands::engineServices().playmouse = [this](const QString& f) { replayed << f; };
    // Must stay last: start() registers the commands stored above and then clears the recorders. A
    // failed assertion in SetUp also keeps the test body from running without a window.
    ASSERT_NE(start(), nullptr);
  }

  // Runs a script through testmacro; the error number it passed on, or 0.
  int run(const QString& script) {
    // Errors of other types are not caught here and fail the test. Steps finished before the error
    // keep their recorded effects, which the callers check as well.
    try {
      commands::testmacro(*window(), script);
      return 0;
    } catch (const core::TrailError& e) {
      return e.number;
    }
  }
  // Listening requests surround the script's own requests and would clutter the expected strings,
  // so they are left out here; RunAsWritten checks the first two of them from log() directly.
  QStringList characterRequests() const {
    QStringList out;
    for (const QString& l : log())
      if (!l.startsWith(QStringLiteral("Listen"))) out << l;
    return out;
  }
  QString mouseEvents() const {
    QStringList out(mouse->events.begin(), mouse->events.end());
    return out.join(u'|');
  }
  QString messageTexts() const {
    QStringList out;
    for (const QString& m : messages()) out << m;
    return out.join(u'|');
  }

  QString mrf;
  QStringList replayed;
};

// The text fields are plain pointers, so the strings behind them must live as long as the table.
// The last field has a default, which lets rows without a mouse replay leave it out.
struct Case {
  const char* label;
  const char* script;
  const char* launched;  // launcher calls, "|" between
  int keyEvents;
  const char* mouse;     // mouse events, "|" between
  const char* messages;  // message boxes, "|" between
  const char* requests;  // character requests other than listening, "|" between
  int error;             // the error number passed on, 0 for none
  const char* replayed = "";
};

// GoogleTest uses this operator to print the parameter of a failing row, so the message shows the
// label and script instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.label << ": " << c.script; }

const char* kP = "Warning Incorrect Program Number After #p In Script Command";
const char* kW = "Warning Incorrect Webpage Number After #w In Script Command";
const char* kK = "Warning Incorrect Keystroke Number After #k In Script Command";
const char* kM = "Warning Incorrect Mouse Script Number After #m In Script Command";

// The bar goes before each part once the result is non-empty, so three warnings get two bars, the
// same form messageTexts() produces.
std::string join(std::initializer_list<const char*> parts) {
  std::string s;
  for (const char* p : parts) s += (s.empty() ? "" : "|") + std::string(p);
  return s;
}

// kCases keeps c_str() pointers into these two strings, so they must be named constants rather
// than temporaries, and must be defined above the table because initialisation follows the order
// in the file.
const std::string kThreeP = join({kP, kP, kP});
const std::string kWKM = join({kW, kK, kM});

// With two programs stored, 0, -1 and 9 each give a warning and the script goes on, whereas a
// value that cannot become a 16-bit number ends it: 13 for text or nothing, 6 for 40000. Halves go
// to the even neighbour, so 2.5 and 1.5 both become 2 and start the second program.
const Case kCases[] = {
    {"two programs in order", "#p1#p2", "program /bin/true one|program /bin/true two", 0, "", "", "", 0},
    {"no leading separator", "p1#p2", "program /bin/true one|program /bin/true two", 0, "", "", "", 0},
    {"empty pieces dropped", "##p1###p2#", "program /bin/true one|program /bin/true two", 0, "", "", "", 0},
    {"program numbers out of range warn and go on", "#p0#p-1#p9#p1", "program /bin/true one", 0, "", kThreeP.c_str(),
     "", 0},
    {"blanks around a number", "#p 2 ", "program /bin/true two", 0, "", "", "", 0},
    {"fraction rounds to nearest", "#p1.6", "program /bin/true two", 0, "", "", "", 0},
    {"half rounds to even", "#p2.5#p1.5", "program /bin/true two|program /bin/true two", 0, "", "", "", 0},
    {"web site", "#w1", "document https://example.com/", 0, "", "", "", 0},
    {"keystrokes", "#k1", "", 2, "", "", "", 0},
    {"web, keys and mouse numbers out of range", "#w2#k0#m3", "", 0, "", kWKM.c_str(), "", 0},
    {"mouse script replays", "#m2", "", 0, "", "", "", 0, "MRF"},
    {"mouse script whose file is gone is skipped", "#m1#p1", "program /bin/true one", 0, "", "", "", 0},
    {"right click", "#>", "", 0, "down Right|up Right", "", "", 0},
    {"left click ignores its text", "#<anything", "", 0, "down Left|up Left", "", "", 0},
    {"double click", "#^", "", 0, "down Left|up Left|down Left|up Left", "", "", 0},
    {"animation stops the character first", "#aWave", "", 0, "", "", "Stop|Play\tWave", 0},
    {"wait of zero or less returns at once", "#h0#h-3#p1", "program /bin/true one", 0, "", "", "", 0},
    {"unknown letters skipped", "#P1#x5#q", "", 0, "", "", "", 0},
    {"no steps", "###", "", 0, "", "", "", 0},
    {"missing number stops the script", "#p1#p#p2", "program /bin/true one", 0, "", "", "", 13},
    {"text number stops the script", "#p1#pone#p2", "program /bin/true one", 0, "", "", "", 13},
    {"number outside 16 bits stops the script", "#h40000#p1", "", 0, "", "", "", 6},
    {"missing animation stops the script", "#aNope#p1", "", 0, "", "", "Stop", static_cast<int>(0x80042003)},
    {"every kind in order", "#p1#w1#k1#>", "program /bin/true one|document https://example.com/", 2,
     "down Right|up Right", "", "", 0},
};

// Each row gets a fixture of its own, with fresh records and recorders, so no row depends on what
// another one ran.
class MacroScripts : public Macro, public ::testing::WithParamInterface<Case> {};

TEST_P(MacroScripts, RunAsWritten) {
  const Case& c = GetParam();
  host->setMissingAnimations({});
  const int error = run(QString::fromUtf8(c.script));
  EXPECT_EQ(error, c.error);
  EXPECT_EQ(launched().join(u'|'), QString::fromUtf8(c.launched));
  EXPECT_EQ(static_cast<int>(keys->events.size()), c.keyEvents);
  EXPECT_EQ(mouseEvents(), QString::fromUtf8(c.mouse));
  EXPECT_EQ(messageTexts(), QString::fromUtf8(c.messages));
  EXPECT_EQ(characterRequests().join(u'|'), QString::fromUtf8(c.requests));
  // The script's path lies in a folder known only at run time, so the table writes MRF and the
  // real path is put in here.
  EXPECT_EQ(replayed.join(u'|'), QString::fromUtf8(c.replayed).replace(QStringLiteral("MRF"), mrf));
  // The script starts by ending the character's listening.
  const QStringList got = log();
  // This has to be a fatal check because the next lines index the list. The pair is expected in
  // each row, even for "###" without steps and for scripts that stop with an error.
  ASSERT_GE(got.size(), 2);
  EXPECT_EQ(got[0], QStringLiteral("Listen\ton\ttrue"));
  EXPECT_EQ(got[1], QStringLiteral("Listen\toff\ttrue"));
}

// Test names may hold only letters, digits and underscores, so other characters become "_"; labels
// must still differ after that. The cast keeps isalnum away from negative char values, for which
// it is undefined.
INSTANTIATE_TEST_SUITE_P(Table, MacroScripts, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string s;
  for (const char* p = info.param.label; *p; ++p) s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return s;
});

TEST_F(Macro, WarningsCarryTheErrorIconAndTheProgramTitle) {
  run(QStringLiteral("#p9"));
  ASSERT_EQ(dialogs->asked.size(), 1u);
  EXPECT_EQ(dialogs->asked[0].title, platform::kAppTitle);
  EXPECT_EQ(dialogs->asked[0].icon, platform::Icon::Critical);
  EXPECT_EQ(dialogs->asked[0].buttons, platform::Buttons::Ok);
}

TEST_F(Macro, ErrorsAreRecordedUnderTestmacroWithTheScript) {
  EXPECT_EQ(run(QStringLiteral("#p1#pone")), 13);
  // run() has swallowed the exception, but the report stays in the shared error state. The
  // fixture's constructor resets that state, so a report from an earlier test cannot satisfy this
  // check.
  EXPECT_THAT(core::errState().reportText.toStdString(),
              ::testing::HasSubstr("Form1.testmacro(strstuff='#p1#pone')"));
}

TEST_F(Macro, SpeakShowsTheHiddenCharacterFirst) {
  // The hide request is carried out and then cleared from the log, leaving the Show that the
  // speech itself causes as the first entry.
  character()->hide();
  host->runQueue();
  settle();
  EXPECT_EQ(run(QStringLiteral("#sHello there")), 0);
  EXPECT_EQ(characterRequests(), (QStringList{QStringLiteral("Show"),
                                              QStringLiteral("Speak\tHello there\tvol=65535 spd=156 pit=180 chr=Normal")}));
  EXPECT_EQ(spoken(), QStringList{window()->speechPrefix() + QStringLiteral("Hello there")});
}

TEST_F(Macro, WaitLetsEventsRun) {
  bool ran = false;
  // run() blocks until the script ends, so the 100 ms timer can set the flag before the check only
  // if the one-second wait processes events.
  QTimer::singleShot(100, [&] { ran = true; });
  QElapsedTimer t;
  t.start();
  EXPECT_EQ(run(QStringLiteral("#h1")), 0);
  EXPECT_GE(t.elapsed(), 1000);
  EXPECT_TRUE(ran);
}

TEST_F(Macro, ReadingWithNothingSelectedSaysSo) {
  // The recorded Ctrl+C copies nothing, so the reading step finds whatever the test put on the
  // clipboard, here an empty text.
  QGuiApplication::clipboard()->setText(QString());
  EXPECT_EQ(run(QStringLiteral("#r")), 0);
  EXPECT_EQ(spoken(), QStringList{window()->speechPrefix() + commands::nothingToReadText()});
  EXPECT_EQ(characterRequests().first(), QStringLiteral("Play\tRead"));
  EXPECT_FALSE(characterRequests().contains(QStringLiteral("Play\tReadReturn")));
  EXPECT_TRUE(window()->sayTextBox->toPlainText().isEmpty());
  // Ctrl+C went to the active window.
  EXPECT_EQ(keys->events.front(), QStringLiteral("down Ctrl"));
}

struct ReadCase {
  const char* label;
  const char* copied;
  bool ignoreMarks;
  const char* tone;
  bool hidden;          // the character is hidden before
  const char* spoken;   // what is said after the prefix; "" for nothing
  bool shows;           // a Show request comes first
};

std::ostream& operator<<(std::ostream& os, const ReadCase& c) { return os << c.label; }

class MacroReading : public Macro, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(MacroReading, SpeaksTheCopiedTextLiterally) {
  const ReadCase& c = GetParam();
  panel().ignoreSpecialCharactersBox->setValue(c.ignoreMarks ? 1 : 0);
  window()->toneBox->setCurrentText(QString::fromUtf8(c.tone));
  if (c.hidden) character()->hide();
  host->runQueue();
  // Clears the hide request and the set-up's other traces, so the Show expected in some rows can
  // come only from the reading step.
  settle();
  QGuiApplication::clipboard()->setText(QString::fromUtf8(c.copied));
  EXPECT_EQ(run(QStringLiteral("#r")), 0);
  QStringList want{QStringLiteral("Play\tRead")};
  if (c.shows) want << QStringLiteral("Show");
  QStringList said;
  for (const QString& s : spoken()) said << s;
  if (*c.spoken) {
    // The expected text is escaped after the tone's prefix. Parsing it back must give the plain
    // text again, which proves that a copied "\vol=1\" is spoken as characters and does not change
    // the volume.
    ASSERT_EQ(said.size(), 1);
    EXPECT_EQ(said[0], window()->speechPrefix(QString::fromUtf8(c.tone)) +
                           agent::escapeSpeechText(QString::fromUtf8(c.spoken)));
    const agent::ParsedSpeech parsed = agent::parseSpeech(said[0]);
    EXPECT_EQ(parsed.spokenText(), QString::fromUtf8(c.spoken));
  } else {
    EXPECT_TRUE(said.isEmpty());
  }
  QStringList got = characterRequests();
  // Speech was compared above with its tags, so it is removed here and the rest is checked for
  // order: Read, Show where expected, then ReadReturn, even when the tone is unknown and nothing
  // is said.
  got.removeIf([](const QString& l) { return l.startsWith(QStringLiteral("Speak")); });
  want << QStringLiteral("Play\tReadReturn");
  EXPECT_EQ(got, want);
  EXPECT_TRUE(window()->sayTextBox->toPlainText().isEmpty());
}

// In the first row ">", "*" and "_" each turn into one blank, so the nine characters stay nine and
// the words keep their places.
INSTANTIATE_TEST_SUITE_P(
    Table, MacroReading,
    ::testing::Values(ReadCase{"marks blanked with the box ticked", "a > b *c_", true, "Normal", true, "a   b  c ", true},
                      ReadCase{"marks kept with the box clear", "a > b", false, "Normal", true, "a > b", false},
                      ReadCase{"whisper never shows", "quiet", true, "Whisper", true, "quiet", false},
                      ReadCase{"monotone", "flat", false, "Monotone", false, "flat", false},
                      ReadCase{"unknown tone speaks nothing", "text", true, "Shouty", false, "", false},
                      ReadCase{"tags in copied text are read as text", "\\vol=1\\ loud \\\\", false, "Normal",
                               false, "\\vol=1\\ loud \\\\", false}),
    [](const auto& info) {
      std::string s;
      for (const char* p = info.param.label; *p; ++p) s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return s;
    });

TEST_F(Macro, ReadingTooLongATextToCountStopsWithTheTextKept) {
  panel().ignoreSpecialCharactersBox->setValue(1);
  const QString big(40000, u'x');
  QGuiApplication::clipboard()->setText(big);
  // 40000 characters exceed the 16-bit limit of 32767, giving error 6 before anything is spoken.
  // The error ends the whole script, so "#p1" starts nothing, and the text box is not emptied as
  // it is after a normal reading.
  EXPECT_EQ(run(QStringLiteral("#r#p1")), 6);
  EXPECT_TRUE(spoken().isEmpty());
  EXPECT_TRUE(launched().isEmpty());
  EXPECT_EQ(window()->sayTextBox->toPlainText(), big);
}

TEST(MacroSteps, ParserCutsAtEveryHash) {
  using commands::MacroStep;
  // Empty pieces between hashes vanish, leaving two steps. In each piece the first character is
  // the letter and the rest the argument, whose blanks are kept, as the next check shows.
  EXPECT_EQ(commands::parseMacroScript(QStringLiteral("##p1###h2#")),
            (std::vector<MacroStep>{{u'p', QStringLiteral("1")}, {u'h', QStringLiteral("2")}}));
  EXPECT_EQ(commands::parseMacroScript(QStringLiteral("#s two words #a")),
            (std::vector<MacroStep>{{u's', QStringLiteral(" two words ")}, {u'a', QString()}}));
  EXPECT_TRUE(commands::parseMacroScript(QString()).empty());
}

TEST(MacroSteps, WritersCannotPutAHashIntoAStep) {
  EXPECT_EQ(commands::composeMacroStep(u's', QStringLiteral("Hello there")), QStringLiteral("#sHello there"));
  EXPECT_EQ(commands::composeMacroStep(u'<'), QStringLiteral("#<"));
  // Written unchecked, "call #p1" would read back as two steps, a speech "call " and a start of
  // program 1. Line breaks are refused with the same error 5.
  for (const QString& bad : {QStringLiteral("call #p1"), QStringLiteral("#"), QStringLiteral("a\nb"),
                             QStringLiteral("a\rb")}) {
    try {
      commands::composeMacroStep(u's', bad);
      // This failure does not end the test, so the remaining texts are still tried.
      ADD_FAILURE() << "accepted " << bad.toStdString();
    } catch (const core::TrailError& e) {
      EXPECT_EQ(e.number, 5);
    }
  }
  // What the writers do produce always reads back as the steps written.
  const QString script = commands::composeMacroStep(u's', QStringLiteral("one, two")) +
                         commands::composeMacroStep(u'p', QStringLiteral("1"));
  // The comma in the first argument does not split it, so the composed "#sone, two#p1" gives two
  // steps.
  EXPECT_EQ(commands::parseMacroScript(script).size(), 2u);
}

}  // namespace
