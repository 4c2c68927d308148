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

// Limits no real key string comes near: groups (and key names typed as key
// strings) nested inside each other, key events one call sends (a single
// "{TAB 32767}" stays well inside), and steps of the walk (repetitions of
// names that type nothing count too).
inline constexpr int kMaxKeyStringDepth = 32;
inline constexpr long long kMaxKeystrokes = 100000;
inline constexpr long long kMaxKeyStringSteps = 1000000;

// Sends every key of the text, in order, before it returns. A text beyond
// one of the limits is refused with error 5 before any key is sent. Every
// modifier it pressed is released again, also when an error ends it
// part-way; every error (a failing keyboard too, also inside a repeated
// key) goes on to the caller.
void PushKeys(const QString& text);

// Types text exactly as it is written, for text that comes from outside
// (dictation): no character has a key-string meaning ("+", "^", "%", "~",
// braces and parentheses are typed as themselves); a line break is Enter
// and a tab Tab. Modifiers are released on every way out; errors go on to
// the caller.
void TypeText(const QString& text);

}  // namespace core
