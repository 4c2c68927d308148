#pragma once
// The built-in voice commands' actions, run by the dispatcher when no user
// command carries the name. Names compare exactly, in the order of
// dispatchBuiltInNames() ("hello" first, "exit" last).
//
// Every text a built-in speaks starts with the speech-tag prefix of the main
// window's sliders and the tone "Normal". "hello", "date", "time", "stop",
// "stoplisten", "startmouse" (with help prompts on), "stopmouse" (with help
// prompts on), "Tutor", "read" and "readwin" end the character's listening
// first; "dictate" only switches it off.
//
// Windows of other subsystems open by name through the form registry; those
// not part of the build answer with an error that ends the command (the
// dispatcher records it in the error log).
#include <QDate>
#include <QString>

namespace character {
class MainWindow;
}

namespace commands {

// True when name is a built-in command's name.
bool isBuiltInCommand(const QString& name);

// Runs the built-in command `name` on the main window. Returns false when
// the name is no built-in. Errors go to the caller.
bool runBuiltIn(character::MainWindow& w, const QString& name);

// The caption, voice phrase and menu flag of the two mouse-recording
// commands that "startmouse" and "stopmouse" swap in the command set.
struct SwappedCommand {
  QString name;
  QString caption;
  QString voice;
};
const SwappedCommand& startMouseCommand();
const SwappedCommand& stopMouseCommand();

// The spoken date text: " The date is " and the date as "mmmm dd, yyyy"
// (month name in the system's language) and ".".
QString dateSentence(const QDate& date);

}  // namespace commands
