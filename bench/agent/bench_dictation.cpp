// The dictation recogniser on 50 sentences spoken by espeak-ng in voices
// other than the tests' own: its word error rate against the pocketsphinx
// command-line decoder (pocketsphinx_continuous) with the same model on the
// same sound, and the delay from the end of speech to the text typed into a
// window on a private Xvfb (core::TypeText, as dictation mode types it) at
// real-time pace.
//
// Both decoders hear the same files: the sentence with a moment of quiet
// before and after, and white noise 60 dB under full scale throughout, as a
// quiet room's microphone gives (a decoder fed exact digital silence between
// words, as espeak-ng writes it, loses most of them).
//
//   bench_dictation [--sentences N] [--latency-rounds N] [--voice V] [--verbose]
//
// --voice speaks every sentence with one espeak-ng voice ("en-us": the
// tests' own). Run on at most two cores: taskset -c 1-2 build/test/bench/bench_dictation
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "../../tests/agent/support/speech_corpus.h"
#include "agent/AudioWav.h"
#include "agent/DictationRecognizer.h"
#include "agent/SphinxEngine.h"
#include "core/KeySender.h"
#include "platform/KeyInjector.h"
#include "platform/Service.h"
// Last: it brings X11's macros.
#include "test_pushkeys_support.h"

using namespace agent;
using Clock = std::chrono::steady_clock;

namespace {

const QStringList kSentences = {
    "the weather is nice today", "please send the report to my manager", "i would like a cup of coffee",
    "the meeting starts at ten o'clock", "we need to buy some milk and bread", "open the window in the kitchen",
    "my brother lives in a small town", "the children are playing in the garden", "this is a very good idea",
    "call me when you get home", "the train was late again this morning", "she bought a new car last week",
    "can you help me with this problem", "the book is on the table", "i will see you tomorrow",
    "the price of oil went up", "he is reading the newspaper", "they moved to a new house",
    "the dog is sleeping by the door", "we had dinner at a restaurant", "the computer is very slow today",
    "please close the door behind you", "the store opens at nine", "i forgot my password again",
    "the music is too loud", "let us go for a walk", "the company hired new people",
    "my phone battery is almost empty", "the game starts in five minutes", "she is writing a letter",
    "the river is very cold in winter", "we should leave early tomorrow", "the doctor will see you now",
    "i need to finish this work", "the sun is shining brightly", "he plays the piano every day",
    "the office is closed on sunday", "thank you for your help", "the market was very busy",
    "we are going on holiday next month", "the teacher asked a question", "my car needs new tires",
    "the flight was cancelled", "please turn off the lights", "the city has many old buildings",
    "i like to read in the evening", "the report is due on friday", "he lost his keys yesterday",
    "the soup is too hot", "we watched a movie last night"};

const QStringList kVoices = {"en-gb", "en-gb-scotland", "en-029", "en-gb-x-rp", "en-us+f3"};

QStringList words(const QString& s) {
  static const QRegularExpression nonWord(QStringLiteral("[^a-z' ]"));
  return s.toLower().replace(nonWord, QStringLiteral(" ")).split(u' ', Qt::SkipEmptyParts);
}

// Word-level edit distance.
int distance(const QStringList& ref, const QStringList& hyp) {
  std::vector<int> prev(hyp.size() + 1), cur(hyp.size() + 1);
  for (int j = 0; j <= hyp.size(); ++j) prev[j] = j;
  for (int i = 1; i <= ref.size(); ++i) {
    cur[0] = i;
    for (int j = 1; j <= hyp.size(); ++j)
      cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (ref[i - 1] == hyp[j - 1] ? 0 : 1)});
    std::swap(prev, cur);
  }
  return prev[hyp.size()];
}

// Where the speech of a file ends, in seconds (the noise under it is far
// below the threshold).
double speechEnd(const QString& path) {
  const WavData w = AudioWav::read(path);
  size_t last = 0;
  for (size_t i = 0; i < w.samples.size(); ++i)
    if (std::abs(int(w.samples[i])) > 300) last = i;
  return double(last + 1) / 16000.0;
}

bool sox(const QStringList& args) { return QProcess::execute(QStringLiteral("sox"), args) == 0; }

// `clean` as a quiet room's microphone hears it: 0.5 s before, 0.8 s after,
// white noise at -60 dB RMS (uniform noise of peak 0.0017) throughout.
bool asHeard(const QString& clean, const QString& out) {
  const QString padded = out + QStringLiteral(".pad.wav"), noise = out + QStringLiteral(".noise.wav");
  const bool ok = sox({clean, padded, QStringLiteral("pad"), QStringLiteral("0.5"), QStringLiteral("0.8")}) &&
                  sox({padded, noise, QStringLiteral("synth"), QStringLiteral("whitenoise"), QStringLiteral("vol"),
                       QStringLiteral("0.0017")}) &&
                  sox({QStringLiteral("-m"), QStringLiteral("-v"), QStringLiteral("1"), padded, QStringLiteral("-v"),
                       QStringLiteral("1"), noise, QStringLiteral("-b"), QStringLiteral("16"), out});
  QFile::remove(padded);
  QFile::remove(noise);
  return ok;
}

// Everything the recogniser reports for one file, until `quietMs` pass
// without a new phrase after the file's speech is over. With a receiver,
// each phrase is typed into it as dictation mode types it, and *lastAt is
// when the last one arrived there; else when it was recognised.
QString recognise(DictationRecognizer& r, const QString& file, int quietMs, Clock::time_point* lastAt,
                  keytest::ReceiverProcess* receiver = nullptr) {
  qputenv("KELMORI_AUDIO_IN", QFile::encodeName(file));
  QString text;
  QEventLoop loop;
  QTimer quiet;
  quiet.setSingleShot(true);
  QObject::connect(&quiet, &QTimer::timeout, &loop, &QEventLoop::quit);
  auto c = QObject::connect(&r, &DictationRecognizer::recognized, &loop, [&](const QString& t) {
    text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + t;
    if (receiver) {
      core::TypeText(t + u' ');
      core::PushKeys(QStringLiteral("{F12}"));
      QStringList tokens;
      if (!receiver->tokensUntil(QStringLiteral("<F12>"), &tokens, 30000) || tokens.join(QString()) != t + u' ')
        std::fprintf(stderr, "typed \"%s\", arrived \"%s\"\n", qPrintable(t), qPrintable(tokens.join(QString())));
    }
    *lastAt = Clock::now();
    quiet.start(quietMs);
  });
  if (!r.start()) {
    std::fprintf(stderr, "cannot start: %s\n", qPrintable(r.errorText()));
    return {};
  }
  // The file's own length plus the quiet time, at most.
  const int fileMs = int(speechEnd(file) * 1000);
  quiet.start(fileMs + quietMs + 1500);
  loop.exec();
  QObject::disconnect(c);
  r.stop();
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && qstrcmp(argv[1], "--receiver") == 0) {
    QApplication app(argc, argv);
    return keytest::runReceiver();
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  int sentences = 50, latencyRounds = 5;
  bool verbose = false;
  QString onlyVoice;
  for (int i = 1; i < argc; ++i) {
    const QString a = QString::fromLocal8Bit(argv[i]);
    if (a == u"--sentences" && i + 1 < argc) sentences = std::atoi(argv[++i]);
    else if (a == u"--latency-rounds" && i + 1 < argc) latencyRounds = std::atoi(argv[++i]);
    else if (a == u"--verbose") verbose = true;
    else if (a == u"--voice" && i + 1 < argc) onlyVoice = QString::fromLocal8Bit(argv[++i]);
  }
  sentences = std::clamp(sentences, 1, int(kSentences.size()));
  QTemporaryDir dir;
  std::vector<QString> files;
  for (int i = 0; i < sentences; ++i) {
    const QString clean = dir.filePath(QStringLiteral("c%1.wav").arg(i, 2, 10, QLatin1Char('0')));
    const QString f = dir.filePath(QStringLiteral("s%1.wav").arg(i, 2, 10, QLatin1Char('0')));
    if (!speech_support::makeSpeechWav(kSentences[i], clean,
                                       onlyVoice.isEmpty() ? kVoices[i % kVoices.size()] : onlyVoice) ||
        !asHeard(clean, f)) {
      std::fprintf(stderr, "espeak-ng or sox failed\n");
      return 1;
    }
    files.push_back(f);
  }

  // The reference: the command-line decoder, same model, same files.
  const QString model = SphinxEngine::defaultModelFolder();
  int refWords = 0, oursErrors = 0, cliErrors = 0;
  // The noise is in the files already.
  qputenv("KELMORI_AUDIO_NOISE_DB", "off");
  DictationOptions o;
  o.audioPace = 1.0;
  auto r = DictationRecognizer::createReal(o);
  const auto loadStart = Clock::now();
  qputenv("KELMORI_AUDIO_IN", QFile::encodeName(files[0]));
  if (!r->start()) {
    std::fprintf(stderr, "the dictation recogniser cannot start: %s\n", qPrintable(r->errorText()));
    return 1;
  }
  r->stop();
  const double loadMs = std::chrono::duration<double, std::milli>(Clock::now() - loadStart).count();

  for (int i = 0; i < sentences; ++i) {
    const QStringList ref = words(kSentences[i]);
    Clock::time_point at;
    const QString ours = recognise(*r, files[i], 1200, &at);
    QProcess cli;
    cli.start(QStringLiteral("pocketsphinx_continuous"),
              {QStringLiteral("-infile"), files[i], QStringLiteral("-hmm"), model + QStringLiteral("/en-us"),
               QStringLiteral("-lm"), model + QStringLiteral("/en-us.lm.bin"), QStringLiteral("-dict"),
               model + QStringLiteral("/cmudict-en-us.dict"), QStringLiteral("-logfn"), QStringLiteral("/dev/null")});
    cli.waitForFinished(120000);
    const QString theirs = QString::fromUtf8(cli.readAllStandardOutput()).simplified();
    refWords += ref.size();
    oursErrors += distance(ref, words(ours));
    cliErrors += distance(ref, words(theirs));
    if (verbose)
      std::printf("%-45s | ours: %-45s | cli: %s\n", qPrintable(kSentences[i]), qPrintable(ours), qPrintable(theirs));
  }

  // End of speech → text typed into a window, at real-time pace. The feed
  // opens just after start(): the delays are a little longer than the
  // truth, never shorter.
  keytest::XvfbServer xvfb;
  std::unique_ptr<keytest::ReceiverProcess> rx;
  if (xvfb.ok()) {
    qputenv("DISPLAY", xvfb.display().toLocal8Bit());
    rx = std::make_unique<keytest::ReceiverProcess>(QCoreApplication::applicationFilePath(),
                                                    QStringList{QStringLiteral("--receiver")}, xvfb.display());
    if (!rx->waitReady(30000)) rx.reset();
  }
  if (!rx) std::fprintf(stderr, "no receiver window on Xvfb: the delays end at the recognised text\n");
  std::vector<double> delays;
  for (int i = 0; i < latencyRounds && i < sentences; ++i) {
    Clock::time_point at{};
    const auto start = Clock::now();
    const QString text = recognise(*r, files[i], 800, &at, rx.get());
    if (text.isEmpty()) continue;
    const double end = speechEnd(files[i]);
    delays.push_back(std::chrono::duration<double, std::milli>(at - start).count() - end * 1000);
  }
  const bool typed = rx != nullptr;
  rx.reset();
  // Close the keyboard's connection while its server still runs.
  platform::setService<platform::KeyInjector>(nullptr);
  std::sort(delays.begin(), delays.end());
  std::printf("dictation recogniser: model load %.0f ms\n", loadMs);
  std::printf("word error rate on %d sentences (%d words): kelmori %.1f%%, pocketsphinx_continuous %.1f%%\n", sentences,
              refWords, 100.0 * oursErrors / std::max(1, refWords), 100.0 * cliErrors / std::max(1, refWords));
  if (!delays.empty())
    std::printf("end of speech -> %s: median %.0f ms, worst %.0f ms (%zu rounds; includes the %d ms "
                "pause that ends an utterance)\n",
                typed ? "typed text" : "recognised text", delays[delays.size() / 2], delays.back(), delays.size(),
                o.endSilenceMs);
  return 0;
}
