// Voice phrases: any text parsed, turned into JSGF, matched against its own
// words, and built into a grammar.
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "agent/JsgfGrammar.h"
#include "agent/VoicePhrase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const agent::VoicePhrase phrase = agent::VoicePhrase::parse(text);
  if (!phrase.ok()) return 0;
  const QStringList words = phrase.words();
  (void)phrase.toJsgf(QStringLiteral("<any>"));
  (void)phrase.listenTree();
  (void)phrase.match(words, [](const QString&) { return false; });
  (void)phrase.match(words, agent::JsgfGrammar::isGarbageWord);
  std::vector<agent::VoicePhrase> phrases{phrase, agent::VoicePhrase::parse(QStringLiteral("open [the] mail"))};
  (void)agent::JsgfGrammar::build(phrases);
  return 0;
}
