#pragma once
// The form registry: every window of the program opened by name.
//
// The registry knows the program's 30 registered windows in a fixed order
// (formNames()). A subsystem provides the factory of each of its windows
// with provideForm() before start-up fills the registry (runme); a name
// whose window is not part of this build stays a placeholder, and opening it
// is an error. Loading a window means creating it through its factory (its
// constructor and load event run then); a loaded window is kept until it is
// unloaded (closed: registered windows are deleted on close), and opening it
// by name again loads it afresh. Names compare without regard to case.
//
// Never keep a raw window pointer across a yield: look the window up again,
// or hold a QPointer.
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace core {

using FormFactory = std::function<QWidget*()>;

// The registered names, in registration order.
const QStringList& formNames();
// Windows that are not registered (the dictation window "frmMain") but are
// provided and opened by name the same way, so that loadedForm, hideForm
// and CloseAll know them.
const QStringList& directFormNames();

// Provides the window of a registered name (replaces an earlier factory).
// Returns false for a name that is not one of the registered windows.
bool provideForm(const QString& name, FormFactory factory);
// True when a real window stands behind the name.
bool formProvided(const QString& name);

// runme's step: fills the registry; before this no window opens by name.
void fillFormRegistry();
bool formRegistryFilled();

// The window when it is loaded, else null.
QWidget* loadedForm(const QString& name);
// The window, loaded (hidden) first when it is not loaded: for reading and
// setting its state and controls. Raises like hideForm; null when the
// window's own load event unloaded it again.
QWidget* formObject(const QString& name);
template <class T>
T* formAs(const QString& name) {
  return dynamic_cast<T*>(formObject(name));
}

// Shows the window modeless, loading it first when it is not loaded.
// Errors (a name that is not registered, a placeholder, a failing show) go
// to the caller with the label "Module1.loadForm(strFormName)".
void loadForm(const QString& strFormName);
// Hides the window, loading it first (hidden) when it is not loaded. Label
// "Module1.hideForm(strFormName)".
void hideForm(const QString& strFormName);

// Windows opened directly (not by name) join the list of loaded windows
// that CloseAll walks.
void noteLoadedWindow(QWidget* window);
// Every loaded window still alive, in load order.
QList<QPointer<QWidget>> loadedWindows();

// The last step of every way out. With Quitting set: unloads every loaded
// window, the most recently loaded first, and ends the program once control
// is back in the event loop. Otherwise: EndApp, HookRemove, EndProcess.
// Failures are ignored.
void CloseAll();
// Ends the process at once with exit code 1.
[[noreturn]] void EndProcess();

// Tests: forget every loaded window and factory provided (the windows
// themselves are deleted), and the filled state.
void resetFormRegistryForTests();
// Tests: what EndProcess does instead of ending the process (null: end it).
void setEndProcessHook(std::function<void()> hook);

}  // namespace core
