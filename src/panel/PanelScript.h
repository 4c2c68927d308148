#pragma once
// A test seam of test builds only (CMake option KELMORI_TEST_SEAMS, which
// ./scripts/test sets and ./scripts/run does not; without it the seam is
// compiled out, so a shipped kelmori never opens the Control Panel past its
// password this way): with KELMORI_PANEL_SCRIPT naming a text file, the
// program opens the Control Panel once the main window's character is loaded
// and plays the file against it, one line at a time:
//   Text3=/path/to/program      sets a text box (or option box value)
//   click=XpBs1                 presses and releases the mouse on a control
//   row=List2:0                 selects a row of a list box
//   dblclick=List2              double-clicks the list's selected row
//   window=ProgramEditor                the lines that follow act on that loaded
//                               window (window=ControlPanel: the panel again;
//                               window=MainWindow: the main window)
//   item=APPLYP                 clicks the task-pane item with that key
//   rows=List2>/path/file       writes the list's rows to the file
// Lines that name no control are skipped. End-to-end tests drive the panel
// this way, through its real controls and their handlers.
#include <QString>
#include <QStringList>

class QWidget;

namespace panel {

// Starts watching for the moment to play the script (no-op without the
// variable, and in a build without the test seams). registerPanelForm()
// calls it.
void startPanelScript();
// Plays script lines against a window (what the seam does once it is time).
void playPanelScript(QWidget* window, const QStringList& lines);

}  // namespace panel
