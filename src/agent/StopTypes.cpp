/*
 * Turns the comma-separated types of a stop request into kinds and tests a kind against them; an
 * empty string gives an empty list, which covers every kind.
 */
#include "agent/StopTypes.h"

#include <algorithm>

namespace agent {

std::vector<RequestKind> parseStopTypes(const QString& types) {
  std::vector<RequestKind> kinds;
  // Only empty parts are skipped: "Speak,,Play" gives two kinds, while a part of blanks throws.
  for (const QString& t : types.split(u',', Qt::SkipEmptyParts)) {
    const QString k = t.trimmed().toLower();
    if (k == u"speak") kinds.push_back(RequestKind::Speak);
    else if (k == u"play") kinds.push_back(RequestKind::Play);
    else if (k == u"move") kinds.push_back(RequestKind::Move);
    else throw AgentError(err::InvalidArgument, QStringLiteral("Unknown request type \"%1\"").arg(t));
  }
  return kinds;
}

bool stopTypesCover(const std::vector<RequestKind>& kinds, RequestKind kind) {
  return kinds.empty() || std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

}  // namespace agent
