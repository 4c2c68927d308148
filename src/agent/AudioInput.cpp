/*
 * Supplies blocks of samples from a PulseAudio recording stream or from WAV files played as if
 * recorded. open() picks the source from the environment, and the caller then drives either kind
 * with read() and interrupt(). In the file feed, next() passes from a file to its silence and then
 * to a search for another file; read() adds the noise and sleeps until the block would have been
 * recorded. One thread may interrupt another's read, so the interrupted flag is guarded or atomic.
 */
#include "agent/AudioInput.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <pulse/error.h>
#include <pulse/simple.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>

#include "agent/AudioWav.h"

namespace agent {
namespace {

using Clock = std::chrono::steady_clock;

// WAV files fed as if they came from a microphone.
class FeedInput : public AudioInput {
 public:
  FeedInput(const QString& path, bool folder, const AudioOptions& o)
      : path_(path), folder_(folder), options_(o), start_(Clock::now()) {
    // The level becomes an RMS in sample units: -60 dB gives about 33, -40 dB about 328. Without a
    // level noiseRms_ stays 0 and withNoise() changes nothing.
    if (o.noiseDb) noiseRms_ = 32768.0 * std::pow(10.0, *o.noiseDb / 20.0);
  }

  bool read(int16_t* out, int count) override {
    for (int i = 0; i < count; ++i) out[i] = withNoise(next());
    // The due time comes from the total since opening, so rounding does not add up to drift. The
    // first 320 samples are due 20 ms after start_ at pace 1, 5 ms at pace 4.
    delivered_ += count;
    // Keep to the pace: the samples read so far are due at start + n / rate.
    const auto due = start_ + std::chrono::microseconds(
                                  int64_t(double(delivered_) * 1e6 / (kRate * options_.pace)));
    std::unique_lock lock(mutex_);
    cv_.wait_until(lock, due, [&] { return interrupted_; });
    // The flag is used up here, so an interrupt() between two reads ends the next one. That block
    // has already left the feed and is not given again.
    if (interrupted_) {
      interrupted_ = false;
      return false;
    }
    return true;
  }

  void interrupt() override {
    std::lock_guard lock(mutex_);
    interrupted_ = true;
    cv_.notify_all();
  }

  QString description() const override { return path_; }

 private:
  int16_t withNoise(int16_t sample) {
    if (noiseRms_ <= 0) return sample;
    // Gaussian noise (the sum of four uniform draws) from a fixed seed, so
    // that a run can be repeated.
    double sum = 0;
    for (int k = 0; k < 4; ++k) {
      noiseState_ = noiseState_ * 1664525u + 1013904223u;
      sum += double(noiseState_ >> 8) / double(1u << 24) - 0.5;
    }
    // The sum lies within -2..2, so the noise stays within about 3.5 times noiseRms_.
    const double noise = sum * std::sqrt(3.0) * noiseRms_;  // four uniforms: variance 1/3
    return int16_t(std::clamp(std::lround(sample + noise), -32768L, 32767L));
  }

  int16_t next() {
    if (pos_ < current_.size()) return current_[pos_++];
    if (gap_ > 0) {
      --gap_;
      return 0;
    }
    // Between files: look for the next one now and then (every 50 ms of
    // sound), not at every sample.
    if (++sinceLook_ < kRate / 20) return 0;
    sinceLook_ = 0;
    // The inner call cannot look again: sinceLook_ was just set to 0, so even a file without
    // samples yields silence. The count of 800 samples starts after the gap, so a gap of 600 ms
    // lasts about 650.
    if (takeNext()) return next();
    return 0;
  }

  bool takeNext() {
    QStringList names;
    if (folder_) {
      QDir dir(path_);
      const QStringList all = dir.entryList({QStringLiteral("*.wav"), QStringLiteral("*.WAV")},
                                            QDir::Files, QDir::Name);
      for (const QString& n : all)
        if (!taken_.contains(n)) names << dir.filePath(n);
    } else if (!taken_.contains(path_)) {
      names << path_;
    }
    for (const QString& file : names) {
      // Marked before reading, so a file that fails to parse is not tried again at every look. A
      // single-file feed has nothing left after this and stays silent.
      taken_.insert(folder_ ? QFileInfo(file).fileName() : file);
      WavData wav = AudioWav::read(file);
      if (!wav.error.isEmpty()) continue;  // not sound: skipped
      current_ = std::move(wav.samples);
      pos_ = 0;
      gap_ = int64_t(options_.gapMs) * kRate / 1000;
      return true;
    }
    return false;
  }

  QString path_;
  bool folder_;
  AudioOptions options_;
  QSet<QString> taken_;
  std::vector<int16_t> current_;
  size_t pos_ = 0;
  int64_t gap_ = 0;
  int sinceLook_ = kRate;  // look at once
  Clock::time_point start_;
  int64_t delivered_ = 0;
  double noiseRms_ = 0;
  uint32_t noiseState_ = 0x2545F491u;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool interrupted_ = false;
};

// Owns the stream and frees it at the end. interrupt() only sets a flag: a read waiting in
// pa_simple_read() gets its block first, then returns false.
class PulseInput : public AudioInput {
 public:
  explicit PulseInput(pa_simple* s) : s_(s) {}
  ~PulseInput() override { pa_simple_free(s_); }

  bool read(int16_t* out, int count) override {
    int err = 0;
    if (pa_simple_read(s_, out, size_t(count) * sizeof(int16_t), &err) < 0) return false;
    return !interrupted_.exchange(false);
  }
  void interrupt() override { interrupted_ = true; }
  QString description() const override { return QStringLiteral("microphone"); }

 private:
  pa_simple* s_;
  std::atomic<bool> interrupted_{false};
};

pa_simple* openPulse(QString* error) {
  pa_sample_spec spec{};
  spec.format = PA_SAMPLE_S16LE;
  spec.rate = AudioInput::kRate;
  spec.channels = 1;
  pa_buffer_attr attr{};
  attr.maxlength = uint32_t(-1);
  // 320 samples of 2 bytes make 640 bytes per fragment.
  attr.fragsize = AudioInput::kRate / 100 * 2 * 2;  // 20 ms: keeps the delay short
  int err = 0;
  pa_simple* s = pa_simple_new(nullptr, "kelmori", PA_STREAM_RECORD, nullptr, "voice commands", &spec,
                               nullptr, &attr, &err);
  if (!s && error) *error = QStringLiteral("no microphone: %1").arg(QString::fromUtf8(pa_strerror(err)));
  return s;
}

}  // namespace

std::unique_ptr<AudioInput> AudioInputs::openFeed(const QString& path, const AudioOptions& options,
                                                 QString* error) {
  const QFileInfo info(path);
  if (info.isDir()) return std::make_unique<FeedInput>(path, true, options);
  if (info.isFile()) {
    // Read in full here only to report a bad file at opening; the feed reads it again. A folder is
    // accepted unread, since its unusable files are skipped later.
    const WavData probe = AudioWav::read(path);
    if (!probe.error.isEmpty()) {
      if (error) *error = probe.error;
      return nullptr;
    }
    return std::make_unique<FeedInput>(path, false, options);
  }
  if (error) *error = QStringLiteral("no sound file or folder at %1").arg(path);
  return nullptr;
}

std::unique_ptr<AudioInput> AudioInputs::openMicrophone(QString* error) {
  pa_simple* s = openPulse(error);
  if (!s) return nullptr;
  return std::make_unique<PulseInput>(s);
}

std::unique_ptr<AudioInput> AudioInputs::open(const AudioOptions& options, QString* error) {
  const QString feed = qEnvironmentVariable("KELMORI_AUDIO_IN");
  if (!feed.isEmpty()) {
    AudioOptions o = options;
    const QString level = qEnvironmentVariable("KELMORI_AUDIO_NOISE_DB").trimmed();
    if (level.isEmpty()) {
      o.noiseDb = -60.0;
    } else if (level.compare(QStringLiteral("off"), Qt::CaseInsensitive) == 0) {
      o.noiseDb.reset();
    } else {
      bool ok = false;
      const double db = level.toDouble(&ok);
      if (!ok || !std::isfinite(db) || db > 0) {
        if (error)
          *error = QStringLiteral("KELMORI_AUDIO_NOISE_DB is \"%1\": a level in dB below full scale (e.g. -40) "
                                  "or \"off\" was expected").arg(level);
        return nullptr;
      }
      o.noiseDb = db;
    }
    return openFeed(feed, o, error);
  }
  return openMicrophone(error);
}

bool AudioInputs::available() {
  const QString feed = qEnvironmentVariable("KELMORI_AUDIO_IN");
  if (!feed.isEmpty()) return QFileInfo::exists(feed);
  pa_simple* s = openPulse(nullptr);
  if (!s) return false;
  pa_simple_free(s);
  return true;
}

}  // namespace agent
