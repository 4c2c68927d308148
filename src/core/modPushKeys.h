#pragma once
// The keystroke sender: turns a key string into key presses for the window
// that has the keyboard focus.
//
// Notation: "+" Shift, "^" Ctrl, "%" Alt on the next character, on a group in
// parentheses (itself a key string) or on a key name in braces; "~" Enter;
// "{NAME}" or "{NAME n}" a named key n times; "{SLEEP n}" a pause of n
// seconds that holds the program; "{}}" the character "}"; a name in braces
// that is no key name is typed as text; capitals and the shifted punctuation
// marks are typed with Shift.
#include <QString>

namespace core {

// Sends every key of the text, in order, before it returns. Every modifier
// it pressed is released again, also when an error ends it part-way (the
// error then goes on to the caller).
void PushKeys(const QString& text);

}  // namespace core
