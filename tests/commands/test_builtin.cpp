// The built-in commands' actions as the dispatcher runs them: speech with the
// sliders' prefix, windows opened by name, launcher calls, keys and mouse
// clicks, the options that gate them, and the windows of other subsystems
// that are not part of the build.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QSlider>

#include "character/RecognizerControl.h"
#include "commands/BuiltinCommands.h"
#include "platform/SystemInfo.h"
#include "test_dispatch_fixture.h"

namespace {

using dispatchtest::DispatchFixture;

// Windows of other subsystems stand in as plain windows.
const char* kStandIns[] = {"Form19", "Form3", "Form17", "frmAbout", "Form6", "Form15", "Dialog"};

// Shared ground for the tests below: hooks that would act on the machine or on other windows are
// replaced by ones that write a word into calls, and a test compares that list with what it
// expects.
class BuiltIns : public DispatchFixture {
 protected:
  // start() comes first, and a null result ends the setup before a hook is installed. The hooks
  // capture this, so they may be called only while the fixture lives.
  void SetUp() override {
    ASSERT_NE(start(), nullptr);
    auto& e = commands::engineServices();
    e.printit = [this] { calls << QStringLiteral("printit"); };
    e.powerCountdown = [this](const QString& caption, const QString& action) {
      calls << QStringLiteral("power ") + caption + u' ' + action;
    };
    e.logOff = [this] { calls << QStringLiteral("logoff"); };
    e.readSelection = [this](character::MainWindow&) { calls << QStringLiteral("read"); };
    e.readSelectionFromWindow = [this](character::MainWindow&) { calls << QStringLiteral("readwin"); };
    e.startrec = [this] { calls << QStringLiteral("startrec"); };
    e.stoprec = [this] { calls << QStringLiteral("stoprec"); };
    character::MainWindow::services().tutorshow = [this] { calls << QStringLiteral("tutorshow"); };
    character::MainWindow::services().redolist = [this] { calls << QStringLiteral("redolist"); };
  }
  // Called by the tests that need these windows and not by SetUp, because MissingWindows depends
  // on their absence. It has to run before the command that opens one. Each factory copies the
  // name pointer, which stays valid since it points to a string literal.
  void provideStandIns() {
    for (const char* name : kStandIns)
      core::provideForm(QString::fromLatin1(name), [name] {
        auto* w = new QWidget;
        w->setObjectName(QString::fromLatin1(name));
        return w;
      });
  }
  // A window that was never loaded counts as not shown, so a test can ask before anything was
  // opened.
  bool shown(const QString& name) const {
    QWidget* w = core::loadedForm(name);
    return w && w->isVisible();
  }
  QStringList commandNames() const {
    QStringList out;
    for (const auto& c : character()->commands().all()) out << c.name;
    return out;
  }
  // Fills the table's placeholders at comparison time, since the window and character do not exist
  // yet when the static table is built. Replacement goes in the order written, so a new
  // placeholder must not begin with $P or $N: "$PATH" would turn into the speech prefix followed
  // by "ATH".
  QString expand(QString text) const {
    text.replace(QStringLiteral("$P"), window()->speechPrefix());
    text.replace(QStringLiteral("$N"), character()->name());
    text.replace(QStringLiteral("$DATE"), commands::dateSentence(QDate::currentDate()));
    text.replace(QStringLiteral("$HOME"), platform::service<platform::SystemInfo>().homeDir());
    text.replace(QStringLiteral("$FOLDER"), platform::programFolder());
    text.replace(QStringLiteral("$WEB"), character::MainWindow::webSite());
    return text;
  }

  // Names of the hooks that ran, in order. It is not cleared between two commands of one test, so
  // a comparison covers them all.
  QStringList calls;
};

// A row is filled by position and may stop after its last used field. An empty field is still a
// check, as it demands that nothing of that kind happened; only an empty window is skipped.
struct Case {
  const char* name;
  const char* requests = "";  // the character's requests after the Command line, "|" between
  const char* spoken = "";    // the texts queued for speech, "|" between ($P prefix, $N name, $DATE)
  const char* launched = "";  // launcher calls, "|" between ($HOME, $FOLDER, $WEB)
  const char* keys = "";      // key events, "|" between
  const char* mouse = "";     // mouse events, "|" between
  const char* window = "";    // the window shown by name
  const char* calls = "";     // procedures of other windows called, "|" between
};

// Lets GoogleTest print a row by its name in failure messages in place of its raw bytes.
std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

// Written the way Acts joins the log: a tab between the fields of one request, "|" between
// requests. Rows that speak or read expect this pair.
const char* kEnd = "Listen\ton\ttrue|Listen\toff\ttrue";
const char* kStop = "StopAll\tSpeak|StopAll\tPlay|Listen\ton\ttrue|Listen\toff\ttrue";
// Listening switched off on purpose: the sound until it is back is forgotten.
const char* kStopListening = "StopAll\tSpeak|StopAll\tPlay|Listen\ton\ttrue|Listen\toff\ttrue|ForgetHeard";

// The double space in the hello row is meant: the text has one after "Hello" and Acts sets a name
// that begins with another. The date row needs no space after $P because dateSentence() starts
// with its own.
const Case kCases[] = {
    {"hello", kEnd, "$P Hello  Ann, my name is $N."},
    {"date", kEnd, "$P$DATE"},
    {"Explorer", "", "", "document $HOME"},
    {"advmac", "", "", "", "", "", "Form19"},
    {"Close", "", "", "", "down Alt|key 115|up Alt"},
    {"stoplisten", kStopListening},
    {"stop", kStop},
    {"leftdown", "", "", "", "", "down Left|up Left"},
    {"rightdown", "", "", "", "", "down Right|up Right"},
    {"doubleclick", "", "", "", "", "down Left|up Left|down Left|up Left"},
    {"Print", "", "", "", "", "", "", "printit"},
    {"vcom", "", "", "", "", "", "Form3"},
    {"importdic", "", "", "", "", "", "Form17"},
    {"hang", "", "", "", "key 13"},
    {"about", "", "", "", "", "", "frmAbout"},
    {"help", "", "", "document $FOLDER/help/kelmori.html"},
    {"show", "", "", "", "", "", "Form1"},
    {"homep", "", "", "document $WEB/"},
    {"read", kEnd, "", "", "", "", "", "read"},
    {"readwin", kEnd, "", "", "", "", "", "readwin"},
    {"Tutor", kEnd, "", "", "", "", "", "tutorshow"},
};

// Adds the table parameter to the fixture, while BuiltIns itself stays usable for the plain TEST_F
// cases.
class BuiltInTable : public BuiltIns, public ::testing::WithParamInterface<Case> {};

// Runs one row and compares every channel, so a command that does something beyond its row fails
// too. For "stop" the log without its first line, joined with "|", has to equal kStop.
TEST_P(BuiltInTable, Acts) {
  const Case& c = GetParam();
  provideStandIns();
  window()->SetupName = QStringLiteral(" Ann");
  command(QString::fromUtf8(c.name));
  QStringList got = log();
  // removeFirst() must not be called on an empty list, so the test stops here if the command left
  // no trace.
  ASSERT_FALSE(got.isEmpty());
  got.removeFirst();  // the Command line
  // Speech is compared through spoken() below. The tab in the pattern matters: "StopAll\tSpeak"
  // does not start with "Speak\t" and therefore stays in the list.
  got.removeIf([](const QString& l) { return l.startsWith(QStringLiteral("Speak\t")); });
  EXPECT_EQ(got.join(u'|'), QString::fromUtf8(c.requests));
  EXPECT_EQ(spoken().join(u'|'), expand(QString::fromUtf8(c.spoken)));
  EXPECT_EQ(launched().join(u'|'), expand(QString::fromUtf8(c.launched)));
  EXPECT_EQ(QStringList(keys->events.begin(), keys->events.end()).join(u'|'), QString::fromUtf8(c.keys));
  EXPECT_EQ(QStringList(mouse->events.begin(), mouse->events.end()).join(u'|'), QString::fromUtf8(c.mouse));
  if (*c.window) {
    EXPECT_TRUE(shown(QString::fromUtf8(c.window)));
  }
  EXPECT_EQ(calls.join(u'|'), QString::fromUtf8(c.calls));
  EXPECT_EQ(errorLog(), QString());
  EXPECT_TRUE(commands::isBuiltInCommand(QString::fromUtf8(c.name)));
}

// The last argument turns a row into a test name, which may hold only letters, digits and
// underscores and must be unique in the suite. A name with a space needs a mapping like the one
// here.
INSTANTIATE_TEST_SUITE_P(Table, BuiltInTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name) == "Commander Options"
                                                           ? std::string("CommanderOptions")
                                                           : std::string(info.param.name); });

// The clock moves on, so only the fixed start and the closing full stop are compared. mid(1, 2)
// skips the Command line and takes the two requests that make up kEnd.
TEST_F(BuiltIns, TimeIsSpokenWithThePrefix) {
  command(QStringLiteral("time"));
  ASSERT_EQ(spoken().size(), 1);
  EXPECT_TRUE(spoken()[0].startsWith(window()->speechPrefix() + QStringLiteral(" The time is ")));
  EXPECT_TRUE(spoken()[0].endsWith(u'.'));
  EXPECT_EQ(log().mid(1, 2).join(u'|'), QString::fromLatin1(kEnd));
}

// The slider values go in front of the text as backslash tags in the order vol, spd, pit, chr. In
// the character's log the same values stand in a field of their own and the text is free of tags,
// which shows that they were taken as settings and not as words to say.
TEST_F(BuiltIns, SpeechFollowsTheSliders) {
  window()->volumeSlider->setValue(1000);
  window()->pitchSlider->setValue(75);
  window()->speedSlider->setValue(200);
  command(QStringLiteral("hello"));
  ASSERT_EQ(spoken().size(), 1) << log().join(u'\n').toStdString();
  EXPECT_TRUE(spoken()[0].startsWith(QStringLiteral("\\vol=1000\\\\spd=200\\\\pit=75\\\\chr=\"Normal\"\\ Hello ")));
  EXPECT_TRUE(log().contains(QStringLiteral("Speak\t Hello %1, my name is %2.\tvol=1000 spd=200 pit=75 chr=Normal")
                                 .arg(window()->SetupName, character()->name())));
}

// The hide is carried out completely before the command, so the Show in the log can only come from
// hello. It is expected after the Listen pair, and mid(1, 3) leaves out the Command line.
TEST_F(BuiltIns, HelloShowsTheHiddenCharacter) {
  character()->hide();
  host->runQueue();
  settle();
  command(QStringLiteral("hello"));
  EXPECT_EQ(log().mid(1, 3), (QStringList{QStringLiteral("Listen\ton\ttrue"), QStringLiteral("Listen\toff\ttrue"),
                                          QStringLiteral("Show")}));
}

// Day 5 has to come out as "05". The month name depends on the system's locale, so the expected
// text takes it from there too.
TEST(DateSentence, TwoDigitDayAndFullYear) {
  EXPECT_EQ(commands::dateSentence(QDate(2026, 12, 5)),
            QStringLiteral(" The date is ") + QLocale::system().monthName(12) + QStringLiteral(" 05, 2026."));
}

// The icons are checked with isHidden(), which reflects an explicit hide and does not depend on
// whether the parent window is on screen. The two icons have to change places with each command.
TEST_F(BuiltIns, ContinuousListeningFlagAndIconsOnly) {
  command(QStringLiteral("startlisten"));
  EXPECT_TRUE(core::appState().ContinuousListening);
  EXPECT_TRUE(window()->listeningOffIcon->isHidden());
  EXPECT_FALSE(window()->listeningOnIcon->isHidden());
  EXPECT_FALSE(window()->keepAliveTimer->isActive());
  EXPECT_EQ(log().size(), 1);  // nothing asked of the character
  command(QStringLiteral("stoplisten"));
  EXPECT_FALSE(core::appState().ContinuousListening);
  EXPECT_FALSE(window()->listeningOffIcon->isHidden());
  EXPECT_TRUE(window()->listeningOnIcon->isHidden());
}

// A dictation window that cannot start: "dictate" leaves the program in
// command mode, the keep-alive running, and says so.
TEST_F(BuiltIns, DictateThatCannotStartStaysInCommandMode) {
  // The factory fails in place of returning a window. Its return type is spelled out because the
  // body has no return statement to deduce it from.
  core::provideForm(QStringLiteral("frmMain"), []() -> QWidget* {
    core::raise(429, QStringLiteral("ActiveX component can't create object"));
  });
  // Started by hand, so that finding it active at the end says something about the command.
  window()->keepAliveTimer->start();
  command(QStringLiteral("dictate"));
  EXPECT_FALSE(core::appState().DictationActive);
  EXPECT_TRUE(window()->keepAliveTimer->isActive());
  EXPECT_FALSE(window()->commandOnIcon->isHidden());
  EXPECT_TRUE(window()->commandOffIcon->isHidden());
  EXPECT_FALSE(window()->dictationOffIcon->isHidden());
  EXPECT_TRUE(window()->dictationOnIcon->isHidden());
  ASSERT_EQ(dialogs->messages().size(), 1u);
  EXPECT_THAT(dialogs->messages()[0].toStdString(), ::testing::HasSubstr("The dictation window could not be opened"));
}

// The recogniser has to be listed before the command runs. The timer is started first, so that
// finding it stopped afterwards is the command's doing.
TEST_F(BuiltIns, VoiceTrainingOpensTheDialogAndStopsTheKeepAlive) {
  // The recognition control lists the character's recogniser.
  const QString mode = character()->srModeId();
  // Drops the first and last character of the mode id and puts the rest in capitals: "{ab1}" has
  // five characters, so mid(1, 3) gives "ab1" and the list gets "AB1".
  window()->recognizerControl->setEngines({mode.mid(1, mode.size() - 2).toUpper()});
  window()->keepAliveTimer->start();
  command(QStringLiteral("vtrain"));
  // The Voice Command Training Wizard, not a message box.
  EXPECT_TRUE(dialogs->asked.empty());
  // The test holds no pointer to the wizard, so it searches the visible top-level windows by
  // title; the object name is checked once it is found.
  QWidget* wizard = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowTitle() == u"Command Voice Training") wizard = w;
  ASSERT_TRUE(wizard);
  EXPECT_EQ(wizard->objectName(), QStringLiteral("CommandTraining"));
  EXPECT_FALSE(window()->keepAliveTimer->isActive());
  // Closed here so that it does not stay visible after the test.
  wizard->close();
}

// Caption and action are the two arguments powerCountdown receives, so they have to match the
// program's texts exactly.
struct PowerCase {
  const char* name;
  const char* caption;
  const char* action;
};

class PowerCommands : public BuiltIns, public ::testing::WithParamInterface<PowerCase> {};

// The same command runs first with the option off and then with it on. As calls keeps everything,
// exactly one entry at the end also proves that the first run added none. For the first row that
// entry is "power Automatic Shutdown Warning!!! shutdown".
TEST_P(PowerCommands, OpenTheCountdownOnlyWhenEnabled) {
  const PowerCase& c = GetParam();
  provideStandIns();
  panel().shutdownCommandBox->setValue(0);
  command(QString::fromLatin1(c.name));
  EXPECT_TRUE(calls.isEmpty());
  EXPECT_EQ(errorLog(), QString());
  panel().shutdownCommandBox->setValue(1);
  command(QString::fromLatin1(c.name));
  EXPECT_EQ(calls, QStringList{QStringLiteral("power %1 %2").arg(QString::fromLatin1(c.caption),
                                                                  QString::fromLatin1(c.action))});
  // The command itself launches nothing; it only hands the action to the countdown.
  EXPECT_TRUE(launched().isEmpty());
}

// The action word is not always the command's name: "reboot" passes "restart" and "fshutdown"
// passes "shutdown2".
INSTANTIATE_TEST_SUITE_P(Table, PowerCommands,
                         ::testing::Values(PowerCase{"shutdown", "Automatic Shutdown Warning!!!", "shutdown"},
                                           PowerCase{"reboot", "Automatic Restart Warning!!!", "restart"},
                                           PowerCase{"fshutdown", "Automatic Force Shutdown Warning!!!",
                                                     "shutdown2"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Log-off has no countdown but the same option: off, nothing happens.
TEST_F(BuiltIns, LogoffOnlyWhenThePowerCommandsAreEnabled) {
  // With the option off the command is ignored silently, without a record in the error log.
  panel().shutdownCommandBox->setValue(0);
  command(QStringLiteral("logoff"));
  EXPECT_TRUE(calls.isEmpty());
  EXPECT_EQ(errorLog(), QString());
  panel().shutdownCommandBox->setValue(1);
  command(QStringLiteral("logoff"));
  EXPECT_EQ(calls, QStringList{QStringLiteral("logoff")});
}

// With the box off the log holds the Command line alone, so the character was not even hidden.
// With it on, the character hides and Form6 appears.
TEST_F(BuiltIns, LockOnlyWithTheVoicePasswordScreen) {
  provideStandIns();
  panel().voiceLockBox->setValue(0);
  command(QStringLiteral("lock"));
  EXPECT_FALSE(shown(QStringLiteral("Form6")));
  EXPECT_EQ(log().size(), 1);
  panel().voiceLockBox->setValue(1);
  settle();
  command(QStringLiteral("lock"));
  EXPECT_EQ(log().mid(1), QStringList{QStringLiteral("Hide")});
  EXPECT_TRUE(shown(QStringLiteral("Form6")));
}

// Without the password the panel opens at once, its protection box follows the stored "0", and the
// list is refreshed through redolist.
TEST_F(BuiltIns, ControlPanelWithoutPassword) {
  setKey(QStringLiteral("sysklpassenabled"), QStringLiteral("0"));
  command(QStringLiteral("Commander Options"));
  EXPECT_TRUE(shown(QStringLiteral("frmOptions")));
  EXPECT_EQ(panel().protectPanelBox->Value(), 0);
  EXPECT_EQ(calls, QStringList{QStringLiteral("redolist")});
  EXPECT_TRUE(dialogs->asked.empty());
}

// The panel has to stay closed after an answer in the wrong case, after an empty answer and after
// a cancelled prompt, and open only on the exact password. Each answer is queued before its
// command, because the prompt appears while the command runs.
TEST_F(BuiltIns, ControlPanelBehindItsPassword) {
  setKey(QStringLiteral("sysklpassenabled"), QStringLiteral("1"));
  setKey(QStringLiteral("sysklpass"), QStringLiteral("Secret9"));
  for (const QString& wrong : {QStringLiteral("secret9"), QString()}) {
    dialogs->type(wrong);
    command(QStringLiteral("Commander Options"));
    EXPECT_FALSE(shown(QStringLiteral("frmOptions")));
  }
  dialogs->cancel();
  command(QStringLiteral("Commander Options"));
  EXPECT_FALSE(shown(QStringLiteral("frmOptions")));
  EXPECT_EQ(panel().protectPanelBox->Value(), 1);
  // Two typed answers and one cancel make three prompts; a refused answer does not bring up a
  // second prompt within the same command.
  ASSERT_EQ(dialogs->asked.size(), 3u);
  for (const auto& a : dialogs->asked) {
    EXPECT_EQ(a.kind, QStringLiteral("input"));
    EXPECT_EQ(a.title, QStringLiteral("Password Protected"));
    EXPECT_EQ(a.text, QStringLiteral("Enter Control Panel Password"));
    EXPECT_TRUE(a.password);
  }
  dialogs->type(QStringLiteral("Secret9"));
  command(QStringLiteral("Commander Options"));
  // The search text below lacks the first letter so that it matches both "Secret9" and the
  // mistyped "secret9".
  EXPECT_TRUE(shown(QStringLiteral("frmOptions")));
  // Neither the typed answers nor the stored password reach the error log.
  EXPECT_FALSE(errorLog().contains(QStringLiteral("ecret9")));
}

// The password guards opening the panel, not bringing back one that is already loaded and
// minimised. The restore also leaves redolist uncalled.
TEST_F(BuiltIns, MinimisedControlPanelIsRestoredWithoutAPassword) {
  setKey(QStringLiteral("sysklpassenabled"), QStringLiteral("1"));
  core::loadForm(QStringLiteral("frmOptions"));
  panel().setWindowState(Qt::WindowMinimized);
  command(QStringLiteral("Commander Options"));
  EXPECT_FALSE(panel().windowState() & Qt::WindowMinimized);
  EXPECT_TRUE(dialogs->asked.empty());
  EXPECT_TRUE(calls.isEmpty());
}

// Each cancel is queued for the one prompt that follows. The titles tell the two prompts apart,
// and the size is asserted before the entries are indexed.
TEST_F(BuiltIns, BackupAndRestoreAskForTheirFolder) {
  dialogs->cancel();
  command(QStringLiteral("backup"));
  dialogs->cancel();
  command(QStringLiteral("restore"));
  ASSERT_EQ(dialogs->asked.size(), 2u);
  EXPECT_EQ(dialogs->asked[0].title, QStringLiteral("Select USB Drive Location Or Backup Folder"));
  EXPECT_EQ(dialogs->asked[1].title, QStringLiteral("Select USB Drive Location Or Restore Folder"));
}

// Only one of startmouse and stopmouse is in the character's command set at a time, and running
// either one puts the other in its place. The calls list at the end spans both commands, so it
// also fixes their order.
TEST_F(BuiltIns, MouseRecordingSwapsItsTwoCommands) {
  provideStandIns();
  panel().disableHelpPromptsBox->setValue(1);  // help prompts off: no speech, no wait
  settle();
  ASSERT_TRUE(commandNames().contains(QStringLiteral("startmouse")));
  command(QStringLiteral("startmouse"));
  EXPECT_TRUE(shown(QStringLiteral("Form15")));
  EXPECT_TRUE(commandNames().contains(QStringLiteral("stopmouse")));
  EXPECT_FALSE(commandNames().contains(QStringLiteral("startmouse")));
  // The command may be absent, so the result is asserted before it is dereferenced.
  const auto stop = character()->commands().item(QStringLiteral("stopmouse"));
  ASSERT_TRUE(stop.has_value());
  EXPECT_EQ(stop->caption, QStringLiteral("Stop Mouse Recording"));
  EXPECT_EQ(stop->voice, QStringLiteral("[Stop Mouse Recording] [Stop Recording Mouse]"));
  EXPECT_TRUE(stop->visible);
  EXPECT_TRUE(spoken().isEmpty());
  command(QStringLiteral("stopmouse"));
  EXPECT_FALSE(commandNames().contains(QStringLiteral("stopmouse")));
  EXPECT_TRUE(commandNames().contains(QStringLiteral("startmouse")));
  EXPECT_EQ(calls, (QStringList{QStringLiteral("startrec"), QStringLiteral("stoprec")}));
  EXPECT_TRUE(spoken().isEmpty());
  EXPECT_EQ(errorLog(), QString());
}

// The start command returns only after at least two seconds when prompts are on, which is why
// other recording tests turn them off. spoken() is read once at the end and holds the texts of
// both commands in order.
TEST_F(BuiltIns, MouseRecordingWithHelpPromptsSpeaksAndWaits) {
  provideStandIns();
  panel().disableHelpPromptsBox->setValue(0);
  settle();
  QElapsedTimer t;
  t.start();
  command(QStringLiteral("startmouse"));
  EXPECT_GE(t.elapsed(), 2000);
  command(QStringLiteral("stopmouse"));
  EXPECT_EQ(spoken(), (QStringList{window()->speechPrefix() +
                                       QStringLiteral(" I am now recording your mouse movements, To stop and save "
                                                      "this recording say (stop mouse recording)"),
                                   window()->speechPrefix() +
                                       QStringLiteral(" Please type a file name for this mouse recording script.")}));
}

// The trash gets a plain file, a nested folder, an info record and a link to a file outside it.
// Both folders must end up empty while the link's target survives, and no question may be asked.
TEST_F(BuiltIns, EmptyRecycleBinEmptiesTheTrash) {
  const QString trash = xdg.path() + QStringLiteral("/data/Trash");
  testing_support::writeAll(trash + QStringLiteral("/files/old.txt"), "x");
  testing_support::writeAll(trash + QStringLiteral("/files/dir/inner.txt"), "y");
  testing_support::writeAll(trash + QStringLiteral("/info/old.txt.trashinfo"), "[Trash Info]\n");
  const QString outside = xdg.path() + QStringLiteral("/keep.txt");
  testing_support::writeAll(outside, "keep");
  QFile::link(outside, trash + QStringLiteral("/files/link"));
  command(QStringLiteral("empty"));
  // Hidden entries count as leftovers, while "." and ".." have to be excluded or the folder would
  // never look empty.
  EXPECT_TRUE(QDir(trash + QStringLiteral("/files")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
  EXPECT_TRUE(QDir(trash + QStringLiteral("/info")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
  EXPECT_TRUE(QFile::exists(outside));  // a link in the trash is removed, never followed
  EXPECT_TRUE(dialogs->asked.empty());
}

// The slider value has to reach the ini file although the program ends by way of the updater.
// Unlike exit, this path must leave no Unload request in the character's log.
TEST_F(BuiltIns, UpdateStartsTheUpdaterAndEndsWithoutUnloadingTheCharacter) {
  window()->volumeSlider->setValue(1234);
  command(QStringLiteral("upd"));
  ASSERT_EQ(launcher->calls.size(), 1u);
  EXPECT_EQ(launcher->calls[0].kind, QStringLiteral("program"));
  EXPECT_TRUE(launcher->calls[0].program.endsWith(QStringLiteral("update")));
  EXPECT_TRUE(launcher->calls[0].arguments.isEmpty());
  EXPECT_TRUE(core::appState().Quitting);
  EXPECT_EQ(platform::IniFile(ini()).read(QStringLiteral("Setup"), QStringLiteral("DVOLUME")), QStringLiteral("1234"));
  EXPECT_FALSE(log().join(u'\n').contains(QStringLiteral("Unload")));
}

TEST_F(BuiltIns, UpdaterThatCannotStartKeepsTheProgramRunning) {
  // Set before the command, so the launch itself reports failure. The program must then keep
  // running and leave a record naming the command.
  launcher->succeed = false;
  command(QStringLiteral("upd"));
  EXPECT_FALSE(core::appState().Quitting);
  EXPECT_THAT(errorLog().toStdString(), ::testing::HasSubstr("Form1.Agent1_Command(UserInput='upd')"));
}

// The slider's value is stored under DPITCH, and the host no longer knows the character
// afterwards, which shows that it was unloaded.
TEST_F(BuiltIns, ExitStoresTheSlidersAndUnloadsTheCharacter) {
  window()->pitchSlider->setValue(321);
  command(QStringLiteral("exit"));
  EXPECT_TRUE(core::appState().Quitting);
  EXPECT_EQ(platform::IniFile(ini()).read(QStringLiteral("Setup"), QStringLiteral("DPITCH")), QStringLiteral("321"));
  EXPECT_TRUE(host->character(QStringLiteral("character")) == nullptr);
  EXPECT_EQ(errorLog(), QString());
}

// Windows of later subsystems that are not part of the build: the command
// ends with a record in the error log that names the window; nothing else
// happens and nothing breaks.
struct MissingCase {
  // The second field is the window name that the error record has to quote. Several commands may
  // share one window, as vcom and Print do.
  const char* name;
  const char* window;
};

class MissingWindows : public BuiltIns, public ::testing::WithParamInterface<MissingCase> {};

// provideStandIns() must not be called here, since the test relies on these windows being unknown.
// The hooks from SetUp are in place but must stay unused: calls has to be empty even for Print and
// shutdown.
TEST_P(MissingWindows, AreRecordedInTheErrorLog) {
  for (const char* n : {"Form19", "Form3", "frmAbout", "Form6", "Form15", "Dialog"})
    ASSERT_FALSE(core::formProvided(QString::fromLatin1(n))) << n << " is part of the build now";
  // The options are switched on so that lock and shutdown get as far as their window; switched
  // off, they would do nothing and leave no record. The prompts are off to avoid the wait of
  // startmouse.
  panel().voiceLockBox->setValue(1);
  panel().shutdownCommandBox->setValue(1);
  panel().disableHelpPromptsBox->setValue(1);
  // The names are wrapped because comparing two plain char pointers would compare addresses, not
  // text.
  if (QLatin1String(GetParam().name) == QLatin1String("stopmouse")) {
    // As during a recording: "stopmouse" stands in the set for "startmouse".
    character()->commands().remove(QStringLiteral("startmouse"));
    character()->commands().add(QStringLiteral("stopmouse"), QStringLiteral("Stop Mouse Recording"), QString());
  }
  settle();
  command(QString::fromLatin1(GetParam().name));
  const std::string log = errorLog().toStdString();
  EXPECT_THAT(log, ::testing::HasSubstr("Form1.Agent1_Command(UserInput="));
  // The quotes belong to the search text, so "Form3" cannot match inside a longer name.
  EXPECT_THAT(log, ::testing::HasSubstr(std::string("\"") + GetParam().window + "\""));
  EXPECT_TRUE(calls.isEmpty());
  // The program goes on: a later command works.
  command(QStringLiteral("hang"));
  // "hang" sends a key and needs no window, so a key event shows that the dispatcher still works
  // after the error.
  EXPECT_FALSE(keys->events.empty());
}

// The command name becomes the test name and has to be unique; the window names may repeat.
INSTANTIATE_TEST_SUITE_P(Table, MissingWindows,
                         ::testing::Values(MissingCase{"advmac", "Form19"}, MissingCase{"vcom", "Form3"},
                                           MissingCase{"Print", "Form3"}, MissingCase{"about", "frmAbout"},
                                           MissingCase{"lock", "Form6"}, MissingCase{"startmouse", "Form15"},
                                           MissingCase{"stopmouse", "Form15"}, MissingCase{"shutdown", "Dialog"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
