#pragma once
// The mail announcer: at start (Control Panel option) and on the main
// window's mail timer, the character says how many messages wait in the
// user's POP3 mailbox, then each one's number, sender and subject (the first
// 200). The mailbox is only read. A failing check speaks nothing, is recorded
// in the error log once (not again while the same failure repeats) and never
// stops the program.
#include <QString>

namespace character {
class Form1;
}

namespace commands {

// The most messages one check fetches and announces.
inline constexpr int kMailTableSize = 200;

// One check with the main window's account.
void checkmailnow(character::Form1& w);

// Makes checkmailnow the main window's mail check (start-up and Timer1).
void installMailAnnouncer();

// Tests: forget the failure last recorded.
void resetMailFailureForTests();

}  // namespace commands
