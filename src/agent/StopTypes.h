#pragma once
// The request kinds a StopAll names: "" (everything) or a comma-separated
// list of "Speak", "Play", "Move" (any case).
#include <QString>
#include <vector>

#include "agent/Host.h"

namespace agent {

// An empty list means every kind. Throws AgentError InvalidArgument for an
// unknown type.
std::vector<RequestKind> parseStopTypes(const QString& types);

// True when a request of this kind is one the list names.
bool stopTypesCover(const std::vector<RequestKind>& kinds, RequestKind kind);

}  // namespace agent
