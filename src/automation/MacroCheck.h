#pragma once
// The macro designer's check of a script before it is saved: every step must
// be one the macro interpreter knows, a program, web site, keystroke or
// mouse script step must name a stored record, and a hold must be a whole
// number of seconds. A script without any step is refused too.
#include <QString>
#include <functional>

#include "commands/CommandStore.h"

namespace automation {

struct MacroCheck {
  enum class Verdict {
    Ok,
    NoSteps,        // nothing but "#" (or nothing at all)
    UnknownLetter,  // a step letter the interpreter does not know (case counts)
    BadNumber,      // a record step whose argument is no whole number
    NoSuchRecord,   // a record step whose number names no stored record
    BadHold,        // a hold that is no whole number of seconds in range
  };
  Verdict verdict = Verdict::Ok;
  QString step;  // the refused step as written ("#p7"); empty when Ok
  // A speak or animation step came before the verdict: the designer shows
  // the character for them, as it checks.
  bool speaks = false;
};

// `count`: the number of stored records of a section (programs, web sites,
// keystroke commands, mouse scripts).
MacroCheck checkMacroScript(const QString& script, const std::function<int(commands::Section)>& count);

// The message that tells the user why a script was refused (the
// UnknownLetter refusal is spoken instead: unknownFunctionText()).
QString macroCheckMessage(const MacroCheck& check, const std::function<int(commands::Section)>& count);
QString unknownFunctionText();

// The longest hold, in seconds.
inline constexpr int kMaxHoldSeconds = 32767;

}  // namespace automation
