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

QString noRecordingFileMessage(const QString& path) {
  if (path.isEmpty())
    return QStringLiteral("There is no mouse recording to attach this command to. Record one and save it first.");
  return QStringLiteral("The mouse recording \"%1\" no longer exists. Record one and save it first.").arg(path);
}

QString replaceRecordingQuestion(const QString& path) {
  return QStringLiteral("\"%1\" already exists. Do you want to replace it?").arg(path);
}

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
  Shape1 = new QFrame(this);
  Shape1->setObjectName(QStringLiteral("Shape1"));
  Shape1->setStyleSheet(QStringLiteral("background-color: #c0c0c0"));
  Shape1->setGeometry(0, 252, 270, 64);

  Label2 = boxedLabel(QStringLiteral("Label2"), QStringLiteral("(X,Y)"), this);
  Label2->setGeometry(8, 8, 120, 24);
  Label2->setAccessibleName(QStringLiteral("Pointer position"));
  Label3 = boxedLabel(QStringLiteral("Label3"), QStringLiteral("00:00:00"), this);
  Label3->setGeometry(8, 36, 120, 24);
  Label3->setAccessibleName(QStringLiteral("Step counter"));
  strrec = button(QStringLiteral("strrec"), QStringLiteral("Start Rec"), this);
  strrec->setGeometry(134, 8, 64, 24);
  Command2 = button(QStringLiteral("Command2"), QStringLiteral("Stop Rec"), this);
  Command2->setGeometry(200, 8, 64, 24);
  Command3 = button(QStringLiteral("Command3"), QStringLiteral("Replay"), this);
  Command3->setGeometry(134, 36, 64, 24);
  Command4 = button(QStringLiteral("Command4"), QStringLiteral("Exit"), this);
  Command4->setGeometry(200, 36, 64, 24);
  Label5 = new QLabel(QStringLiteral("Cursor click..."), this);
  Label5->setObjectName(QStringLiteral("Label5"));
  Label5->setAlignment(Qt::AlignCenter);
  Label5->setGeometry(8, 62, 256, 18);
  Label5->setAccessibleName(QStringLiteral("Last click"));

  Frame1 = new QGroupBox(QStringLiteral("Attach Voice Command to Recorded Script? "), this);
  Frame1->setObjectName(QStringLiteral("Frame1"));
  Frame1->setGeometry(8, 82, 256, 138);
  Label1 = new QLabel(QStringLiteral("Mouse Script Name"), Frame1);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(8, 18, 240, 14);
  Text1 = new QLineEdit(Frame1);
  Text1->setObjectName(QStringLiteral("Text1"));
  Text1->setGeometry(8, 33, 240, 22);
  Label1->setBuddy(Text1);
  Text1->setAccessibleName(Label1->text());
  Label6 = new QLabel(QStringLiteral("Enter A Voice Command To  Launch This Script"), Frame1);
  Label6->setObjectName(QStringLiteral("Label6"));
  Label6->setGeometry(8, 58, 240, 14);
  Text2 = new QLineEdit(Frame1);
  Text2->setObjectName(QStringLiteral("Text2"));
  Text2->setGeometry(8, 73, 240, 22);
  Label6->setBuddy(Text2);
  Text2->setAccessibleName(Label6->text());
  cmd1 = new controls::ChameleonButton(Frame1, QStringLiteral("cmd1"));
  cmd1->setButtonType(3);
  cmd1->setCaption(QStringLiteral("&Save"));
  cmd1->setGeometry(8, 102, 116, 28);
  cmd2 = new controls::ChameleonButton(Frame1, QStringLiteral("cmd2"));
  cmd2->setButtonType(3);
  cmd2->setCaption(QStringLiteral("&Cancel"));
  cmd2->setGeometry(132, 102, 116, 28);

  Label4 = new QLabel(QStringLiteral("Cursor file name:"), this);
  Label4->setObjectName(QStringLiteral("Label4"));
  Label4->setGeometry(8, 258, 100, 20);
  txtOpenFile = new QLineEdit(this);
  txtOpenFile->setObjectName(QStringLiteral("txtOpenFile"));
  txtOpenFile->setGeometry(110, 258, 120, 22);
  txtOpenFile->setVisible(false);
  txtOpenFile->setEnabled(false);
  txtOpenFile->setAccessibleName(Label4->text());
  cmdBrowse = button(QStringLiteral("cmdBrowse"), QStringLiteral("..."), this);
  cmdBrowse->setGeometry(234, 258, 28, 22);
  cmdBrowse->setAccessibleName(QStringLiteral("Browse"));
  cmdPlay = button(QStringLiteral("cmdPlay"), QStringLiteral("Play >"), this);
  cmdPlay->setGeometry(8, 284, 80, 24);

  setTabOrder(strrec, Command2);
  setTabOrder(Command2, Command3);
  setTabOrder(Command3, Command4);
  setTabOrder(Command4, Text1);
  setTabOrder(Text1, Text2);
  setTabOrder(Text2, cmd1);
  setTabOrder(cmd1, cmd2);
  setTabOrder(cmd2, cmdBrowse);
  setTabOrder(cmdBrowse, cmdPlay);
  resize(272, 228);

  // The sampler and the player ask for a tick every 10 ms; a precise timer
  // keeps a replay as long as its recording.
  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(10);
  Timer1->setTimerType(Qt::PreciseTimer);
  Timer2 = new QTimer(this);
  Timer2->setObjectName(QStringLiteral("Timer2"));
  Timer2->setInterval(10);
  Timer2->setTimerType(Qt::PreciseTimer);

  auto on = [this](auto* sender, auto signal, const char* name, void (MouseRecorderWindow::*handler)()) {
    connect(sender, signal, this, core::guardedSlot(QStringLiteral("Form15.") + QLatin1String(name), this, handler));
  };
  on(strrec, &QPushButton::clicked, "strrec_Click", &MouseRecorderWindow::strrec_Click);
  on(Command2, &QPushButton::clicked, "Command2_Click", &MouseRecorderWindow::Command2_Click);
  on(Command3, &QPushButton::clicked, "Command3_Click", &MouseRecorderWindow::Command3_Click);
  on(Command4, &QPushButton::clicked, "Command4_Click", &MouseRecorderWindow::Command4_Click);
  on(cmdBrowse, &QPushButton::clicked, "cmdBrowse_Click", &MouseRecorderWindow::cmdBrowse_Click);
  on(cmdPlay, &QPushButton::clicked, "cmdPlay_Click", &MouseRecorderWindow::cmdPlay_Click);
  on(txtOpenFile, &QLineEdit::textChanged, "txtOpenFile_Change", &MouseRecorderWindow::txtOpenFile_Change);
  on(cmd1, &controls::ChameleonButton::Click, "cmd1_Click", &MouseRecorderWindow::cmd1_Click);
  on(cmd2, &controls::ChameleonButton::Click, "cmd2_Click", &MouseRecorderWindow::cmd2_Click);
  on(Timer1, &QTimer::timeout, "Timer1_Timer", &MouseRecorderWindow::Timer1_Timer);
  on(Timer2, &QTimer::timeout, "Timer2_Timer", &MouseRecorderWindow::Timer2_Timer);
}

void MouseRecorderWindow::setFrameEnabled(bool on) {
  Text1->setEnabled(on);
  Text2->setEnabled(on);
  cmd1->setEnabled(on);
  cmd2->setEnabled(on);
}

void MouseRecorderWindow::Form_Load() {
  core::handled(QStringLiteral("Form15.Form_Load"), [&] {
    if (core::Language::Load_from_Lang_File(this)) return;
    Command3->setEnabled(false);
    Command2->setEnabled(false);
    setFrameEnabled(false);
    cmdPlay->setEnabled(!txtOpenFile->text().isEmpty());
  });
}

// ---- recording ----

void MouseRecorderWindow::startRecording() {
  mouseSession().startRecording(mouse());
  Timer1->start();
  Command2->setEnabled(true);
  Command3->setEnabled(false);
  setFrameEnabled(false);
}

void MouseRecorderWindow::strrec_Click() {
  core::handled(QStringLiteral("Form15.strrec_Click"), [&] { startRecording(); });
}

void MouseRecorderWindow::startrec() {
  try {
    startRecording();
  } catch (...) {
    core::passOn(QStringLiteral("Form15.startrec"));
  }
}

void MouseRecorderWindow::Timer1_Timer() {
  core::handled(QStringLiteral("Form15.Timer1_Timer"), [&] {
    MouseSession::Sampled s;
    try {
      s = mouseSession().sampleTick(mouse());
    } catch (...) {
      // A pointer that cannot be read stops the sampling: one report, not
      // one every 10 ms.
      Timer1->stop();
      mouseSession().stopRecording();
      throw;
    }
    if (s.full) {
      Timer1->stop();
      mouseSession().stopRecording();
      Label5->setText(QStringLiteral("The recording is full: stop it to save it"));
      return;
    }
    Label3->setText(stepCounterText(s.n));
    Label2->setText(pointText({s.step.X, s.step.Y}));
    if (s.step.Button == kButtonLeft) Label5->setText(QStringLiteral("Left mouse button down"));
    if (s.step.Button == kButtonRight) Label5->setText(QStringLiteral("Right mouse button down"));
  });
}

bool MouseRecorderWindow::stopAndSave() {
  Timer1->stop();
  mouseSession().stopRecording();
  QString file = platform::service<platform::Dialogs>().saveFile(
      QStringLiteral("Save Mouse Movents..."), platform::programFolder() + QStringLiteral("/scripts"),
      QStringLiteral("Mouse Recording Files (*.mrf)"));
  if (file.isEmpty()) {
    // Nothing saved: the samples stay, and Stop Rec offers them again.
    Command3->setEnabled(false);
    return false;
  }
  // The default extension. The save dialog asked about the name as typed;
  // a file that the extension makes another name is asked about here.
  if (QFileInfo(file).suffix().isEmpty()) {
    file += QStringLiteral(".mrf");
    if (QFileInfo::exists(file) &&
        platform::service<platform::Dialogs>().message(replaceRecordingQuestion(file), platform::kAppTitle,
                                                       platform::Buttons::YesNo,
                                                       platform::Icon::Question) != platform::AnswerYes) {
      Command3->setEnabled(false);
      return false;
    }
  }
  try {
    writeMouseRecording(file, mouseSession().samples());
  } catch (const MouseRecordingError& e) {
    // The samples stay: Stop Rec saves them again.
    warn(QString::fromUtf8(e.what()));
    return false;
  }
  recfile = file;
  Command3->setEnabled(true);
  setFrameEnabled(true);
  txtOpenFile->setText(recfile);
  Command2->setEnabled(false);
  return true;
}

void MouseRecorderWindow::Command2_Click() {
  core::handled(QStringLiteral("Form15.Command2_Click"), [&] { stopAndSave(); });
}

void MouseRecorderWindow::stoprec() {
  try {
    QPointer<MouseRecorderWindow> self(this);
    if (!stopAndSave() || !self) return;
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
  MouseSamples steps;
  try {
    steps = readMouseRecording(path);
  } catch (const MouseRecordingError& e) {
    warn(QString::fromUtf8(e.what()));
    return false;
  }
  mouseSession().startReplay(std::move(steps));
  Timer2->start();
  return true;
}

void MouseRecorderWindow::cmdPlay_Click() {
  core::handled(QStringLiteral("Form15.cmdPlay_Click"), [&] {
    cmdPlay->setEnabled(false);
    startReplay(txtOpenFile->text());
  });
}

void MouseRecorderWindow::Command3_Click() {
  core::handled(QStringLiteral("Form15.Command3_Click"), [&] { startReplay(recfile); });
}

void MouseRecorderWindow::playmouse(const QString& themfile) {
  try {
    startReplay(themfile);
  } catch (...) {
    core::passOn(QStringLiteral("Form15.playmouse(themfile)"), {themfile});
  }
}

void MouseRecorderWindow::Timer2_Timer() {
  core::handled(QStringLiteral("Form15.Timer2_Timer"), [&] {
    MouseSession::Replayed r;
    try {
      r = mouseSession().replayTick(mouse());
    } catch (...) {
      // A device that fails ends the replay: one report, not one a tick.
      Timer2->stop();
      mouseSession().stopReplay();
      throw;
    }
    if (r.ended) {
      Timer2->stop();
      Command3->setEnabled(true);
      Command2->setEnabled(mouseSession().recording());
      setFrameEnabled(true);
      return;
    }
    Label3->setText(stepCounterText(r.n));
    Label2->setText(pointText(r.moved));
    if (!r.clicked.isEmpty())
      Label5->setText(r.clicked + QStringLiteral(" button clicked ( %1 , %2)").arg(r.clickAt.x()).arg(r.clickAt.y()));
  });
}

// ---- the file row ----

void MouseRecorderWindow::cmdBrowse_Click() {
  core::handled(QStringLiteral("Form15.cmdBrowse_Click"), [&] {
    const QString chosen = platform::service<platform::Dialogs>().openFile(
        QStringLiteral("Open"), platform::programFolder() + QStringLiteral("/scripts"),
        QStringLiteral("Mouse Record Files (*.mrf)"));
    txtOpenFile->setText(chosen);
  });
}

void MouseRecorderWindow::txtOpenFile_Change() {
  core::handled(QStringLiteral("Form15.txtOpenFile_Change"), [&] { cmdPlay->setEnabled(true); });
}

// ---- saving the voice command ----

void MouseRecorderWindow::cmd1_Click() {
  core::handled(QStringLiteral("Form15.cmd1_Click"), [&] {
    listenReset();
    if (Text1->text().isEmpty() || Text2->text().isEmpty()) {
      say(QStringLiteral(" I am unable to save this command you must provide a name and voice command in order for "
                         "me to save it."),
          false);
      return;
    }
    // The command names an existing recording, never an empty path.
    const QString file = txtOpenFile->text();
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
      warn(noRecordingFileMessage(file));
      return;
    }
    QPointer<MouseRecorderWindow> self(this);
    {
      core::PleaseWait wait;
      const QString voice = commands::normaliseVoicePhrase(Text2->text());
      try {
        commands::CommandStore(panel::settingsPath())
            .append(commands::Section::MouseScripts,
                    {Text1->text(), voice, QFileInfo(file).absoluteFilePath()});
      } catch (const commands::StoreError& e) {
        core::raise(e.errorNumber(), QString::fromUtf8(e.what()));
      } catch (const platform::IniError& e) {
        core::raise(75, QStringLiteral("Path/File access error: %1").arg(QString::fromUtf8(e.what())));
      }
      Text2->clear();
      txtOpenFile->clear();
      Command3->setEnabled(false);
      Command2->setEnabled(false);
      setFrameEnabled(false);
      if (auto c = panel::mainLink().character()) c->commands().removeAll();
      panel::mainLink().AddCommands();
      panel::panelForm().addthelist();
      say(QStringLiteral(" I have saved a new mouse script command! thanks!"), false);
    }
    if (!self) return;
    Text1->clear();
    close();
  });
}

void MouseRecorderWindow::cmd2_Click() {
  core::handled(QStringLiteral("Form15.cmd2_Click"), [&] { close(); });
}

void MouseRecorderWindow::Command4_Click() {
  core::handled(QStringLiteral("Form15.Command4_Click"), [&] { close(); });
}

void MouseRecorderWindow::closeEvent(QCloseEvent* event) {
  // The timers stop with the window; what was recorded stays.
  core::guardEvent(QStringLiteral("Form15.Form_Unload(Cancel)"), [&] {
    if (Timer1->isActive()) {
      Timer1->stop();
      mouseSession().stopRecording();
    }
    if (Timer2->isActive()) {
      Timer2->stop();
      mouseSession().stopReplay();
    }
  });
  event->accept();
}

}  // namespace automation
