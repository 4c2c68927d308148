#pragma once
// Plays a wave file in the background. The real player hands the file to the
// desktop's sound player program (paplay, aplay or sox's play, whichever is
// installed) through the launcher; with no player, or no such file, nothing
// plays and nothing is reported.
#include <QString>
#include <memory>
#include <vector>

namespace controls {

class WavePlayer {
 public:
  virtual ~WavePlayer() = default;
  virtual void play(const QString& path) = 0;
  static std::shared_ptr<WavePlayer> createReal();
};

// The player double: keeps every path it was asked to play.
class RecordingWavePlayer final : public WavePlayer {
 public:
  std::vector<QString> played;
  void play(const QString& path) override { played.push_back(path); }
};

// A stored sound path made usable: "\" separators become "/", and a relative
// path (".\resources\click.wav") is taken from the program folder.
QString soundFilePath(const QString& stored);

}  // namespace controls
