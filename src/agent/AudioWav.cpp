/*
 * Turns the bytes of a WAV file into 16 kHz mono samples, and samples into the bytes of a WAV
 * file. Reading walks the chunks for format and sound, averages the channels into floats at 16-bit
 * scale, then copies them or, at another rate, resamples them through a filter. A failure comes
 * back as text in the result, with no samples.
 */
#include "agent/AudioWav.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cmath>

namespace agent {

WavData AudioWav::read(const QString& path) {
  WavData out;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    out.error = QStringLiteral("cannot open %1").arg(path);
    return out;
  }
  const QByteArray all = f.readAll();
  auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(all.constData() + at); };
  auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(all.constData() + at); };
  if (all.size() < 12 || !all.startsWith("RIFF") || all.mid(8, 4) != "WAVE") {
    out.error = QStringLiteral("%1 is no WAV file").arg(path);
    return out;
  }
  int channels = 0, rate = 0, bits = 0, format = 0;
  qsizetype data = -1, dataLen = 0;
  for (qsizetype at = 12; at + 8 <= all.size();) {
    const QByteArray id = all.mid(at, 4);
    const qsizetype len = u32(at + 4);
    const qsizetype body = at + 8;
    if (id == "fmt " && len >= 16 && body + 16 <= all.size()) {
      format = u16(body);
      channels = u16(body + 2);
      rate = int(u32(body + 4));
      bits = u16(body + 14);
    } else if (id == "data") {
      // The walk stops at the sound, so the format chunk has to come before it or the file is
      // refused below. A length running past the end of the file is cut to the bytes present.
      data = body;
      dataLen = std::min<qsizetype>(len, all.size() - body);
      break;
    }
    // Chunks are padded to an even length: a body of 5 bytes takes 6.
    at = body + len + (len & 1);
  }
  // A rate too large for int has turned negative and fails here too.
  if (format != 1 || channels < 1 || rate < 1000 || (bits != 8 && bits != 16) || data < 0) {
    out.error = QStringLiteral("%1 is not 8- or 16-bit PCM sound").arg(path);
    return out;
  }
  const int frameBytes = channels * bits / 8;
  // Only whole frames count: 10 bytes of 16-bit stereo hold 2 frames of 4 bytes, and the last 2
  // bytes are dropped.
  const qsizetype frames = dataLen / frameBytes;
  std::vector<float> mono(size_t(frames), 0.0f);
  for (qsizetype i = 0; i < frames; ++i) {
    float sum = 0;
    for (int c = 0; c < channels; ++c) {
      const qsizetype at = data + i * frameBytes + c * bits / 8;
      // 8-bit sound is unsigned around 128: 0 becomes -32768 and 255 becomes 32512.
      sum += bits == 16 ? float(qFromLittleEndian<qint16>(all.constData() + at))
                        : float((int(static_cast<unsigned char>(all[at])) - 128) * 256);
    }
    mono[size_t(i)] = sum / float(channels);
  }
  if (rate == 16000) {
    out.samples.reserve(mono.size());
    for (float v : mono) out.samples.push_back(int16_t(std::clamp(v, -32768.0f, 32767.0f)));
    return out;
  }
  // Band-limited conversion (a windowed sinc): frequencies the new rate
  // cannot carry are filtered out instead of folding back into the speech
  // band, where they would sound like hiss on every "s" and "f" to the
  // recogniser (plain interpolation of a 22.05 kHz file puts its 8-11 kHz
  // sound at 5-8 kHz).
  const double step = double(rate) / 16000.0;
  // For 22.05 kHz, step is 1.378 and cutoff 0.341, which is 7520 Hz: the factor 0.94 leaves room
  // for the filter's slope below 8 kHz. halfWidth is then 11.7 input samples. For a rate below 16
  // kHz the inner min() holds cutoff at 0.47.
  const double cutoff = 0.5 * std::min(1.0, 1.0 / step) * 0.94;  // cycles per input sample
  const double halfWidth = 8.0 / (2.0 * cutoff);                   // eight zero crossings each side
  const size_t n = size_t(double(mono.size()) / step);
  out.samples.reserve(n);
  const double pi = std::acos(-1.0);
  for (size_t i = 0; i < n; ++i) {
    const double pos = double(i) * step;
    // Near either end part of the window lies outside the sound; dividing by the weights actually
    // used makes up for it.
    const qsizetype first = std::max<qsizetype>(0, qsizetype(std::ceil(pos - halfWidth)));
    const qsizetype last = std::min<qsizetype>(qsizetype(mono.size()) - 1, qsizetype(std::floor(pos + halfWidth)));
    double sum = 0, weights = 0;
    for (qsizetype k = first; k <= last; ++k) {
      const double t = double(k) - pos;
      const double x = 2.0 * cutoff * t;
      const double sinc = std::abs(x) < 1e-9 ? 1.0 : std::sin(pi * x) / (pi * x);
      const double window = 0.5 + 0.5 * std::cos(pi * t / halfWidth);  // Hann
      const double w = sinc * window;
      sum += w * mono[size_t(k)];
      weights += w;
    }
    // Weights summing to one keep a steady level exactly.
    const double v = weights != 0 ? sum / weights : 0.0;
    out.samples.push_back(int16_t(std::clamp(std::lround(v), -32768L, 32767L)));
  }
  return out;
}

QByteArray AudioWav::pcm(const std::vector<int16_t>& samples, int rate, int channels, int bits) {
  QByteArray data;
  data.reserve(int(samples.size()) * bits / 8);
  for (int16_t value : samples) {
    if (bits == 16) {
      char b[2];
      qToLittleEndian<qint16>(value, b);
      data.append(b, 2);
    } else {
      data.append(char(quint8(128 + value / 256)));
    }
  }
  QByteArray h = "RIFF";
  auto u32 = [&](quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    h.append(b, 4);
  };
  auto u16 = [&](quint16 v) {
    char b[2];
    qToLittleEndian(v, b);
    h.append(b, 2);
  };
  // The size leaves out the first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for the
  // data header make 36. One second in the default format gives 32036.
  u32(quint32(36 + data.size()));
  h += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(quint16(channels));
  u32(quint32(rate));
  u32(quint32(rate * channels * bits / 8));
  u16(quint16(channels * bits / 8));
  u16(quint16(bits));
  h += "data";
  u32(quint32(data.size()));
  return h + data;
}

}  // namespace agent
