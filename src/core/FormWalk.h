#pragma once
// A test seam of test builds only (CMake option KELMORI_TEST_SEAMS, which
// ./scripts/test sets and ./scripts/run does not; without it the seam is
// compiled out): with KELMORI_FORM_WALK naming a folder, the program opens
// its windows by their registered names one at a time, so that a test can
// look at each through the accessibility bus.
//
// Once the main window is loaded the program writes "forms.txt" into the
// folder: one line per registered name, NAME TAB "built" or "placeholder".
// Then, each time a file "open.txt" holding a name appears there, it takes
// the file away, closes the window it opened for the request before (never
// one that was open before the walk began), opens the named window as
// loadForm does and answers in "opened.txt": NAME TAB "open" TAB the window's
// title, NAME TAB "closed" when the window closed itself at once, or NAME TAB
// "failed" TAB the reason. Files appear whole (written under another name,
// then renamed).
namespace core {

// Starts watching (no-op without the variable, and in a build without the
// test seams). core::Main calls it.
void startFormWalk();

}  // namespace core
