#pragma once
// The guard for every entry point from the event loop in the program's own
// windows and commands: slots, event filters, timers, socket callbacks and
// hand-offs from worker threads. Any failure (the program's own errors,
// settings-file errors, standard exceptions, anything) is reported through
// the error framework with the handler's name: a record in "Errors.txt", or
// the message box for application messages. Nothing a handler throws ends
// kelmori.
//
//   connect(keepAliveTimer, &QTimer::timeout, this, core::guardedSlot(u"Form1.Timer2_Timer"_s, [this] { keepListeningAlive(); }));
//
//   void MainWindow::quitClicked() {
//     core::guardEvent(QStringLiteral("Form1.Label16_Click"), [&] { quitProgram(); });
//   }
//
// Handlers whose report should show argument values, or that offer the
// step-and-retry prompt, use core::handled() (ErrorReport.h), which catches
// everything too. The layers below core use platform::guardEvent, which
// reports through the same framework once core is linked in.
#include "platform/EventGuard.h"

namespace core {

// Makes platform::guardEvent report through the error framework. Called at
// start-up and by every core::guardEvent; harmless to call again.
void installEventGuard();

// The reporter itself: from a catch block, reports the exception in flight
// as a failure of the named event handler (the end of an ended process in
// tests is left quiet). Never throws.
void reportHandlerFailure(const QString& handler) noexcept;

template <class Body>
void guardEvent(const QString& handler, Body&& body) noexcept {
  installEventGuard();
  platform::guardEvent(handler, std::forward<Body>(body));
}

template <class F>
auto guardedSlot(QString handler, F f) {
  installEventGuard();
  return platform::guardedSlot(std::move(handler), std::move(f));
}
template <class Obj, class R, class... A>
auto guardedSlot(QString handler, Obj* obj, R (Obj::*method)(A...)) {
  installEventGuard();
  return platform::guardedSlot(std::move(handler), obj, method);
}

}  // namespace core
