#pragma once
// The twelve voices the program offers and the espeak-ng voice behind each.
// A voice is chosen by its engine mode identifier (a GUID in braces, compared
// without regard to case).
#include <QString>
#include <optional>
#include <vector>

namespace agent {

struct VoiceRow {
  int row = 0;
  QString listText;     // what the voice list shows
  QString modeId;       // the engine mode identifier
  QString espeakVoice;  // espeak-ng voice name, with "+variant"
};

const std::vector<VoiceRow>& voiceTable();
std::optional<VoiceRow> voiceForMode(const QString& modeId);

}  // namespace agent
