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
// Every such action, now and later, runs its steps through runHidingAction.
#include <QString>
#include <functional>

namespace character {

class Form1;

// Runs steps. When they fail (any error), puts back what they changed: the
// character shown again when it was visible, continuous listening and its
// keep-alive, the idle chatter, dictation mode ended when it was off, the
// main window's state and the quitting flag; the failure is recorded in
// "Errors.txt" under handler and the user is told that `what` did not open.
// True when the steps completed.
bool runHidingAction(Form1& w, const QString& handler, const QString& what, const std::function<void()>& steps);

// The message the user gets when `what` did not open for `reason`.
QString hidingActionFailedText(const QString& what, const QString& reason);

}  // namespace character
