// Reporting a failure that reached the edge of an event handler through the
// error framework.
#include "core/EventGuard.h"

#include "core/ErrorReport.h"
#include "core/ErrorTrail.h"

namespace core {

void reportHandlerFailure(const QString& handler) noexcept {
  try {
    if (isEndedProcess(currentError())) return;
    reportIn(handler);
  } catch (...) {
  }
}

void installEventGuard() { platform::setEventErrorReporter(&reportHandlerFailure); }

namespace {
// Installed as soon as the program holds core's error framework.
const bool installedAtStart = (installEventGuard(), true);
}  // namespace

}  // namespace core
