#pragma once
// Starting the cartoon program to write a new script, from the Control
// Panel's cartoon page and from the cartoon script editor: the character
// tells the user how to come back, hides and stops listening while the
// cartoon program runs.
#include <QString>

namespace panel {

// Starts Zantor (no arguments: its editor opens). Only once it runs does the
// character speak, hide and stop listening; when it cannot be started,
// everything is put back, the user is told, and the error goes on to the
// caller, recorded under handler.
void startCartoonEditor(const QString& handler);

}  // namespace panel
