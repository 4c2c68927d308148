#pragma once
// kelmori's own icon on every window of a program: the task bar, the window
// list and Alt+Tab show it instead of a generic frame. Each of the four
// programs calls setProgramIcon() once, right after it makes its
// application object.

class QIcon;

namespace controls {

// kelmori's icon in every size it ships (16 to 256 pixels).
QIcon programIcon();

// Makes programIcon() the icon of every window of this program.
void setProgramIcon();

}  // namespace controls
