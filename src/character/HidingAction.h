#pragma once
// Actions that hide the character or stop listening before they open a
// window or start a program (voice security, dictation, the cartoon editor
// and cartoon scripts, the updater): when the window or the program does not
// open, everything the action changed is put back and the user is told, so
// that kelmori never stays hidden, deaf or in dictation mode after a failure.
//
//   runHidingAction(w, QStringLiteral("Form1.taskDictate"), QStringLiteral("The dictation window"), [&] {
//     w.showDictationMode();
//     ...
//     core::hideForm(QStringLiteral("frmMain"));  // throws when it cannot open
//   });
//
// The failure then reaches the event handler's own tail (Errors.txt).
//
// Every such action, now and later, runs its steps through runHidingAction.
#include <QString>
#include <functional>

namespace character {

class MainWindow;

// Runs steps. When they fail (any error), puts back what they changed: the
// character shown again when it was visible, continuous listening and its
// keep-alive, the idle chatter, dictation mode ended when it was off, the
// main window's state and the quitting flag; the user is told that `what`
// did not open and why, and the error goes on to the caller (with handler
// as its level) for the event handler that ran the action to record.
void runHidingAction(MainWindow& w, const QString& handler, const QString& what, const std::function<void()>& steps);

// The message the user gets when `what` did not open for `reason`.
QString hidingActionFailedText(const QString& what, const QString& reason);

}  // namespace character
