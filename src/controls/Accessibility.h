#pragma once
// What screen readers, switch access and other assistive tools see of our
// own controls: the owner-drawn buttons (chameleonButton, XpButton) are push
// buttons named by their caption with a press action, the picture progress
// bar reports its value, a task pane's groups are named by their titles, and
// labels that a window uses as buttons or links can be pressed and reached
// by the keyboard.
//
// Every program calls installAccessibility() once at start, right after it
// makes its application object and before its first window.
#include <QAccessible>
#include <QString>

class QLabel;
class QWidget;

namespace controls {

// Installs the accessibility interfaces of our controls, after the
// application object's own (calling it again changes nothing).
void installAccessibility();

// A caption as it is read out: "&" access-key marks removed ("&&" is one
// "&").
QString captionText(const QString& caption);

// A label the window uses as a button or a link: it takes the keyboard focus
// with Tab, Space and Enter click it, and assistive tools see it in the given
// role with a press action. Clicks reach the window's own handlers as the
// mouse's do (a press and a release on the label's middle).
void makeLabelPressable(QLabel* label, QAccessible::Role role = QAccessible::Link);

// The name of the dynamic property a plain container widget carries to be
// seen as a named group (its value: a QAccessible::Role as an int; its name
// is the widget's accessibleName).
inline constexpr char kAccessibleRoleProperty[] = "accessibleRole";

}  // namespace controls
