#pragma once
// Plays a buffer of speech samples on the default audio output (PulseAudio),
// on a thread of its own. Where there is no audio output the playback simply
// finishes at once; the caller times speech from the sample count anyway.
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace agent {

struct PcmSound {
  std::vector<int16_t> samples;  // mono
  int sampleRate = 22050;
};

class SoundPlayback {
 public:
  SoundPlayback(std::shared_ptr<const PcmSound> sound, bool useDevice);
  ~SoundPlayback();  // stops and waits for the thread
  SoundPlayback(const SoundPlayback&) = delete;
  SoundPlayback& operator=(const SoundPlayback&) = delete;

  void stop() { stop_.store(true); }
  bool finished() const { return finished_.load(); }
  // Whether an audio device took the sound.
  bool played() const { return played_.load(); }

 private:
  void run(bool useDevice);
  std::shared_ptr<const PcmSound> sound_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> finished_{false};
  std::atomic<bool> played_{false};
  std::thread thread_;
};

// Reads a PCM WAV file (8 or 16 bit, any rate and channel count) as mono.
std::optional<PcmSound> readWavFile(const QString& path, QString* error = nullptr);

// Loudness per slice of `sliceMs` milliseconds, 0..1 (for the mouth).
std::vector<float> loudness(const PcmSound& sound, int sliceMs);

}  // namespace agent
