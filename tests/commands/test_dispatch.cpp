// The dispatcher on the main window: which stored or built-in command a name
// reaches, the listening rules of each kind, names that match nothing, and
// errors ending a command with a record in the error log.
#include <QDir>
#include <QFile>

#include "test_dispatch_fixture.h"

namespace {

using commands::Section;
using dispatchtest::DispatchFixture;

// One stored record for each kind of command, plus a program named like a built-in. The outside
// effects are recorded instead of carried out, so each test can compare what a name led to.
class Dispatch : public DispatchFixture {
 protected:
  void SetUp() override {
    cartoon = folder.file(QStringLiteral("scripts/show.ztk"));
    testing_support::writeAll(cartoon, "Peedy\nSpeak\nHello\n");
    // The records go in before start(), so they are already registered when the window is up and
    // the tests can send commands straight away.
    add(Section::Programs, {QStringLiteral("Notepad"), QStringLiteral("/bin/true --flag x"),
                            QStringLiteral("note pad"), QStringLiteral("True")});
    add(Section::SendKeys, {QStringLiteral("Typer"), QStringLiteral("ab"), QStringLiteral("type it"),
                            QStringLiteral("True")});
    add(Section::WebSites, {QStringLiteral("Site"), QStringLiteral("www.example.com"), QStringLiteral("open site")});
    add(Section::DataBase, {QStringLiteral("555 1234"), QStringLiteral("John"), QStringLiteral("John Smith"), {}, {},
                            {}, {}, {}, QStringLiteral("john@example.com")});
    add(Section::Retorio, {QStringLiteral("good morning"), QStringLiteral("Morning to you"), QStringLiteral("True"),
                           QStringLiteral("Wave"), QStringLiteral("100"), QStringLiteral("200"),
                           QStringLiteral("150")});
    add(Section::CartoonScripts, {QStringLiteral("Cartoon"), QStringLiteral("play cartoon"), cartoon});
    // The script file is deliberately not created; the test that needs it writes it at this path.
    add(Section::MouseScripts, {QStringLiteral("Mouser"), QStringLiteral("mouse it"),
                                folder.file(QStringLiteral("scripts/gone.mrf"))});
    add(Section::Macros, {QStringLiteral("Macro"), QStringLiteral("run macro"), QStringLiteral("#k1")});
    // Not a registered built-in: a stored command may carry the name.
    add(Section::Programs, {QStringLiteral("stopmouse"), QStringLiteral("/bin/echo stored"), QStringLiteral("echo"),
                            QStringLiteral("False")});
    // Stands in for the real contact commands and notes the action's number and the record:
    // mailing John gives "1 1", as the action is 1 and he is record 1.
    commands::engineServices().contact = [this](character::MainWindow&, commands::CommandLookup::ContactAction a,
                                                int record) {
      contacts << QStringLiteral("%1 %2").arg(static_cast<int>(a)).arg(record);
    };
    ASSERT_NE(start(), nullptr);
  }

  QString cartoon;
  QStringList contacts;
};

// One command name with everything it may cause. Effects left empty or at 0 are compared as well,
// so a command that does more than its row says fails.
struct Case {
  const char* label;
  const char* name;
  bool endsListening;   // Listen(true) then Listen(false) before anything else
  const char* requests;  // the character's requests after the listening step, "|" between
  const char* launched;  // the launcher's calls, "|" between
  int keyEvents;         // key events sent
  const char* contact;   // the contact hook's call
};

std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.label; }

class DispatchKinds : public Dispatch, public ::testing::WithParamInterface<Case> {};

TEST_P(DispatchKinds, ReachesItsActionWithItsListeningRule) {
  const Case& c = GetParam();
  command(QString::fromUtf8(c.name));
  QStringList got = log();
  // Must stop the test when the log is empty, because its first entry is taken off next.
  ASSERT_FALSE(got.isEmpty());
  ASSERT_EQ(got.takeFirst(), QStringLiteral("Command\t") + QString::fromUtf8(c.name));
  QString cartoonPath = cartoon;
  QStringList want = QString::fromUtf8(c.requests).split(u'|', Qt::SkipEmptyParts);
  // The requests that come before the listening step.
  QStringList before;
  // Stop requests may come before or after the listening step. Those at the front are matched and
  // removed from both lists, so that the step, if expected, is next. For "good morning" both
  // StopAll requests can go here, leaving Play and Speak to compare later.
  while (!got.isEmpty() && !got.first().startsWith(QStringLiteral("Listen")) && !want.isEmpty() &&
         got.first() == want.first() && want.first().startsWith(QStringLiteral("StopAll"))) {
    before << got.takeFirst();
    want.takeFirst();
  }
  if (c.endsListening) {
    // Two entries are about to be taken, so there must be at least two.
    ASSERT_GE(got.size(), 2) << got.join(u'\n').toStdString();
    EXPECT_EQ(got.takeFirst(), QStringLiteral("Listen\ton\ttrue"));
    EXPECT_EQ(got.takeFirst(), QStringLiteral("Listen\toff\ttrue"));
  }
  // What remains has to match in full and in order. For a row without listening this also catches
  // an unexpected Listen request, as it would still be in the list.
  EXPECT_EQ(got, want);
  // The script lies in a temporary folder whose path is known only at run time, so the table uses
  // a placeholder.
  EXPECT_EQ(launched().join(u'|'), QString::fromUtf8(c.launched).replace(QStringLiteral("$CARTOON"), cartoonPath));
  EXPECT_EQ(static_cast<int>(keys->events.size()), c.keyEvents);
  EXPECT_EQ(contacts.join(u'|'), QString::fromUtf8(c.contact));
  // Holds for the names that match nothing too: an unknown command is ignored, not recorded as an
  // error.
  EXPECT_EQ(errorLog(), QString());
}

// "Typer" sends the keys "ab" and gives two key events; the macro "#k1" plays that same record and
// also gives two. The spoken reply is stored as 100, 200, 150, meaning volume, pitch and speed,
// while the request lists speed before pitch. "Notepad " with a blank shows that names are not
// trimmed.
const Case kCases[] = {
    {"program", "Notepad", false, "", "program /bin/true --flag x", 0, ""},
    {"keystrokes", "Typer", false, "", "", 2, ""},
    {"web site gets http", "Site", false, "", "document http://www.example.com", 0, ""},
    {"spoken reply", "good morning", true,
     "StopAll\tSpeak|StopAll\tPlay|Play\tWave|Speak\tMorning to you\tvol=100 spd=150 pit=200 chr=Normal", "", 0, ""},
    {"cartoon script", "Cartoon", true, "StopAll\tSpeak|StopAll\tPlay|Hide", "document $CARTOON", 0, ""},
    {"mouse script without its file", "Mouser", true, "StopAll\tSpeak|StopAll\tPlay", "", 0, ""},
    {"macro", "Macro", true, "", "", 2, ""},
    {"contact call", "CLJohn", false, "", "", 0, "0 1"},
    {"contact mail", "EMJohn", false, "", "", 0, "1 1"},
    {"contact record", "SWJohn", false, "", "", 0, "2 1"},
    {"stored before built-in", "stopmouse", false, "", "program /bin/echo stored", 0, ""},
    {"built-in that speaks", "stop", true, "StopAll\tSpeak|StopAll\tPlay", "", 0, ""},
    {"built-in without listening", "hang", false, "", "", 1, ""},
    {"case counts", "notepad", false, "", "", 0, ""},
    {"trailing blank counts", "Notepad ", false, "", "", 0, ""},
    {"empty name", "", false, "", "", 0, ""},
    {"unknown name", "open the pod bay doors", false, "", "", 0, ""},
};

INSTANTIATE_TEST_SUITE_P(Table, DispatchKinds, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string s;
  // Test names may hold only letters, digits and underscores, so "web site gets http" becomes
  // "web_site_gets_http". The cast is needed because isalnum is undefined for negative values.
  for (const char* p = info.param.label; *p; ++p) s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return s;
});

TEST_F(Dispatch, ListeningThatDoesNotSwitchOnIsNotSwitchedOff) {
  // The next attempt to listen answers false, as if listening had not come on.
  host->pushListenResults({false});
  command(QStringLiteral("good morning"));
  const QStringList got = log();
  EXPECT_TRUE(got.contains(QStringLiteral("Listen\ton\tfalse")));
  // Exactly one Listen request, the one to switch on: what never started must not be ended. The
  // reply is spoken all the same.
  EXPECT_EQ(got.filter(QStringLiteral("Listen")).size(), 1);
  EXPECT_TRUE(got.contains(QStringLiteral("Speak\tMorning to you\tvol=100 spd=150 pit=200 chr=Normal")));
}

TEST_F(Dispatch, CartoonTurnsContinuousListeningOffButLeavesItsIcon) {
  // The flag and the icon are set separately, as the command is expected to change one and not the
  // other.
  core::appState().ContinuousListening = true;
  window()->showContinuousListening(true);
  command(QStringLiteral("Cartoon"));
  EXPECT_FALSE(core::appState().ContinuousListening);
  // isHidden() tells whether the icon itself was hidden, and does not depend on whether the main
  // window is on screen.
  EXPECT_FALSE(window()->listeningOnIcon->isHidden());
}

TEST_F(Dispatch, RecordChangedBehindRegistrationKeepsItsOldValues) {
  commands::CommandStore(ini()).change(Section::Programs, 1,
                                       {{QStringLiteral("program exe"), QStringLiteral("/bin/false")}});
  // The change above reached only the file. The dispatcher works from the values taken at the last
  // registration, so the old program still starts.
  command(QStringLiteral("Notepad"));
  EXPECT_EQ(launched(), QStringList{QStringLiteral("program /bin/true --flag x")});
  window()->AddCommands();
  // Emptied so that the second comparison sees only the start that follows the new registration.
  launcher->calls.clear();
  command(QStringLiteral("Notepad"));
  EXPECT_EQ(launched(), QStringList{QStringLiteral("program /bin/false")});
}

TEST_F(Dispatch, MouseScriptWithItsFileAsksForTheRecorderWindow) {
  // The file only has to exist to get beyond the case in the table, where a missing script ends
  // the command quietly.
  testing_support::writeAll(folder.file(QStringLiteral("scripts/gone.mrf")), QByteArray(16, '\0'));
  // The recorder window is not part of this build: the command ends with an
  // error record naming it.
  command(QStringLiteral("Mouser"));
  EXPECT_THAT(errorLog().toStdString(), ::testing::HasSubstr("Form1.Agent1_Command(UserInput="));
  EXPECT_THAT(errorLog().toStdString(), ::testing::HasSubstr("Form15"));

  // Once the window and its player are there, the replay starts.
  QStringList played;
  // Supplies a way to make the window; the command itself has to load it, which is checked below.
  core::provideForm(QStringLiteral("Form15"), [] { return new QWidget; });
  commands::engineServices().playmouse = [&](const QString& f) { played << f; };
  command(QStringLiteral("Mouser"));
  EXPECT_EQ(played, QStringList{folder.file(QStringLiteral("scripts/gone.mrf"))});
  ASSERT_NE(core::loadedForm(QStringLiteral("Form15")), nullptr);
  // The replay needs the window loaded, but it must not appear on screen.
  EXPECT_FALSE(core::loadedForm(QStringLiteral("Form15"))->isVisible());
}

TEST_F(Dispatch, ContactCommandsWithoutTheirPartAreRecordedNotCrashed) {
  // With no contact hook set, the name is still found; the command must then end in an error
  // record and not call through an empty function.
  commands::engineServices().contact = nullptr;
  command(QStringLiteral("CLJohn"));
  EXPECT_THAT(errorLog().toStdString(), ::testing::HasSubstr("contact commands"));
  EXPECT_TRUE(launched().isEmpty());
}

TEST_F(Dispatch, SpokenReplyWithAMissingAnimationIsNotSpokenAndIsReported) {
  commands::CommandStore(ini()).change(Section::Retorio, 1, {{QStringLiteral("ANIMATION"), QStringLiteral("Nope")}});
  // The list is set before the character is loaded again, and the window is given the new
  // character because the old one has been unloaded.
  host->setMissingAnimations({QStringLiteral("Nope")});
  host->unload(QStringLiteral("character"));
  window()->AgentCharacter = host->load(QStringLiteral("character"), QStringLiteral("Peedy.acs"));
  window()->AddCommands();
  settle();
  command(QStringLiteral("good morning"));
  // The animation is played before the text is spoken, so its failure ends the command before any
  // speech.
  EXPECT_TRUE(spoken().isEmpty());
  const std::string log = errorLog().toStdString();
  EXPECT_THAT(log, ::testing::HasSubstr("Form1.Agent1_Command(UserInput="));
  EXPECT_THAT(log, ::testing::HasSubstr("good morning"));
  // The character layer's number is kept.
  EXPECT_THAT(log, ::testing::HasSubstr("80042003"));
}

TEST_F(Dispatch, ProgramThatCannotStartIsReported) {
  commands::CommandStore(ini()).change(Section::Programs, 1,
                                       {{QStringLiteral("program exe"), QStringLiteral("/nonexistent/tool --x")}});
  // Registration takes the broken path as it is; the failure shows only when the command is run.
  window()->AddCommands();
  settle();
  command(QStringLiteral("Notepad"));
  EXPECT_TRUE(launched().isEmpty());
  EXPECT_THAT(errorLog().toStdString(), ::testing::HasSubstr("Form1.Agent1_Command(UserInput="));
}

// A stored address and what is to be opened for it.
struct WebCase {
  const char* stored;
  const char* opened;  // empty: refused with a message
};

// The function works on the text alone, so these cases need no window or settings file.
class WebAddresses : public ::testing::TestWithParam<WebCase> {};

TEST_P(WebAddresses, OnlyWebAndMailAddressesOpen) {
  EXPECT_EQ(commands::webAddressToOpen(QString::fromUtf8(GetParam().stored)), QString::fromUtf8(GetParam().opened));
}

INSTANTIATE_TEST_SUITE_P(
    Table, WebAddresses,
    ::testing::Values(WebCase{"http://example.com/a?b=c", "http://example.com/a?b=c"},
                      WebCase{"HTTPS://example.com", "HTTPS://example.com"},
                      WebCase{"ftp://ftp.example.com/pub", "ftp://ftp.example.com/pub"},
                      WebCase{"mailto:ann@example.com", "mailto:ann@example.com"},
                      WebCase{"www.example.com", "http://www.example.com"},
                      WebCase{"WWW.Example.com/x", "http://WWW.Example.com/x"}, WebCase{"file:///etc/passwd", ""},
                      WebCase{"/usr/bin/xterm", ""}, WebCase{"javascript:alert(1)", ""},
                      WebCase{"smb://server/share", ""}, WebCase{"http://", ""}, WebCase{"mailto:", ""},
                      WebCase{"http://example.com/a b", ""}, WebCase{"http://example.com/\n--x", ""},
                      WebCase{"-x http://example.com", ""}, WebCase{"", ""}, WebCase{"[NOT FOUND]", ""}));

TEST_F(Dispatch, RefusedWebAddressOpensNothingAndSaysWhy) {
  commands::CommandStore(ini()).change(Section::WebSites, 1,
                                       {{QStringLiteral("Webaddress"), QStringLiteral("file:///etc/passwd")}});
  window()->AddCommands();
  settle();
  command(QStringLiteral("Site"));
  EXPECT_TRUE(launched().isEmpty());
  ASSERT_EQ(messages().size(), 1u);
  // Compared with the function that builds the message, so this test does not fix its wording.
  EXPECT_EQ(messages()[0], commands::refusedAddressMessage(QStringLiteral("file:///etc/passwd")));
  // A refused address is told to the user and, unlike a program that cannot start, leaves no error
  // record.
  EXPECT_EQ(errorLog(), QString());
}

TEST_F(Dispatch, CommandWhileAMacroWaitsRunsAtOnceAndTheMacroResumes) {
  // A macro that waits one second, then sends its keys; a program command
  // recognised during the wait runs inside it.
  commands::CommandStore(ini()).change(Section::Macros, 1,
                                       {{QStringLiteral("MACROSCRIPT"), QStringLiteral("#h1#k1")}});
  window()->AddCommands();
  settle();
  // Fires 200 milliseconds into the macro's wait of one second. It can only run if that wait keeps
  // the event loop going.
  QTimer::singleShot(200, [this] { command(QStringLiteral("Notepad")); });
  command(QStringLiteral("Macro"));
  // The macro's command returns only when the whole script is done, so both results can be checked
  // at once without waiting further.
  EXPECT_EQ(launched(), QStringList{QStringLiteral("program /bin/true --flag x")});
  EXPECT_EQ(keys->events.size(), 2u);  // "a", "b" after the nested command
}

}  // namespace
