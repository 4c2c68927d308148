#pragma once
// The command dispatcher: carries out the command the character's Command
// event names. The main window's handler MainWindow::onCommand calls
// dispatch() through MainWindow::services().dispatch (installDispatcher() puts it
// there) and owns the error tail: an error in any action ends the command and
// is recorded and reported under "Form1.Agent1_Command(UserInput)".
//
// Lookup order (lookupCommand, CommandTables.h): the user's programs,
// keystroke commands, web sites, spoken replies, cartoon scripts, mouse
// scripts and macros from the command tables of the last registration, then
// the built-in commands (BuiltinCommands.h), then the contacts. A name that
// matches nothing does nothing.
//
// Listening: spoken replies, cartoon scripts, mouse scripts and macros end
// the character's listening first (Listen(true), then Listen(false) when
// that returned true); programs, keystroke commands, web sites and contacts
// act without touching it.
//
// A second command that arrives while an action lets events run (a macro's
// wait, a message box) is dispatched at once, inside the first; each macro
// run keeps its own step list, so the waiting one resumes at its own next
// step.
#include <QString>
#include <functional>

#include "agent/Host.h"
#include "commands/CommandTables.h"
#include "core/WebAddress.h"
#include "platform/MouseDevice.h"

namespace character {
class MainWindow;
}

namespace commands {

// Carries out the command named by input.name on the main window. Errors go
// to the caller (MainWindow::onCommand records and reports them); errors of
// the character layer keep their numbers.
void dispatch(character::MainWindow& w, const agent::UserInput& input);

// Makes dispatch() the main window's Command handler (MainWindow::services()).
void installDispatcher();

// What the commands reach in windows and procedures that other parts of the
// program provide. Each hook is optional. A hook whose window is part of the
// build is set by that window's subsystem; while a window is missing, its
// commands ask the form registry for it by name, which answers with an error
// ("not part of this build") that ends the command and is recorded in the
// error log.
struct EngineServices {
  // Contact commands ("CL", "EM", "SW" followed by a contact's name): the
  // record number in the "DataBase" table.
  std::function<void(character::MainWindow&, CommandLookup::ContactAction, int record)> contact;
  // "read" and "readwin": reading the selection aloud (after listening has
  // ended).
  std::function<void(character::MainWindow&)> readSelection;
  std::function<void(character::MainWindow&)> readSelectionFromWindow;
  // The mouse recorder window (MouseRecorderWindow): replay a recording file, start and
  // stop a recording.
  std::function<void(const QString& themfile)> playmouse;
  std::function<void()> startrec;
  std::function<void()> stoprec;
  // The command catalogue (CatalogueWindow): print every command.
  std::function<void()> printit;
  // The shutdown countdown window (PowerCountdownWindow): its caption and action word set,
  // then shown ("shutdown", "restart", "shutdown2").
  std::function<void(const QString& caption, const QString& action)> powerCountdown;
  // Log the user off at once.
  std::function<void()> logOff;
};
EngineServices& engineServices();

// ---- steps shared by the dispatcher, the built-ins and the macro
// interpreter ----

// The main window's character; error 91 when none is loaded.
agent::Character& mainCharacter(character::MainWindow& w);
// End listening: Listen(true), and Listen(false) at once when that returned
// true.
void endListening(agent::Character& c);
// Shows the character when it is hidden.
void showWhenHidden(agent::Character& c);
// Stops what the character says and plays, and ends listening.
void stopCharacter(agent::Character& c);
// Clicks the mouse button `times` times; a failing mouse device is error 5.
void clickMouse(platform::MouseDevice::Button b, int times);
// Plays a stored mouse script: nothing when the file does not exist,
// otherwise the recorder window (MouseRecorderWindow) is hidden and the script played.
void playMouseScript(const QString& stored);
// One pass over the pending window events.
void yieldOnce();
// The speech-tag prefix with these values and the tone.
QString speechTags(const QString& volume, const QString& speed, const QString& pitch,
                   const QString& tone = QStringLiteral("Normal"));

// A stored web address made safe to open (core/WebAddress.h).
using core::webAddressToOpen;
// Opens a stored web address with the desktop's opener after the check
// above. A refused address opens nothing and shows a message box that says
// why; the command goes on. Returns whether the address was handed over.
bool openWebAddress(const QString& stored);
// The text of that message box.
QString refusedAddressMessage(const QString& stored);

// A stored path ("C:\...\x.mrf") made usable here.
QString usableStoredPath(const QString& stored);

}  // namespace commands
