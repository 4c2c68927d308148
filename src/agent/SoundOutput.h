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

// The sound server's output that speech plays on ("" = its default output):
// set from the user's Speech and Sound Options, used by every playback that
// starts afterwards. An output that is gone falls back to the default.
void setOutputDevice(const QString& sinkName);
QString outputDevice();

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

  void stop() { state_->stop.store(true); }
  bool finished() const { return state_->finished.load(); }
  // Whether an audio device took the sound.
  bool played() const { return state_->played.load(); }

 private:
  // Shared with the thread, which may outlive the playback when the device
  // hangs (it is then let go rather than waited for).
  struct State {
    std::shared_ptr<const PcmSound> sound;
    std::atomic<bool> stop{false};
    std::atomic<bool> finished{false};
    std::atomic<bool> played{false};
  };
  static void run(const std::shared_ptr<State>& state);
  std::shared_ptr<State> state_;
  std::thread thread_;
};

// Reads a PCM WAV file (8 or 16 bit, any rate and channel count) as mono.
std::optional<PcmSound> readWavFile(const QString& path, QString* error = nullptr);

// Loudness per slice of `sliceMs` milliseconds, 0..1 (for the mouth).
std::vector<float> loudness(const PcmSound& sound, int sliceMs);

}  // namespace agent
