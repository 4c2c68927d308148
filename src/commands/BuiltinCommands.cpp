/*
 * Turns the name of a built-in command into an action on the main window: runBuiltIn() walks one
 * chain of exact comparisons and calls the matching helper. Helpers that speak first end the
 * character's listening and show it, then pass their text through say(), which puts the speech
 * prefix in front. Work of other subsystems goes through std::function hooks, which are tested
 * before they are called. The two mouse-recording commands take turns in the character's command
 * set: running one removes it and adds the other.
 */
#include "commands/BuiltinCommands.h"

#include <QDate>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QTime>
#include <QTimer>

#include "character/RecognizerControl.h"
#include "character/MainWindow.h"
#include "commands/CommandTables.h"
#include "commands/Dispatcher.h"
#include "core/AppState.h"
#include "core/FormRegistry.h"
#include "core/ErrorTrail.h"
#include "core/Main.h"
#include "core/Utilities.h"
#include "core/KeySender.h"
#include "panel/ControlPanel.h"
#include "platform/IniFile.h"
#include "platform/Launcher.h"
#include "platform/MouseDevice.h"
#include "platform/Service.h"
#include "platform/SystemInfo.h"
#include "platform/Trash.h"

namespace commands {

using character::MainWindow;

// Shared by startMouse(), which removes the command by this name, and stopMouse(), which adds it
// back with all three texts. The name is also what runBuiltIn() compares, so a change here needs
// the same change in that chain.
const SwappedCommand& startMouseCommand() {
  static const SwappedCommand c{QStringLiteral("startmouse"), QStringLiteral("Start Mouse Recording"),
                                QStringLiteral("[Start Mouse Recording] [Start Recording Mouse]")};
  return c;
}

const SwappedCommand& stopMouseCommand() {
  static const SwappedCommand c{QStringLiteral("stopmouse"), QStringLiteral("Stop Mouse Recording"),
                                QStringLiteral("[Stop Mouse Recording] [Stop Recording Mouse]")};
  return c;
}

// The day is padded to two digits and the year to four: 5 March 2024 on an English system gives "
// The date is March 05, 2024." The leading blank keeps the sentence apart from the speech prefix
// that say() puts in front of it.
QString dateSentence(const QDate& date) {
  const QLocale locale = QLocale::system();
  return QStringLiteral(" The date is ") + locale.monthName(date.month(), QLocale::LongFormat) + u' ' +
         QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0')) + QStringLiteral(", ") +
         QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0')) + u'.';
}

bool isBuiltInCommand(const QString& name) { return dispatchBuiltInNames().contains(name); }

namespace {

[[noreturn]] void missing(const QString& what) {
  core::raise(438, QStringLiteral("Object doesn't support this property or method: %1").arg(what));
}

// A window's procedure provided by its subsystem: the window is asked for
// first (the registry's error when it is not part of the build), then the
// hook is called.
void windowProcedure(const QString& window, const QString& procedure, const std::function<void()>& hook) {
  core::formObject(window);
  // Calling an empty std::function would throw std::bad_function_call. Raising 438 first gives the
  // caller a numbered error that names the window and the procedure, such as "Form15.startrec".
  if (!hook) missing(window + u'.' + procedure);
  hook();
}

void say(MainWindow& w, const QString& text) { mainCharacter(w).speak(w.speechPrefix() + text); }

// A way out that ends the program: in tests the ended process comes back as
// error 0, which ends the command quietly.
template <class F>
void endingProgram(F&& f) {
  try {
    f();
  } catch (const core::TrailError& e) {
    // Error 0 alone is swallowed. Other numbers are thrown on unchanged, and exceptions of other
    // types are not caught here at all.
    if (e.number != 0) throw;
  }
}

void hello(MainWindow& w) {
  agent::Character& c = mainCharacter(w);
  endListening(c);
  showWhenHidden(c);
  say(w, QStringLiteral(" Hello ") + w.SetupName + QStringLiteral(", my name is ") + c.name() + u'.');
}

void date(MainWindow& w) {
  agent::Character& c = mainCharacter(w);
  endListening(c);
  showWhenHidden(c);
  say(w, dateSentence(QDate::currentDate()));
}

void timeOfDay(MainWindow& w) {
  agent::Character& c = mainCharacter(w);
  endListening(c);
  showWhenHidden(c);
  say(w, QStringLiteral(" The time is ") + QLocale::system().toString(QTime::currentTime(), QLocale::ShortFormat) +
             u'.');
}

void explorer() {
  // The desktop's file manager on the user's home folder.
  const QString home = platform::service<platform::SystemInfo>().homeDir();
  const platform::LaunchResult r = platform::service<platform::Launcher>().openDocument(home);
  if (!r) core::raise(53, QStringLiteral("File not found: %1").arg(r.error));
}

// When StartDirectSR() returns false no dialog opens, but the keep-alive timer is stopped all the
// same. The QPointer turns null if the window is deleted while the dialog is open, and the timer
// is then left alone.
void voiceTraining(MainWindow& w) {
  QPointer<MainWindow> self(&w);
  if (w.StartDirectSR()) w.recognizerControl->tuningDialog(&w, QStringLiteral("Command Voice Training"));
  if (self) self->keepAliveTimer->stop();
}

void startListen(MainWindow& w) {
  core::appState().ContinuousListening = true;
  w.showContinuousListening(true);
}

void stopListen(MainWindow& w) {
  // Cleared before the character is stopped, so whatever runs during the stop already finds
  // continuous listening off.
  core::appState().ContinuousListening = false;
  agent::Character& c = mainCharacter(w);
  stopCharacter(c);
  // Off on purpose: nothing said until listening is back counts.
  c.forgetHeard();
  w.showContinuousListening(false);
}

void stopActions(MainWindow& w) { stopCharacter(mainCharacter(w)); }

void controlPanel() {
  {
    // The extra block ends the life of this reference before redolist() and openControlPanel()
    // run, so no reference to the panel is held across them.
    panel::ControlPanel& p = panel::panelForm();
    if (p.windowState() & Qt::WindowMinimized) {
      // Takes away the minimised bit and nothing else, so a panel that was maximised before comes
      // back maximised. The list is not rebuilt on this path.
      p.setWindowState(p.windowState() & ~Qt::WindowMinimized);
      return;
    }
  }
  if (const auto& redolist = MainWindow::services().redolist) redolist();
  MainWindow::openControlPanel();
}

// The Control Panel option that allows the computer to be powered off,
// restarted or the user logged off by voice.
bool powerAllowed() { return panel::panelForm().shutdownCommandBox->Value() == 1; }

void power(const QString& caption, const QString& action) {
  // With the option off the command ends without an error or a spoken word, and runBuiltIn() still
  // returns true. The option is tested before the window and the hook, so a refused command never
  // raises an error for a missing one.
  if (!powerAllowed()) return;
  core::formObject(QStringLiteral("Dialog"));
  if (!engineServices().powerCountdown) missing(QStringLiteral("Dialog.Text1"));
  engineServices().powerCountdown(caption, action);
}

void logOff() {
  // Log-off ends the user's session as surely as a shutdown: the same option
  // allows it (an everyday sentence heard as "log off" must not end it).
  if (!powerAllowed()) return;
  if (!engineServices().logOff) missing(QStringLiteral("dec.LoGoffWin (log off is not part of this build)"));
  engineServices().logOff();
}

void update(MainWindow& w) {
  endingProgram([&] { w.checkForUpdates(); });
}

void quit(MainWindow& w) {
  endingProgram([&] { w.quitProgram(); });
}

// Loading the form and waiting both come before later uses of the window, so self is tested after
// each of them. If the window has gone, the command ends without swapping the commands or starting
// the recording.
void startMouse(MainWindow& w) {
  QPointer<MainWindow> self(&w);
  core::loadForm(QStringLiteral("Form15"));
  if (!self) return;
  if (panel::panelForm().disableHelpPromptsBox->Value() == 0) {
    agent::Character& c = mainCharacter(*self);
    showWhenHidden(c);
    endListening(c);
    say(*self,
        QStringLiteral(" I am now recording your mouse movements, To stop and save this recording say (stop mouse "
                       "recording)"));
    // Puts a pause between the spoken prompt and the start of recording. With help prompts
    // disabled, the whole block is skipped and recording starts without it.
    core::Utilities::Wait(2);
    if (!self) return;
  }
  // The character is fetched again here because the one above exists only inside the prompt block,
  // which may have been skipped. The swap comes before startrec, so the stop command is already in
  // the set when recording begins.
  agent::Commands& set = mainCharacter(*self).commands();
  const SwappedCommand& stop = stopMouseCommand();
  set.add(stop.name, stop.caption, stop.voice, true, true);
  set.remove(startMouseCommand().name);
  windowProcedure(QStringLiteral("Form15"), QStringLiteral("startrec"), engineServices().startrec);
}

void stopMouse(MainWindow& w) {
  QPointer<MainWindow> self(&w);
  agent::Character& c = mainCharacter(w);
  showWhenHidden(c);
  // The reverse of the swap in startMouse(), made before stoprec runs, so the start command is
  // back in the set by the time the recording is ended.
  c.commands().remove(stopMouseCommand().name);
  const SwappedCommand& start = startMouseCommand();
  c.commands().add(start.name, start.caption, start.voice, true, true);
  windowProcedure(QStringLiteral("Form15"), QStringLiteral("stoprec"), engineServices().stoprec);
  if (!self) return;
  if (panel::panelForm().disableHelpPromptsBox->Value() == 0) {
    // Looked up anew after stoprec instead of using c again, so the prompt does not depend on the
    // earlier reference still being valid.
    agent::Character& again = mainCharacter(*self);
    endListening(again);
    say(*self, QStringLiteral(" Please type a file name for this mouse recording script."));
  }
}

void homePage() {
  openWebAddress(MainWindow::webSite() + u'/');
  yieldOnce();
}

// The caller passes the hook together with the words that name it in error 438 when it is empty.
// Listening has already ended by the time the hook is tested.
void reading(MainWindow& w, const std::function<void(MainWindow&)>& hook, const QString& what) {
  endListening(mainCharacter(w));
  if (!hook) missing(what);
  hook(w);
}

void lock(MainWindow& w) {
  // A value other than 1 makes the command do nothing, and it still counts as run.
  if (panel::panelForm().voiceLockBox->Value() != 1) return;
  w.voiceSecurity();
}

void emptyRecycleBin() {
  // Without asking, without progress, without a sound; the result is not
  // used.
  platform::service<platform::Trash>().emptyAll();
}

void tutor(MainWindow& w) {
  endListening(mainCharacter(w));
  const auto& tour = MainWindow::services().tutorshow;
  if (!tour) missing(QStringLiteral("Module3.tutorshow"));
  tour();
}

}  // namespace

// Case matters: "Explorer" matches and "explorer" does not. The names here have to agree with
// dispatchBuiltInNames(), which isBuiltInCommand() asks; a name present in just one of the two
// would be called built-in by one function and not by the other.
bool runBuiltIn(MainWindow& w, const QString& name) {
  using B = platform::MouseDevice::Button;
  if (name == u"hello") hello(w);
  else if (name == u"date") date(w);
  else if (name == u"time") timeOfDay(w);
  else if (name == u"Explorer") explorer();
  else if (name == u"advmac") core::loadForm(QStringLiteral("Form19"));
  else if (name == u"vtrain") voiceTraining(w);
  else if (name == u"Close") core::PushKeys(QStringLiteral("%{F4}"));
  else if (name == u"startlisten") startListen(w);
  else if (name == u"stoplisten") stopListen(w);
  else if (name == u"stop") stopActions(w);
  else if (name == u"leftdown") clickMouse(B::Left, 1);
  else if (name == u"rightdown") clickMouse(B::Right, 1);
  else if (name == u"doubleclick") clickMouse(B::Left, 2);
  else if (name == u"Commander Options") controlPanel();
  else if (name == u"Print") windowProcedure(QStringLiteral("Form3"), QStringLiteral("printit"), engineServices().printit);
  else if (name == u"vcom") core::loadForm(QStringLiteral("Form3"));
  else if (name == u"shutdown") power(QStringLiteral("Automatic Shutdown Warning!!!"), QStringLiteral("shutdown"));
  else if (name == u"reboot") power(QStringLiteral("Automatic Restart Warning!!!"), QStringLiteral("restart"));
  else if (name == u"backup") panel::panelForm().backupall();
  else if (name == u"restore") panel::panelForm().restoreall();
  else if (name == u"importdic") core::loadForm(QStringLiteral("Form17"));
  else if (name == u"fshutdown") power(QStringLiteral("Automatic Force Shutdown Warning!!!"), QStringLiteral("shutdown2"));
  else if (name == u"logoff") logOff();
  else if (name == u"hang") core::PushKeys(QStringLiteral("{ENTER}"));
  else if (name == u"about") core::loadForm(QStringLiteral("frmAbout"));
  else if (name == u"help") w.helpme();
  else if (name == u"show") core::loadForm(QStringLiteral("Form1"));
  else if (name == u"upd") update(w);
  else if (name == u"startmouse") startMouse(w);
  else if (name == u"stopmouse") stopMouse(w);
  else if (name == u"homep") homePage();
  else if (name == u"read") reading(w, engineServices().readSelection, QStringLiteral("reading the selection aloud"));
  else if (name == u"readwin")
    reading(w, engineServices().readSelectionFromWindow, QStringLiteral("reading the selection aloud"));
  else if (name == u"lock") lock(w);
  else if (name == u"dictate") w.dictate();
  else if (name == u"empty") emptyRecycleBin();
  else if (name == u"Tutor") tutor(w);
  else if (name == u"exit") quit(w);
  else return false;
  // Reached after every matched name whose helper returned, even one that declined because its
  // option is off. False therefore means that the name is unknown, not that nothing happened.
  return true;
}

}  // namespace commands
