#pragma once
// Reading WAV files into 16 kHz mono samples.
#include <QString>
#include <cstdint>
#include <vector>

namespace agent {

struct WavData {
  std::vector<int16_t> samples;  // 16 kHz mono
  QString error;                 // "" when read
};

class AudioWav {
 public:
  // Reads a PCM WAV file (8/16-bit, any channel count, any rate; channels
  // are mixed and the rate converted to 16 kHz).
  static WavData read(const QString& path);
};

}  // namespace agent
