#pragma once
// Errors of the character layer inside the program's error tails: an
// agent::AgentError keeps its number when it is passed on.
#include "agent/AgentError.h"
#include "core/ErrorTrail.h"

namespace character {

// Call from a catch block: passes the error in flight on under the label,
// with the character layer's number kept.
[[noreturn]] inline void passOnKeepingAgentErrors(const QString& label, const core::Args& values = {}) {
  try {
    throw;
  } catch (const agent::AgentError& e) {
    try {
      throw core::TrailError(e.number(), e.description(), QStringLiteral("Agent"));
    } catch (...) {
      core::passOn(label, values);
    }
  } catch (...) {
    core::passOn(label, values);
  }
}

}  // namespace character
