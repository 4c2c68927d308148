// Reporting a failure that reached the edge of an event handler.
#include "platform/EventGuard.h"

#include <atomic>
#include <cstdio>
#include <exception>

namespace platform {
namespace {

// Made on first use, so it is ready however early a handler fails.
std::atomic<EventErrorReporter>& reporterSlot() {
  static std::atomic<EventErrorReporter> slot{nullptr};
  return slot;
}

void writeToStandardError(const QString& handler) noexcept {
  const char* what = "unknown error";
  try {
    // Rethrows the exception in flight to learn its text; with none in flight this would end the
    // program.
    throw;
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  try {
    std::fprintf(stderr, "kelmori: %s failed: %s\n", handler.toLocal8Bit().constData(), what);
  } catch (...) {
  }
}

}  // namespace

void setEventErrorReporter(EventErrorReporter reporter) { reporterSlot().store(reporter); }

void reportEventError(const QString& handler) noexcept {
  try {
    if (EventErrorReporter r = reporterSlot().load()) {
      r(handler);
      return;
    }
  } catch (...) {
  }
  // Reached with no reporter or when the reporter threw; by then the handler's own exception is
  // the current one again.
  writeToStandardError(handler);
}

}  // namespace platform
