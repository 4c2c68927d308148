#pragma once
// Shutting down, restarting and logging off through the power service
// (platform/Power.h): what the countdown window and the "logoff" command ask
// for. A refused request is told to the user in a message box and recorded
// in the error log; the program goes on.
#include <QString>

namespace commands::dec {

// Each asks the power service once; true when the request was taken.
bool ShutDown();   // shut the system down
bool ReBooT();     // restart the system
bool ReStart();    // shut down without waiting for programs to close
bool LoGoffWin();  // end the user's session

// The countdown's action word: "shutdown", "restart" or "shutdown2"; any
// other word does nothing (and returns false).
bool takeAction(const QString& action);

}  // namespace commands::dec

namespace commands {
// Makes the shutdown countdown window (PowerCountdownWindow) part of the form registry and
// connects the "shutdown", "reboot", "fshutdown" and "logoff" commands to it
// and to the power service.
void installPowerActions();
}  // namespace commands
