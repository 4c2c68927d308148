#pragma once
// Shutting down, restarting and logging off through the power service
// (platform/Power.h): what the countdown window and the "logoff" command ask
// for. Each request is sent without waiting for the system's answer; a
// refused request is told to the user in a message box and recorded in the
// error log when the answer comes, and the program goes on meanwhile.
#include <QString>
#include <functional>

namespace commands::dec {

// Runs once the power service answered, after a refusal was told and
// recorded: true when the request was taken.
using Answered = std::function<void(bool taken)>;

// Each sends one request to the power service and returns at once.
void ShutDown(Answered answered = {});   // shut the system down
void ReBooT(Answered answered = {});     // restart the system
void ReStart(Answered answered = {});    // shut down without waiting for programs to close
void LoGoffWin(Answered answered = {});  // end the user's session

// The countdown's action word: "shutdown", "restart" or "shutdown2" sends
// that request and returns true; any other word sends nothing, returns false
// and `answered` is not called.
bool takeAction(const QString& action, Answered answered = {});

}  // namespace commands::dec

namespace commands {
// Makes the shutdown countdown window (PowerCountdownWindow) part of the form registry and
// connects the "shutdown", "reboot", "fshutdown" and "logoff" commands to it
// and to the power service.
void installPowerActions();
}  // namespace commands
