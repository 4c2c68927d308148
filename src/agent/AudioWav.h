#pragma once
// Reading WAV files into 16 kHz mono samples, and the bytes of a PCM WAV
// file for samples (a training recording, test and benchmark material).
#include <QByteArray>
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
  // The bytes of a PCM WAV file holding `samples` (interleaved when
  // `channels` > 1; 8-bit files get each sample's high byte, offset as WAV
  // wants it).
  static QByteArray pcm(const std::vector<int16_t>& samples, int rate = 16000, int channels = 1, int bits = 16);
};

}  // namespace agent
