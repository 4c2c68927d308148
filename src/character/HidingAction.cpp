// Putting the character, listening and dictation mode back when an action
// that hid or silenced them could not open its window or program.
#include "character/HidingAction.h"

#include <QPointer>
#include <QTimer>

#include "character/MainWindow.h"
#include "core/AppState.h"
#include "core/ErrorReport.h"
#include "core/ErrorTrail.h"
#include "platform/Dialogs.h"
#include "platform/Service.h"

namespace character {
namespace {

// What a hiding action may change, as it was before the action.
struct Before {
  bool characterVisible = false;
  bool continuousListening = false;
  bool dictationActive = false;
  bool quitting = false;
  bool keepAlive = false;    // keepAliveTimer
  bool idleChatter = false;  // idleChatterTimer
  Qt::WindowStates windowState;
};

Before takeNote(const MainWindow& w) {
  const core::AppState& s = core::appState();
  Before b;
  b.characterVisible = w.AgentCharacter && w.AgentCharacter->visible();
  b.continuousListening = s.ContinuousListening;
  b.dictationActive = s.DictationActive;
  b.quitting = s.Quitting;
  b.keepAlive = w.keepAliveTimer && w.keepAliveTimer->isActive();
  b.idleChatter = w.idleChatterTimer && w.idleChatterTimer->isActive();
  b.windowState = w.windowState();
  return b;
}

void putBack(MainWindow& w, const Before& b) {
  core::AppState& s = core::appState();
  s.Quitting = b.quitting;
  // Dictation mode first: the character's Show event would otherwise look
  // for a dictation window.
  s.DictationActive = b.dictationActive;
  if (!b.dictationActive) w.showCommandMode();
  s.ContinuousListening = b.continuousListening;
  if (b.keepAlive && w.keepAliveTimer) w.keepAliveTimer->start();
  if (b.idleChatter && w.idleChatterTimer) w.idleChatterTimer->start();
  if (w.windowState() != b.windowState) w.setWindowState(b.windowState);
  if (w.AgentCharacter) {
    // A hide the action asked for may still wait in the character's queue:
    // the show goes after it.
    if (b.characterVisible) w.AgentCharacter->show();
    if (b.continuousListening) w.AgentCharacter->listen(true);
  }
}

// The error's own description (a recorded error carries its whole report).
QString reasonOf(const core::TrailError& e) {
  if (e.source != core::kRecordedSource) return e.description;
  return e.description.section(QStringLiteral("\r\n"), 0, 0).trimmed();
}

}  // namespace

QString hidingActionFailedText(const QString& what, const QString& reason) {
  QString text = what + QStringLiteral(" could not be opened");
  if (!reason.isEmpty()) text += QStringLiteral(": ") + reason;
  if (!text.endsWith(u'.')) text += u'.';
  return text;
}

void runHidingAction(MainWindow& w, const QString& handler, const QString& what, const std::function<void()>& steps) {
  QPointer<MainWindow> self(&w);
  const Before before = takeNote(w);
  try {
    steps();
  } catch (...) {
    const core::TrailError error = core::currentError();
    if (core::isEndedProcess(error)) throw;
    if (self) {
      try {
        putBack(*self, before);
      } catch (...) {
        core::reportIn(QStringLiteral("character.runHidingAction"));
      }
    }
    platform::service<platform::Dialogs>().message(hidingActionFailedText(what, reasonOf(error)),
                                                   platform::kAppTitle, platform::Buttons::Ok,
                                                   platform::Icon::Exclamation);
    // The handler that ran the action records the failure.
    core::passOn(handler);
  }
}

}  // namespace character
