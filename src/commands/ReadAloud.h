#pragma once
// Reading text aloud: "read" reads what the user selected in the active
// window, "readwin" first switches to the window that was active before
// (Alt+Tab). The selection is copied with Ctrl+C; the user's clipboard is put
// back as it was once the text has been taken. The text is spoken literally
// with the tone of the main window's tone list.
#include <QString>

namespace character {
class MainWindow;
}

namespace commands {

// The seven marks the "Ignore special characters" option blanks:
// > < * _ | • /  (the text keeps its length).
QString blankSpecialCharacters(QString text);

// Steps shared with reading a file: the text in MainWindow::sayTextBox cleaned (when
// the option is ticked), spoken with the tone, "ReadReturn" played, the box
// emptied. An empty text speaks the nothing-found sentence instead.
// From a file (fromFile): the text is spoken whole, marks and all, and a
// tone list that names no tone speaks with "Normal".
void speakReadText(character::MainWindow& w, const QString& text, bool fromFile = false);

// The main window's "READOUT" task: the user picks a text, Word or PDF
// document and its text is read aloud. The document's text is read directly
// (platform/DocumentText.h); a document that cannot be read is told in a
// message box.
void readfileoutloud(character::MainWindow& w);

// "read" (fromPreviousWindow false) and "readwin" (true).
void readSelectionAloud(character::MainWindow& w, bool fromPreviousWindow);

// Connects "read", "readwin" and the "READOUT" task.
void installReadAloud();

}  // namespace commands
