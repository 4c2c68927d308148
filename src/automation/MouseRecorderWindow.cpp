// The mouse recorder and player window.
#include "automation/MouseRecorderWindow.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QFrame>
#include <QPointer>

#include "automation/MouseSession.h"
#include "character/MainWindow.h"
#include "commands/CommandStore.h"
#include "commands/VoicePhraseText.h"
#include "controls/ChameleonButton.h"
#include "core/Language.h"
#include "core/ErrorReport.h"
#include "core/EventGuard.h"
#include "core/ErrorTrail.h"
#include "core/PleaseWaitWindow.h"
#include "panel/MainLink.h"
#include "panel/PanelSettings.h"
#include "panel/ControlPanel.h"
#include "platform/Dialogs.h"
#include "platform/MouseDevice.h"
#include "platform/Service.h"
#include "platform/SystemInfo.h"
#include "platform/WindowKeys.h"

namespace automation {

namespace {

// Records the mouse as samples, saves them to a file, replays such files and ties one to a voice
// phrase. Two timers drive it, one sampling the device and one replaying to it, while the samples
// live in the shared mouseSession and not in the window. A successful save enables Replay and the
// voice command frame and puts the path into the file name box, from which saveVoiceCommand takes
// it. Slots handle their errors through core::handled; startrec, stoprec and playmouse pass theirs
// on to the caller.
platform::MouseDevice& mouse() { return platform::service<platform::MouseDevice>(); }

QString pointText(QPoint p) { return QStringLiteral("(%1 , %2)").arg(p.x()).arg(p.y()); }

void warn(const QString& text) {
  platform::service<platform::Dialogs>().message(text, platform::kAppTitle, platform::Buttons::Ok,
                                                 platform::Icon::Exclamation);
}

// Listening reset: Listen(true), and Listen(false) when that took.
void listenReset() {
  if (auto c = panel::mainLink().character(); c && c->listen(true)) c->listen(false);
}

// The character shown and speaking; `prefixed`: with the speech-tag prefix.
void say(const QString& text, bool prefixed) {
  // Without a character the text is dropped and no error is raised; without a main window just the
  // prefix is lost.
  auto c = panel::mainLink().character();
  if (!c) return;
  if (!c->visible()) c->show();
  QString prefix;
  if (prefixed)
    if (character::MainWindow* w = character::mainWindow()) prefix = w->speechPrefix();
  c->speak(prefix + text);
}

QLabel* boxedLabel(const QString& name, const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  l->setAlignment(Qt::AlignCenter);
  l->setFrameShape(QFrame::Box);
  return l;
}

QPushButton* button(const QString& name, const QString& text, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  return b;
}

}  // namespace

// Two wordings, because an empty path put into the second would show as a bare pair of quotes.
QString noRecordingFileMessage(const QString& path) {
  if (path.isEmpty())
    return QStringLiteral("There is no mouse recording to attach this command to. Record one and save it first.");
  return QStringLiteral("The mouse recording \"%1\" no longer exists. Record one and save it first.").arg(path);
}

QString replaceRecordingQuestion(const QString& path) {
  return QStringLiteral("\"%1\" already exists. Do you want to replace it?").arg(path);
}

// Only builds the controls; load sets which of them start out enabled.
MouseRecorderWindow::MouseRecorderWindow(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Form15"));
  setWindowTitle(QStringLiteral("Mouse Recording Wizard"));
  platform::closeOnEscape(this);
  setWindowFlags(Qt::Window | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
  buildControls();
}

MouseRecorderWindow::~MouseRecorderWindow() = default;

void MouseRecorderWindow::buildControls() {
  // Laid out as designed: 4035 x 3315 twips; the file row lies below the
  // window's first size (from 3840 twips down).
  fileRowShade = new QFrame(this);
  // Created before the other controls of the file row: sibling widgets stack in creation order, so
  // the shade lies behind them.
  fileRowShade->setObjectName(QStringLiteral("Shape1"));
  fileRowShade->setStyleSheet(QStringLiteral("background-color: #c0c0c0"));
  fileRowShade->setGeometry(0, 252, 270, 64);

  pointerLabel = boxedLabel(QStringLiteral("Label2"), QStringLiteral("(X,Y)"), this);
  pointerLabel->setGeometry(8, 8, 120, 24);
  pointerLabel->setAccessibleName(QStringLiteral("Pointer position"));
  stepCounter = boxedLabel(QStringLiteral("Label3"), QStringLiteral("00:00:00"), this);
  stepCounter->setGeometry(8, 36, 120, 24);
  stepCounter->setAccessibleName(QStringLiteral("Step counter"));
  recordButton = button(QStringLiteral("strrec"), QStringLiteral("Start Rec"), this);
  recordButton->setGeometry(134, 8, 64, 24);
  stopButton = button(QStringLiteral("Command2"), QStringLiteral("Stop Rec"), this);
  stopButton->setGeometry(200, 8, 64, 24);
  replayButton = button(QStringLiteral("Command3"), QStringLiteral("Replay"), this);
  replayButton->setGeometry(134, 36, 64, 24);
  exitButton = button(QStringLiteral("Command4"), QStringLiteral("Exit"), this);
  exitButton->setGeometry(200, 36, 64, 24);
  lastClickLabel = new QLabel(QStringLiteral("Cursor click..."), this);
  lastClickLabel->setObjectName(QStringLiteral("Label5"));
  lastClickLabel->setAlignment(Qt::AlignCenter);
  lastClickLabel->setGeometry(8, 62, 256, 18);
  lastClickLabel->setAccessibleName(QStringLiteral("Last click"));

  attachFrame = new QGroupBox(QStringLiteral("Attach Voice Command to Recorded Script? "), this);
  attachFrame->setObjectName(QStringLiteral("Frame1"));
  attachFrame->setGeometry(8, 82, 256, 138);
  scriptNameLabel = new QLabel(QStringLiteral("Mouse Script Name"), attachFrame);
  scriptNameLabel->setObjectName(QStringLiteral("Label1"));
  scriptNameLabel->setGeometry(8, 18, 240, 14);
  scriptNameBox = new QLineEdit(attachFrame);
  scriptNameBox->setObjectName(QStringLiteral("Text1"));
  scriptNameBox->setGeometry(8, 33, 240, 22);
  scriptNameLabel->setBuddy(scriptNameBox);
  scriptNameBox->setAccessibleName(scriptNameLabel->text());
  voicePhraseLabel = new QLabel(QStringLiteral("Enter A Voice Command To  Launch This Script"), attachFrame);
  voicePhraseLabel->setObjectName(QStringLiteral("Label6"));
  voicePhraseLabel->setGeometry(8, 58, 240, 14);
  voicePhraseBox = new QLineEdit(attachFrame);
  voicePhraseBox->setObjectName(QStringLiteral("Text2"));
  voicePhraseBox->setGeometry(8, 73, 240, 22);
  voicePhraseLabel->setBuddy(voicePhraseBox);
  voicePhraseBox->setAccessibleName(voicePhraseLabel->text());
  saveButton = new controls::ChameleonButton(attachFrame, QStringLiteral("cmd1"));
  saveButton->setButtonType(3);
  saveButton->setCaption(QStringLiteral("&Save"));
  saveButton->setGeometry(8, 102, 116, 28);
  cancelButton = new controls::ChameleonButton(attachFrame, QStringLiteral("cmd2"));
  cancelButton->setButtonType(3);
  cancelButton->setCaption(QStringLiteral("&Cancel"));
  cancelButton->setGeometry(132, 102, 116, 28);

  fileNameLabel = new QLabel(QStringLiteral("Cursor file name:"), this);
  fileNameLabel->setObjectName(QStringLiteral("Label4"));
  fileNameLabel->setGeometry(8, 258, 100, 20);
  fileNameBox = new QLineEdit(this);
  fileNameBox->setObjectName(QStringLiteral("txtOpenFile"));
  fileNameBox->setGeometry(110, 258, 120, 22);
  // Hidden and disabled, yet it carries the current recording's path: stopAndSave and
  // browseClicked write it, playClicked and saveVoiceCommand read it. Text set from code still
  // emits textChanged, so the connection below works all the same.
  fileNameBox->setVisible(false);
  fileNameBox->setEnabled(false);
  fileNameBox->setAccessibleName(fileNameLabel->text());
  browseButton = button(QStringLiteral("cmdBrowse"), QStringLiteral("..."), this);
  browseButton->setGeometry(234, 258, 28, 22);
  browseButton->setAccessibleName(QStringLiteral("Browse"));
  playButton = button(QStringLiteral("cmdPlay"), QStringLiteral("Play >"), this);
  playButton->setGeometry(8, 284, 80, 24);

  // The file name box is left out of the chain, since a hidden, disabled field cannot take the
  // focus.
  setTabOrder(recordButton, stopButton);
  setTabOrder(stopButton, replayButton);
  setTabOrder(replayButton, exitButton);
  setTabOrder(exitButton, scriptNameBox);
  setTabOrder(scriptNameBox, voicePhraseBox);
  setTabOrder(voicePhraseBox, saveButton);
  setTabOrder(saveButton, cancelButton);
  setTabOrder(cancelButton, browseButton);
  setTabOrder(browseButton, playButton);
  // At 228 pixels the window ends just below the frame (82 + 138 = 220) and above the file row at
  // 252, so Browse and Play come into view only when the window is made taller.
  resize(272, 228);

  // The sampler and the player ask for a tick every 10 ms; a precise timer
  // keeps a replay as long as its recording.
  samplerTimer = new QTimer(this);
  samplerTimer->setObjectName(QStringLiteral("Timer1"));
  samplerTimer->setInterval(10);
  samplerTimer->setTimerType(Qt::PreciseTimer);
  playerTimer = new QTimer(this);
  playerTimer->setObjectName(QStringLiteral("Timer2"));
  playerTimer->setInterval(10);
  playerTimer->setTimerType(Qt::PreciseTimer);

  // Connects one signal to one parameterless handler through core::guardedSlot. The name given
  // here, with "Form15." in front, is the same one the handler passes to core::handled, so keep
  // the two alike.
  auto on = [this](auto* sender, auto signal, const char* name, void (MouseRecorderWindow::*handler)()) {
    connect(sender, signal, this, core::guardedSlot(QStringLiteral("Form15.") + QLatin1String(name), this, handler));
  };
  on(recordButton, &QPushButton::clicked, "strrec_Click", &MouseRecorderWindow::recordClicked);
  on(stopButton, &QPushButton::clicked, "Command2_Click", &MouseRecorderWindow::stopClicked);
  on(replayButton, &QPushButton::clicked, "Command3_Click", &MouseRecorderWindow::replayClicked);
  on(exitButton, &QPushButton::clicked, "Command4_Click", &MouseRecorderWindow::exitClicked);
  on(browseButton, &QPushButton::clicked, "cmdBrowse_Click", &MouseRecorderWindow::browseClicked);
  on(playButton, &QPushButton::clicked, "cmdPlay_Click", &MouseRecorderWindow::playClicked);
  on(fileNameBox, &QLineEdit::textChanged, "txtOpenFile_Change", &MouseRecorderWindow::fileNameChanged);
  on(saveButton, &controls::ChameleonButton::Click, "cmd1_Click", &MouseRecorderWindow::saveVoiceCommand);
  on(cancelButton, &controls::ChameleonButton::Click, "cmd2_Click", &MouseRecorderWindow::cancelClicked);
  on(samplerTimer, &QTimer::timeout, "Timer1_Timer", &MouseRecorderWindow::sampleMouse);
  on(playerTimer, &QTimer::timeout, "Timer2_Timer", &MouseRecorderWindow::replayNextStep);
}

// Switches the fields and buttons one by one and not the group box, so the title and the labels
// keep their normal look.
void MouseRecorderWindow::setFrameEnabled(bool on) {
  scriptNameBox->setEnabled(on);
  voicePhraseBox->setEnabled(on);
  saveButton->setEnabled(on);
  cancelButton->setEnabled(on);
}

void MouseRecorderWindow::load() {
  core::handled(QStringLiteral("Form15.Form_Load"), [&] {
    if (core::Language::Load_from_Lang_File(this)) return;
    replayButton->setEnabled(false);
    stopButton->setEnabled(false);
    setFrameEnabled(false);
    // Set directly from the box, because fileNameChanged runs only once the text changes.
    playButton->setEnabled(!fileNameBox->text().isEmpty());
  });
}

// ---- recording ----

void MouseRecorderWindow::startRecording() {
  // The session starts before the timer, so a failure here leaves the timer and the buttons as
  // they were. The voice command frame goes off below, as the new samples have no file yet to
  // attach a phrase to.
  mouseSession().startRecording(mouse());
  samplerTimer->start();
  stopButton->setEnabled(true);
  replayButton->setEnabled(false);
  setFrameEnabled(false);
}

void MouseRecorderWindow::recordClicked() {
  core::handled(QStringLiteral("Form15.strrec_Click"), [&] { startRecording(); });
}

// The engine's way into the same start as the Start Rec button; the difference is that an error
// goes on to the caller.
void MouseRecorderWindow::startrec() {
  try {
    startRecording();
  } catch (...) {
    core::passOn(QStringLiteral("Form15.startrec"));
  }
}

void MouseRecorderWindow::sampleMouse() {
  core::handled(QStringLiteral("Form15.Timer1_Timer"), [&] {
    MouseSession::Sampled s;
    try {
      s = mouseSession().sampleTick(mouse());
    } catch (...) {
      // A pointer that cannot be read stops the sampling: one report, not
      // one every 10 ms.
      samplerTimer->stop();
      mouseSession().stopRecording();
      throw;
    }
    // The buttons are left alone: Stop Rec, enabled by startRecording, is still the way to save
    // what was taken so far.
    if (s.full) {
      samplerTimer->stop();
      mouseSession().stopRecording();
      lastClickLabel->setText(QStringLiteral("The recording is full: stop it to save it"));
      return;
    }
    stepCounter->setText(stepCounterText(s.n));
    pointerLabel->setText(pointText({s.step.X, s.step.Y}));
    // A sample without a button leaves the label as it is, so it goes on showing the last press.
    if (s.step.Button == kButtonLeft) lastClickLabel->setText(QStringLiteral("Left mouse button down"));
    if (s.step.Button == kButtonRight) lastClickLabel->setText(QStringLiteral("Right mouse button down"));
  });
}

// Returns true only when the file has been written. Sampling ends before the dialog opens;
// otherwise ticks during the dialog could add the user's way to the file name and the Save button
// to the recording.
bool MouseRecorderWindow::stopAndSave() {
  samplerTimer->stop();
  mouseSession().stopRecording();
  QString file = platform::service<platform::Dialogs>().saveFile(
      QStringLiteral("Save Mouse Movents..."), platform::programFolder() + QStringLiteral("/scripts"),
      QStringLiteral("Mouse Recording Files (*.mrf)"));
  if (file.isEmpty()) {
    // Nothing saved: the samples stay, and Stop Rec offers them again.
    replayButton->setEnabled(false);
    return false;
  }
  // The default extension. The save dialog asked about the name as typed;
  // a file that the extension makes another name is asked about here.
  if (QFileInfo(file).suffix().isEmpty()) {
    // "tour" becomes "tour.mrf", a name the dialog has not asked about. "tour.v2" already has a
    // suffix and is kept as typed.
    file += QStringLiteral(".mrf");
    if (QFileInfo::exists(file) &&
        platform::service<platform::Dialogs>().message(replaceRecordingQuestion(file), platform::kAppTitle,
                                                       platform::Buttons::YesNo,
                                                       platform::Icon::Question) != platform::AnswerYes) {
      // Replay plays lastSavedRecording, which at this point is an earlier file or none, not the
      // samples still waiting to be saved.
      replayButton->setEnabled(false);
      return false;
    }
  }
  try {
    // Only a MouseRecordingError is turned into a message here; other exceptions go up to
    // stopClicked or stoprec.
    writeMouseRecording(file, mouseSession().samples());
  } catch (const MouseRecordingError& e) {
    // The samples stay: Stop Rec saves them again.
    warn(QString::fromUtf8(e.what()));
    return false;
  }
  // Set only after the write has succeeded, so a failed save keeps the previous recording as the
  // one Replay uses.
  lastSavedRecording = file;
  replayButton->setEnabled(true);
  setFrameEnabled(true);
  // Does two jobs: it hands the path to saveVoiceCommand and, when the text differs from before,
  // enables Play through fileNameChanged.
  fileNameBox->setText(lastSavedRecording);
  stopButton->setEnabled(false);
  return true;
}

void MouseRecorderWindow::stopClicked() {
  core::handled(QStringLiteral("Form15.Command2_Click"), [&] { stopAndSave(); });
}

void MouseRecorderWindow::stoprec() {
  try {
    // The dialogs, and later the character calls, may let other events run in which this window is
    // deleted. The pointer turns null then, and is checked before members are used again.
    QPointer<MouseRecorderWindow> self(this);
    if (!stopAndSave() || !self) return;
    // A voice command can reach the recorder while it is loaded hidden, and the user now needs its
    // name and phrase fields.
    show();
    raise();
    listenReset();
    if (!self) return;
    say(QStringLiteral(" Please enter a mouse script name and voice command to launch this script. Then click save "
                       "to add it to my command inter face."),
        true);
  } catch (...) {
    core::passOn(QStringLiteral("Form15.stoprec"));
  }
}

// ---- replay ----

bool MouseRecorderWindow::startReplay(const QString& path) {
  // The file is read completely before the session is touched, so one that cannot be read brings a
  // warning and leaves a replay already running undisturbed.
  MouseSamples steps;
  try {
    steps = readMouseRecording(path);
  } catch (const MouseRecordingError& e) {
    warn(QString::fromUtf8(e.what()));
    return false;
  }
  mouseSession().startReplay(std::move(steps));
  playerTimer->start();
  return true;
}

void MouseRecorderWindow::playClicked() {
  core::handled(QStringLiteral("Form15.cmdPlay_Click"), [&] {
    // Play stays off until fileNameChanged enables it again; the end of a replay enables Replay,
    // not this button.
    playButton->setEnabled(false);
    startReplay(fileNameBox->text());
  });
}

void MouseRecorderWindow::replayClicked() {
  // Takes the last saved file and not the file name box, so browsing to another recording does not
  // change what Replay plays.
  core::handled(QStringLiteral("Form15.Command3_Click"), [&] { startReplay(lastSavedRecording); });
}

// The false that startReplay returns for an unreadable file is dropped, as the user has already
// seen the warning. What reaches the caller is any other error.
void MouseRecorderWindow::playmouse(const QString& themfile) {
  try {
    startReplay(themfile);
  } catch (...) {
    core::passOn(QStringLiteral("Form15.playmouse(themfile)"), {themfile});
  }
}

void MouseRecorderWindow::replayNextStep() {
  core::handled(QStringLiteral("Form15.Timer2_Timer"), [&] {
    MouseSession::Replayed r;
    try {
      r = mouseSession().replayTick(mouse());
    } catch (...) {
      // A device that fails ends the replay: one report, not one a tick.
      playerTimer->stop();
      mouseSession().stopReplay();
      throw;
    }
    if (r.ended) {
      playerTimer->stop();
      replayButton->setEnabled(true);
      // A recording may still be running when the replay ends, so Stop Rec follows the session's
      // state instead of being switched off.
      stopButton->setEnabled(mouseSession().recording());
      setFrameEnabled(true);
      return;
    }
    stepCounter->setText(stepCounterText(r.n));
    pointerLabel->setText(pointText(r.moved));
    // The text is empty for a step without a click, and the label then keeps the previous one.
    if (!r.clicked.isEmpty())
      lastClickLabel->setText(r.clicked + QStringLiteral(" button clicked ( %1 , %2)").arg(r.clickAt.x()).arg(r.clickAt.y()));
  });
}

// ---- the file row ----

void MouseRecorderWindow::browseClicked() {
  core::handled(QStringLiteral("Form15.cmdBrowse_Click"), [&] {
    const QString chosen = platform::service<platform::Dialogs>().openFile(
        QStringLiteral("Open"), platform::programFolder() + QStringLiteral("/scripts"),
        QStringLiteral("Mouse Record Files (*.mrf)"));
    fileNameBox->setText(chosen);
  });
}

void MouseRecorderWindow::fileNameChanged() {
  core::handled(QStringLiteral("Form15.txtOpenFile_Change"), [&] { playButton->setEnabled(true); });
}

// ---- saving the voice command ----

void MouseRecorderWindow::saveVoiceCommand() {
  core::handled(QStringLiteral("Form15.cmd1_Click"), [&] {
    listenReset();
    // Both fields are required. The refusal returns before anything is cleared, so what was typed
    // stays for the next try.
    if (scriptNameBox->text().isEmpty() || voicePhraseBox->text().isEmpty()) {
      say(QStringLiteral(" I am unable to save this command you must provide a name and voice command in order for "
                         "me to save it."),
          false);
      return;
    }
    // The command names an existing recording, never an empty path.
    const QString file = fileNameBox->text();
    // The file may have been removed or renamed since it was saved or chosen. isFile also turns
    // away a folder, which a plain test for existence would let through.
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
      warn(noRecordingFileMessage(file));
      return;
    }
    // Showing the wait window and rebuilding the commands may let this window be deleted; the
    // check after the block keeps the last two calls off a dead object.
    QPointer<MouseRecorderWindow> self(this);
    {
      // Lives just as long as this inner block, so the wait window is gone before the recorder
      // closes.
      core::PleaseWait wait;
      // The phrase is stored in normalised form, while the script name is stored as typed.
      const QString voice = commands::normaliseVoicePhrase(voicePhraseBox->text());
      try {
        // The path is made absolute, so the stored command does not depend on the working folder
        // at the time it is played.
        commands::CommandStore(panel::settingsPath())
            .append(commands::Section::MouseScripts,
                    {scriptNameBox->text(), voice, QFileInfo(file).absoluteFilePath()});
      } catch (const commands::StoreError& e) {
        // Both kinds of store failure become a core error that the surrounding core::handled deals
        // with. The raise leaves before the fields are cleared, so name, phrase and path are still
        // there to save again.
        core::raise(e.errorNumber(), QString::fromUtf8(e.what()));
      } catch (const platform::IniError& e) {
        core::raise(75, QStringLiteral("Path/File access error: %1").arg(QString::fromUtf8(e.what())));
      }
      voicePhraseBox->clear();
      fileNameBox->clear();
      replayButton->setEnabled(false);
      stopButton->setEnabled(false);
      setFrameEnabled(false);
      // The character's old commands go first and AddCommands then puts the set back; this has to
      // follow the append, or the new phrase would not be in the store yet. The panel's list is
      // refreshed after that.
      if (auto c = panel::mainLink().character()) c->commands().removeAll();
      panel::mainLink().AddCommands();
      panel::panelForm().addthelist();
      say(QStringLiteral(" I have saved a new mouse script command! thanks!"), false);
    }
    if (!self) return;
    scriptNameBox->clear();
    close();
  });
}

void MouseRecorderWindow::cancelClicked() {
  // Closes the whole window, not just the frame. Stopping the timers is left to closeEvent, as it
  // is for Exit.
  core::handled(QStringLiteral("Form15.cmd2_Click"), [&] { close(); });
}

void MouseRecorderWindow::exitClicked() {
  core::handled(QStringLiteral("Form15.Command4_Click"), [&] { close(); });
}

void MouseRecorderWindow::closeEvent(QCloseEvent* event) {
  // The timers stop with the window; what was recorded stays.
  core::guardEvent(QStringLiteral("Form15.Form_Unload(Cancel)"), [&] {
    // The session is told to stop only when its timer was running, so closing an idle recorder
    // does not touch it.
    if (samplerTimer->isActive()) {
      samplerTimer->stop();
      mouseSession().stopRecording();
    }
    if (playerTimer->isActive()) {
      playerTimer->stop();
      mouseSession().stopReplay();
    }
  });
  // Outside the guarded part, so an error while stopping cannot keep the window open.
  event->accept();
}

}  // namespace automation
