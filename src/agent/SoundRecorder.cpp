// Recording the user's sentences for the training wizards.
#include "agent/SoundRecorder.h"

#include "agent/AudioWav.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>
#include <algorithm>
#include <cmath>

#include "agent/AudioInput.h"
#include "agent/AudioTap.h"

namespace agent {
namespace {

constexpr int kBlock = 160;            // 10 ms
constexpr int kStartBlocks = 8;        // 80 ms of loud sound start speech
constexpr int kEndBlocks = 80;         // 0.8 s of quiet after speech end it
constexpr int kMarginSamples = 4800;   // 0.3 s kept around the speech
constexpr double kMinSpeechRms = 300;  // about -40 dB under full scale

double rms(const int16_t* s, int n) {
  double sum = 0;
  for (int i = 0; i < n; ++i) sum += double(s[i]) * s[i];
  return std::sqrt(sum / n);
}

}  // namespace

SoundRecorder::SoundRecorder(QObject* parent) : QObject(parent) {
  poll_.setInterval(30);
  connect(&poll_, &QTimer::timeout, this, &SoundRecorder::poll);
}

// Joins the reader thread, which uses this object, before the members go; finished() is not sent.
SoundRecorder::~SoundRecorder() { release(); }

bool SoundRecorder::start(int maxSeconds, QString* error) {
  // A recording still running is given up without finished().
  release();
  samples_.clear();
  analysed_ = 0;
  floor_ = -1;
  loudBlocks_ = quietBlocks_ = 0;
  speechStart_ = speechEnd_ = -1;
  maxSamples_ = size_t(std::max(1, maxSeconds)) * AudioInput::kRate;
  {
    std::lock_guard l(mutex_);
    incoming_.clear();
  }
  started_.start();
  if (AudioTap::live()) {
    tapId_ = AudioTap::subscribe([this](const int16_t* s, int n) { take(s, n); });
  } else if (!openOwn(error)) {
    return false;
  }
  recording_ = true;
  poll_.start();
  return true;
}

bool SoundRecorder::openOwn(QString* error) {
  {
    QString why;
    own_ = AudioInputs::open(AudioOptions{}, &why);
    if (!own_) {
      if (error) *error = why.isEmpty() ? QStringLiteral("no sound input") : why;
      return false;
    }
    stopReader_ = false;
    AudioInput* input = own_.get();
    // The reader uses the input by plain pointer, so own_ must stay until release() has joined the
    // thread.
    reader_ = std::thread([this, input] {
      int16_t block[kBlock];
      while (!stopReader_ && input->read(block, kBlock)) take(block, kBlock);
    });
  }
  return true;
}

// Called on the reader's thread or by the tap: it only queues the sound under the lock, and poll()
// does the analysis.
void SoundRecorder::take(const int16_t* samples, int count) {
  std::lock_guard l(mutex_);
  incoming_.insert(incoming_.end(), samples, samples + count);
}

void SoundRecorder::release() {
  poll_.stop();
  if (tapId_ > 0) AudioTap::unsubscribe(tapId_);
  tapId_ = 0;
  if (reader_.joinable()) {
    // The flag is set before the interrupt, so a reader that comes back from read() finds it; own_
    // is reset only after the join.
    stopReader_ = true;
    own_->interrupt();
    reader_.join();
  }
  own_.reset();
  recording_ = false;
}

void SoundRecorder::poll() {
  // The shared input closed (its reader ended or failed): go on with an
  // input of our own.
  if (tapId_ > 0 && !AudioTap::live()) {
    AudioTap::unsubscribe(tapId_);
    tapId_ = 0;
    if (!openOwn(nullptr)) {
      finish();
      return;
    }
  }
  // However the input behaves, a recording ends in time.
  if (started_.elapsed() > qint64(maxSamples_ / AudioInput::kRate + 5) * 1000) {
    finish();
    return;
  }
  {
    std::lock_guard l(mutex_);
    samples_.insert(samples_.end(), incoming_.begin(), incoming_.end());
    incoming_.clear();
  }
  double loudest = 0;
  while (analysed_ + kBlock <= samples_.size()) {
    const double level = rms(&samples_[analysed_], kBlock);
    loudest = std::max(loudest, level);
    // The room's noise: follows quieter sound at once, louder slowly.
    floor_ = floor_ < 0 ? level : (level < floor_ ? level : floor_ * 0.995 + level * 0.005);
    // Four times the floor is about 12 dB above it: a floor of 50 leaves the limit at 300, one of
    // 150 raises it to 600. The first block sets the floor itself and so is never loud.
    const bool loud = level > std::max(kMinSpeechRms, floor_ * 4);
    if (loud) {
      ++loudBlocks_;
      quietBlocks_ = 0;
      // Back to the first block of the loud run: when the eighth starts at sample 3200, speech
      // began at 3200 - 7 * 160 = 2080.
      if (speechStart_ < 0 && loudBlocks_ >= kStartBlocks) speechStart_ = qint64(analysed_) - (kStartBlocks - 1) * kBlock;
      speechEnd_ = qint64(analysed_ + kBlock);
    } else {
      loudBlocks_ = 0;
      ++quietBlocks_;
    }
    analysed_ += kBlock;
    if (speechStart_ >= 0 && quietBlocks_ >= kEndBlocks) {
      finish();
      return;
    }
  }
  // Full scale (32768) is 100; a quiet room about 5.
  emit level(loudest <= 1 ? 0 : std::clamp(int(100 + 20 * std::log10(loudest / 32768.0) * 100 / 60), 0, 100));
  if (samples_.size() >= maxSamples_) finish();
}

void SoundRecorder::stop() {
  if (!recording_) return;
  // Takes in the sound still queued. This may already end the recording, and finished() must not
  // be sent twice.
  poll();
  if (recording_) finish();
}

void SoundRecorder::cancel() { release(); }

void SoundRecorder::finish() {
  // The input is closed first and samples_ emptied before the signal, so a receiver can start the
  // next recording from its slot.
  release();
  std::vector<int16_t> out;
  const bool speech = speechStart_ >= 0;
  if (speech) {
    // Speech from sample 2080 would begin at -2720 with its margin, so it is cut at 0; the end is
    // cut at the last sample recorded.
    const qint64 from = std::max<qint64>(0, speechStart_ - kMarginSamples);
    const qint64 to = std::min<qint64>(qint64(samples_.size()), speechEnd_ + kMarginSamples);
    out.assign(samples_.begin() + from, samples_.begin() + to);
  } else {
    out = samples_;
  }
  samples_.clear();
  emit finished(out, speech);
}

bool SoundRecorder::writeWav(const QString& path, const std::vector<int16_t>& samples) {
  const QByteArray wav = AudioWav::pcm(samples, AudioInput::kRate);
  // The file takes its name only at commit(), so a failed write leaves an older one as it was.
  QSaveFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(wav) == wav.size() && f.commit();
}

}  // namespace agent
