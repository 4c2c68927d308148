#pragma once
// Where the recogniser's sound comes from: 16 kHz mono signed 16-bit
// samples, read in small blocks by the recogniser's worker thread.
//
// The microphone (PulseAudio), or $KELMORI_AUDIO_IN: a WAV file, or a folder
// whose WAV files are taken in name order, fed at the pace of real time with
// silence between files and after the last. Like a microphone, the feed's
// time runs from the moment it is opened, whether it is read or not: a
// reader that comes back late gets what was "recorded" meanwhile at once.
// Files that appear in the folder
// later are taken too, once each, in name order; only names ending in ".wav"
// are looked at, so a file written under another name and then renamed is
// read whole.
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

namespace agent {

class AudioInput {
 public:
  static constexpr int kRate = 16000;
  virtual ~AudioInput() = default;
  // Fills `count` samples, waiting as long as real time takes (or less when
  // fed faster). Returns false when the input failed or was interrupted.
  virtual bool read(int16_t* samples, int count) = 0;
  // Ends a read() in progress on another thread (it returns false).
  virtual void interrupt() = 0;
  virtual QString description() const = 0;
};

struct AudioOptions {
  // 1.0: real time; 4.0: four times as fast (tests only).
  double pace = 1.0;
  // Silence fed between two files of a folder and after the last file.
  int gapMs = 600;
  // Like a microphone in a quiet room: white noise at this RMS level (dB
  // below full scale) under everything a file feed gives, between and after
  // the files too. Unset: exact silence there.
  std::optional<double> noiseDb;
};

class AudioInputs {
 public:
  // $KELMORI_AUDIO_IN when set (an error when it names nothing usable),
  // with the noise level of $KELMORI_AUDIO_NOISE_DB (a number of dB, e.g.
  // "-40"; "off" for exact silence; -60 when unset), otherwise the
  // microphone. Returns nullptr with *error when there is none.
  static std::unique_ptr<AudioInput> open(const AudioOptions& options, QString* error);
  // Whether open() would find an input now (does not keep the device open).
  static bool available();
  // A WAV file or folder feed; used for $KELMORI_AUDIO_IN.
  static std::unique_ptr<AudioInput> openFeed(const QString& path, const AudioOptions& options,
                                             QString* error);
  static std::unique_ptr<AudioInput> openMicrophone(QString* error);
};

}  // namespace agent
