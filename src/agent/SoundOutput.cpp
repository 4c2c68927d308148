/*
 * Plays mono speech samples through PulseAudio, each playback on its own thread, and turns WAV
 * files into such samples; the loudness of a sound can be worked out slice by slice beside it. A
 * playback and its thread share one State: the stop request goes in through it, the finished and
 * played flags come out. The chosen output is kept for the whole process behind a mutex and looked
 * up as a playback's thread begins, so a later change does not move a sound already playing.
 */
#include "agent/SoundOutput.h"

#include <mutex>

#include <pulse/error.h>
#include <pulse/simple.h>

#include <QFile>
#include <chrono>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace agent {

namespace {
std::mutex& deviceMutex() {
  static std::mutex m;
  return m;
}
QString& deviceName() {
  static QString name;
  return name;
}
}  // namespace

void setOutputDevice(const QString& sinkName) {
  std::lock_guard l(deviceMutex());
  deviceName() = sinkName;
}

QString outputDevice() {
  std::lock_guard l(deviceMutex());
  return deviceName();
}

SoundPlayback::SoundPlayback(std::shared_ptr<const PcmSound> sound, bool useDevice)
    : state_(std::make_shared<State>()) {
  state_->sound = std::move(sound);
  // Without a device or samples no thread is started: finished() holds at once and played() stays
  // false.
  if (!useDevice || !state_->sound || state_->sound->samples.empty()) {
    state_->finished.store(true);
    return;
  }
  // The thread holds its own reference to the State and none to this object, so it can go on after
  // the destructor has let it go.
  thread_ = std::thread([state = state_] { run(state); });
}

SoundPlayback::~SoundPlayback() {
  state_->stop.store(true);
  if (!thread_.joinable()) return;
  // A chunk takes at most 50 ms to write; a device that takes longer is let go.
  for (int i = 0; i < 20 && !state_->finished.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The wait above lasts about 200 ms at most; join() on a hung device would block the caller for
  // as long as it hangs.
  if (state_->finished.load()) thread_.join();
  else thread_.detach();
}

void SoundPlayback::run(const std::shared_ptr<State>& state) {
  const auto& sound = state->sound;
  auto& stop = state->stop;
  auto& finished = state->finished;
  auto& played = state->played;
  pa_sample_spec spec{};
  spec.format = PA_SAMPLE_S16LE;
  spec.rate = uint32_t(sound->sampleRate);
  spec.channels = 1;
  int error = 0;
  const QByteArray device = outputDevice().toUtf8();
  pa_simple* s = device.isEmpty() ? nullptr
                                  : pa_simple_new(nullptr, "kelmori", PA_STREAM_PLAYBACK, device.constData(), "speech",
                                                  &spec, nullptr, nullptr, &error);
  if (!s) s = pa_simple_new(nullptr, "kelmori", PA_STREAM_PLAYBACK, nullptr, "speech", &spec, nullptr, nullptr, &error);
  if (!s) {
    finished.store(true);
    return;
  }
  played.store(true);
  const auto& samples = sound->samples;
  // At 22050 Hz this is 1102 samples. `stop` is looked at between chunks; a chunk of no samples
  // would keep the loop from advancing.
  const size_t chunk = size_t(std::max(1, sound->sampleRate / 20));  // 50 ms
  size_t at = 0;
  bool failed = false;
  while (at < samples.size() && !stop.load()) {
    const size_t n = std::min(chunk, samples.size() - at);
    if (pa_simple_write(s, samples.data() + at, n * sizeof(int16_t), &error) < 0) {
      failed = true;
      break;
    }
    at += n;
  }
  // Flushing throws away what is still queued, so a stop is heard soon; draining waits until the
  // queue has played, so `finished` comes after the last sound.
  if (stop.load() || failed) pa_simple_flush(s, &error);
  else pa_simple_drain(s, &error);
  pa_simple_free(s);
  finished.store(true);
}

namespace {
uint32_t le32(const char* p) {
  // Through uint8_t first, since a plain char may be signed and would spread its sign over the
  // higher bytes.
  return uint32_t(uint8_t(p[0])) | uint32_t(uint8_t(p[1])) << 8 | uint32_t(uint8_t(p[2])) << 16 |
         uint32_t(uint8_t(p[3])) << 24;
}
uint16_t le16(const char* p) { return uint16_t(uint8_t(p[0]) | uint8_t(p[1]) << 8); }
}  // namespace

std::optional<PcmSound> readWavFile(const QString& path, QString* error) {
  auto fail = [&](const QString& why) -> std::optional<PcmSound> {
    if (error) *error = why;
    return std::nullopt;
  };
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return fail(QStringLiteral("%1 cannot be read").arg(path));
  if (f.size() > 200LL * 1024 * 1024) return fail(QStringLiteral("%1 is too large").arg(path));
  const QByteArray data = f.readAll();
  if (data.size() < 12 || std::memcmp(data.constData(), "RIFF", 4) != 0 || std::memcmp(data.constData() + 8, "WAVE", 4) != 0)
    return fail(QStringLiteral("%1 is not a WAV file").arg(path));
  int channels = 0, rate = 0, bits = 0, format = 0;
  const char* pcm = nullptr;
  qsizetype pcmSize = 0;
  qsizetype pos = 12;
  while (pos + 8 <= data.size()) {
    const char* h = data.constData() + pos;
    const qsizetype size = qsizetype(le32(h + 4));
    const qsizetype body = pos + 8;
    if (size < 0 || body + size > data.size()) {
      if (std::memcmp(h, "data", 4) == 0) {  // a truncated data chunk: take what is there
        pcm = data.constData() + body;
        pcmSize = data.size() - body;
      }
      break;
    }
    if (std::memcmp(h, "fmt ", 4) == 0 && size >= 16) {
      format = le16(h + 8);
      channels = le16(h + 10);
      rate = int(le32(h + 12));
      bits = le16(h + 22);
    } else if (std::memcmp(h, "data", 4) == 0) {
      pcm = data.constData() + body;
      pcmSize = size;
    }
    // Chunks start at even offsets: a body of 5 bytes is followed by a padding byte, so 6 are
    // skipped.
    pos = body + size + (size & 1);
  }
  if (format != 1 || channels < 1 || channels > 8 || rate < 1000 || rate > 192000 || (bits != 8 && bits != 16) || !pcm)
    return fail(QStringLiteral("%1 is not a PCM WAV file of 8 or 16 bits").arg(path));
  PcmSound out;
  out.sampleRate = rate;
  const int frameBytes = channels * bits / 8;
  const qsizetype frames = pcmSize / frameBytes;
  out.samples.reserve(size_t(frames));
  for (qsizetype i = 0; i < frames; ++i) {
    int sum = 0;
    for (int c = 0; c < channels; ++c) {
      const char* s = pcm + i * frameBytes + c * bits / 8;
      // 8-bit WAV samples are unsigned with silence at 128: 255 becomes 127 * 256 = 32512.
      sum += bits == 16 ? int(int16_t(le16(s))) : (int(uint8_t(*s)) - 128) * 256;
    }
    out.samples.push_back(int16_t(sum / channels));
  }
  return out;
}

std::vector<float> loudness(const PcmSound& sound, int sliceMs) {
  const size_t slice = size_t(std::max(1, sound.sampleRate * sliceMs / 1000));
  std::vector<float> out;
  for (size_t at = 0; at < sound.samples.size(); at += slice) {
    const size_t end = std::min(sound.samples.size(), at + slice);
    double sum = 0;
    for (size_t i = at; i < end; ++i) sum += double(sound.samples[i]) * sound.samples[i];
    const double rms = std::sqrt(sum / double(end - at)) / 32768.0;
    // An RMS of a fifth of full scale already gives 1; one of 3277 (a tenth) gives about 0.5.
    out.push_back(float(std::clamp(rms * 5.0, 0.0, 1.0)));
  }
  return out;
}

}  // namespace agent
