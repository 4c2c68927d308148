#pragma once
// The mail announcer: at start (Control Panel option) and on the main
// window's mail timer, the character says how many messages wait in the
// user's POP3 mailbox, then each one's number, sender and subject (the first
// 200). The mailbox is only read. The check runs on its own worker thread,
// so a slow or silent server never holds up the program (a tick while a
// check still runs starts none); the result comes back to the main window
// through a queued signal and is spoken there. A failing check (including
// one that hit its time or size cap) speaks nothing, is recorded in the
// error log once (not again while the same failure repeats) and never stops
// the program.
#include <QString>

namespace character {
class MainWindow;
}

namespace commands {

// The most messages one check fetches and announces.
inline constexpr int kMailTableSize = 200;
// The longest sender or subject spoken, in characters (a longer one is cut).
inline constexpr int kSpokenHeaderMax = 200;

// Starts one check with the main window's account; returns at once.
void checkmailnow(character::MainWindow& w);

// True while a check of the main window runs (tests).
bool mailCheckRunning(character::MainWindow& w);

// Makes checkmailnow the main window's mail check (start-up and mailTimer).
void installMailAnnouncer();

// Tests: forget the failure last recorded.
void resetMailFailureForTests();

}  // namespace commands
