// The main window's start-up with a FakeHost: the observable sequence, the
// [Setup] table with its defaults, the failure outcomes with the factory
// restore, and the character choice.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTimer>

#include "support/MainWindowFixture.h"
#include "controls/ChameleonButton.h"
#include "core/Language.h"
#include "core/FormRegistry.h"
#include "core/PasswordScrambler.h"
#include "platform/PasswordHash.h"
#include "platform/TaskPane.h"

using form1test::MainWindowFixture;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

const QString kPrefix = QStringLiteral("\\vol=65535\\\\spd=156\\\\pit=180\\\\chr=\"Normal\"\\");

// Deferred deletes posted at the current loop level are not delivered by a plain processEvents(),
// so they are sent by type first. The second call then handles whatever those deletions posted.
void flushDeletes() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

// Returns the position of the first entry at or after from that contains what as a substring, or
// -1 if there is none. The search text therefore has to be specific enough not to hit an earlier,
// longer entry; the callers include the tab that precedes the method name.
int indexOf(const QStringList& log, const QString& what, int from = 0) {
  for (int i = from; i < log.size(); ++i)
    if (log[i].contains(what)) return i;
  return -1;
}

}  // namespace

// Adds nothing to the fixture; it only gives these tests a suite name of their own. GoogleTest
// builds a new fixture object for each test.
class StartupTest : public MainWindowFixture {};

TEST_F(StartupTest, SequenceOfARegularStart) {
  addProgram(QStringLiteral("Editor"), QStringLiteral("open editor"));
  character::MainWindow* w = start();
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(ended);
  EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();

  // Splash progress, in order.
  EXPECT_THAT(progress, ElementsAre(1, 5, 16, 20, 22, 35, 45, 55, 65, 80, 81, 82, 84, 92, 100));
  // Queued deletions are run first, so that the lookup below sees the state after them.
  flushDeletes();
  EXPECT_EQ(core::loadedForm(QStringLiteral("Form2")), nullptr) << "the greeting closes the splash window";

  // Character loaded, voice set before registration, then placed and shown.
  const QStringList log = host->log();
  const int load = indexOf(log, QStringLiteral("\tLoad\t"));
  const int voice = indexOf(log, QStringLiteral("TTSModeID\t{CA141FD0-AC7F-11D1-97A3-006008273000}"));
  const int move = indexOf(log, QStringLiteral("\tMoveTo\t100,100"));
  const int show = indexOf(log, QStringLiteral("\tShow"));
  // Only the first position needs its own check. A later entry that is missing gives -1 and fails
  // its comparison, but a missing Load would be -1 and let the voice comparison pass.
  ASSERT_GE(load, 0);
  EXPECT_GT(voice, load);
  EXPECT_GT(move, voice);
  EXPECT_GT(show, move);
  EXPECT_EQ(character()->languageId(), 1033);
  EXPECT_EQ(character()->width(), 128);

  // Commands: the 34 unconditional built-ins and the program.
  const auto cmds = character()->commands().all();
  // The size is asserted because front() and back() are undefined on an empty list. With help
  // first and exit last, the program's command has to lie between the built-ins.
  ASSERT_EQ(cmds.size(), 35u);
  EXPECT_EQ(cmds.front().name, "help");
  EXPECT_EQ(cmds.back().name, "exit");
  EXPECT_TRUE(character()->commands().item(QStringLiteral("Editor")).has_value());
  ASSERT_TRUE(w->commandTables());
  EXPECT_EQ(w->commandTables()->count(commands::Section::Programs), 1);

  // Greeting with the user's name and the stored greeting.
  EXPECT_THAT(host->spoken(), ElementsAre(kPrefix + " Hello  friend, My name is Peedy.",
                                          kPrefix + " Welcome back. What can I do for you?"));
  EXPECT_THAT(host->played(), ElementsAre("RestPose", "RestPose"));
  // The stored name keeps its leading blank, which agrees with the two blanks in "Hello  friend"
  // above.
  EXPECT_EQ(w->SetupName, " friend");

  // Timers and flags.
  EXPECT_TRUE(w->idleChatterTimer->isActive()) << "personality is on in the shipped settings";
  EXPECT_FALSE(w->keepAliveTimer->isActive());
  EXPECT_FALSE(w->mailTimer->isActive());
  EXPECT_TRUE(core::appState().MainWindowLoaded);
  EXPECT_FALSE(core::appState().ContinuousListening);
  EXPECT_EQ(w->statusLine->text(), " Press the Scroll Lock Key to listen for your commands.");
  // isVisibleTo(w) asks whether the icon would show if the window did, so the result does not
  // depend on the window itself being on screen.
  EXPECT_TRUE(w->commandOnIcon->isVisibleTo(w) && w->dictationOffIcon->isVisibleTo(w) && w->listeningOffIcon->isVisibleTo(w));
  EXPECT_FALSE(w->commandOffIcon->isVisibleTo(w) || w->dictationOnIcon->isVisibleTo(w) || w->listeningOnIcon->isVisibleTo(w));
  EXPECT_EQ(panel().mailIntervalBox->text(), "5");
  EXPECT_EQ(w->appLocationBox->text(), key("AppLocation"));
  EXPECT_EQ(key("AppLocation"), folder.path()) << "AppLocation is written when missing";
}

TEST_F(StartupTest, ContinuousListeningArmsTheKeepAlive) {
  // Settings have to be in the file before start(), because the load reads them while it runs. The
  // interval is taken over unchanged: 5000 reaches both the timer and the slider.
  setKey("listenalways", "1");
  setKey("listeninterval", "5000");
  character::MainWindow* w = start();
  ASSERT_FALSE(ended);
  EXPECT_TRUE(core::appState().ContinuousListening);
  EXPECT_TRUE(w->keepAliveTimer->isActive());
  EXPECT_EQ(w->keepAliveTimer->interval(), 5000);
  EXPECT_EQ(panel().listenIntervalSlider->value(), 5000);
  EXPECT_TRUE(w->listeningOnIcon->isVisibleTo(w));
  EXPECT_FALSE(w->listeningOffIcon->isVisibleTo(w));
  // With continuous listening on, the balloon option is expected to stand at 0 and to be locked
  // against changes.
  EXPECT_EQ(panel().hideBalloonBox->Value(), 0);
  EXPECT_FALSE(panel().hideBalloonBox->isEnabled());
  EXPECT_TRUE(core::appState().MainWindowLoaded) << "registration clears it; the end of the load sets it again";
  EXPECT_TRUE(character()->commands().item(QStringLiteral("startlisten")).has_value());
}

TEST_F(StartupTest, MissingDefaultKeysAreWrittenAndTheLoadGoesOn) {
  // (The Control Panel's own load reads the option keys as numbers first and
  // repairs a file that lacks them; these keys are the main window's alone.)
  for (const char* k : {"DefaultAgent", "Upgrade139", "sysklpass", "DVOLUME", "DPITCH", "DSPEED", "skin", "AppLocation"})
    removeKey(QString::fromLatin1(k));
  start();
  ASSERT_FALSE(ended) << messages().join(u'|').toStdString();
  // The Agent help folder is the program folder; "Chars" is glued to it.
  EXPECT_EQ(key("DefaultAgent"), folder.path() + "/Chars\\Peedy.acs");
  EXPECT_EQ(key("Upgrade139"), "1");
  // "[NOT FOUND]" is the text that reading an absent key gives. The key sysklpassenabled was not
  // removed above, so sysklpass stays absent after the load.
  EXPECT_EQ(key("sysklpass"), "[NOT FOUND]") << "written only with a missing sysklpassenabled";
  EXPECT_EQ(key("DVOLUME"), "65535");
  EXPECT_EQ(key("DPITCH"), "180");
  EXPECT_EQ(key("DSPEED"), "156");
  EXPECT_EQ(key("skin"), "1");
  // The migration cleared the mail account and the lock passwords.
  EXPECT_EQ(key("checkpop"), "0");
  // A cleared entry holds a single blank, so it differs both from an empty value and from an
  // absent key.
  EXPECT_EQ(key("popserver"), " ");
  EXPECT_EQ(key("systextpass"), " ");
  EXPECT_TRUE(core::appState().MainWindowLoaded);
}

TEST_F(StartupTest, AFullSetIsNotRewritten) {
  const QByteArray before = testing_support::readAll(ini());
  // The regular start adds AppLocation when it is missing. Storing the right value beforehand
  // leaves the load nothing to write, so the file must stay identical byte for byte.
  setKey("AppLocation", folder.path());
  const QByteArray withLocation = testing_support::readAll(ini());
  start();
  ASSERT_FALSE(ended);
  EXPECT_EQ(testing_support::readAll(ini()), withLocation);
  // Guards the test itself: the snapshots differ, so setKey really reached the file and the
  // comparison above was not made against stale contents.
  EXPECT_NE(before, withLocation);
}

TEST_F(StartupTest, VoiceRowIsComparedAsText) {
  // The list row comes from the number, the voice from the exact text. "03" selects row 3 but
  // matches no voice text, so it gets the same mode as "-1", the one ending in 3000; "8" matches
  // and gets the one ending in 3008.
  struct Case {
    const char* stored;
    int listRow;
    const char* mode;
  } cases[] = {
      {"11", 11, "{227A0E41-A92A-11d1-B17B-0020AFED142E}"},
      {"03", 3, "{CA141FD0-AC7F-11D1-97A3-006008273000}"},
      {"-1", -1, "{CA141FD0-AC7F-11D1-97A3-006008273000}"},
      {"8", 8, "{CA141FD0-AC7F-11D1-97A3-006008273008}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    // Each case needs a start of its own, since the voice is chosen during the load. The restart
    // comes before the key is set, and the key before start().
    restart();
    host->clearLog();
    setKey("voicetone", c.stored);
    start();
    ASSERT_FALSE(ended);
    // Twelve entries make rows 0 to 11 valid, so the "11" case is the last row. A current index of
    // -1 is Qt's value for no selection.
    EXPECT_EQ(panel().voiceBox->count(), 12);
    EXPECT_EQ(panel().voiceBox->currentIndex(), c.listRow);
    EXPECT_EQ(character()->ttsModeId(), QString::fromLatin1(c.mode));
  }
}

// ---------------------------------------------------------------------------
// A damaged settings file: the factory restore.

struct Damage {
  // Becomes the last part of the test's name, so it has to be unique among the rows and hold only
  // letters, digits and underscores.
  const char* name;
  // A key of the [Setup] section, which is where the kept file is searched for the damage
  // afterwards.
  const char* key;
  const char* value;  // nullptr: the key is removed
  // The main window meets the damage (and not the Control Panel's own load,
  // which reads the option keys first and repairs the file its own way).
  bool mainWindow;
};

// Combines the start-up fixture with a parameter, so the one test body below runs once for each
// Damage row.
class DamagedSettings : public MainWindowFixture, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedSettings, RestoresTheFactoryFileAndKeepsTheDamagedOne) {
  const Damage d = GetParam();
  // 333 differs from the factory's 100, so the position shows later whether the file was really
  // replaced. The damage is applied after this line because one row damages xxpos itself and has
  // to win.
  setKey("xxpos", "333");
  // A user's command marks the file as the user's own: it must turn up in the kept copy and be
  // gone from the restored file.
  addProgram(QStringLiteral("Keep me"), QStringLiteral("keep me"));
  if (d.value) setKey(QString::fromLatin1(d.key), QString::fromLatin1(d.value));
  else removeKey(QString::fromLatin1(d.key));
  const QByteArray factory = testing_support::readAll(folder.file("kelmori.b1k"));

  start();
  EXPECT_TRUE(ended) << "the program ends; the user starts it again";
  ASSERT_FALSE(messages().isEmpty());
  if (d.mainWindow) {
    // When the main window meets the damage, the complete text is fixed. In the other rows only
    // the error number is checked, because the message comes from a different load.
    EXPECT_EQ(messages().back(), "Error 13 : Load\r\nClick ok to try restore.");
    ASSERT_FALSE(launcher->calls.empty());
    EXPECT_THAT(launcher->calls.front().program.toStdString(), HasSubstr("/error/iprecord/report.html"));
  } else {
    EXPECT_THAT(messages().back().toStdString(), HasSubstr("Error 13"));
  }

  // The damaged file is kept beside the restored one, with the user's
  // commands and the damage in it.
  const QStringList kept = QDir(folder.path()).entryList({QStringLiteral("kelmori.ini.damaged-*")}, QDir::Files);
  // Exactly one copy may exist; the assertion also protects the front() calls below from an empty
  // list.
  ASSERT_EQ(kept.size(), 1);
  EXPECT_TRUE(kept.front().contains(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))));
  const platform::IniFile keptIni(folder.file(kept.front()));
  EXPECT_EQ(keptIni.read("Programs", "program name(1)"), "Keep me");
  // The damage has to survive in the copy as it was made: the bad text for a changed key, or "[NOT
  // FOUND]" for a removed one.
  EXPECT_EQ(keptIni.read("Setup", QString::fromLatin1(d.key)), d.value ? QString::fromLatin1(d.value) : "[NOT FOUND]");
  // The restored file is the factory one; its position is 100, 100.
  platform::IniFile::clearCache();
  EXPECT_EQ(key("xxpos"), "100");
  EXPECT_EQ(key("yypos"), "100");
  // The count was raised by addProgram above, so 0 shows that the user's command did not leak into
  // the restored file.
  EXPECT_EQ(key("totalprograms", "Programs"), "0");
  EXPECT_EQ(key("RunSetup"), platform::IniFile(folder.file("kelmori.b1k")).read("Setup", "RunSetup"));
  // Only the file in use is touched; no folder is created.
  EXPECT_EQ(testing_support::readAll(folder.file("kelmori.b1k")), factory);
  EXPECT_FALSE(QDir(folder.file("users")).exists());
}

// Six rows are met by the main window and the last two by the Control Panel's load. The lambda at
// the end takes the name field as the test's suffix, so a failing row can be run alone by its
// name.
INSTANTIATE_TEST_SUITE_P(
    Keys, DamagedSettings,
    ::testing::Values(Damage{"checkmin_missing", "checkmin", nullptr, true},
                      Damage{"checkmin_text", "checkmin", "often", true},
                      Damage{"volume_text", "DVOLUME", "loud", true}, Damage{"pitch_missing", "DPITCH", nullptr, true},
                      Damage{"xxpos_text", "xxpos", "left", true}, Damage{"size_missing", "size", nullptr, true},
                      Damage{"checkpop_text", "checkpop", "abc", false},
                      Damage{"greeting_flag_text", "PlayGreeting", "yes", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartupTest, DamagedPerUserFileRestoresOnlyThatFile) {
  QDir().mkpath(folder.file("users"));
  const QString mine = folder.file("users/tester");
  QFile::copy(ini(), mine);
  // Both paths are moved to the copy before start(), while ini() still names the shared file. That
  // is why the damage is made through an IniFile on the copy and not with removeKey().
  core::appState().SettingsPath = core::appState().SettingsPath2 = mine;
  platform::IniFile(mine).removeKey("Setup", "checkmin");
  const QByteArray shared = testing_support::readAll(ini());
  start();
  EXPECT_TRUE(ended);
  // Drops what IniFile has cached, so that the values below are read from the files as the restore
  // left them.
  platform::IniFile::clearCache();
  EXPECT_EQ(testing_support::readAll(ini()), shared) << "the shared file is not the file in use";
  EXPECT_EQ(platform::IniFile(mine).read("Setup", "checkmin"), "5");
  EXPECT_EQ(platform::IniFile(mine).read("Setup", "RunSetup"), "1");
  EXPECT_EQ(QDir(folder.file("users")).entryList({QStringLiteral("tester.damaged-*")}, QDir::Files).size(), 1);
}

TEST_F(StartupTest, WithoutAFactoryFileTheDamagedFileStays) {
  // Takes away the source of the restore. The damaged file must then stay byte for byte as it was,
  // and the log has to name the file that was not there.
  QFile::remove(folder.file("kelmori.b1k"));
  removeKey("checkmin");
  const QByteArray damaged = testing_support::readAll(ini());
  start();
  EXPECT_TRUE(ended);
  EXPECT_EQ(testing_support::readAll(ini()), damaged);
  EXPECT_THAT(errorLog().toStdString(), HasSubstr("kelmori.b1k"));
}

TEST_F(StartupTest, AnOutOfRangeValueIsReportedAndEndsTheProgram) {
  // The value 5 is a proper number, unlike the texts in the damage table. Reading it succeeds and
  // only setting the property fails, so the program ends without replacing the file.
  setKey("hideballon", "5");
  const QByteArray before = testing_support::readAll(ini());
  start();
  EXPECT_TRUE(ended);
  EXPECT_THAT(errorLog().toStdString(), HasSubstr("Form1.Form_Load"));
  EXPECT_EQ(testing_support::readAll(ini()), before) << "no restore for an invalid property value";
}

// ---------------------------------------------------------------------------
// The character and the voice at start.

TEST_F(StartupTest, MissingCharacterOffersTheChoiceThenEnds) {
  host->failNextLoad(agent::err::FileNotFound);
  dialogs->answer(platform::AnswerOk);  // the message
  // The open dialog is cancelled (empty script).
  start();
  EXPECT_TRUE(ended);
  // At least two entries are required before the index below is formed: size() is unsigned, so
  // size() - 2 would wrap round for a shorter list.
  ASSERT_GE(dialogs->asked.size(), 2u);
  EXPECT_EQ(dialogs->asked[dialogs->asked.size() - 2].title, "Default Character not found!");
  EXPECT_EQ(dialogs->asked.back().kind, "open");
  EXPECT_EQ(key("DefaultAgent"), "c:\\windows\\Chars\\Peedy.acs") << "a cancelled choice writes nothing";
}

TEST_F(StartupTest, ChoosingACharacterAtFirstStartStoresItAndAsksForARestart) {
  host->failNextLoad(agent::err::FileNotFound);
  dialogs->answer(platform::AnswerOk);
  // The answers are scripted before start() because the dialogs run inside it. The picked file is
  // stored, but the program still ends, since this first start does not carry on with the new
  // character.
  dialogs->type(folder.file("Chars/Merlin.acs"));
  start();
  EXPECT_TRUE(ended);
  EXPECT_EQ(key("DefaultAgent"), folder.file("Chars/Merlin.acs"));
  EXPECT_EQ(messages().back(),
            "Default Character Selection Completed, However you must restart Kelmora to complete setup task.");
}

// A stored character file that does not load (another format, or damaged)
// is a character that did not load: the choice is offered, and a chosen file
// that does not load is refused with its reason and never stored.
TEST_F(StartupTest, CharacterFileThatDoesNotLoadOffersTheChoiceAndStoresOnlyALoadingOne) {
  const QString broken = folder.file("Chars/Foreign.acs");
  const QString merlin = folder.file("Chars/Merlin.acs");
  // Two separate failures are set up: the next load, which is the stored Peedy, and any load of
  // the Foreign file by its path. Merlin matches neither and can be loaded.
  host->failNextLoad(agent::err::InvalidCharacterFile);
  host->failLoadOf(broken, agent::err::InvalidCharacterFile);
  dialogs->answer(platform::AnswerOk);  // "could not be loaded"
  dialogs->type(broken);                // refused
  dialogs->answer(platform::AnswerOk);  // its reason
  dialogs->type(merlin);
  start();
  EXPECT_TRUE(ended);
  // The five dialogs are the message about Peedy, the open dialog answered with Foreign, its
  // refusal, the open dialog answered with Merlin, and the restart notice. The indexes 0 to 4
  // below follow that order.
  ASSERT_EQ(dialogs->asked.size(), 5u) << messages().join(u'|').toStdString();
  std::vector<QString> kinds, titles;
  for (const auto& a : dialogs->asked) {
    kinds.push_back(a.kind);
    titles.push_back(a.title);
  }
  EXPECT_EQ(titles[0], "Default Character could not be loaded!");
  EXPECT_THAT(dialogs->asked[0].text.toStdString(), HasSubstr("Peedy.acs"));
  EXPECT_EQ(kinds[1], "open");
  EXPECT_EQ(titles[2], "Character could not be loaded!");
  EXPECT_THAT(dialogs->asked[2].text.toStdString(), HasSubstr("Foreign.acs is not a character file"));
  EXPECT_EQ(kinds[3], "open");
  EXPECT_EQ(titles[4], "First Time Run Requires Restart");
  EXPECT_EQ(key("DefaultAgent"), merlin);
}

TEST_F(StartupTest, CancellingTheChoiceAfterACharacterThatDoesNotLoadWritesNothing) {
  host->failNextLoad(agent::err::InvalidCharacterFile);
  // Only the message gets an answer. The open dialog finds nothing scripted for it and counts as
  // cancelled.
  dialogs->answer(platform::AnswerOk);
  start();  // the open dialog is cancelled
  EXPECT_TRUE(ended);
  EXPECT_EQ(dialogs->asked.back().kind, "open");
  EXPECT_EQ(key("DefaultAgent"), "c:\\windows\\Chars\\Peedy.acs");
  EXPECT_TRUE(errorLog().isEmpty()) << "a character that did not load is no error: " << errorLog().toStdString();
}

TEST_F(StartupTest, VoiceNotInstalledResetsTheVoiceAndEnds) {
  setKey("voicetone", "4");
  // The voice made unavailable ends in 3004 and belongs to the stored "4", as "8" belongs to 3008
  // in the voice table test. Resetting the key to "0" keeps the next start from asking for the
  // same voice again.
  host->setUnavailableVoices({QStringLiteral("{CA141FD0-AC7F-11D1-97A3-006008273004}")});
  start();
  EXPECT_TRUE(ended);
  EXPECT_EQ(key("voicetone"), "0");
  ASSERT_FALSE(messages().isEmpty());
  EXPECT_THAT(messages().front().toStdString(), HasSubstr("The voice you selected is not installed!"));
  ASSERT_FALSE(launcher->calls.empty());
  // Only the path is compared, so the test does not depend on the server part of the address.
  EXPECT_THAT(launcher->calls.back().program.toStdString(), HasSubstr("/activex/controls/agent2/lhttseng.exe"));
}

TEST_F(StartupTest, MissingRestPoseLeavesTheLoadRunning) {
  host->setMissingAnimations({QStringLiteral("RestPose")});
  character::MainWindow* w = start();
  EXPECT_FALSE(ended);
  ASSERT_FALSE(messages().isEmpty());
  EXPECT_EQ(messages().back(), " This character does not have the animation");
  EXPECT_EQ(dialogs->asked.back().title, "Animation Not Supported");
  // The load stops at the missing animation, before the flag is set at its end, yet the program
  // keeps running. Code that relies on this flag therefore sees a main window that is open but not
  // fully loaded.
  EXPECT_FALSE(core::appState().MainWindowLoaded);
  EXPECT_FALSE(w->mailTimer->isActive());
  flushDeletes();
  EXPECT_EQ(core::loadedForm(QStringLiteral("Form2")), nullptr) << "the splash had closed before the animation";
}

TEST_F(StartupTest, SpeechEngineStatusInformsAndStartUpGoesOn) {
  host->setSrStatus(3);
  start();
  EXPECT_FALSE(ended);
  ASSERT_FALSE(messages().isEmpty());
  EXPECT_EQ(messages().front(), "Audio device is being used by another application please close and try again");
  // The regular sequence goes from 84 straight to 92, so 88 is a step reported only on the way
  // through this message.
  EXPECT_THAT(progress, ::testing::Contains(88));
  EXPECT_TRUE(core::appState().MainWindowLoaded);
}

TEST_F(StartupTest, AFailingMailCheckIsLoggedAndStartUpGoesOn) {
  setKey("checkmails", "1");
  setKey("checkpop", "1");
  int checks = 0;
  // The replacement check counts its calls and then throws, standing for a mail server that
  // refuses. It holds the counter by reference, so it may be called only while this test body is
  // running.
  character::MainWindow::services().mailCheck = [&](character::MainWindow&) {
    ++checks;
    throw std::runtime_error("connection refused by 127.0.0.1:1");
  };
  character::MainWindow* w = start();
  EXPECT_FALSE(ended);
  EXPECT_EQ(checks, 1);
  // The exception must be caught around the mail check and logged under its name. The flag and the
  // running timer below show that the steps after it were still carried out.
  EXPECT_THAT(errorLog().toStdString(), HasSubstr("Form1.checkmailnow"));
  EXPECT_TRUE(core::appState().MainWindowLoaded);
  EXPECT_TRUE(w->mailTimer->isActive());
}

TEST_F(StartupTest, StoredMailPasswordIsPlainInMemoryAndNeverLogged) {
  setKey("popserver", "127.0.0.1");
  // The file holds the scrambled form, and the plain text expected in MailPassword shows that the
  // load unscrambles it.
  setKey("poppassword", core::PasswordScrambler::EnigmaEncrypt("s3cret-pw"));
  character::MainWindow* w = start();
  ASSERT_FALSE(ended);
  EXPECT_EQ(w->MailServer, "127.0.0.1");
  EXPECT_EQ(w->MailPassword, "s3cret-pw");
  // Looks for "s3cret" and not the whole password, so a line holding just the first part of it
  // would fail too.
  for (const QString& line : host->log()) EXPECT_FALSE(line.contains("s3cret")) << line.toStdString();
}

// ---------------------------------------------------------------------------
// The Control Panel at start and a handed-over path.

TEST_F(StartupTest, ControlPanelPasswordAtStart) {
  setKey("Showoptions", "1");
  setKey("sysklpassenabled", "1");
  setKey("sysklpass", platform::hashPassword("Open Sesame"));
  // Differs from the stored password only in its capitals, so the test fails if the comparison
  // ignores case.
  dialogs->type(QStringLiteral("open sesame"));
  start();
  ASSERT_FALSE(ended);
  ASSERT_FALSE(dialogs->asked.empty());
  const auto& asked = dialogs->asked.front();
  EXPECT_EQ(asked.kind, "input");
  EXPECT_EQ(asked.title, "Password Protected");
  EXPECT_EQ(asked.text, "Enter Control Panel Password");
  EXPECT_TRUE(asked.password) << "the answer is typed masked";
  EXPECT_FALSE(panel().isVisible()) << "case counts";
  EXPECT_EQ(panel().protectPanelBox->Value(), 1);
  EXPECT_TRUE(messages().isEmpty()) << "a wrong answer shows nothing";
  EXPECT_THAT(errorLog().toStdString(), ::testing::Not(HasSubstr("Sesame")));
}

TEST_F(StartupTest, LegacyPlainPasswordIsAcceptedOnceAndReplacedByItsHash) {
  setKey("Showoptions", "1");
  setKey("sysklpassenabled", "1");
  setKey("sysklpass", "letmein");
  dialogs->type(QStringLiteral("letmein"));
  start();
  ASSERT_FALSE(ended);
  EXPECT_TRUE(panel().isVisible());
  // The same key now holds a hash in place of the plain text, so from the next start on the answer
  // is checked against the hash.
  EXPECT_TRUE(platform::isPasswordHash(key("sysklpass")));
}

TEST_F(StartupTest, ShowOptionsMustBeExactlyOne) {
  for (const char* v : {"0"}) {
    SCOPED_TRACE(v);
    restart();
    setKey("Showoptions", v);
    start();
    ASSERT_FALSE(ended);
    EXPECT_FALSE(panel().isVisible());
  }
  // The opposite case: with "1" the same steps show the panel, which proves that the key is what
  // kept it hidden above.
  setKey("Showoptions", "1");
  restart();
  start();
  EXPECT_TRUE(panel().isVisible());
}

TEST_F(StartupTest, HandedOverPathOpensTheProgramsPage) {
  // The path and its pending flag are set together before start(). This test leaves Showoptions
  // alone, so the handed-over path is what opens the panel.
  core::appState().FileToAdd = QStringLiteral("/home/user/notes.txt");
  core::appState().FileToAddPending = true;
  start();
  ASSERT_FALSE(ended);
  EXPECT_TRUE(panel().isVisible());
  EXPECT_FALSE(panel().FrameWeb->isVisibleTo(&panel()));
  EXPECT_TRUE(panel().FramePrograms->isVisibleTo(&panel()));
  EXPECT_EQ(panel().programPathBox->text(), "/home/user/notes.txt");
  EXPECT_EQ(panel().hintLabel->text(),
            "To add a file say windows explorer to open the file manager, then right click on any file and select add "
            "to zedod ovudedudo.");
  EXPECT_TRUE(core::appState().FileToAddPending) << "the path stays pending";
}

TEST_F(StartupTest, HandedOverPathBehindAWrongPasswordIsNotFilledIn) {
  // With protection on, a handed-over path has to pass the password as well. A wrong answer keeps
  // the panel hidden and the path out of its box, but the start itself goes on.
  setKey("sysklpassenabled", "1");
  setKey("sysklpass", platform::hashPassword("right"));
  core::appState().FileToAdd = QStringLiteral("/home/user/notes.txt");
  core::appState().FileToAddPending = true;
  dialogs->type(QStringLiteral("wrong"));
  start();
  ASSERT_FALSE(ended);
  EXPECT_FALSE(panel().isVisible());
  EXPECT_NE(panel().programPathBox->text(), "/home/user/notes.txt");
}

// ---------------------------------------------------------------------------
// Character change while running.

TEST_F(StartupTest, ChangingTheCharacterReloadsWithoutASecondTaskPane) {
  character::MainWindow* w = start();
  ASSERT_FALSE(ended);
  // The log and the progress list still hold the first start. Clearing them makes the checks below
  // speak of the reload alone.
  host->clearLog();
  progress.clear();
  // Marks the choice as a change in a running program. The character is then replaced in place,
  // whereas a choice made at first start ends the program and asks for a restart.
  core::appState().CharacterReload = true;
  dialogs->type(folder.file("Chars/Merlin.acs"));
  w->agentselect();
  ASSERT_FALSE(ended);
  EXPECT_EQ(key("DefaultAgent"), folder.file("Chars/Merlin.acs"));
  ASSERT_TRUE(character());
  EXPECT_EQ(character()->name(), "Merlin");
  // Each bar key is listed once. A task pane filled again on reload would show up as repeated keys
  // or as more than 18 items.
  EXPECT_EQ(w->taskPane->barKeys(), QStringList({"SPECIAL", "STASK", "WEB"}));
  EXPECT_EQ(w->taskPane->itemCount(), 18);
  EXPECT_THAT(host->spoken().join(u'|').toStdString(), HasSubstr("My name is Merlin."));
  EXPECT_EQ(progress.back(), 100);
}

TEST_F(StartupTest, CancellingTheCharacterChangeKeepsTheCharacter) {
  character::MainWindow* w = start();
  // Taken after the start, because the start itself may write to the file; only the cancelled
  // change is measured.
  const QByteArray before = testing_support::readAll(ini());
  core::appState().CharacterReload = true;
  w->agentselect();  // the dialog is cancelled
  EXPECT_FALSE(ended);
  EXPECT_EQ(testing_support::readAll(ini()), before);
  ASSERT_TRUE(character());
  EXPECT_EQ(character()->name(), "Peedy");
}

// A count that promises far more commands than the file holds: corrected
// once, with one message, and no record is asked about.
TEST_F(StartupTest, ACountLargerThanTheRecordsIsCorrectedOnceWithOneMessage) {
  addProgram(QStringLiteral("Editor"), QStringLiteral("open editor"));
  // One program exists, so 32767 has to become 1. The macro count is wrong in the other direction:
  // -1 has to become 0. Both corrections must appear in a single message.
  setKey("totalprograms", "32767", QStringLiteral("Programs"));
  setKey("Amountofentrys", "-1", QStringLiteral("Macros"));
  character::MainWindow* w = start();
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(ended);
  ASSERT_EQ(messages().size(), 1) << messages().join(u'|').toStdString();
  EXPECT_THAT(messages()[0].toStdString(), HasSubstr("[Programs] totalprograms was 32767, now 1"));
  EXPECT_THAT(messages()[0].toStdString(), HasSubstr("[Macros] Amountofentrys was -1, now 0"));
  EXPECT_EQ(key("totalprograms", QStringLiteral("Programs")), "1");
  // Creating the promised records would have added keys for thousands of programs, so the small
  // section shows that the count was cut before any record was handled.
  EXPECT_EQ(platform::IniFile(ini()).keys(QStringLiteral("Programs")).size(), 5) << "no missing record was written";
  EXPECT_THAT(errorLog().toStdString(), HasSubstr("Command counts corrected at start"));
  // The next start finds nothing to correct.
  restart();
  start();
  // The list still holds the message of the first start, so a size of 1 means that the second
  // start added none.
  EXPECT_EQ(messages().size(), 1);
}

// The main window's owner-drawn buttons are placed with the look the window
// stores for them (not a new control's defaults), and a language file
// reaches their captions like any other control's.
TEST_F(StartupTest, PlacedButtonsHaveTheWindowsLookAndTakeTheLanguageFile) {
  // Each control gives its name, its caption up to [END PROPERTY] and its tooltip up to [END
  // TOOLTIP], all inside the block of its form. The second button has an empty tooltip part, and
  // two of the four buttons checked below are left out on purpose.
  testing_support::writeAll(folder.file(QStringLiteral("_lang.dat")),
                            "[---START FORM---] >>>\r\nForm1\r\n"
                            "chameleonButton2\r\n--\r\nSprich\r\n[END PROPERTY]\r\n--\r\nLiest den Text vor\r\n"
                            "[END TOOLTIP]\r\n"
                            "chameleonButton4\r\n--\r\nWeiter\r\n[END PROPERTY]\r\n--\r\n[END TOOLTIP]\r\n"
                            "[---END FORM---]\r\n");
  // The language has to be loaded before start(), so that it is in place when the window's
  // captions are set.
  core::Language::LOAD_LANGUAGE_FILE();
  character::MainWindow* w = start();
  // The language data is static and would outlast this test, so the file is removed and the data
  // loaded again. This happens before the assertion below, which leaves the test body when it
  // fails.
  QFile::remove(folder.file(QStringLiteral("_lang.dat")));
  core::Language::LOAD_LANGUAGE_FILE();
  ASSERT_FALSE(ended);
  // The two buttons named in the file show its captions, while the other two keep their own, so a
  // partial language file must not blank the rest.
  const std::pair<controls::ChameleonButton*, const char*> buttons[] = {
      {w->loadDefaultsButton, "Load Defaults"}, {w->sayItButton, "Sprich"},
      {w->testVoiceButton, "Test Voice"}, {w->nextTipButton, "Weiter"}};
  for (const auto& [b, caption] : buttons) {
    SCOPED_TRACE(b->objectName().toStdString());
    EXPECT_EQ(b->ButtonType(), int(controls::ChameleonButton::GlossPanel));
    EXPECT_EQ(b->ColorScheme(), int(controls::ChameleonButton::SystemColors));
    EXPECT_EQ(b->Caption(), QString::fromUtf8(caption));
  }
  EXPECT_EQ(w->sayItButton->toolTip(), QStringLiteral("Liest den Text vor"));
}

TEST_F(StartupTest, ChangingToACharacterThatDoesNotLoadKeepsTheCharacter) {
  character::MainWindow* w = start();
  ASSERT_FALSE(ended);
  const QByteArray before = testing_support::readAll(ini());
  const QString broken = folder.file("Chars/Foreign.acs");
  // The failure is tied to the path, so it strikes only when the Foreign file is picked and leaves
  // Peedy alone.
  host->failLoadOf(broken, agent::err::InvalidCharacterFile);
  core::appState().CharacterReload = true;
  dialogs->type(broken);
  dialogs->answer(platform::AnswerOk);  // its reason; then the dialog is cancelled
  w->agentselect();
  EXPECT_FALSE(ended);
  // The three dialogs are the open dialog answered with Foreign, the message with its reason, and
  // the open dialog offered again and cancelled. The check also keeps size() - 2 from wrapping.
  ASSERT_GE(dialogs->asked.size(), 3u);
  EXPECT_EQ(dialogs->asked[dialogs->asked.size() - 2].title, "Character could not be loaded!");
  EXPECT_EQ(dialogs->asked.back().kind, "open");
  EXPECT_EQ(testing_support::readAll(ini()), before);
  ASSERT_TRUE(character());
  EXPECT_EQ(character()->name(), "Peedy");
}
