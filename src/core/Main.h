#pragma once
// Start-up and the single-instance hand-over.
//
// Main is the program's first step: a later start hands its command line to
// the running instance and ends; the first instance loads its hidden
// receiver window and runs runme, which goes on to the set-up window and the
// main window.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace core {

// The name of the single-instance lock.
inline const QString kMutexName = QStringLiteral("kelmori_APPLICATION_MUTEX");

// How long a later start waits for the running instance to take its
// hand-over (it answers at once: the Control Panel and its password prompt
// follow from the running instance's event loop).
inline constexpr int kHandOverWaitMs = 20000;

// Runs start-up. The exit code when the program is to end now, nothing when
// the first instance goes on in the event loop.
std::optional<int> Main(const QStringList& arguments);

// The hand-over text: this process's id, a tab, the date and time, a tab and
// the command line (the arguments joined by blanks). Not cut in length.
QString buildHandOverText(const QStringList& arguments);
// The third field of a hand-over text: everything after its second tab (so
// a path holding tabs arrives whole); empty when there is none.
QString handOverPath(const QString& text);
// The text built at start, and later the last text received.
QString& HandOverText();

// Takes the single-instance lock; false when another instance holds it.
bool WeAreAlone(const QString& sMutex);
// Starts and stops taking hand-overs (the receiver window's hook).
void HookAdd();
void HookRemove();
// Takes one hand-over in as it arrives: lists it, keeps its path, and queues
// the step that shows the path on the Control Panel's programs page (asking
// for the password first when the panel is closed). Hand-overs that arrive
// while that step or a password prompt is under way are merged into it: the
// panel shows the latest path, and no second prompt opens. A minimised
// panel is brought back.
void HookHandle(const QByteArray& data);
// Gives up the single-instance lock; afterwards a new start is the first
// instance. Called on every way out.
void EndApp();

// The rest of start-up after the receiver window: the post-installer when
// the installation is incomplete (the rest follows from the event loop when
// it has ended), a waiting new updater, the settings path, the form
// registry and the set-up window. False when the start ends now.
bool runme();

// Asks for the Control Panel password ("Password Protected", masked) and
// checks it against [Setup] sysklpass of the settings file in use. One
// prompt at a time: while one is open, a further call returns false at once. A stored
// value in an older form (plain or scrambled) is accepted once and replaced
// by its hash. Neither value is ever shown or logged.
bool askControlPanelPassword();
bool checkControlPanelPassword(const QString& typed);

}  // namespace core
