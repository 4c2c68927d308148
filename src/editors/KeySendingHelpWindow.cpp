// The keystroke notation help window.
#include "editors/KeySendingHelpWindow.h"

#include "controls/Explanation.h"
#include "platform/WindowKeys.h"

namespace editors {

// Shows one fixed text about writing keys in a small tool window, which the constructor sets up
// completely; the window keeps no state and hands nothing back.
KeySendingHelpWindow::KeySendingHelpWindow(QWidget* parent) : QWidget(parent) {
  // The same name that KeystrokeEditor::showKeySendingHelp passes to core::loadForm.
  setObjectName(QStringLiteral("Form23"));
  setWindowTitle(QStringLiteral("Command Keysending Explained"));
  platform::closeOnEscape(this);
  // This replaces the whole flag set, leaving a title bar with a close button. Changing flags
  // hides a visible widget, so it belongs here, before the window is shown.
  setWindowFlags(Qt::Tool | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
  controls::fillWithExplanation(
      this, QStringLiteral("Label4"),
      QStringLiteral("The command mode keysend function allows you to define a custom set of keystrokes, which are "
                     "sent to the active application, in command mode, when you say the command's voice command. "
                     "Clicking any key under the keyboard quick reference fills the send keys field with the "
                     "programming term for that key; any other keyboard key can be entered anywhere in that field by "
                     "pressing that key. Advanced: any key under the quick reference can be pressed numerous times by "
                     "adding a space and a number before the ending bracket. Example {HOME 5} presses the home key 5 "
                     "times."));
  resize(343, 177);
}

}  // namespace editors
