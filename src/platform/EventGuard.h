#pragma once
// The guard every entry point from the event loop runs in: slots, event
// filters, timers, socket callbacks and hand-offs from worker threads. A
// failure inside a handler is reported with the handler's name and the
// program goes on; nothing a handler throws ends kelmori.
//
// The layers below core (platform, agent, controls) use it directly; the
// rest of the program includes core/EventGuard.h, which also reports through
// the error framework (Errors.txt). Until core installs its reporter, a
// failure is written to the program's standard error.
//
//   connect(timer, &QTimer::timeout, this, platform::guardedSlot("Form1.Timer2_Timer", [this] { keepListeningAlive(); }));
//
//   bool eventFilter(QObject* o, QEvent* e) override {
//     bool eaten = false;
//     platform::guardEvent("Form1.eventFilter", [&] { eaten = route(o, e); });
//     return eaten;
//   }
#include <QString>
#include <concepts>
#include <utility>

namespace platform {

// Called inside the catch block with the handler's name; must not throw.
using EventErrorReporter = void (*)(const QString& handler);

// Installs the reporter (null: standard error only). Core installs the
// error framework's reporter when it is linked in.
void setEventErrorReporter(EventErrorReporter reporter);

// Reports the exception in flight for the named handler. Call only from a
// catch block. Never throws.
void reportEventError(const QString& handler) noexcept;

// Runs one handler's body; any exception it lets out is reported with the
// handler's name and goes no further.
template <class Body>
void guardEvent(const QString& handler, Body&& body) noexcept {
  try {
    std::forward<Body>(body)();
  } catch (...) {
    reportEventError(handler);
  }
}
template <class Body>
void guardEvent(const char* handler, Body&& body) noexcept {
  try {
    std::forward<Body>(body)();
  } catch (...) {
    reportEventError(QString::fromUtf8(handler));
  }
}

// A callable for connect() and QTimer::singleShot() that runs f in the
// guard with the given handler name; the signal's arguments are passed on
// (as many as f takes).
template <class F>
auto guardedSlot(QString handler, F f) {
  return [handler = std::move(handler), f = std::move(f)](auto&&... args) mutable -> void
           requires std::invocable<F&, decltype(args)...>
  {
    guardEvent(handler, [&] { f(std::forward<decltype(args)>(args)...); });
  };
}
// The same for a member function of obj.
template <class Obj, class R, class... A>
auto guardedSlot(QString handler, Obj* obj, R (Obj::*method)(A...)) {
  return guardedSlot(std::move(handler), [obj, method](A... a) { (obj->*method)(std::forward<A>(a)...); });
}

}  // namespace platform
