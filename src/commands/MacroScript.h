#pragma once
// Macro scripts and their interpreter testmacro.
//
// A macro script is one line of steps separated by "#"; empty pieces are
// dropped, so "#p1#h2", "p1#h2" and "##p1###h2#" hold the same two steps.
// A step's first character is its operation letter (case counts), the rest
// its argument, blanks included:
//   p n   start stored program n          w n   open stored web site n
//   k n   send stored keystroke command n m n   replay stored mouse script n
//   h n   wait n seconds, events flowing   s t   speak the text t
//   a t   play the animation t             r     read the selection aloud
//   <     left click   >  right click      ^     double click
// A letter that is none of these skips the step silently.
//
// "#" always separates steps: a step's text can never hold one. Writers build
// steps with composeMacroStep(), which refuses such a text instead of letting
// its tail become a further step.
//
// Numbers convert by the runtime's rules (blanks allowed, fractions rounded
// half to even, 16 bits); an empty or non-numeric argument is an error that
// stops the script. A record number outside 1..count of its kind shows a
// warning and skips the step. A "w" step opens only http, https, ftp and
// mailto addresses (openWebAddress, Dispatcher.h): any other stored address
// shows why it was refused and the script goes on. Text copied by the "r"
// step is spoken literally (no part of it is read as a speech tag).
//
// A second script that starts while one waits (an "h" step, a message box)
// runs at once, inside the waiting one; each run keeps its own step list, so
// the waiting script resumes at its own next step.
#include <QChar>
#include <QString>
#include <vector>

namespace character {
class MainWindow;
}

namespace commands {

struct MacroStep {
  QChar op;
  QString argument;
  bool operator==(const MacroStep&) const = default;
};

// Cuts a script into its steps.
std::vector<MacroStep> parseMacroScript(const QString& script);

// One step as a script stores it: "#", the letter and the argument. Refuses
// (core::TrailError 5) an argument that holds "#" (its tail would run as a
// further step) or a line break (a script is one line).
QString composeMacroStep(QChar op, const QString& argument = {});

// The warning shown for an out-of-range record number of an operation
// ("p", "w", "k", "m"); empty for other letters.
QString macroRangeWarning(QChar op);

// The text spoken when the "r" step finds nothing to read (after the prefix).
QString nothingToReadText();

// Runs a script on the main window: ends listening, runs every step, then
// lets pending events run once. Errors go to the caller as they come (the
// dispatcher's macro branch reports them as its own).
void runMacroScript(character::MainWindow& w, const QString& script);

// The main window's testmacro(strstuff): runs the script; errors are
// recorded under "Form1.testmacro(strstuff)" with the script and passed on.
void testmacro(character::MainWindow& w, const QString& strstuff);

}  // namespace commands
