// The main window's load: settings with their defaults, the character and
// its voice, registration, the Control Panel step, the greeting, listening
// and timers; the start-up failure handler with the factory restore; the
// character choice.
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSaveFile>
#include <QSlider>
#include <QTimer>

#include "agent/SoundOutput.h"
#include "agent/VoiceTable.h"
#include "character/AgentErrors.h"
#include "character/MainWindow.h"
#include "character/SpeechOptionsDialog.h"
#include "character/SpeechTuningDialog.h"
#include "character/UserSpeechModel.h"
#include "commands/CommandStore.h"
#include "commands/CountRepair.h"
#include "core/AppState.h"
#include "core/Language.h"
#include "core/ComponentRegistration.h"
#include "core/ErrorReport.h"
#include "core/SplashWindow.h"
#include "core/FormRegistry.h"
#include "core/ErrorTrail.h"
#include "core/Main.h"
#include "core/Utilities.h"
#include "core/PasswordScrambler.h"
#include "core/SettingsRepair.h"
#include "core/TextNumbers.h"
#include "core/Toast.h"
#include "core/RegistryText.h"
#include "panel/MailSecret.h"
#include "panel/ControlPanel.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/Launcher.h"
#include "platform/Registry.h"
#include "platform/RegistryDesktop.h"
#include "platform/Service.h"
#include "platform/SystemInfo.h"

namespace character {

// Start-up runs from load(), which calls loadSteps() and hands whatever that throws to
// startupFailure(), where the error number decides between a message, a new character choice, a
// factory restore and the end of the program. loadSteps() first has loadSettings() fill this
// struct, the Control Panel's boxes and the sliders. Its later steps then mostly read those
// controls back instead of the file, so their order matters. AgentCharacter is shared by these
// steps and is tested for null before most uses. agentselect() and reloadkl() can run the same
// load again on a window that already exists, so the steps also reset what an earlier run left
// behind.
struct StartupValues {
  QString defaultAgent;
  // Kept as text because step 13 of loadSteps() compares it as text with the row numbers.
  QString voicetone;
  QString showoptions;
  // Only the value 1 starts the mail timer at the end of the load; other numbers stop it.
  std::int16_t checkpop = 0;
  // Written back to the panel's mail interval box as a number in step 25.
  std::int16_t checkmin = 0;
};

namespace {

const QString kSetup = QStringLiteral("Setup");
// The text that read() gives for a key the settings file does not have. Defaults are written
// wherever a read value equals it.
const QString kNotFound = platform::IniFile::NotFound;
// The folder name "Chars" is appended directly to this key's value, so the value has to end with
// its own separator. An empty value leaves the relative folder "Chars".
const QString kAgentHelpDir =
    QStringLiteral("TypeLib\\{A7B93C73-7B81-11D0-AC5F-00C04FD97575}\\2.0\\HELPDIR");

// Pending events run here in the middle of the load, so timers and window handlers can fire
// between two steps. Steps that must not be interrupted have to stay on one side of such a call.
void yieldOnce() { QCoreApplication::processEvents(); }

// Builds a new object from the current SettingsPath at each call, so a path changed in between is
// picked up by the next caller.
platform::IniFile settings() { return platform::IniFile(core::appState().SettingsPath); }

// startupFailure() has no case for 380, so during the load this error is reported by the default
// branch and ends the process.
[[noreturn]] void invalidProperty() { core::raise(380, QStringLiteral("Invalid property value")); }

// QSlider::setValue() would silently clamp a value out of range; the test turns it into an error
// instead. On a slider from 0 to 100, a stored 120 raises 380 and does not become 100.
void setSlider(QSlider* s, std::int32_t v) {
  if (v < s->minimum() || v > s->maximum()) invalidProperty();
  s->setValue(v);
}

// The error in flight as the program's error type.
core::TrailError asVbError(const std::exception_ptr& p) {
  // Throwing the stored exception again lets the catch clauses sort it by type. Agent and store
  // errors keep their own numbers, which the switch in startupFailure() depends on. Other types go
  // to currentError(), which is called inside the handler while the exception is still in flight.
  try {
    std::rethrow_exception(p);
  } catch (const core::TrailError& e) {
    return e;
  } catch (const agent::AgentError& e) {
    return core::TrailError(e.number(), e.description(), QStringLiteral("Agent"));
  } catch (const commands::StoreError& e) {
    return core::TrailError(e.errorNumber(), QString::fromStdString(e.what()));
  } catch (...) {
    return core::currentError();
  }
}

// A stored character path: Windows paths converted; a relative path lies in
// the program folder (the folder the system calls the Windows folder).
QString characterPath(const QString& stored) {
  // The conversion has to come before the test, because on a Unix system Qt counts a path that
  // begins with a drive letter as relative. An absolute result is returned unchanged.
  QString p = platform::localPath(stored);
  if (QDir::isRelativePath(p)) p = platform::programFolder() + u'/' + p;
  return p;
}

}  // namespace

// ---------------------------------------------------------------------------
// Splash progress.

void MainWindow::setProgress(int value) {
  // The observer is told each value even when no splash window is loaded.
  if (auto& observe = services().progressObserver) observe(value);
  if (auto* splash = core::formAs<core::SplashWindow>(QStringLiteral("Form2"))) {
    splash->progressBar->setValue(value);
    // The load does not return to the event loop between steps, so the bar is painted at once
    // instead of waiting for a paint event.
    splash->repaint();
  }
}

// The value is held only by the splash window's bar; without that window the answer is 0.
int MainWindow::progress() {
  if (auto* splash = core::formAs<core::SplashWindow>(QStringLiteral("Form2"))) return splash->progressBar->value();
  return 0;
}

// ---------------------------------------------------------------------------
// The load.

void MainWindow::load() {
  loading_ = true;
  std::exception_ptr failure;
  try {
    loadSteps();
  } catch (...) {
    // The exception is only stored here, so its handling starts after this handler has ended and
    // loading_ has been cleared.
    failure = std::current_exception();
  }
  // Cleared before the failure is handled, because startupFailure() can reach load() again through
  // agentselect(), and that inner run sets and clears the flag itself.
  loading_ = false;
  if (!failure) return;
  try {
    startupFailure(failure);
  } catch (...) {
    // Only the test hook of an ended process arrives here.
  }
}

void MainWindow::loadSteps() {
  core::AppState& state = core::appState();
  // 0. Command counts that promise more records than the settings file
  // holds are corrected once, with one message (the registration would
  // otherwise read every missing record and ask about each one).
  core::handled(QStringLiteral("Form1.correctCommandCounts"), [&] {
    // This works on SettingsPath2, while settings() reads SettingsPath. An empty result means
    // nothing was corrected, and then neither a record nor a message is made.
    const auto fixed = commands::correctCommandCounts(state.SettingsPath2);
    if (fixed.empty()) return;
    core::recordSettingCorrections(QStringLiteral("Command counts corrected at start: ") + state.SettingsPath2, fixed);
    platform::service<platform::Dialogs>().message(commands::countCorrectionMessage(fixed), platform::kAppTitle,
                                                   platform::Buttons::Ok, platform::Icon::Exclamation);
  });
  // 1. Start pictures of the status rows.
  commandOnIcon->setVisible(true);
  dictationOffIcon->setVisible(true);
  listeningOffIcon->setVisible(true);
  // Both pictures of each pair are set, since on a reload the icons still show the state of the
  // earlier run. Step 22 swaps the listening pair when continuous listening is on.
  commandOffIcon->setVisible(false);
  dictationOnIcon->setVisible(false);
  listeningOnIcon->setVisible(false);
  state.Quitting = false;
  speaking_ = 0;  // a new character has said nothing yet
  // 2. Language block.
  core::Language::Load_from_Lang_File(this);
  // 3. Task pane, first load only.
  if (!state.CharacterReload) buildTaskPane();
  // 4.
  state.DictationActive = false;
  state.ContinuousListening = false;
  // Idle chatter stays off until loadSettings() has read the personality box, which decides
  // whether the timer starts again.
  idleChatterTimer->stop();
  yieldOnce();
  // 5. The help page is the program folder's HTML page (helpme).
  // 6. Splash.
  yieldOnce();
  // The splash must be loaded before the first setProgress(), which looks it up by name and moves
  // no bar when it is not there.
  core::loadForm(QStringLiteral("Form2"));
  setProgress(1);
  setProgress(5);
  // 7. Context-menu entry, once.
  using platform::HKEY_CURRENT_USER;
  using platform::HKEY_LOCAL_MACHINE;
  using platform::HKEY_CLASSES_ROOT;
  const QString contextKey = QStringLiteral("Software\\GenericContextMenu\\kl32");
  // Exepath also serves as the mark that this was done: once it holds text, later starts skip this
  // block and only check the file manager's actions.
  if (core::RegistryText::GetRegString(HKEY_CURRENT_USER, contextKey, QStringLiteral("Exepath")).isEmpty()) {
    core::RegistryText::SaveRegString(HKEY_CURRENT_USER, contextKey, QStringLiteral("Exepath"),
                                platform::siblingProgram(QStringLiteral("kelmori.exe")));
    core::RegistryText::SaveRegString(HKEY_CURRENT_USER, contextKey, QStringLiteral("extn"), QStringLiteral("*"));
    core::RegistryText::SaveRegString(HKEY_CURRENT_USER, contextKey, QStringLiteral("menuitem"),
                                QStringLiteral("Add To Zedod Ovudedudo"));
    core::ComponentRegistration().Register(core::Utilities::GetSystemDir() + QStringLiteral("/kelmoritm.dll"));
  } else if (!platform::fileManagerActionsInstalled(platform::siblingProgram(QStringLiteral("kelmori.exe")))) {
    // The items of an earlier version, or of a program folder that moved.
    core::ComponentRegistration().Register(core::Utilities::GetSystemDir() + QStringLiteral("/kelmoritm.dll"));
  }
  // 8. Lexicon control, once.
  const QString lexiconKey = QStringLiteral("Software\\Tarnkel\\prog1");
  // LexiconAddon is the mark here. While it is empty the control is registered and the mark set;
  // with text in it the step is skipped.
  if (core::RegistryText::GetRegString(HKEY_LOCAL_MACHINE, lexiconKey, QStringLiteral("LexiconAddon")).isEmpty()) {
    core::RegistryText::SaveRegString(HKEY_LOCAL_MACHINE, lexiconKey, QStringLiteral("LexiconAddon"), QStringLiteral("Yes"));
    core::ComponentRegistration().Register(core::Utilities::GetSystemDir() + QStringLiteral("/LexiconControl.dll"));
  }
  // 9. Characters folder.
  CommonInitDir = core::RegistryText::GetRegString(HKEY_CLASSES_ROOT, kAgentHelpDir, QString()) + QStringLiteral("Chars");
  // 10. Settings.
  StartupValues v;
  // CommonInitDir must be set by now, because the default character path is built from it. After
  // this call the panel's boxes hold the values that steps 16 to 22 use.
  loadSettings(v);
  // The user's trained speech model, when there is one, for the
  // recognisers created from now on.
  useUserSpeechModel();
  // 11.
  BootFolder = core::RegistryText::GetRegString(HKEY_LOCAL_MACHINE,
                                          QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Setup"),
                                          QStringLiteral("BootDir"));
  // 12. The character.
  AgentCharacter.reset();
  // The name "character" is the key under which the host keeps the character; agentselect()
  // unloads it by the same name. The old reference is released first, so AgentCharacter stays null
  // if the load throws.
  characterHost->load(QStringLiteral("character"), characterPath(v.defaultAgent));
  AgentCharacter = characterHost->character(QStringLiteral("character"));
  if (!AgentCharacter) core::raise(91, QStringLiteral("Object variable or With block variable not set"));
  AgentCharacter->setLanguageId(1033);
  // 13. Voice: the row whose number text equals the stored text exactly.
  setProgress(16);
  // The search starts from the first row's mode, so a stored text that matches no row still gives
  // a voice. For example "03" does not equal "3" and ends with the first row.
  QString modeId = agent::voiceTable().front().modeId;
  for (const agent::VoiceRow& row : agent::voiceTable())
    if (v.voicetone == QString::number(row.row)) {
      modeId = row.modeId;
      break;
    }
  AgentCharacter->setTtsModeId(modeId);
  // The output speech plays on (Speech and Sound Options).
  agent::setOutputDevice(readSpeechOptions(core::appState().SettingsPath).output);
  // The user's tuning of command recognition (Speech Tuning).
  characterHost->setRecognitionTuning(readRecognitionTuning(core::appState().SettingsPath));
  // Its volume, speed and pitch: the global speech options.
  AgentCharacter->setSpeechDefaults(sliderSpeech());
  // By now voice, output device, recognition tuning and speech defaults are set, so the commands
  // are added to a fully configured character.
  yieldOnce();
  // 14. Voice commands.
  AddCommands();
  setProgress(84);
  // 15. Speech engine status.
  if (!AgentCharacter) core::raise(91, QStringLiteral("Object variable or With block variable not set"));
  const int sr = AgentCharacter->srStatus();
  if (sr != 0) {
    // Indexed by status minus one: status 3 takes the third text. A new status needs its text at
    // the matching place and a wider range test below.
    static const char* messages[] = {
        "There is no audio input device available on this system, Speech input disabled.",
        "another aplication is using the agent please close and re-run kelmora",
        "Audio device is being used by another application please close and try again",
        "Error loading speech engine please reinstall kelmora",
        "Speech input is disabled please enable and then reload.",
    };
    // A status outside 1 to 5 has no text and shows nothing. Either way the load goes on, so the
    // character still appears without speech input.
    if (sr >= 1 && sr <= 5)
      platform::service<platform::Dialogs>().message(QString::fromUtf8(messages[sr - 1]), platform::kAppTitle,
                                                     platform::Buttons::Ok, platform::Icon::None);
    setProgress(88);
  }
  // 16. Place and show the character.
  {
    panel::ControlPanel& p = panel::panelForm();
    // The boxes hold the stored text unchanged, so a position or size that is not a number shows
    // up at these conversions and not in loadSettings(). The results are 16 bits wide, which
    // limits them to -32768 to 32767.
    const std::int16_t x = core::CInt(p.characterPositionBoxes[0]->text());
    const std::int16_t y = core::CInt(p.characterPositionBoxes[1]->text());
    const std::int16_t size = core::CInt(p.characterSizeBox->text());
    if (!AgentCharacter) core::raise(91, QStringLiteral("Object variable or With block variable not set"));
    AgentCharacter->moveTo(x, y);
    AgentCharacter->setHeight(size);
    // Height and width get the same number, so one setting gives a square character.
    AgentCharacter->setWidth(size);
    AgentCharacter->show();
  }
  // 17. Control Panel at start.
  if (v.showoptions == u"1") openControlPanel();
  // 18.
  setProgress(92);
  if (services().redolist) services().redolist();
  // 19. Balloon.
  if (panel::panelForm().hideBalloonBox->Value() != 0 && AgentCharacter) AgentCharacter->setBalloonStyle(0);
  // 20.
  greeting();
  // 21. One mail check at start. A failing check is recorded and start-up
  // goes on.
  if (panel::panelForm().checkMailAtStartupBox->Value() == 1 && services().mailCheck) {
    // passOn() adds the procedure name and throws again, so it needs a try of its own. The inner
    // catch ends the error at ReportError(), and the load continues with step 22.
    try {
      services().mailCheck(*this);
    } catch (...) {
      try {
        core::passOn(QStringLiteral("Form1.checkmailnow"));
      } catch (...) {
        core::ReportError();
      }
    }
  }
  // 22. Listening.
  {
    panel::ControlPanel& p = panel::panelForm();
    // greeting() has already set the listening state and the timer from this same box. This step
    // repeats the choice and adds what the greeting leaves out: status text, icons, balloon box
    // and interval.
    if (p.continuousListeningBox->Value() == 0) {
      statusLine->setText(QStringLiteral(" Press the ") + characterHost->hotKey() +
                      QStringLiteral(" Key to listen for your commands."));
      state.ContinuousListening = false;
      keepAliveTimer->stop();
    } else {
      listeningOffIcon->setVisible(false);
      listeningOnIcon->setVisible(true);
      // With continuous listening the balloon cannot be hidden, so the box is cleared and locked.
      // setValue() also runs the box's handler in the panel.
      p.hideBalloonBox->setValue(0);
      p.hideBalloonBox->setEnabled(false);
      state.ContinuousListening = true;
      const std::int32_t interval = core::CLng(settings().read(kSetup, QStringLiteral("listeninterval")));
      // Intervals from 0 to 65535 milliseconds are accepted; a stored 65536 raises 380 and the
      // load fails.
      if (interval < 0 || interval > 65535) invalidProperty();
      keepAliveTimer->setInterval(interval);
      // The slider has its own range, so a value that the timer accepts can still be refused here.
      setSlider(panel::panelForm().listenIntervalSlider,
                core::CLng(settings().read(kSetup, QStringLiteral("listeninterval"))));
      // The timer may be running already from greeting(); by now it has the stored interval.
      keepAliveTimer->start();
    }
  }
  // 23.
  core::Utilities::CenterForm(this);
  state.MainWindowLoaded = true;
  // 24. A path handed over on the command line.
  if (state.FileToAddPending) {
    bool go = true;
    // A visible panel means the user is already in it, so no password is asked. Otherwise it is
    // asked when sysklpassenabled is exactly "1", and a refusal leaves the handed-over path
    // unused.
    QWidget* panelWindow = core::loadedForm(QStringLiteral("frmOptions"));
    if (!(panelWindow && panelWindow->isVisible()) && settings().read(kSetup, QStringLiteral("sysklpassenabled")) == u"1")
      go = core::askControlPanelPassword();
    if (go) {
      panelWindow = core::loadedForm(QStringLiteral("frmOptions"));
      // Step 17 may have opened the panel already; it is loaded here only when it is not visible.
      if (!(panelWindow && panelWindow->isVisible())) core::loadForm(QStringLiteral("frmOptions"));
      panel::ControlPanel& p = panel::panelForm();
      // Only the minimised bit is cleared, so a maximised panel comes back maximised.
      if (p.windowState() & Qt::WindowMinimized) p.setWindowState(p.windowState() & ~Qt::WindowMinimized);
      p.hintLabel->setText(panel::kAddFileHint);
      // The panel's pages are separate frames, so these nine are hidden before FramePrograms is
      // shown. A new page has to be added to this list or it stays visible beside it. The casts
      // give the list a single element type.
      for (QWidget* page : {static_cast<QWidget*>(p.FrameAdvanced), static_cast<QWidget*>(p.FrameCartoon),
                            static_cast<QWidget*>(p.FrameDatabase), static_cast<QWidget*>(p.FrameDictation),
                            static_cast<QWidget*>(p.FrameKey), static_cast<QWidget*>(p.FrameSpeak),
                            static_cast<QWidget*>(p.FrameWeb), static_cast<QWidget*>(p.FrameSetup),
                            static_cast<QWidget*>(p.FrameMouse)})
        page->setVisible(false);
      p.FramePrograms->setVisible(true);
      p.FramePrograms->repaint();
      p.programPathBox->setText(state.FileToAdd);
      p.activateWindow();
      p.setFocus();
    }
  }
  // 25.
  panel::panelForm().mailIntervalBox->setText(QString::number(v.checkmin));
  // 26. Mail timer.
  if (v.checkpop == 1) mailTimer->start();
  else mailTimer->stop();
}

// Reads the Setup section in a fixed order: missing keys first get their defaults, and the numeric
// reads further down then find a number in the file. Keys such as personality, hideballon,
// listenalways and checkmin get no default here, so the settings file has to carry them.
void MainWindow::loadSettings(StartupValues& v) {
  platform::IniFile ini = settings();
  auto read = [&](const QString& key) { return ini.read(kSetup, key); };
  auto write = [&](const QString& key, const QString& value) { ini.write(kSetup, key, value); };

  // 1. Character file.
  v.defaultAgent = read(QStringLiteral("DefaultAgent"));
  if (v.defaultAgent == kNotFound) {
    // When the registry gave no folder, this stores "Chars\Peedy.acs", a relative path that
    // characterPath() later places under the program folder.
    write(QStringLiteral("DefaultAgent"), CommonInitDir + QStringLiteral("\\Peedy.acs"));
    v.defaultAgent = read(QStringLiteral("DefaultAgent"));
  }
  // 2.
  const QString upgrade = read(QStringLiteral("Upgrade139"));
  // 3. Voice row and the voice list.
  v.voicetone = read(QStringLiteral("voicetone"));
  if (v.voicetone == kNotFound) {
    write(QStringLiteral("voicetone"), QStringLiteral("0"));
    v.voicetone = QStringLiteral("0");
  }
  {
    panel::ControlPanel& p = panel::panelForm();
    p.voiceBox->clear();
    for (const agent::VoiceRow& row : agent::voiceTable()) p.voiceBox->addItem(row.listText);
    // A stored row the voice list does not have goes back to the first
    // voice (recorded once), like every other number out of its range.
    bool numeric = false;
    // Tested as a floating-point number so that a value too large for 16 bits is still recognised
    // as out of range. A stored 40000 is replaced by "0" here before CInt() sees it. Text that is
    // not a number is not corrected and goes on to CInt().
    const double stored = v.voicetone.trimmed().toDouble(&numeric);
    if (numeric && (stored < -1 || stored >= p.voiceBox->count())) {
      core::recordSettingCorrections(QStringLiteral("Form1.Form_Load"),
                                     {{kSetup, QStringLiteral("voicetone"), v.voicetone, QStringLiteral("0")}});
      write(QStringLiteral("voicetone"), QStringLiteral("0"));
      v.voicetone = QStringLiteral("0");
    }
    const std::int16_t sel = core::CInt(v.voicetone);
    // -1 is allowed because it means no selection in a combo box. The test is repeated on the
    // converted value, as a fraction just below the count passes the first test and could be
    // rounded up to the count.
    if (sel < -1 || sel >= p.voiceBox->count()) invalidProperty();
    p.voiceBox->setCurrentIndex(sel);
  }
  // Upgrade139 migration.
  if (upgrade == kNotFound) {
    // Runs while the Upgrade139 key is missing, and the last entry writes that key so later starts
    // skip it. Mail settings and passwords already in the file are overwritten too. It has to stay
    // ahead of the reads of checkpop, syspassenabled and the mail fields below.
    ini.apply({{kSetup, QStringLiteral("checkmails"), QStringLiteral("0")},
               {kSetup, QStringLiteral("checkpop"), QStringLiteral("0")},
               {kSetup, QStringLiteral("popuser"), QStringLiteral(" ")},
               {kSetup, QStringLiteral("syspassenabled"), QStringLiteral("0")},
               {kSetup, QStringLiteral("systextpass"), QStringLiteral(" ")},
               {kSetup, QStringLiteral("sysvoicepass"), QStringLiteral(" ")},
               {kSetup, QStringLiteral("popserver"), QStringLiteral(" ")},
               {kSetup, QStringLiteral("popuser"), QStringLiteral(" ")},
               {kSetup, QStringLiteral("poppassword"), QStringLiteral(" ")},
               {kSetup, QStringLiteral("Upgrade139"), QStringLiteral("1")}});
  }
  // 4.
  if (read(QStringLiteral("sysklpassenabled")) == kNotFound) {
    // The missing switch stands for both keys: the password becomes a blank and protection is off,
    // since only "1" turns it on.
    write(QStringLiteral("sysklpass"), QStringLiteral(" "));
    write(QStringLiteral("sysklpassenabled"), QStringLiteral("0"));
  }
  // 5.
  if (read(QStringLiteral("DVOLUME")) == kNotFound) {
    // A missing DVOLUME stands for all three keys, so pitch and speed are overwritten with it. The
    // sliders' present positions become the defaults, and step 20 reads them back.
    write(QStringLiteral("DVOLUME"), QString::number(volumeSlider->value()));
    write(QStringLiteral("DPITCH"), QString::number(pitchSlider->value()));
    write(QStringLiteral("DSPEED"), QString::number(speedSlider->value()));
  }
  // 6, 7.
  if (read(QStringLiteral("Helpprompts")) == kNotFound) write(QStringLiteral("Helpprompts"), QStringLiteral("0"));
  if (read(QStringLiteral("checkmails")) == kNotFound) write(QStringLiteral("checkmails"), QStringLiteral("0"));
  yieldOnce();
  // 8 - 14.
  v.showoptions = read(QStringLiteral("Showoptions"));
  // Needs the defaults written above: after the Upgrade139 block a fresh file has "0" here, which
  // converts and leaves the mail timer stopped.
  v.checkpop = core::CInt(read(QStringLiteral("checkpop")));
  const QString skin = read(QStringLiteral("skin"));
  v.checkmin = core::CInt(read(QStringLiteral("checkmin")));
  MailUser = read(QStringLiteral("popuser"));
  MailPassword = read(QStringLiteral("poppassword"));
  // All three mail values are taken as stored; the password is replaced by its plain form in step
  // 24.
  MailServer = read(QStringLiteral("popserver"));
  // 15, 16. Option boxes (setting one runs its handler in the panel).
  {
    // Both numbers are read before the first box is set, so the handlers that setValue() runs
    // cannot affect them.
    const std::int16_t personality = core::CInt(read(QStringLiteral("personality")));
    const std::int16_t hideballon = core::CInt(read(QStringLiteral("hideballon")));
    panel::panelForm().personalityBox->setValue(personality);
    panel::panelForm().hideBalloonBox->setValue(hideballon);
    // Each key is paired with a number that selects its box in the chain below. The last branch
    // takes whatever number is left, now 18, so a new pair without its own branch would set
    // disableHelpPromptsBox.
    const std::pair<const char*, int> boxes[] = {{"syspassenabled", 10}, {"sysklpassenabled", 19}, {"ignorechr", 11},
                                                 {"checkmails", 12},     {"enableshutdown", 13},   {"listenalways", 15},
                                                 {"Helpprompts", 18}};
    for (const auto& [key, n] : boxes) {
      const std::int16_t value = core::CInt(read(QString::fromLatin1(key)));
      panel::ControlPanel& p = panel::panelForm();
      panel::OptionBox* box = n == 10   ? p.voiceLockBox
                              : n == 19 ? p.protectPanelBox
                              : n == 11 ? p.ignoreSpecialCharactersBox
                              : n == 12 ? p.checkMailAtStartupBox
                              : n == 13 ? p.shutdownCommandBox
                              : n == 15 ? p.continuousListeningBox
                                        : p.disableHelpPromptsBox;
      box->setValue(value);
    }
  }
  // 17, 18. Position and size, as text.
  {
    // Copied without conversion; step 16 of loadSteps() turns the texts into numbers when it
    // places the character.
    const QString x = read(QStringLiteral("xxpos"));
    const QString y = read(QStringLiteral("yypos"));
    const QString size = read(QStringLiteral("size"));
    panel::ControlPanel& p = panel::panelForm();
    p.characterPositionBoxes[0]->setText(x);
    panel::panelForm().characterPositionBoxes[1]->setText(y);
    panel::panelForm().characterSizeBox->setText(size);
  }
  // 19.
  const QString appLocation = read(QStringLiteral("AppLocation"));
  appLocationBox->setText(appLocation);
  // 20. Sliders.
  setSlider(volumeSlider, core::CLng(read(QStringLiteral("DVOLUME"))));
  setSlider(pitchSlider, core::CLng(read(QStringLiteral("DPITCH"))));
  setSlider(speedSlider, core::CLng(read(QStringLiteral("DSPEED"))));
  yieldOnce();
  // 21.
  if (skin == kNotFound) write(QStringLiteral("skin"), QStringLiteral("1"));
  // 22. Idle chatter.
  if (panel::panelForm().personalityBox->Value() == 1) idleChatterTimer->start();
  else idleChatterTimer->stop();
  yieldOnce();
  // 23.
  if (appLocation == kNotFound) {
    // Until this point the box shows the not-found text, which is why it is filled again after the
    // write.
    write(QStringLiteral("AppLocation"), platform::programFolder());
    appLocationBox->setText(read(QStringLiteral("AppLocation")));
  }
  // 24. The mail password in plain form (kept in memory only).
  // The Control Panel keeps it in the desktop's Secret Service when one runs,
  // otherwise scrambled in the settings file.
  if (!MailPassword.isEmpty()) MailPassword = panel::storedMailPassword();
}

// Brings the protection box in line with the file before the panel is shown. A missing key or any
// value but "1" clears the box and opens the panel without a question.
void MainWindow::openControlPanel() {
  // Only exactly "1" switches the password on.
  const bool protectedPanel = settings().read(kSetup, QStringLiteral("sysklpassenabled")) == u"1";
  if (protectedPanel) {
    panel::panelForm().protectPanelBox->setValue(1);
    // Asked masked; neither the answer nor the stored password is shown,
    // logged or spoken. A wrong answer or Cancel does nothing.
    if (core::askControlPanelPassword()) core::loadForm(QStringLiteral("frmOptions"));
  } else {
    panel::panelForm().protectPanelBox->setValue(0);
    core::loadForm(QStringLiteral("frmOptions"));
  }
}

// ---------------------------------------------------------------------------
// The greeting.

void MainWindow::greeting() {
  try {
    core::AppState& state = core::appState();
    // Listening is switched off for the length of the greeting; the block at the end sets the
    // state again from the panel's box.
    state.ContinuousListening = false;
    if (!AgentCharacter) core::raise(91, QStringLiteral("Object variable or With block variable not set"));
    // When listening could be started it is stopped again at once, and pending events are handled
    // before the greeting goes on.
    if (AgentCharacter->listen(true)) {
      AgentCharacter->listen(false);
      yieldOnce();
    }
    platform::IniFile ini = settings();
    SetupName = ini.read(kSetup, QStringLiteral("Name"));
    SetupGreeting = ini.read(kSetup, QStringLiteral("Greeting"));
    const QString play = ini.read(kSetup, QStringLiteral("PlayGreeting"));
    setProgress(100);
    // The splash is closed before anything is spoken, and also when no greeting is wanted.
    if (QWidget* splash = core::loadedForm(QStringLiteral("Form2"))) splash->close();
    // Any number other than zero counts as yes, so "1" and "-1" both play the greeting.
    if (core::CDbl(play) != 0) {
      if (!AgentCharacter) core::raise(91, QStringLiteral("Object variable or With block variable not set"));
      AgentCharacter->listen(false);
      AgentCharacter->play(QStringLiteral("RestPose"));
      const QString prefix = speechPrefix();
      AgentCharacter->speak(prefix + QStringLiteral(" Hello ") + SetupName + QStringLiteral(", My name is ") +
                            AgentCharacter->name() + QStringLiteral("."));
      AgentCharacter->speak(prefix + QStringLiteral(" ") + SetupGreeting);
      AgentCharacter->play(QStringLiteral("RestPose"));
    }
    if (panel::panelForm().continuousListeningBox->Value() == 0) {
      state.ContinuousListening = false;
      keepAliveTimer->stop();
    } else {
      state.ContinuousListening = true;
      keepAliveTimer->start();
    }
  } catch (...) {
    // The error leaves this method again, so a failing greeting breaks off the load and reaches
    // startupFailure().
    passOnKeepingAgentErrors(QStringLiteral("Form1.greeting"));
  }
}

// ---------------------------------------------------------------------------
// Start-up failure.

void MainWindow::openWebPage(const QString& path) {
  // The path is appended to webSite() as it stands, so callers pass it with a leading slash.
  platform::service<platform::Launcher>().openDocument(webSite() + path);
  yieldOnce();
}

// Sorts the failure by number. The first group returns and leaves the program running, while the
// other cases end it through closeAll() or EndProcess(). A number without a case is reported and
// then ends the process.
void MainWindow::startupFailure(std::exception_ptr error) {
  const core::TrailError e = asVbError(error);
  auto& dialogs = platform::service<platform::Dialogs>();
  using platform::Icon;
  using platform::Buttons;
  auto closeAll = [] {
    core::EndApp();
    core::HookRemove();
    core::CloseAll();
  };
  switch (e.number) {
    case 0:
    // These errors leave the window as far as the load got. An animation missing in greeting(),
    // for example, means that steps 21 to 26, with the mail check, the listening setup and the
    // mail timer, are not run.
    case static_cast<std::int32_t>(0x80010108):
    case agent::err::UnknownAnimation:
    case static_cast<std::int32_t>(0x80070003):
      if (e.number == agent::err::UnknownAnimation)
        dialogs.message(QStringLiteral(" This character does not have the animation"),
                        QStringLiteral("Animation Not Supported"), Buttons::Ok, Icon::Exclamation);
      return;  // leave the load
    case agent::err::TtsNotInstalled:
      dialogs.message(QStringLiteral("The voice you selected is not installed! Resetting to default voice, Kelmora will "
                                     "automatically download your selected voices after ok is clicked. Kelmora will "
                                     "terminate with an error!"),
                      platform::kAppTitle, Buttons::Ok, Icon::Critical);
      // Stored before the program closes, so that the next start takes the first voice and does
      // not ask for the missing one again.
      settings().write(kSetup, QStringLiteral("voicetone"), QStringLiteral("0"));
      openWebPage(QStringLiteral("/activex/controls/agent2/lhttseng.exe"));
      closeAll();
      return;
    case agent::err::ServerUnavailable:
      dialogs.message(QStringLiteral("Cannot Start MSAGENT please restart computer, or reinstall ms agent"),
                      platform::kAppTitle, Buttons::Ok, Icon::Critical);
      AgentCharacter.reset();
      // There is no break, so this relies on EndProcess() not returning; otherwise control would
      // run into the character choice below.
      core::EndProcess();
    case agent::err::FileNotFound:
    case agent::err::InvalidCharacterFile:
    case agent::err::ObjectMissing:
      if (e.number == agent::err::FileNotFound)
        dialogs.message(QStringLiteral("Default Character Not Found!! Click ok to select one.."),
                        QStringLiteral("Default Character not found!"), Buttons::Ok, Icon::Information);
      else if (e.number == agent::err::InvalidCharacterFile)
        // A file in another format, or a damaged one, is a character that did
        // not load: the user chooses another instead of meeting this at
        // every start.
        dialogs.message(QStringLiteral("Default Character Could Not Be Loaded!! %1. Click ok to select one..")
                            .arg(e.description),
                        QStringLiteral("Default Character could not be loaded!"), Buttons::Ok, Icon::Information);
      else
        dialogs.message(QStringLiteral("Character Not Found!! Click ok to select one.."),
                        QStringLiteral("Character not found!"), Buttons::Ok, Icon::Information);
      yieldOnce();
      try {
        // A cancelled choice returns normally, and the program then closes through closeAll().
        // Without CharacterReload a completed choice ends the process inside agentselect().
        agentselect();
      } catch (const core::TrailError& inner) {
        if (inner.number == 0) throw;  // the ended process (tests)
        core::ReportError();
      }
      closeAll();
      return;
    case static_cast<std::int32_t>(0x80042016): {
      dialogs.message(QStringLiteral("You disabled the entire agent characters spoken output, launching agent "
                                     "properties YOU MUST re-enable the checkmark on play spoken audio in the output "
                                     "tab. Ending Kelmora."),
                      QStringLiteral("AGENT ERROR"), Buttons::Ok, Icon::Critical);
      core::Toast alert;
      alert.title = QStringLiteral("Kelmora");
      alert.message = QStringLiteral(
          "turn on spoken audio on the output tab then click apply before clicking ok on any memory errors...");
      alert.isLink = false;
      alert.show();
      // Gives the user time to read the toast before closeAll() ends the program.
      core::Utilities::Wait(62);
      closeAll();
      return;
    }
    case static_cast<std::int32_t>(0xC0000005):
      dialogs.message(QStringLiteral("MSAGENT REGISTRY ENTRYS NOT FOUND PLEASE RE-INSTALL MSAGENT"),
                      QStringLiteral("AGENT ERROR"), Buttons::Ok, Icon::Critical);
      closeAll();
      return;
    case 13:
      // Error 13 from any step of the load leads here, and the program closes afterwards, so the
      // restored file is read at the next start.
      factoryRestore();
      closeAll();
      return;
    default:
      break;
  }
  try {
    // Thrown again so that reportIn(), which gets only the procedure name, finds the converted
    // error as the one in flight.
    throw e;
  } catch (...) {
    core::reportIn(QStringLiteral("Form1.Form_Load"));
  }
  core::EndProcess();
}

void MainWindow::factoryRestore() {
  auto& dialogs = platform::service<platform::Dialogs>();
  openWebPage(QStringLiteral("/error/iprecord/report.html"));
  dialogs.message(QStringLiteral("Error 13 : Load\r\nClick ok to try restore."), platform::kAppTitle,
                  platform::Buttons::Ok, platform::Icon::None);
  // Only the settings file in use is restored; the damaged file is kept
  // beside it first, so no user command is lost.
  const QString inUse = core::appState().SettingsPath;
  // Works only inside a catch block, because passOn() takes the exception in flight. The error is
  // reported and does not leave factoryRestore().
  auto fail = [&] {
    try {
      core::passOn(QStringLiteral("Form1.Form_Load"));
    } catch (...) {
      core::ReportError();
    }
  };
  try {
    // If the restore fails, the position changes below are skipped.
    core::restoreFactorySettings(inUse);
  } catch (...) {
    fail();
    return;
  }
  platform::IniFile restored(inUse);
  // Both coordinates are set to 100 over whatever the factory file holds, so the character appears
  // near the top left corner.
  std::vector<platform::IniFile::Change> changes = {{kSetup, QStringLiteral("xxpos"), QStringLiteral("100")},
                                                    {kSetup, QStringLiteral("yypos"), QStringLiteral("100")}};
  // A per-user copy has had its set-up pass already.
  if (QFileInfo(inUse).absoluteFilePath() != QFileInfo(platform::programFile(QStringLiteral("kelmori.ini"))).absoluteFilePath())
    changes.push_back({kSetup, QStringLiteral("RunSetup"), QStringLiteral("1")});
  try {
    restored.apply(changes);
  } catch (...) {
    try {
      // Replaces the error from apply() with number 75 and a text that names the file. Raising it
      // inside this try puts it in flight for fail().
      core::raise(75, QStringLiteral("Path/File access error: %1 could not be updated").arg(inUse));
    } catch (...) {
      fail();
    }
  }
}

// ---------------------------------------------------------------------------
// Character choice and reload.

void MainWindow::agentselect() {
  // Offers the file dialog until a character passes the check or the user cancels, stores the
  // choice, and then either reloads in place or ends the process for a restart.
  try {
    QString folder = core::RegistryText::GetRegString(platform::HKEY_CLASSES_ROOT, kAgentHelpDir, QString()) +
                     QStringLiteral("Chars");
    CommonInitDir = folder;
    QString dialogFolder = platform::localPath(folder);
    // Follows the same rule as characterPath(): a relative folder lies under the program folder.
    if (QDir::isRelativePath(dialogFolder)) dialogFolder = platform::programFolder() + u'/' + dialogFolder;
    auto& dialogs = platform::service<platform::Dialogs>();
    QString chosen;
    // Only a file that loads as a character is stored: one that does not is
    // refused with its reason and the choice is offered again.
    for (;;) {
      chosen = dialogs.openFile(QStringLiteral("Open"), dialogFolder, QStringLiteral("ACS Files (*.acs)"));
      if (chosen.isEmpty()) return;  // cancelled: nothing changes
      try {
        // Reports a bad file by throwing, so reaching the break means the file passed.
        characterHost->checkCharacterFile(chosen);
        break;
      } catch (const agent::AgentError& e) {
        // Only a missing or invalid file leads back to the dialog; other agent errors go to the
        // outer handlers.
        if (e.number() != agent::err::FileNotFound && e.number() != agent::err::InvalidCharacterFile) throw;
        dialogs.message(QStringLiteral("%1.\r\nPlease select another character.").arg(e.description()),
                        QStringLiteral("Character could not be loaded!"), platform::Buttons::Ok,
                        platform::Icon::Exclamation);
      }
    }
    // Must be written before load(), which reads DefaultAgent from the file again and knows
    // nothing of the chosen path.
    settings().write(kSetup, QStringLiteral("DefaultAgent"), chosen);
    if (core::appState().CharacterReload) {
      // The old character is removed from the host first, since load() uses the same name for the
      // new one.
      characterHost->unload(QStringLiteral("character"));
      AgentCharacter.reset();
      load();
    } else {
      platform::service<platform::Dialogs>().message(
          QStringLiteral("Default Character Selection Completed, However you must restart Kelmora to complete setup "
                         "task."),
          QStringLiteral("First Time Run Requires Restart"), platform::Buttons::Ok, platform::Icon::Information);
      core::EndProcess();
    }
  } catch (const core::TrailError& e) {
    // The error that stands for an ended process is passed through unchanged, so the callers can
    // still recognise it by its number 0.
    if (e.number == 0 && e.description == u"EndProcess") throw;
    core::passOn(QStringLiteral("Form1.agentselect"));
  } catch (...) {
    passOnKeepingAgentErrors(QStringLiteral("Form1.agentselect"));
  }
}

// Repeats the whole load for the stored character. CharacterReload is not touched here, and its
// value decides whether the task pane is built again.
void MainWindow::reloadkl() {
  try {
    load();
  } catch (...) {
    passOnKeepingAgentErrors(QStringLiteral("Form1.reloadkl"));
  }
}

}  // namespace character
