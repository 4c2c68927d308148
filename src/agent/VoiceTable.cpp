/*
 * Holds the twelve voices as one list, built on the first call and shared read-only after that,
 * and looks a voice up in it by its mode identifier.
 */
#include "agent/VoiceTable.h"

namespace agent {

const std::vector<VoiceRow>& voiceTable() {
  static const std::vector<VoiceRow> rows = [] {
    std::vector<VoiceRow> r;
    const char* us[] = {"en-us", "en-us+m1", "en-us+m2", "en-us+m3", "en-us+m4",
                        "en-us+m5", "en-us+m6", "en-us+m7"};
    // One pass fills one male voice: i = 2 gives row 2, "Adult Male #3", an identifier ending in
    // 3002 and "en-us+m2". The shown number is one higher than the row.
    for (int i = 0; i < 8; ++i)
      r.push_back({i, QStringLiteral("Adult Male #%1, US English, LH TruVoice").arg(i + 1),
                   QStringLiteral("{CA141FD0-AC7F-11D1-97A3-00600827300%1}").arg(i), QString::fromLatin1(us[i])});
    r.push_back({8, QStringLiteral("Adult Female #1, US English, LH TruVoice"),
                 QStringLiteral("{CA141FD0-AC7F-11D1-97A3-006008273008}"), QStringLiteral("en-us+f1")});
    r.push_back({9, QStringLiteral("Adult Female #2, US English, LH TruVoice"),
                 QStringLiteral("{CA141FD0-AC7F-11D1-97A3-006008273009}"), QStringLiteral("en-us+f2")});
    r.push_back({10, QStringLiteral("Adult Female #3, British English, LH TTS3000"),
                 QStringLiteral("{227A0E40-A92A-11d1-B17B-0020AFED142E}"), QStringLiteral("en-gb+f3")});
    r.push_back({11, QStringLiteral("Adult Male #1, British English, LH TTS3000"),
                 QStringLiteral("{227A0E41-A92A-11d1-B17B-0020AFED142E}"), QStringLiteral("en-gb")});
    return r;
  }();
  return rows;
}

// Blanks around the identifier are ignored. The caller gets a copy of the row, or nullopt when no
// row matches.
std::optional<VoiceRow> voiceForMode(const QString& modeId) {
  for (const auto& r : voiceTable())
    if (r.modeId.compare(modeId.trimmed(), Qt::CaseInsensitive) == 0) return r;
  return std::nullopt;
}

}  // namespace agent
