#pragma once
// Spoken test material: WAV files made by espeak-ng (resampled by sox to
// 16 kHz mono 16-bit), a room's noise mixed under speech, and a corpus of
// voice commands with what to say for each. Header-only, so that the
// benchmarks can use it too.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "agent/AudioWav.h"

namespace speech_support {

// The bytes of a PCM WAV file holding `samples` (see agent::AudioWav::pcm).
inline QByteArray pcmWav(const std::vector<int16_t>& samples, int rate = 16000, int channels = 1, int bits = 16) {
  return agent::AudioWav::pcm(samples, rate, channels, bits);
}

// Speaks `text` into `path` (16 kHz mono 16-bit WAV). The file appears
// whole: it is written under another name and renamed at the end.
// `speed`: words per minute (0: espeak-ng's own).
inline bool makeSpeechWav(const QString& text, const QString& path, const QString& voice = QStringLiteral("en-us"),
                          int speed = 0) {
  const QString raw = path + QStringLiteral(".espeak");
  const QString part = path + QStringLiteral(".part");
  QStringList args{QStringLiteral("-v"), voice, QStringLiteral("-w"), raw};
  if (speed > 0) args << QStringLiteral("-s") << QString::number(speed);
  if (QProcess::execute(QStringLiteral("espeak-ng"), args << text) != 0) return false;
  const int rc = QProcess::execute(QStringLiteral("sox"), {raw, QStringLiteral("-r"), QStringLiteral("16000"),
                                                            QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-b"),
                                                            QStringLiteral("16"), QStringLiteral("-t"), QStringLiteral("wav"), part});
  QFile::remove(raw);
  if (rc != 0) return false;
  QFile::remove(path);
  return QFile::rename(part, path);
}

// Speaks `text` into the feed folder `feed` (what a test gives as
// $KELMORI_AUDIO_IN) as its next file, "u0001.wav", "u0002.wav", ... as
// *count counts them; the reader takes only whole ".wav" files, and
// makeSpeechWav gives the file its name only once it is whole.
inline bool sayIntoFeed(const QString& feed, int* count, const QString& text,
                        const QString& voice = QStringLiteral("en-us")) {
  const QString name = QStringLiteral("u%1.wav").arg(++*count, 4, 10, QLatin1Char('0'));
  return makeSpeechWav(text, feed + u'/' + name, voice);
}

// Writes a WAV file as a feed folder takes it: through "<name>.part", then
// renamed in one step, so a reader never sees half a file.
inline bool writeFeedWav(const QString& path, const std::vector<int16_t>& samples, int rate = 16000) {
  const QString part = path + QStringLiteral(".part");
  QFile f(part);
  if (!f.open(QIODevice::WriteOnly)) return false;
  f.write(pcmWav(samples, rate));
  f.close();
  QFile::remove(path);
  return QFile::rename(part, path);
}

// The level of the speech: RMS over the 10 ms frames (at 16 kHz) within
// 40 dB of the loudest one.
inline double speechRms(const std::vector<int16_t>& s) {
  std::vector<double> frames;
  for (size_t at = 0; at + 160 <= s.size(); at += 160) {
    double e = 0;
    for (size_t i = at; i < at + 160; ++i) e += double(s[i]) * s[i];
    frames.push_back(e / 160);
  }
  if (frames.empty()) return 1;
  const double top = *std::max_element(frames.begin(), frames.end());
  double sum = 0;
  int n = 0;
  for (double e : frames)
    if (e > top * 1e-4) sum += e, ++n;
  return std::sqrt(sum / std::max(1, n));
}

constexpr size_t kMixRate = 16000;

// A room's noise for speech: white or pink ("none": ±1-bit dither)
// `snr` dB below the speech, also for `leadMs` before it.
struct Condition {
  QString noise;   // "none", "white", "pink"
  int snr = 0;     // dB below the speech (none: ±1-bit dither)
  int leadMs = 0;  // the same noise before the speech
  QString label() const {
    return (noise == u"none" ? noise : noise + QString::number(snr)) + u'/' + QString::number(leadMs);
  }
};

// Lead-in + speech with the noise under it + 0.8 s of the same noise after.
inline std::vector<int16_t> mix(const std::vector<int16_t>& speech, const Condition& c, uint32_t seed) {
  std::mt19937 rng(seed);
  const size_t lead = size_t(c.leadMs) * kMixRate / 1000, tail = kMixRate * 8 / 10;
  std::vector<int16_t> out(lead + speech.size() + tail);
  std::normal_distribution<double> gauss(0.0, 1.0);
  std::uniform_int_distribution<int> dither(-1, 1);
  const double level = c.noise == u"none" ? 0 : speechRms(speech) / std::pow(10.0, c.snr / 20.0);
  double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    double n;
    if (c.noise == u"none") {
      n = dither(rng);
    } else {
      const double w = gauss(rng);
      if (c.noise == u"pink") {  // Paul Kellet's filter; about unit RMS after scaling
        b0 = 0.99886 * b0 + w * 0.0555179;
        b1 = 0.99332 * b1 + w * 0.0750759;
        b2 = 0.96900 * b2 + w * 0.1538520;
        b3 = 0.86650 * b3 + w * 0.3104856;
        b4 = 0.55000 * b4 + w * 0.5329522;
        b5 = -0.7616 * b5 - w * 0.0168980;
        n = (b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362) * 0.33;
        b6 = w * 0.115926;
      } else {
        n = w;
      }
      n *= level;
    }
    const double s = i >= lead && i < lead + speech.size() ? speech[i - lead] : 0.0;
    out[i] = int16_t(std::clamp(std::lround(s + n), -32768L, 32767L));
  }
  return out;
}

// A one-word name the pronouncing dictionary lacks ("zukalomi"), one for
// each i below 10,000.
inline QString unknownName(int i) {
  static const QStringList syllables = QStringLiteral("ka lo mi ze tor vin dra pel qui sar").split(u' ');
  QString name = QStringLiteral("zu");
  for (int k = 0; k < 4; ++k, i /= 10) name += syllables[i % 10];
  return name;
}

// `count` different voice phrases of dictionary words ("open calendar",
// "open calendar two", ... up to 13,200), with every n-th one an unknown
// one-word name instead for a share `unknown` (0.25: every fourth).
inline QStringList manyPhrases(int count, double unknown = 0) {
  static const QStringList verbs = QStringLiteral(
      "open close start stop show hide play pause check read find search call send print save load launch run "
      "mute lock clean update move copy delete rename zoom share record").split(u' ');
  static const QStringList objects = QStringLiteral(
      "calendar mail music browser editor terminal weather news photos video notes calculator clock alarm timer "
      "radio podcast camera printer scanner map settings desktop window folder document letter report "
      "spreadsheet picture garden kitchen office library contacts messages games chess recipes budget")
                                         .split(u' ');
  static const QStringList numbers = QStringLiteral("two three four five six seven eight nine ten eleven").split(u' ');
  const int every = unknown > 0 ? std::max(1, int(1.0 / unknown + 0.5)) : 0;
  const int pairs = int(verbs.size() * objects.size());
  QStringList out;
  for (int i = 0; i < count; ++i) {
    QString phrase = verbs[i % verbs.size()] + u' ' + objects[(i / verbs.size()) % objects.size()];
    if (i >= pairs) phrase += u' ' + numbers[(i / pairs - 1) % numbers.size()];
    if (every && i % every == every - 1) phrase = unknownName(i);
    out << phrase;
  }
  return out;
}

struct CorpusCommand {
  QString name;
  QString phrase;  // the voice phrase, in the character's notation
  QString spoken;  // a sentence the phrase accepts
};

// `count` commands of verb-and-object phrases. No two commands accept the
// same words: every verb-object pair belongs to one command only. The kinds
// rotate: plain, optional words, alternatives, "..." and a phrase made only
// of optional parts.
inline std::vector<CorpusCommand> commandCorpus(int count) {
  static const QStringList verbs = QStringLiteral(
      "open close start stop show hide play pause check read find search call send print save load launch "
      "run mute lock clean update move copy delete rename zoom share record").split(u' ');
  static const QStringList objects = QStringLiteral(
      "calendar mail music browser editor terminal weather news photos video notes calculator clock alarm "
      "timer radio podcast camera printer scanner map settings desktop window folder document letter report "
      "spreadsheet picture garden kitchen office library contacts messages games chess recipes budget diary "
      "journal backup downloads phone laptop lights heating television speakers garage doorbell shopping "
      "travel flights hotel train football stocks dictionary").split(u' ');
  const int nv = int(verbs.size()), no = int(objects.size());
  int pair = 0;
  QSet<QString> used;
  auto take = [&](const QString& verb, const QString& object) { used.insert(verb + u' ' + object); };
  auto isUsed = [&](const QString& verb, const QString& object) { return used.contains(verb + u' ' + object); };
  auto next = [&](QString& verb, QString& object) {
    do {
      const int v = pair % nv;
      const int o = (pair / nv + v * 13) % no;
      ++pair;
      verb = verbs[v];
      object = objects[o];
    } while (isUsed(verb, object) && pair < nv * no);
    take(verb, object);
  };
  std::vector<CorpusCommand> out;
  for (int i = 0; i < count && pair + 2 <= nv * no; ++i) {
    CorpusCommand c;
    c.name = QStringLiteral("cmd%1").arg(i, 4, 10, QLatin1Char('0'));
    QString v, o;
    next(v, o);
    switch (i % 5) {
      case 0:
        c.phrase = v + u' ' + o;
        c.spoken = c.phrase;
        break;
      case 1:
        c.phrase = QStringLiteral("[please] %1 [the] %2").arg(v, o);
        c.spoken = (i / 5) % 2 ? QStringLiteral("please %1 the %2").arg(v, o) : v + u' ' + o;
        break;
      case 2: {
        // The second verb: the next one whose pair with this object is free.
        QString v2;
        for (int k = 1; k < nv && v2.isEmpty(); ++k) {
          const QString cand = verbs[(verbs.indexOf(v) + k * 7) % nv];
          if (!isUsed(cand, o)) v2 = cand;
        }
        take(v2, o);
        c.phrase = QStringLiteral("(%1|%2) %3").arg(v, v2, o);
        c.spoken = ((i / 5) % 2 ? v2 : v) + u' ' + o;
        break;
      }
      case 3:
        c.phrase = QStringLiteral("%1 %2...").arg(v, o);
        c.spoken = QStringLiteral("%1 %2 right now").arg(v, o);
        break;
      default:
        c.phrase = QStringLiteral("[%1 %2][%2 %1]").arg(v, o);
        c.spoken = (i / 5) % 2 ? o + u' ' + v : v + u' ' + o;
        break;
    }
    out.push_back(c);
  }
  return out;
}

// Sentences that no corpus command accepts.
inline QStringList outOfGrammar() {
  return {QStringLiteral("how are you doing"),       QStringLiteral("my name is peter"),
          QStringLiteral("the quick brown fox jumps"), QStringLiteral("good evening everybody"),
          QStringLiteral("where did I leave my keys"), QStringLiteral("tell me a joke"),
          QStringLiteral("it is raining outside"),    QStringLiteral("I like green apples"),
          QStringLiteral("thank you very much"),      QStringLiteral("see you tomorrow")};
}

}  // namespace speech_support
