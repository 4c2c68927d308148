// The main window's task pane actions.
#include <QTimer>

#include "character/MainWindow.h"
#include "character/HidingAction.h"
#include "core/AppState.h"
#include "core/ErrorReport.h"
#include "core/FormRegistry.h"
#include "core/ErrorTrail.h"
#include "core/Main.h"
#include "core/Utilities.h"
#include "panel/ControlPanel.h"
#include "platform/IniFile.h"
#include "platform/Launcher.h"
#include "platform/Service.h"
#include "platform/SystemInfo.h"

namespace character {

// The clicked item's key picks the action, and a key that matches no branch does nothing. Both
// optional services here are tested before the call, so an item whose service is not set is
// silently ignored.
void MainWindow::taskItemClicked(const QString& key) {
  core::handled(
      QStringLiteral("Form1.vbalExplorerBarCtl1_ItemClick(itm)"), [&] { return core::Args{key}; },
      [&] {
        if (key == u"TUTOR") {
          if (services().tutorshow) services().tutorshow();
        } else if (key == u"HELP") {
          helpme();
        } else if (key == u"VIEW") {
          core::loadForm(QStringLiteral("Form3"));
        } else if (key == u"CONTROL") {
          taskControl();
        } else if (key == u"EXIT") {
          taskExit();
        } else if (key == u"MERGE") {
          core::loadForm(QStringLiteral("Form19"));
        } else if (key == u"VOICESEC") {
          // This return leaves the lambda, so the item does nothing while the panel's voice lock
          // box is at 0.
          if (panel::panelForm().voiceLockBox->Value() == 0) return;
          voiceSecurity();
        } else if (key == u"IMPORTDIC") {
          core::loadForm(QStringLiteral("Form17"));
        } else if (key == u"LISTEN") {
          taskListen();
        } else if (key == u"DICTATE") {
          dictate();
        } else if (key == u"UPDATE") {
          checkForUpdates();
        } else if (key == u"HOMEPAGE") {
          openWebPage(QStringLiteral("/"));
        } else if (key == u"STOPACT") {
          // Raised before the first use of the pointer, so a missing character becomes a run-time
          // error 91 and not a null dereference.
          if (!AgentCharacter) core::raise(91, QStringLiteral("Object variable or With block variable not set"));
          AgentCharacter->stopAll(QStringLiteral("Speak"));
          AgentCharacter->stopAll(QStringLiteral("Play"));
        } else if (key == u"READOUT") {
          if (services().readfileoutloud) services().readfileoutloud();
        } else if (key == u"SENDTO") {
          openWebPage(QStringLiteral("/modules.php?name=Recommend_Us"));
        } else if (key == u"CHAR") {
          openWebPage(QStringLiteral("/modules.php?name=Downloads&cid=2"));
        } else if (key == u"CARTOONS") {
          taskCartoons();
        } else if (key == u"ABOUT") {
          core::loadForm(QStringLiteral("frmAbout"));
        }
      });
}

// A minimized panel is only brought back: the early return skips redolist and openControlPanel. In
// the other case redolist, if set, runs before the panel opens.
void MainWindow::taskControl() {
  {
    panel::ControlPanel& p = panel::panelForm();
    if (p.windowState() & Qt::WindowMinimized) {
      // Clearing the one bit keeps the other state flags, so a panel that was maximized before
      // comes back maximized.
      p.setWindowState(p.windowState() & ~Qt::WindowMinimized);
      return;
    }
  }
  if (services().redolist) services().redolist();
  openControlPanel();
}

// The character is shown again if dictation was active, and listening is switched off before
// quitProgram. Without a character both steps are skipped and the program still quits.
void MainWindow::taskExit() {
  if (core::appState().DictationActive && AgentCharacter) AgentCharacter->show();
  if (AgentCharacter && AgentCharacter->listen(true)) AgentCharacter->listen(false);
  quitProgram();
}

// Goes back from dictation to commands: the character reappears if dictation was active, the
// window shows command mode, and the continuous listening setting is applied after listening has
// been asked for.
void MainWindow::taskListen() {
  if (core::appState().DictationActive && AgentCharacter) AgentCharacter->show();
  showCommandMode();
  if (AgentCharacter) AgentCharacter->listen(true);
  applyContinuousListening();
}

// The character is hidden before Form6 loads. With no character the raise comes first, so the
// window is not loaded.
void MainWindow::voiceSecurity() {
  runHidingAction(*this, QStringLiteral("Form1.voiceSecurity"), QStringLiteral("The voice security window"), [&] {
    if (!AgentCharacter) core::raise(91, QStringLiteral("Object variable or With block variable not set"));
    AgentCharacter->hide();
    core::loadForm(QStringLiteral("Form6"));
  });
}

void MainWindow::dictate() {
  runHidingAction(*this, QStringLiteral("Form1.dictate"), QStringLiteral("The dictation window"), [&] {
    showDictationMode();
    keepAliveTimer->stop();
    if (!AgentCharacter) core::raise(91, QStringLiteral("Object variable or With block variable not set"));
    AgentCharacter->listen(false);
    // Set after the character has been found and told to stop listening, so a raise above leaves
    // the flag as it was. taskListen and taskExit read it to decide whether to show the character.
    core::appState().DictationActive = true;
    // The dictation window's load starts dictation mode.
    core::hideForm(QStringLiteral("frmMain"));
  });
}

// The sliders are saved before the updater starts, because this program closes straight
// afterwards. A failed start raises error 53 before the closing steps, so the program keeps
// running.
void MainWindow::checkForUpdates() {
  runHidingAction(*this, QStringLiteral("Form1.checkForUpdates"), QStringLiteral("The updater"), [&] {
    saveSliders();
    const QString updater = platform::siblingProgram(QStringLiteral("update.exe"));
    const platform::LaunchResult r = platform::service<platform::Launcher>().startProgram(updater, {});
    if (!r) core::raise(53, QStringLiteral("File not found: %1").arg(r.error));
    // Set ahead of the three closing calls, so code that runs during them can already see that the
    // program is quitting.
    core::appState().Quitting = true;
    core::EndApp();
    core::HookRemove();
    core::CloseAll();
  });
}

void MainWindow::taskCartoons() {
  runHidingAction(*this, QStringLiteral("Form1.taskCartoons"), QStringLiteral("The cartoon editor"), [&] {
    if (!AgentCharacter) core::raise(91, QStringLiteral("Object variable or With block variable not set"));
    // Made visible first, so the user sees who is giving the explanation below.
    if (!AgentCharacter->visible()) AgentCharacter->show();
    if (AgentCharacter->listen(true)) AgentCharacter->listen(false);
    AgentCharacter->speak(
        QStringLiteral("While you are making a cartoon script, I will be unable to process any voice commands, when "
                       "you are done making your cartoon simply close the zantora window then press the ") +
        characterHost->hotKey() + QStringLiteral(" key say ") + AgentCharacter->name() +
        QStringLiteral(" and I will return to do your bidding."));
    AgentCharacter->hide();
    setWindowState(windowState() | Qt::WindowMinimized);
    // Continuous listening and both timers are switched off before the editor starts, so that
    // neither timer fires while the cartoon is being made.
    core::appState().ContinuousListening = false;
    idleChatterTimer->stop();
    keepAliveTimer->stop();
    const QString editor = platform::siblingProgram(QStringLiteral("Zantor.exe"));
    const platform::LaunchResult r = platform::service<platform::Launcher>().startProgram(editor, {});
    if (!r) core::raise(53, QStringLiteral("File not found: %1").arg(r.error));
    // The cartoons' voices are no commands: the sound until listening is
    // back is not heard.
    AgentCharacter->forgetHeard();
  });
}

}  // namespace character
