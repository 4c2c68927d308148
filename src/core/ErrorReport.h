#pragma once
// The report routine at the end of every event handler's error tail, and the
// error log "Errors.txt" in the program folder.
//
//   void MacroDesigner::testRun() {
//     try {
//       ...
//     } catch (...) {
//       core::reportIn(u"Form18.XpBs4_Click");
//     }
//   }
//
// The log holds one record per reported error (the report text and three
// empty lines). It is created with mode 0600 and kept below a size cap; when
// a new record would pass the cap, the oldest whole records go first.
#include <QString>
#include <cstdint>

#include "core/ErrorTrail.h"

namespace core {

// Shows an application message ("Exception") or, for a failure, opens the
// report window (debug switch only) and appends the report to the log. Never
// throws.
void ReportError();

// The tail of an event handler (flags 42): records this last level and
// reports the error. Call from a catch block.
void reportIn(const QString& label, const Args& values = {}, std::int32_t line = 0);

// Runs an event handler's body; on an error, runs its tail (with the
// step-and-retry prompt when the debug switch is on).
template <class Body, class ArgsFn>
void handled(const QString& label, ArgsFn&& argsFn, Body&& body) {
  for (;;) {
    try {
      body();
      return;
    } catch (...) {
      if (AskRetry()) continue;
      reportIn(label, argsFn());
      return;
    }
  }
}
template <class Body>
void handled(const QString& label, Body&& body) {
  handled(label, [] { return Args{}; }, std::forward<Body>(body));
}

// The log file's path: the program folder's "Errors.txt".
QString errorLogPath();

// The size cap of the log in bytes (default 1 MiB).
std::int64_t errorLogCap();
void setErrorLogCap(std::int64_t bytes);

// Appends one record (the report text; the three empty lines are added) to
// the log, waiting up to a second while another program holds the file
// locked. False when the record could not be written.
bool appendErrorRecord(const QString& reportText);

}  // namespace core
