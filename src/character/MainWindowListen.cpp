// The main window's character events: listening off while the character
// speaks or acts, the re-arm decision, the keep-alive, Show ending dictation
// mode, double click and drag; the idle chatter and mail timers;
// StartDirectSR.
#include <QCoreApplication>
#include <QLineEdit>
#include <QTimer>

#include "character/AgentErrors.h"
#include "character/RecognizerControl.h"
#include "character/MainWindow.h"
#include "character/TrainingWizard.h"
#include "character/DictationWindow.h"
#include "character/IdleChatter.h"
#include "core/AppState.h"
#include "core/ErrorReport.h"
#include "core/FormRegistry.h"
#include "core/ErrorTrail.h"
#include "core/Utilities.h"
#include "panel/ControlPanel.h"

namespace character {

namespace {

void yieldOnce() { QCoreApplication::processEvents(); }

bool isMain(const QString& characterId) { return characterId == u"character"; }

// In continuous listening the next session opens as soon as the last one
// was decided or the character stopped speaking, not at the keep-alive's
// next tick: a command said right after another is heard as fast as a lone
// one. The keep-alive stays as the safety net.
void listenAgainNow(MainWindow& w) {
  const core::AppState& s = core::appState();
  if (s.Quitting || s.DictationActive || !s.ContinuousListening || s.VoiceLockActive) return;
  // A training wizard records the user's voice: nothing said is a command.
  if (TrainingWizard::anyOpen()) return;
  if (!w.AgentCharacter || w.characterSpeaking()) return;
  w.AgentCharacter->listen(true);
}

// The re-arm decision after a balloon or request ends.
void rearm(MainWindow& w) {
  core::AppState& s = core::appState();
  if (s.DictationActive) return;
  if (panel::panelForm().continuousListeningBox->Value() == 0) {
    s.ContinuousListening = false;
    w.keepAliveTimer->stop();
  } else {
    s.ContinuousListening = true;
    w.keepAliveTimer->start();
    listenAgainNow(w);
  }
}

}  // namespace

void MainWindow::onCommand(const agent::UserInput& UserInput) {
  core::handled(
      QStringLiteral("Form1.Agent1_Command(UserInput)"), [&] { return core::Args{UserInput.name}; },
      [&] {
        // Other characters of the host (the lock's own) answer for
        // themselves; behind the lock no command of the main character runs.
        if (!isMain(UserInput.characterId) || core::appState().VoiceLockActive) return;
        if (services().dispatch) services().dispatch(*this, UserInput);
      });
}

void MainWindow::onListenDecided(const QString& CharacterID) {
  core::handled(
      QStringLiteral("Form1.Agent1_ListenDecided(CharacterID)"), [&] { return core::Args{CharacterID}; },
      [&] {
        if (isMain(CharacterID)) listenAgainNow(*this);
      });
}

void MainWindow::onBalloonShown(const QString& CharacterID) {
  core::handled(
      QStringLiteral("Form1.Agent1_BalloonShow(CharacterID)"), [&] { return core::Args{CharacterID}; },
      [&] {
        if (!isMain(CharacterID)) return;
        core::appState().ContinuousListening = false;
        if (AgentCharacter) AgentCharacter->listen(false);
      });
}

void MainWindow::onRequestStarted(const agent::RequestPtr& Request) {
  core::handled(
      QStringLiteral("Form1.Agent1_RequestStart(Request)"), [&] { return core::Args{Request ? Request->id : 0}; },
      [&] {
        if (!Request || !isMain(Request->characterId)) return;
        if (Request->kind == agent::RequestKind::Speak) ++speaking_;
        core::appState().ContinuousListening = false;
        if (AgentCharacter) AgentCharacter->listen(false);
        yieldOnce();
      });
}

void MainWindow::onBalloonHidden(const QString& CharacterID) {
  core::handled(
      QStringLiteral("Form1.Agent1_BalloonHide(CharacterID)"), [&] { return core::Args{CharacterID}; },
      [&] {
        if (!isMain(CharacterID)) return;
        rearm(*this);
      });
}

void MainWindow::onRequestCompleted(const agent::RequestPtr& Request) {
  core::handled(
      QStringLiteral("Form1.Agent1_RequestComplete(Request)"), [&] { return core::Args{Request ? Request->id : 0}; },
      [&] {
        if (!Request || !isMain(Request->characterId)) return;
        if (Request->kind == agent::RequestKind::Speak && speaking_ > 0) --speaking_;
        if (core::appState().DictationActive) return;
        rearm(*this);
        yieldOnce();
      });
}

void MainWindow::onCharacterShown(const QString& CharacterID, agent::VisibilityCause Cause) {
  core::handled(
      QStringLiteral("Form1.Agent1_Show(CharacterID,Cause)"),
      [&] { return core::Args{CharacterID, static_cast<int>(Cause)}; },
      [&] {
        if (!isMain(CharacterID)) return;
        QPointer<MainWindow> self(this);
        core::AppState& s = core::appState();
        // The dictation window's own load shows and hides the character
        // while it announces dictation mode: that show ends nothing.
        if (s.DictationActive && !DictationWindow::loading()) {
          showCommandMode();
          if (QWidget* dictation = core::loadedForm(QStringLiteral("frmMain"))) dictation->close();
          // The dictation window's unload clears the flag; without one
          // loaded, nothing else would.
          if (!core::loadedForm(QStringLiteral("frmMain"))) s.DictationActive = false;
        }
        if (!self) return;
        applyContinuousListening();
      });
}

void MainWindow::applyContinuousListening() {
  QPointer<MainWindow> self(this);
  core::AppState& s = core::appState();
  if (panel::panelForm().continuousListeningBox->Value() == 0) {
    s.ContinuousListening = false;
    keepAliveTimer->stop();
  } else {
    core::Utilities::Wait(1);
    if (!self) return;
    s.ContinuousListening = true;
    keepAliveTimer->start();
  }
}

void MainWindow::onCharacterDoubleClicked(const QString& CharacterID, int Button, int Shift, int x, int y) {
  core::handled(
      QStringLiteral("Form1.Agent1_DblClick(CharacterID,Button,Shift,x,y)"),
      [&] { return core::Args{CharacterID, Button, Shift, x, y}; },
      [&] {
        if (!isMain(CharacterID)) return;
        if (windowState() & Qt::WindowMinimized) {
          setWindowState(windowState() & ~Qt::WindowMinimized);
          return;
        }
        core::loadForm(QStringLiteral("Form1"));
      });
}

void MainWindow::onCharacterDragged(const QString& CharacterID, int Button, int Shift, int x, int y) {
  core::handled(
      QStringLiteral("Form1.Agent1_DragComplete(CharacterID,Button,Shift,x,y)"),
      [&] { return core::Args{CharacterID, Button, Shift, x, y}; },
      [&] {
        if (!isMain(CharacterID) || !AgentCharacter) return;
        const auto left = static_cast<std::int16_t>(AgentCharacter->left());
        const auto top = static_cast<std::int16_t>(AgentCharacter->top());
        panel::panelForm().characterPositionBoxes[0]->setText(QString::number(left));
        panel::panelForm().characterPositionBoxes[1]->setText(QString::number(top));
      });
}

void MainWindow::onIdleStarted(const QString& CharacterID) {
  core::handled(QStringLiteral("Form1.Agent1_IdleStart(CharacterID)"), [&] { return core::Args{CharacterID}; },
                [] {});
}

void MainWindow::keepListeningAlive() {
  core::handled(QStringLiteral("Form1.Timer2_Timer"), [&] {
    const core::AppState& s = core::appState();
    if (s.Quitting || s.DictationActive || !s.ContinuousListening || s.VoiceLockActive) return;
    // A training wizard records the user's voice: nothing said is a command.
    if (TrainingWizard::anyOpen()) return;
    if (!AgentCharacter) return;
    if (AgentCharacter->listen(false)) AgentCharacter->listen(true);
    yieldOnce();
  });
}

void MainWindow::chatWhenIdle() {
  core::handled(QStringLiteral("Form1.Timer3_Timer"), [&] {
    const core::AppState& s = core::appState();
    if (s.DictationActive) return;
    // Never cut into speech that runs (a reply, reading aloud, a mail
    // announcement), and stay quiet while the lock window holds the screen.
    if (characterSpeaking() || s.HoldAlert || s.VoiceLockActive) return;
    if (QWidget* lock = core::loadedForm(QStringLiteral("Form6")); lock && lock->isVisible()) return;
    if (!AgentCharacter) return;
    short index = static_cast<short>(Rnd() * 27);
    RandomAction(*AgentCharacter, index);
  });
}

void MainWindow::checkMail() {
  core::handled(QStringLiteral("Form1.Timer1_Timer"), [&] {
    // Mail is announced once the voice security lock is off again.
    if (core::appState().VoiceLockActive) return;
    if (services().mailCheck) services().mailCheck(*this);
  });
}

bool MainWindow::StartDirectSR() {
  try {
    if (recognizerControl->ready() != 0) return true;
    recognizerControl->setInitialized(0);
    QString speaker = core::Utilities::UserName();
    if (speaker.isEmpty()) speaker = QStringLiteral("DEFAULT");
    if (!AgentCharacter) core::raise(91, QStringLiteral("Object variable or With block variable not set"));
    const QString mode = AgentCharacter->srModeId().mid(1, AgentCharacter->srModeId().size() - 2).toUpper();
    const int count = recognizerControl->engineCount();
    int i = 1;
    for (; i <= count; ++i)
      if (recognizerControl->engineModeId(i).toUpper() == mode) break;
    recognizerControl->selectEngine(i);
    recognizerControl->setSpeaker(speaker);
    return true;
  } catch (...) {
    passOnKeepingAgentErrors(QStringLiteral("Form1.StartDirectSR"));
  }
}

}  // namespace character
